# Shared by run.sh and test.sh: install what is missing, then configure and build.
# shellcheck shell=bash
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# Debian 12 packages the build, the tests, the simulator and the benches need (ninja-build and
# lld build and link faster than make and the default linker; ccache serves sources compiled
# before, in any checkout on the machine (configured in CMakeLists.txt); libxcb1-dev for the
# program's windows on X11; libmodbus-dev
# only for protocol_bench's baseline client; the program does not link it; libglib2.0-dev for the
# waits that poll the event dispatcher's GLib context themselves; openbox, xdotool and
# x11-utils for the desktop tests, which drive the program on an Xvfb display).
PACKAGES=(
  build-essential cmake pkg-config lld ninja-build ccache
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6sql6-sqlite
  libgtest-dev libgmock-dev
  mbpoll xvfb xauth libx11-dev libxcb1-dev
  openbox xdotool x11-utils
  poppler-utils
  libmodbus-dev
  libglib2.0-dev
)

install_missing() {
  local missing=()
  local p
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Run this as root, or install sudo. Missing packages: ${missing[*]}" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures, then builds the targets named as arguments, or everything (the tests too) when
# none is named.
# CMAKE_ARGS (extra configure options) and BUILD_JOBS (default: processors) may be set.
# A new build folder is set up for Ninja where it is installed; one set up before keeps the
# generator it has (CMake refuses to change it).
configure_and_build() {
  local generator=()
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  # shellcheck disable=SC2086
  cmake -S "$ROOT" -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
  local targets=() t
  for t in "$@"; do
    targets+=(--target "$t")
  done
  cmake --build "$BUILD_DIR" --parallel "${BUILD_JOBS:-$(nproc)}" "${targets[@]}"
}
