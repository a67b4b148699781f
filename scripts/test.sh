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
# TEST_JOBS: tests ctest runs at a time (default: 3 a processor); WHOLE_JOBS: test binaries the
# whole-binary pass runs at a time (default: processors). Most tests wait on clocks, sockets and
# the display more than they compute, so more than one a core shortens the run; a test that
# computes more counts as several (ctest's PROCESSORS: a desktop case 2, under the sanitizers 3).
# TEST_EXCLUDE_LABELS: a ctest label expression whose tests the ctest pass leaves out, the
# whole-binary pass still run (.ci/run leaves the desktop cases to the sanitizer build's pass).
# Unset, the long soak cases (label desktop_soak) are left out; set empty, nothing is.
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
# The build's and the tests' times are printed apart: on a machine shared with other work the
# build can be most of the run (a compiler cache that holds nothing of these sources).
phase_start=$SECONDS
# shellcheck disable=SC2086
configure_and_build ${BUILD_TARGETS:-}
phase_time() { local t=$((SECONDS - phase_start)); echo "test.sh: $1: $((t / 60)) min $((t % 60)) s"; }
phase_time build
phase_start=$SECONDS
export QT_QPA_PLATFORM=offscreen
exclude=()
TEST_EXCLUDE_LABELS="${TEST_EXCLUDE_LABELS-^desktop_soak\$}"
if [ -n "$TEST_EXCLUDE_LABELS" ]; then
  exclude=(-LE "$TEST_EXCLUDE_LABELS")
fi
# With a ctest filter (-R, -L, ...) only the tests asked for run: no whole-binary pass.
whole=0
[ $# -eq 0 ] && whole=1
run_whole() { JOBS="${WHOLE_JOBS:-${JOBS:-$(nproc)}}" "$ROOT/scripts/test-whole-binaries.sh"; }
# The whole-binary pass runs beside ctest (its output shown after ctest's): its longest binary,
# the register engine's end-to-end tests, mostly waits (about 14 minutes as one process), so after
# ctest it would nearly double the tests' time. WHOLE_ALONGSIDE=0 runs it after ctest instead.
# WHOLE_STATUS=file (.ci/run): the pass is left running when this script ends, so that it also
# runs beside what comes next; its output goes to file.log (made when it starts) and its exit
# status, when it ends, to the file, which the caller waits for.
whole_pid=""
if [ "$whole" -eq 1 ] && [ -n "${WHOLE_STATUS:-}" ]; then
  rm -f "$WHOLE_STATUS"
  : >"$WHOLE_STATUS.log"
  (
    whole_status=0
    run_whole >"$WHOLE_STATUS.log" 2>&1 || whole_status=$?
    echo "$whole_status" >"$WHOLE_STATUS.part"
    mv "$WHOLE_STATUS.part" "$WHOLE_STATUS"
  ) &
elif [ "$whole" -eq 1 ] && [ "${WHOLE_ALONGSIDE:-1}" = 1 ]; then
  whole_log="$(mktemp)"
  trap 'rm -f "$whole_log"' EXIT
  run_whole >"$whole_log" 2>&1 &
  whole_pid=$!
fi
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "${TEST_JOBS:-$((3 * $(nproc)))}" --timeout "${TEST_TIMEOUT:-600}" "${exclude[@]}" "$@" ||
  status=$?
if [ -n "$whole_pid" ]; then
  wait "$whole_pid" || status=1
  cat "$whole_log"
elif [ "$whole" -eq 1 ] && [ -z "${WHOLE_STATUS:-}" ] && [ "$status" -eq 0 ]; then
  run_whole || status=1
fi
phase_time tests
exit "$status"
