#pragma once

#include <sys/types.h>

namespace quorvex {

// Whether the process holds the capability (CAP_FOWNER, ...) in its effective set. Asked
// each time, save while a RunRights lives: a process may drop its privileges between two
// runs, never within one of its own.
bool HasEffectiveCapability(int capability);

// The effective and the real user, asked as HasEffectiveCapability is.
uid_t EffectiveUser();
uid_t RealUser();

// For as long as it lives, the effective user and capabilities are those of its start, so
// that a run of many files asks for them once, not for each file. Scopes may nest and
// overlap (runs on several threads): the first one's answers hold until the last ends.
class RunRights {
  public:
    RunRights();
    ~RunRights();
    RunRights(const RunRights&) = delete;
    RunRights& operator=(const RunRights&) = delete;
};

}  // namespace quorvex
