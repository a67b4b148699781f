#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: each test in a process of its own
# (ctest), then each test binary once as a whole process, so that state one test leaves behind
# for the next (a freed object still installed, a timer still running) shows as a failure.
#
# scripts/test.sh --sanitize [ctest arguments]: the same in a build of its own (build-sanitize)
# with AddressSanitizer and UndefinedBehaviorSanitizer; any report they give stops that test's
# process and fails the test. scripts/asan-, ubsan- and lsan-suppressions.txt list the
# reports suppressed, each from outside our code.
#
# BUILD_TARGETS (targets separated by spaces) builds those alone instead of everything; with it,
# give ctest a filter that picks only tests of what was built (.ci/run does).
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ "$sanitize" -eq 1 ]; then
  BUILD_DIR="${SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
  export BUILD_DIR
  CMAKE_ARGS="-DVZ_SANITIZE=ON ${CMAKE_ARGS:-}"
  source "$ROOT/scripts/sanitizer-env.sh"
fi
install_missing
# shellcheck disable=SC2086
configure_and_build ${BUILD_TARGETS:-}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "${TEST_JOBS:-$(nproc)}" --timeout "${TEST_TIMEOUT:-600}" "$@"
# With a ctest filter (-R, -L, ...) only the tests asked for run.
if [ $# -eq 0 ]; then
  "$ROOT/scripts/test-whole-binaries.sh"
fi
