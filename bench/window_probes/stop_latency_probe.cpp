/*
 * Starts a clock at the stop request and reads it at the run's end; a valid clock is the only mark
 * that a stop was requested.
 */
#include "stop_latency_probe.h"

#include <cstdio>
#include <cstdlib>

#include "tform1.h"

StopLatencyProbe::StopLatencyProbe(TForm1* window) : QObject(window) {
    if (std::getenv("QUORVEX_REPORT_STOP_LATENCY") == nullptr) {
        return;
    }
    connect(window, &TForm1::runStopRequested, this, [this] { since_request_.start(); });
    connect(window, &TForm1::runFinished, this, [this] {
        if (since_request_.isValid()) {
            std::fprintf(stderr, "quorvex: the run ended %lld ms after it was asked to stop\n",
                         static_cast<long long>(since_request_.elapsed()));
            // Otherwise a later run that ends by itself would be reported too.
            since_request_.invalidate();
        }
    });
}
