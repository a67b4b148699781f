#!/usr/bin/env bash
# The desktop harness's `settle` against a devsim log written by a stand-in: how the wait ends
# (quiet, or at its limit) for a window that polls the unit all the time, for the requests of an
# action beside it, and for requests that never end. No display and no program: the widget map
# is not asked for.
# shellcheck disable=SC2034  # read by desktop_lib.sh
DESK_CASE=settle_test
# shellcheck source=desktop_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/desktop_lib.sh"
map() { :; }
log() { :; }

# Writes devsim's request lines, "TIME tcp unit=1 > BYTES", the time as devsim gives it.
write_request() {
  local us="${EPOCHREALTIME/[.,]/}"
  printf '%(%Y-%m-%dT%H:%M:%S)T.%03d tcp unit=1 > %s\n' "$((us / 1000000))" "$(((us / 1000) % 1000))" "$1" >>"$DEVSIM_LOG"
}

# The stand-in for the program, for $1 seconds: a poll of two reads every 0.3 s ("poll"); the
# same plus reads of new registers for the first 1.5 s, then the file "$DESK_HOME/done"
# ("action"); new registers every 0.3 s ("endless"); one read again every 1.2 s ("slow").
write_requests() {
  local what="$1" seconds="$2" n=0 end
  end=$((${EPOCHREALTIME/[.,]/} + seconds * 1000000))
  while [ "${EPOCHREALTIME/[.,]/}" -lt "$end" ]; do
    n=$((n + 1))
    case "$what" in
      poll | action)
        write_request "00 $(printf %02X $((n % 256))) 00 00 00 06 01 03 00 7B 00 15"
        write_request "00 $(printf %02X $(((n + 128) % 256))) 00 00 00 06 01 03 00 9B 00 32"
        if [ "$what" = action ]; then
          if [ "$n" -le 5 ]; then
            write_request "00 40 00 00 00 06 01 03 01 $(printf %02X "$n") 00 01"
          elif [ "$n" -eq 6 ]; then
            : >"$DESK_HOME/done"
          fi
        fi
        nap 0.3
        ;;
      endless)
        write_request "00 40 00 00 00 06 01 03 02 $(printf %02X $((n % 256))) 00 01"
        nap 0.3
        ;;
      slow)
        write_request "00 41 00 00 00 06 01 03 00 0C 00 11"
        nap 1.2
        ;;
    esac
  done
}

# name | the stand-in | DESK_POLL_SECONDS | quiet (ms) | how settle ends
cases="
a poll alone, polls not counted|poll|2|1500|quiet
a poll alone, every request counted (the cases that do not ask)|poll||1500|limit
an action beside a poll|action|2|1500|quiet
reads that never end beside the poll setting|endless|2|1500|limit
a read repeated slower than a poll|slow|1|3000|limit
nothing sent|none|2|1500|quiet"

SETTLE_LIMIT=6
failed=0
while IFS='|' read -r name what poll quiet expected; do
  [ -n "$name" ] || continue
  DEVSIM_LOG="$DESK_HOME/devsim-${what}-${poll:-all}.log"
  : >"$DEVSIM_LOG"
  rm -f "$DESK_HOME/done"
  # Each case reads its own log from its start.
  SETTLE_LOG_FD="" SETTLE_PART=""
  SETTLE_LAST_SENT=()
  writer=""
  if [ "$what" != none ]; then
    write_requests "$what" $((SETTLE_LIMIT + 2)) &
    writer=$!
  fi
  nap 0.2
  DESK_POLL_SECONDS="$poll"
  SETTLED=""
  settle "$quiet"
  got="$SETTLED"
  [ -z "$writer" ] || { kill "$writer" 2>/dev/null; wait "$writer" 2>/dev/null; }
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $name: settle ended \"$got\", expected \"$expected\""
    failed=1
  elif [ "$what" = action ] && [ ! -f "$DESK_HOME/done" ]; then
    echo "FAIL: $name: settle ended before the action's reads did"
    failed=1
  else
    echo "ok: $name ($got)"
  fi
done <<<"$cases"
DESK_FAILED="$failed"
exit "$failed"
