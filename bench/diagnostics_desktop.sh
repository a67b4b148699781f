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
# Usage: bench/diagnostics_desktop.sh [--rounds N] [--seconds N] [--build DIR] [--still] [--keep]
#                                     [--callgrind FILE]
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

set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
rounds=3
seconds=30
build="$root/build"
still=()
callgrind=""
while [ $# -gt 0 ]; do
  case "$1" in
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
# 20 echoes a cycle: the echo-count box ticked.
click_widget 'Diagnostic' 'QCheckBox' 'chkNoOfEchos' ''
mark="$(log_mark)"
# Settled: fifteen ticks after the click.
# shellcheck disable=SC2317
settled() { [ "$(blocks_since "$mark")" -ge 15 ]; }
wait_for 30 settled || abort "the diagnostics window stopped polling"
map
shot polling
log "the window polls (the program is process $VZ_PID): $(find_lines window '' | cut -f2 | paste -sd'|')"

echo
echo "diagnostics_desktop: the real program's diagnostics window with the main window, one unit over Modbus TCP at \"0.1 Sec\", 20 echoes, $rounds rounds of $seconds s"
echo
bench_rounds window_ticks
