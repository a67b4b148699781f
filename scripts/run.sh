#!/usr/bin/env bash
# Installs what is missing, builds the program and the simulator (devsim), and starts the
# program. The tests are built by test.sh. Arguments are passed on to the program.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
configure_and_build vozedaduz devsim
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under Xvfb."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/bin/vozedaduz" "$@"
fi
exec "$BUILD_DIR/bin/vozedaduz" "$@"
