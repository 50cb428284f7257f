/*
 * Sets process-wide options for Qt WebEngine, which have to be in place before the engine starts.
 */
#include "web_sandbox.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QtGlobal>
#include <cstdio>

void ConfigureWebSandbox() {
    // Qt WebEngine renders through shared OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The effective user decides, so a start through setuid root counts too.
    if (::geteuid() != 0) {
        return;
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs("quorvex: running as root, so the web banner runs without Chromium's sandbox\n",
               stderr);
}
