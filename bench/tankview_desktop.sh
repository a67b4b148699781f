#!/usr/bin/env bash
# tankview_desktop.sh: what the real program costs while its network tank view polls a bus of units.
#
# What the user runs: the program (build/bin/vozedaduz, the one scripts/run.sh starts) on an X
# display (Xvfb) under a window manager (openbox), connected by Modbus TCP to a devsim with eight
# units (--units) of model 0 on one bus, the poll cycle at the shortest, "0.1 Sec". Its user is a fresh
# one: the Info database is made in a temporary folder, with the eight tags "01" to "08" on
# site 1. The program is connected with the toolbar's "Connect" and the tank view opened with its
# "NetView" button (the "TankView" button), as a user clicks them (real X input through xdotool,
# the desktop tests' harness, tests/desktop/desktop_lib.sh).
#
# Once the view polls, the program's processor time (user + system, from /proc/<pid>/stat) is
# read over rounds of equal length, one after the other, and given as a share of one core, with
# the view's ticks in the round (the requests devsim logged: each tick reads each unit once),
# the X server's and the window manager's processor time and the machine's load average beside
# them. The goal is judged on the median of the rounds, so that one round disturbed by another
# program does not decide; the load says how quiet the machine was.
#
# Goal: processor time at most 4 % of a core.
#
# Usage: bench/tankview_desktop.sh [--rounds N] [--seconds N] [--units N] [--build DIR] [--still]
#                                  [--keep] [--callgrind FILE]
#   --rounds   rounds measured (default 3)
#   --seconds  the length of one round (default 30)
#   --units    units on the bus, 1 to 9 (default 8)
#   --build    the build folder (default: build beside this folder)
#   --still    the units keep their readings (nothing on the view changes after the first ticks)
#   --keep     keeps the temporary folder (the devsim log, the program's output)
#   --callgrind FILE  runs the program under valgrind --tool=callgrind and dumps the instructions
#              of the rounds alone to FILE.1 (the shares are then valgrind's; the instructions per
#              tick, the dump's total over the ticks printed, repeat under any load)
# DESK_SHOTS=FOLDER saves a picture of the screen once the view polls, and at the end.
# Exit code 0: the goal met; 1: missed, or the run could not go on (a line says ABORT); 2: a wrong
# option or no build.

set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
rounds=3
seconds=30
units=8
build="$root/build"
still=()
callgrind=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --units) units="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --still) still=(--still); shift ;;
    --keep) export DESK_KEEP=1; shift ;;
    --callgrind) callgrind="$(realpath -m "$2")"; shift 2 ;;
    -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "tankview_desktop: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$seconds" =~ ^[1-9][0-9]*$ && "$units" =~ ^[1-9]$ ]] ||
  { echo "tankview_desktop: --rounds and --seconds take a whole number above 0, --units 1 to 9" >&2; exit 2; }

export DESK_PROGRAM="$build/bin/vozedaduz" DESK_DEVSIM="$build/bin/devsim" DESK_SEED="$build/tools/vz_seed_info"
for program in "$DESK_PROGRAM" "$DESK_DEVSIM" "$DESK_SEED"; do
  [ -x "$program" ] || {
    echo "tankview_desktop: no $program (cmake --build $build --target vozedaduz devsim vz_seed_info, or give --build DIR)" >&2
    exit 2
  }
done

readonly goal_share=4.0  # % of one core
DESK_CASE=tankview_desktop
# shellcheck source-path=SCRIPTDIR/.. source=tests/desktop/desktop_lib.sh
source "$root/tests/desktop/desktop_lib.sh"

# Processor time of each process named so far, in clock ticks (user + system: the 12th and 13th
# fields after the program's name, which may hold blanks, in /proc/<pid>/stat), into the array
# `cpu`, the first process's user time first. Read with the shell's own built-ins, so that the
# readings start and end the round without waiting for other programs to start on a busy machine.
cpu_ticks() {
  local pid line fields
  cpu=()
  for pid in "$@"; do
    read -r line <"/proc/$pid/stat"
    read -ra fields <<<"${line##*) }"
    [ ${#cpu[@]} -gt 0 ] || cpu+=("${fields[11]}")
    cpu+=($((fields[11] + fields[12])))
  done
}
# The load average over the last minute.
load_now() { cut -d' ' -f1 /proc/loadavg; }
# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Requests devsim logged for unit $2 after line $1 of its log.
# shellcheck disable=SC2317  # this and the conditions below are called through wait_for
requests_of() { tail -n +"$(($1 + 1))" "$DEVSIM_LOG" | grep -c " unit=$2 > " || true; }
# The time of day in devsim's log, for time $1 in nanoseconds since 1970.
log_time() { date -d "@$(($1 / 1000000000)).$(printf '%09d' $(($1 % 1000000000)))" +%Y-%m-%dT%H:%M:%S.%3N; }
# Requests of unit $1 that devsim logged from log time $2 until before $3, then all requests.
requests_between() {
  awk -v u="unit=$1" -v from="$2" -v to="$3" '$1 >= from && $1 < to && $4 == ">" { all++; if ($3 == u) unit++ }
    END { print unit + 0, all + 0 }' "$DEVSIM_LOG"
}

if [ -n "$callgrind" ]; then
  if ! command -v valgrind >/dev/null || ! command -v callgrind_control >/dev/null; then
    echo "tankview_desktop: --callgrind needs valgrind" >&2
    exit 2
  fi
  # The program under callgrind, counting nothing until the rounds begin.
  printf '#!/bin/sh\nexec valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=%q %q "$@"\n' \
    "$callgrind" "$DESK_PROGRAM" >"$DESK_HOME/under-callgrind"
  chmod +x "$DESK_HOME/under-callgrind"
  DESK_PROGRAM="$DESK_HOME/under-callgrind"
fi

hz="$(getconf CLK_TCK)"
tags=()
sim_units=()
for n in $(seq "$units"); do
  tags+=("$(printf '%02d' "$n")")
  sim_units+=(--unit "$n")
done

desk_start_x
# The X server and the window manager among the processes the harness started.
xvfb_pid=""
wm_pid=""
for pid in "${DESK_PIDS[@]}"; do
  case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
    Xvfb) xvfb_pid="$pid" ;;
    openbox) wm_pid="$pid" ;;
  esac
