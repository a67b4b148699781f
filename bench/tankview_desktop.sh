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
# Goal: processor time at most 3.5 % of a core, judged only on an idle machine (load average at
# most 1.5 through every round); on a busier one the figures are printed and not judged. At the
# display scales 1 (100 %) and 1.5 (150 %, a common laptop setting), each a run of its own.
#
# The screen is the harness's 1366x768 in the program's own pixels at every scale (2049x1152 at
# 1.5), so that the view, the main window and every frame of the view stand where they stand at
# scale 1 and a scale changes what a pixel costs, not what is shown.
#
# Usage: bench/tankview_desktop.sh [--short] [--scale S] [--rounds N] [--seconds N] [--units N]
#                                  [--build DIR] [--still] [--keep] [--callgrind FILE]
#   --short    one round of 3 s (CI): judges no speed, fails only when the run could not go on
#              or the program did not poll (exit code 0 or 1)
#   --scale    the program's scale factor (QT_SCALE_FACTOR), one run at that scale only (default:
#              a run at 1, then one at 1.5; the exit code is the worse of the two)
#   --rounds   rounds measured (default 3)
#   --seconds  the length of one round (default 30)
#   --units    units on the bus, 1 to 9 (default 8)
#   --build    the build folder (default: build beside this folder)
#   --still    the units keep their readings (nothing on the view changes after the first ticks)
#   --keep     keeps the temporary folder (the devsim log, the program's output)
#   --callgrind FILE  runs the program under valgrind --tool=callgrind and dumps the instructions
#              of the rounds alone to FILE.1 (FILE.scaleS.1 for each scale of a run at both; the
#              shares are then valgrind's; the instructions per tick, the dump's total over the
#              ticks printed, repeat under any load)
# DESK_SHOTS=FOLDER saves a picture of the screen once the view polls, and at the end.
# Exit code 0: the goal met; 1: missed, or the run could not go on (a line says ABORT); 2: a wrong
# option or no build; 3: not judged (the machine was not idle). Under --callgrind the exit code says
# whether the instructions a tick met their goal (2.0 M at scale 1, 2.6 M at another: they repeat
# under any load; 0 met, 1 missed).

set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
rounds=3
seconds=30
short_mode=0
units=8
build="$root/build"
still=()
callgrind=""
scale=""
all_options=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --short) rounds=1; seconds=3; short_mode=1; shift ;;
    --scale) scale="$2"; shift 2 ;;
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
[[ -z "$scale" || "$scale" =~ ^[1-4](\.[0-9]+)?$ ]] ||
  { echo "tankview_desktop: --scale takes a scale factor from 1 to 4 (1.5 for 150 %)" >&2; exit 2; }

# Without --scale: a run at 1, then one at 1.5; the exit code is the worse (a missed goal over one
# not judged over one met).
if [ -z "$scale" ]; then
  worst=0
  for scale in 1 1.5; do
    options=("${all_options[@]}")
    [ -z "$callgrind" ] || options+=(--callgrind "$callgrind.scale$scale")
    "${BASH_SOURCE[0]}" "${options[@]}" --scale "$scale"
    code=$?
    case "$code" in
      0) ;;
      3) [ "$worst" = 1 ] || worst=3 ;;
      *) worst="$code"; [ "$code" = 1 ] || exit "$code" ;;
    esac
  done
  exit "$worst"
fi
# The program's scale; the harness's screen of 1366x768 in the program's pixels.
export DESK_SCALE="$scale"
export DESK_SCREEN="${DESK_SCREEN:-$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1366 * s + 0.5, 768 * s + 0.5 }')}"

# Millions of the program's instructions a tick, under callgrind: at a scale other than 1 at most
# 1.3 times the goal at 1 (more device pixels to copy and to draw the glyphs into).
goal_instructions="$(awk -v s="$scale" 'BEGIN { print (s == 1) ? "2.0" : "2.6" }')"
readonly goal_instructions
readonly goal_share=3.5  # % of one core
DESK_CASE=tankview_desktop
# shellcheck source=bench/desktop_bench_lib.sh
source "$here/desktop_bench_lib.sh"

# Requests of unit $1 that devsim logged from log time $2 until before $3, then all requests.
# shellcheck disable=SC2317  # called by view_ticks
requests_between() {
  awk -v u="unit=$1" -v from="$2" -v to="$3" '$1 >= from && $1 < to && $4 == ">" { all++; if ($3 == u) unit++ }
    END { print unit + 0, all + 0 }' "$DEVSIM_LOG"
}
# The ticks from log time $1 until before $2 (each tick reads unit 1 once), then all requests.
# shellcheck disable=SC2317  # called by bench_rounds
view_ticks() { requests_between 1 "$1" "$2"; }

bench_under_callgrind
tags=()
sim_units=()
for n in $(seq "$units"); do
  tags+=("$(printf '%02d' "$n")")
  sim_units+=(--unit "$n")
done

desk_start_x
bench_find_display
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
echo "tankview_desktop: the real program's network tank view, $units units on one bus over Modbus TCP at \"0.1 Sec\", $rounds rounds of $seconds s, scale $scale (screen $DESK_SCREEN)"
echo
bench_rounds view_ticks
