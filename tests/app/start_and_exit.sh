#!/usr/bin/env bash
# The program starts with a fresh user whose site has the devices "07" and
# "12", passes through its splash, shows its main window titled for this
# edition with the site's device list, and exits saving exactly the nine keys
# of its Unload and nothing in section "Settings"; twice.
set -euo pipefail
program="$1"
seed="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen
info="$XDG_DATA_HOME/VozedadUZ/KeltavoxInfo.mdb"
ini="$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini"

"$seed" "$info" 07 12

check_run() {
  local out
  out="$(timeout 60 "$program" --exit-after-start 2>"$home/stderr")" || { echo "the program failed:"; cat "$home/stderr"; exit 1; }
  echo "$out"
  grep -qx "title: Kelta Vox - ID: 007 - Comm Speed: 19200" <<<"$out" || { echo "unexpected title"; exit 1; }
  grep -qx "devices: 07|12|YQ ID" <<<"$out" || { echo "unexpected device list"; exit 1; }
  [ -s "$info" ] || { echo "no Info database at $info"; exit 1; }
  [ -f "$ini" ] || { echo "no settings file at $ini"; exit 1; }
  if grep -q '^\[Settings\]' "$ini"; then echo "section Settings was written"; cat "$ini"; exit 1; fi
  local keys
  keys="$(sed -n '/^\[Properties\]/,/^\[/p' "$ini" | grep '=' | cut -d= -f1 | sort | tr '\n' ' ')"
  [ "$keys" = "CheckIsPaused CommType DeviceID InfoFilePath ProtocolID ResponseTime Settings TCPServerPortNo TCPServerTimeout " ] \
    || { echo "unexpected keys: $keys"; cat "$ini"; exit 1; }
  grep -qx 'DeviceID=7' "$ini" || { echo "DeviceID not saved as 7"; cat "$ini"; exit 1; }
}

started=$(date +%s%N)
check_run
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
# The splash stays up for its one-second timer. A start that hangs is caught by the run's own
# time-out; how fast the program starts is measured by bench/startup_bench, not bounded here (under the
# sanitizers on a loaded machine a sound start took over 8 s).
[ "$elapsed_ms" -ge 1000 ] || { echo "started in $elapsed_ms ms: the splash did not wait for its timer"; exit 1; }

# A second start keeps the records and settings of the first.
check_run

echo "ok"
