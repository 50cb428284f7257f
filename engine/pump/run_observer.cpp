#include "pump/run_observer.h"

namespace quorvex {

RunObserver& Unobserved() {
    // No state: one for every thread.
    static RunObserver nobody;
    return nobody;
}

}  // namespace quorvex
