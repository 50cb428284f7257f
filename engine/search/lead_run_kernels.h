#pragma once

#include <cstddef>

#include "search/lead_run.h"

namespace quorvex {

// LeadRunScanner::RunStart with each way of scanning back: sixteen bytes at a time where the
// processor has SSE2, and byte by byte, what every other processor runs. RunStart takes the
// fastest the build allows; the tests hold each to the same cases.
struct LeadRunKernels {
    static std::size_t RunStartBytewise(const LeadRunScanner& scanner, const unsigned char* bytes,
                                        std::size_t floor, std::size_t end);
#if defined(__SSE2__)
    static std::size_t RunStartSse2(const LeadRunScanner& scanner, const unsigned char* bytes,
                                    std::size_t floor, std::size_t end);
#endif
};

}  // namespace quorvex
