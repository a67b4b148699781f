#!/usr/bin/env bash
# Runs each test binary in build/bin once as one process, all its tests in a row, several
# binaries at a time. Fails when one of them fails (a failed test, a crash, a time-out) and
# shows the end of its output. BUILD_DIR as in common.sh; JOBS (default: processors) and
# WHOLE_TIMEOUT (seconds per binary, default 1800) may be set. The window layout tests as one
# process take about 950 s on 8 cores beside the sanitizer part (662 tests).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
export WHOLE_TIMEOUT="${WHOLE_TIMEOUT:-1800}"
export QT_QPA_PLATFORM=offscreen

OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
export OUT

binaries=()
for b in "$BUILD_DIR"/bin/*_tests; do
  [ -x "$b" ] && binaries+=("$b")
done
if [ ${#binaries[@]} -eq 0 ]; then
  echo "No test binaries in $BUILD_DIR/bin" >&2
  exit 1
fi

# One binary: in a scratch folder of its own (the program log lands in the current folder).
run_one() {
  local bin="$1" name
  name="$(basename "$bin")"
  mkdir -p "$OUT/$name.cwd"
  if (cd "$OUT/$name.cwd" && timeout "$WHOLE_TIMEOUT" "$bin" --gtest_brief=1 >"$OUT/$name.log" 2>&1); then
    echo "whole process: $name passed"
  else
    echo "whole process: $name FAILED (exit $?)"
    touch "$OUT/$name.failed"
  fi
}
export -f run_one

printf '%s\n' "${binaries[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {}

failed=0
for b in "${binaries[@]}"; do
  name="$(basename "$b")"
  if [ -e "$OUT/$name.failed" ]; then
    failed=1
    echo "---- $name, run as one process: end of its output"
    tail -n 40 "$OUT/$name.log"
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "Test binaries failed when run as one process (above)." >&2
  exit 1
fi
echo "Every test binary passed as one process."
