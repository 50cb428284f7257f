#!/usr/bin/env bash
# Sets up, builds and runs every test: the whole suite, then the engine's and the CLI's
# again under AddressSanitizer and UBSan, the engine's threaded tests under
# ThreadSanitizer, then each fuzzer for a short while (QUORVEX_FUZZ_SECONDS each, 25 by
# default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --for-tests
ctest --preset default --output-on-failure --timeout 600

# The CLI's script tests expect exit status 1 from some runs, and that is also the
# sanitizers' own status after a report: give them statuses no test expects.
export ASAN_OPTIONS=exitcode=86:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=exitcode=87:halt_on_error=1:print_stacktrace=1
cmake --preset asan
cmake --build --preset asan
ctest --preset asan --output-on-failure --timeout 600 --parallel "$(nproc)"
unset ASAN_OPTIONS UBSAN_OPTIONS

# The engine's threaded tests under ThreadSanitizer: the runs on several workers, reading
# ahead and writing behind, stops, lock waits and the walks raced by their folders' owners.
cmake --preset tsan
cmake --build --preset tsan
TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/tsan.supp" build-tsan/quorvex_engine_tests \
    --gtest_filter='Threads/*:*ConvertedTreeFailures*:WriteProtocolParallel*:EveryRun/*:Swaps/*:Leftovers*:*Interrupt*:*Stop*:FileConversion.Large*:ConcurrentRuns*:HostileOwner.*:FileDiff.*Worker*-HostileOwner.FolderSwappedForALinkMidwayLandsNothingElsewhere'

bash scripts/fuzz.sh "${QUORVEX_FUZZ_SECONDS:-25}"
