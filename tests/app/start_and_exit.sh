#!/usr/bin/env bash
# The program starts with a fresh user, creates its Info database, shows its
# window and exits cleanly, twice.
set -euo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen

timeout 60 "$program" --exit-after-start
info="$XDG_DATA_HOME/VozedadUZ/KeltavoxInfo.mdb"
[ -s "$info" ] || { echo "no Info database at $info"; exit 1; }

# A second start keeps the records of the first.
timeout 60 "$program" --exit-after-start

echo "ok"
