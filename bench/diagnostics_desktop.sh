#!/usr/bin/env bash
# diagnostics_desktop.sh: what the real program costs while its diagnostics window polls a unit.
#
# What the user runs: the program (build/bin/vozedaduz, the one scripts/run.sh starts) on an X
# display (Xvfb) under a window manager (openbox), connected by Modbus TCP to a devsim unit of
# model 0, the poll cycle at the shortest, "0.1 Sec", the reply time-out at its first index. The
# user is a fresh one (the Info database made in a temporary folder). The program is connected
# with the toolbar's "Connect", the diagnostics window opened with its "Diag" button, and the
# echo-count box ticked for 20 echoes a cycle, as a user clicks them (real X input through
# xdotool, the desktop tests' harness, tests/desktop/desktop_lib.sh); the main window stays on
# screen behind the window, its status bar showing the poll's texts. diag_bench measures the same
# window offscreen, inside one process.
#
# Once the window polls, the program's processor time (user + system, from /proc/<pid>/stat) is
# read over rounds of equal length, one after the other, and given as a share of one core, with
# the window's ticks in the round (the live block's reads devsim logged: one a tick), the X
# server's and the window manager's processor time and the machine's load average beside them.
#
# Goal: processor time at most 4.5 % of a core, judged on the median of the rounds and only on an
# idle machine (load average at most 1.5 through every round); on a busier one the figures are
# printed and not judged.
#
# Usage: bench/diagnostics_desktop.sh [--short] [--rounds N] [--seconds N] [--build DIR] [--still] [--keep]
#                                     [--callgrind FILE]
#   --short    one round of 3 s (CI): judges no speed, fails only when the run could not go on
#              or the program did not poll (exit code 0 or 1)
#   --rounds   rounds measured (default 3)
#   --seconds  the length of one round (default 30)
#   --build    the build folder (default: build beside this folder)
#   --still    the unit keeps its readings
#   --keep     keeps the temporary folder (the devsim log, the program's output)
#   --callgrind FILE  runs the program under valgrind --tool=callgrind and dumps the instructions
#              of the rounds alone to FILE.1 (the shares are then valgrind's; the instructions per
#              tick, the dump's total over the ticks printed, repeat under any load)
# DESK_SHOTS=FOLDER saves a picture of the screen once the window polls, and at the end.
# Exit code 0: the goal met; 1: missed, or the run could not go on (a line says ABORT); 2: a wrong
# option or no build; 3: not judged (the machine was not idle). Under --callgrind the exit code says
# whether the instructions a tick met their goal (3.0 M: they repeat under any load; 0 met, 1 missed).
# The rounds are judged only when every tick read 20 echoes (the count is checked after the click
# and over the rounds); otherwise the figures are printed and the exit code is 3.

set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
rounds=3
seconds=30
short_mode=0
build="$root/build"
still=()
callgrind=""
while [ $# -gt 0 ]; do
  case "$1" in
    --short) rounds=1; seconds=3; short_mode=1; shift ;;
    --rounds) rounds="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --still) still=(--still); shift ;;
    --keep) export DESK_KEEP=1; shift ;;
    --callgrind) callgrind="$(realpath -m "$2")"; shift 2 ;;
    -h | --help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "diagnostics_desktop: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$seconds" =~ ^[1-9][0-9]*$ ]] ||
  { echo "diagnostics_desktop: --rounds and --seconds take a whole number above 0" >&2; exit 2; }

readonly goal_instructions=3.0  # millions of the program's instructions a tick, under callgrind
readonly goal_share=4.5  # % of one core
DESK_CASE=diagnostics_desktop
# shellcheck source=bench/desktop_bench_lib.sh
source "$here/desktop_bench_lib.sh"

