#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: each test in a process of its own
# (ctest), then each test binary once as a whole process, so that state one test leaves behind
# for the next (a freed object still installed, a timer still running) shows as a failure.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
configure_and_build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
# With a ctest filter (-R, -L, ...) only the tests asked for run.
if [ $# -eq 0 ]; then
  "$ROOT/scripts/test-whole-binaries.sh"
fi
