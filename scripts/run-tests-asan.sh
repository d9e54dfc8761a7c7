#!/bin/bash
# Runs the suite of the sanitizer build (make test-asan) with a private loopback Firebird server.
# A report of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer fails the test that
# made it; reports of libraries that are not ours are suppressed, with their reasons, in
# tests/sanitizadores. The Qt WebEngine test runs with one check less and its own leak
# suppressions (see below).
set -euo pipefail
BUILD=${1:-build-asan}
JOBS=${2:-$(nproc)}
AQUI=$(cd "$(dirname "$0")" && pwd)
SUPR="$(cd "$AQUI/.." && pwd)/tests/sanitizadores"

# intercept_tls_get_addr=0: gcc 12's runtime records a bogus range for the thread-local storage of
# a library loaded at run time (the Firebird client's plugins), and its leak scan then crashes on
# it at the program's end ("Tracer caught signal 11", now and then). Without the interception the
# scan leaves out only that storage; the main program's and its libraries' are still scanned.
export ASAN_OPTIONS="suppressions=$SUPR/asan.supp:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0"
# No leak is suppressed but the Qt WebEngine run's (below): a leak of ours anywhere else fails.
export LSAN_OPTIONS="print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$SUPR/ubsan.supp:print_stacktrace=1:halt_on_error=1"

RAIZ=$("$AQUI/firebird-server.sh" start)
trap '"$AQUI/firebird-server.sh" stop "$RAIZ"' EXIT
# shellcheck disable=SC1090
source <("$AQUI/firebird-server.sh" env "$RAIZ")

cd "$BUILD"
# Both runs go to their end whatever the other found; the result is a failure when either failed.
rc=0
ctest --output-on-failure -j"$JOBS" --timeout 1800 -LE webengine || rc=$?
# The Qt WebEngine test runs apart, without the check of a delete's size against its new: the
# Chromium inside Qt WebEngine, not built for the sanitizer, fails that check at once on its own
# objects. Its leaks, and fontconfig's under it, are in lsan.supp, for this run only.
ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" LSAN_OPTIONS="suppressions=$SUPR/lsan.supp:print_suppressions=0" \
    ctest --output-on-failure --timeout 1800 -L webengine || rc=$?
exit $rc
