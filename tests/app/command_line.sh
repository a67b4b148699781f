#!/usr/bin/env bash
# The command line of the program: "--help" and "--version" print and end the
# run at once, creating neither settings nor a database; "--help" lists the
# program's own options; an unknown option is refused with the usage text.
set -euo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen

nothing_made() {
  if [ -e "$XDG_DATA_HOME" ] || [ -e "$XDG_CONFIG_HOME" ]; then
    echo "$1 made files:"; find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" 2>/dev/null; exit 1
  fi
}

# Help and version need no display.
out="$(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$program" --help)" || { echo "--help failed"; exit 1; }
for want in "Usage:" "--help" "--version" "--exit-after-start" "--service-tools"; do
  grep -q -- "$want" <<<"$out" || { echo "--help does not list $want:"; echo "$out"; exit 1; }
done
nothing_made "--help"

out="$(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$program" --version)" || { echo "--version failed"; exit 1; }
grep -qx "VozedadUZ [0-9]*\.[0-9]*\.[0-9]*" <<<"$out" || { echo "unexpected version: $out"; exit 1; }
nothing_made "--version"

rc=0
timeout 20 "$program" --no-such-option >"$home/out" 2>"$home/err" || rc=$?
[ "$rc" -eq 1 ] || { echo "an unknown option ended with $rc"; cat "$home/out" "$home/err"; exit 1; }
grep -q "Unknown option 'no-such-option'" "$home/err" || { echo "no reason given:"; cat "$home/err"; exit 1; }
grep -q "Usage:" "$home/err" || { echo "no usage text:"; cat "$home/err"; exit 1; }
grep -q -- "--exit-after-start" "$home/err" || { echo "the usage text lacks the options:"; cat "$home/err"; exit 1; }
nothing_made "an unknown option"

# Also without a display: the option is refused before the window system would be needed.
rc=0
env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$program" --no-such-option >"$home/out" 2>"$home/err" || rc=$?
[ "$rc" -eq 1 ] || { echo "an unknown option without a display ended with $rc"; cat "$home/out" "$home/err"; exit 1; }
grep -q "Unknown option 'no-such-option'" "$home/err" || { echo "no reason given without a display:"; cat "$home/err"; exit 1; }
nothing_made "an unknown option without a display"

# The window system's own options are not the program's to refuse.
out="$(timeout 20 "$program" -platform offscreen -reverse --version)" || { echo "--version with Qt's options failed"; exit 1; }
grep -qx "VozedadUZ [0-9]*\.[0-9]*\.[0-9]*" <<<"$out" || { echo "unexpected version with Qt's options: $out"; exit 1; }
nothing_made "Qt's options"

echo "ok"