# The live block's read as devsim logs it: unit 1's Modbus TCP request (6 bytes after the header)
# of function 3 from the block's first register, the low point (123): one a tick.
readonly block_read='00 06 01 03 00 7B'
# The ticks from log time $1 until before $2, then all requests.
# shellcheck disable=SC2317  # called by bench_rounds
window_ticks() {
  awk -v from="$1" -v to="$2" -v block="$block_read" '$1 >= from && $1 < to && $4 == ">" { all++; if (index($0, block)) ticks++ }
    END { print ticks + 0, all + 0 }' "$DEVSIM_LOG"
}
# The echoes' read as devsim logs it: function 3 from register 155, 100 registers for 20 echoes
# (5 each); and a write of the echo count (register 89).
readonly echo_read='01 03 00 9B'
readonly echo_read_20='01 03 00 9B 00 64'
readonly count_write='01 06 00 59'
# The echo reads of 20 echoes and of another count, from log time $1 until before $2.
# shellcheck disable=SC2317  # called through not_20_echoes
echo_reads_between() {
  awk -v from="$1" -v to="$2" -v any="$echo_read" -v twenty="$echo_read_20" '$1 >= from && $1 < to && $4 == ">" && index($0, any) {
      if (index($0, twenty)) n20++; else other++ }
    END { print n20 + 0, other + 0 }' "$DEVSIM_LOG"
}
# The same since line $1 of devsim's log.
echo_reads_after() {
  tail -n +"$(($1 + 1))" "$DEVSIM_LOG" | awk -v any="$echo_read" -v twenty="$echo_read_20" '$4 == ">" && index($0, any) {
      if (index($0, twenty)) n20++; else other++ }
    END { print n20 + 0, other + 0 }'
}
# The unit's echo count is 20: the last write of the count that the unit answered wrote 20.
# shellcheck disable=SC2317  # called through wait_for
told_20() { grep -F "$count_write" "$DEVSIM_LOG" | awk '$4 == "<"' | tail -n 1 | grep -q -F "$count_write 00 14"; }
# Why the rounds from log time $1 until before $2 are not judged: a tick that read another count
# of echoes than 20 (the instructions a tick would not be those of 20 echoes); nothing when each
# tick read 20 (the last tick's echoes may be read after the rounds' end).
# shellcheck disable=SC2317  # called by bench_rounds
not_20_echoes() {
  local ticks n20 other
  read -r ticks _ <<<"$(window_ticks "$1" "$2")"
  read -r n20 other <<<"$(echo_reads_between "$1" "$2")"
  told_20 || { echo "the unit's echo count is not 20"; return 0; }
  [ "$other" -eq 0 ] && [ "$((n20 + 1))" -ge "$ticks" ] && return 0
  echo "$n20 of $ticks ticks read 20 echoes, $other another count"
}
# Live blocks read since line $1 of devsim's log.
# shellcheck disable=SC2317  # called through wait_for
blocks_since() { tail -n +"$(($1 + 1))" "$DEVSIM_LOG" | grep -c -F "$block_read" || true; }

bench_under_callgrind
desk_start_x
bench_find_display
desk_start_devsim --model 0 "${still[@]}"
DESK_EXTRA_PROPERTIES="CycleTime=0
ResponseTime=0"
desk_fresh_user 1 01
desk_start_program
connect_unit
mark="$(log_mark)"
click_toolbar Diag
wait_for 30 window_shown 'Diagnostic' || abort "the diagnostics window did not open"
# shellcheck disable=SC2317
polls() { [ "$(blocks_since "$mark")" -ge 2 ]; }
wait_for 30 polls || abort "the diagnostics window did not poll"
# 20 echoes a cycle: the echo-count box ticked, and the unit told so (the window writes the
# count to the unit when the box is clicked). A click does not always take, and the write may
# fail while the program runs slowly (under callgrind): the unit then goes on reporting 10
# echoes while the window reads 20. The box is clicked again (twice where it shows ticked) until
# the unit answered the write of 20, or the bench gives up.
# shellcheck disable=SC2317
ticked() { map; [[ "$(widget_state 'Diagnostic' 'QCheckBox' 'chkNoOfEchos' '')" == *c* ]]; }
# shellcheck disable=SC2317
unticked() { ! ticked; }
for try in 1 2 3; do
  if ticked; then
    click_widget 'Diagnostic' 'QCheckBox' 'chkNoOfEchos' ''
    wait_for 10 unticked || continue
  fi
  click_widget 'Diagnostic' 'QCheckBox' 'chkNoOfEchos' ''
  wait_for 10 told_20 && ticked && break
  log "the echo-count box did not take, or the unit was not told 20 echoes (try $try)"
done
{ ticked && told_20; } || abort "the echo-count box is not ticked, or the unit not told 20 echoes, after three tries"
# The tick the click came in may still read the count it began with.
mark="$(log_mark)"
wait_for 30 polls || abort "the diagnostics window stopped polling"
mark="$(log_mark)"
# Settled: fifteen ticks more.
# shellcheck disable=SC2317
settled() { [ "$(blocks_since "$mark")" -ge 15 ]; }
wait_for 30 settled || abort "the diagnostics window stopped polling"
read -r reads_20 reads_other <<<"$(echo_reads_after "$mark")"
if [ "$reads_20" -lt 15 ] || [ "$reads_other" -ne 0 ]; then
  abort "the window read 20 echoes $reads_20 times and another count $reads_other times in its last 15 ticks"
fi
map
shot polling
log "the window polls (the program is process $VZ_PID): $(find_lines window '' | cut -f2 | paste -sd'|')"

echo
echo "diagnostics_desktop: the real program's diagnostics window with the main window, one unit over Modbus TCP at \"0.1 Sec\", 20 echoes, $rounds rounds of $seconds s"
echo
bench_rounds window_ticks not_20_echoes