done
{ [ -n "$xvfb_pid" ] && [ -n "$wm_pid" ]; } || abort "no Xvfb or openbox among the processes started (${DESK_PIDS[*]})"
desk_start_devsim --model 0 "${sim_units[@]}" "${still[@]}"
DESK_EXTRA_PROPERTIES="CycleTime=0
ResponseTime=0"
desk_fresh_user 1 "${tags[@]}"
desk_start_program
connect_unit
mark="$(log_mark)"
click_toolbar NetView
# The view polls: every unit of the bus has been read twice since the click.
# shellcheck disable=SC2317
view_polls() {
  local n
  for n in $(seq "$units"); do
    [ "$(requests_of "$mark" "$n")" -ge 2 ] || return 1
  done
}
wait_for 30 view_polls || abort "the tank view did not poll the $units units"
# Settled: the first readings shown and written, fifteen ticks after the click.
# shellcheck disable=SC2317
view_settled() { [ "$(requests_of "$mark" 1)" -ge 15 ]; }
wait_for 30 view_settled || abort "the tank view stopped polling"
map
shot polling
log "the view polls (the program is process $VZ_PID): $(find_lines window '' | cut -f2 | paste -sd'|')"

echo
echo "tankview_desktop: the real program's network tank view, $units units on one bus over Modbus TCP at \"0.1 Sec\", $rounds rounds of $seconds s"
echo
shares=()
all_ticks=0
[ -z "$callgrind" ] || callgrind_control --instr=on "$VZ_PID" >/dev/null 2>&1 || abort "callgrind did not start counting"
for r in $(seq "$rounds"); do
  load0="$(load_now)"
  t0="${EPOCHREALTIME/./}000"
  cpu_ticks "$VZ_PID" "$xvfb_pid" "$wm_pid"
  read -r user0 cpu0 x0 wm0 <<<"${cpu[*]}"
  sleep "$seconds"
  cpu_ticks "$VZ_PID" "$xvfb_pid" "$wm_pid"
  t1="${EPOCHREALTIME/./}000"
  read -r user1 cpu1 x1 wm1 <<<"${cpu[*]}"
  load1="$(load_now)"
  # The ticks between the two readings: each tick reads unit 1 once.
  read -r ticks requests <<<"$(requests_between 1 "$(log_time "$t0")" "$(log_time "$t1")")"
  read -r share user_share per_tick x_share wm_share <<<"$(awk -v c=$((cpu1 - cpu0)) -v u=$((user1 - user0)) \
    -v x=$((x1 - x0)) -v w=$((wm1 - wm0)) -v hz="$hz" -v ns=$((t1 - t0)) -v t="$ticks" 'BEGIN {
      s = ns / 1e9
      printf "%.2f %.2f %.2f %.2f %.2f\n", 100 * c / hz / s, 100 * u / hz / s, (t > 0 ? 1000 * c / hz / t : 0),
        100 * x / hz / s, 100 * w / hz / s }')"
  shares+=("$share")
  all_ticks=$((all_ticks + ticks))
  printf '  round %d   cpu %s %% of a core (user %s %%), %s ms per tick; %d ticks, %d requests in %s s; X server %s %%, window manager %s %%; load %s -> %s\n' \
    "$r" "$share" "$user_share" "$per_tick" "$ticks" "$requests" "$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.1f", ns / 1e9 }')" \
    "$x_share" "$wm_share" "$load0" "$load1"
done

shot measured
if [ -n "$callgrind" ]; then
  callgrind_control --dump="tankview_desktop rounds" "$VZ_PID" >/dev/null 2>&1 || abort "callgrind did not write its counts"
  callgrind_control --instr=off "$VZ_PID" >/dev/null 2>&1
  echo "  callgrind: the dump named \"tankview_desktop rounds\" ($callgrind.1) counts the $all_ticks ticks of the rounds"
fi
share="$(printf '%s\n' "${shares[@]}" | median)"
verdict="$(awk -v s="$share" -v g="$goal_share" 'BEGIN { print (s <= g) ? "met" : "MISSED" }')"
printf '\n  goal      cpu <= %s %% of a core: median of %d rounds %s %%, %s; load %s on %d cores\n' \
  "${goal_share%.0}" "$rounds" "$(printf '%.2f' "$share")" "$verdict" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
[ "$verdict" = met ] && exit 0
exit 1
