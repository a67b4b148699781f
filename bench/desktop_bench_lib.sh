# shellcheck shell=bash
# desktop_bench_lib.sh: what the desktop benches (tankview_desktop.sh, diagnostics_desktop.sh)
# share: the program's processor time read from /proc over rounds of equal length, the machine's
# load beside it, the verdict on the median, and the program run under callgrind.
#
# Sourced by a bench after its options are read. It expects: `root` (the source tree), `build`,
# `rounds`, `seconds`, `short_mode` (1 for --short: only whether the program polled is judged),
# `callgrind` (a file, or empty), `goal_share` (% of one core),
# `goal_instructions` (millions of the program's instructions a tick, judged under callgrind) and DESK_CASE;
# it sources the desktop tests' harness (tests/desktop/desktop_lib.sh) itself.
#
# The goal is judged only on an idle machine: another program on the machine takes the caches and
# the cores the program would have had, and its share grows with that load, not with the program's
# own work. The bench says "met" only when the median of its rounds is within the goal and the
# load average stayed at most `idle_load` through every round; on a busy machine it prints its
# figures and says it did not judge.

# shellcheck disable=SC2154  # build, root, rounds, seconds, short_mode, callgrind and goal_share: the bench's own
readonly idle_load=1.5  # the load average (1 minute) at most, for an idle machine

export DESK_PROGRAM="$build/bin/vozedaduz" DESK_DEVSIM="$build/bin/devsim" DESK_SEED="$build/tools/vz_seed_info"
for program in "$DESK_PROGRAM" "$DESK_DEVSIM" "$DESK_SEED"; do
  [ -x "$program" ] || {
    echo "$DESK_CASE: no $program (cmake --build $build --target vozedaduz devsim vz_seed_info, or give --build DIR)" >&2
    exit 2
  }
done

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
# shellcheck disable=SC2317  # called through wait_for
requests_of() { tail -n +"$(($1 + 1))" "$DEVSIM_LOG" | grep -c " unit=$2 > " || true; }
# The time of day in devsim's log, for time $1 in nanoseconds since 1970.
log_time() { date -d "@$(($1 / 1000000000)).$(printf '%09d' $(($1 % 1000000000)))" +%Y-%m-%dT%H:%M:%S.%3N; }

# With --callgrind, the program runs under valgrind --tool=callgrind, counting nothing until the
# rounds begin (call before desk_start_program).
bench_under_callgrind() {
  [ -n "$callgrind" ] || return 0
  if ! command -v valgrind >/dev/null || ! command -v callgrind_control >/dev/null; then
    echo "$DESK_CASE: --callgrind needs valgrind" >&2
    exit 2
  fi
  printf '#!/bin/sh\nexec valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=%q %q "$@"\n' \
    "$callgrind" "$DESK_PROGRAM" >"$DESK_HOME/under-callgrind"
  chmod +x "$DESK_HOME/under-callgrind"
  DESK_PROGRAM="$DESK_HOME/under-callgrind"
}

# The instructions callgrind's dump of the rounds counts (its "totals:" line, or "summary:"), as
# a whole number: mawk prints a number past 2^31 as "2.55979e+09" with print.
dump_total() { awk '/^(totals|summary):/ { n = $2 } END { printf "%.0f\n", n + 0 }' "$callgrind.1" 2>/dev/null; }
# shellcheck disable=SC2317  # called through wait_for
dump_written() { [ "$(dump_total)" -gt 0 ]; }

# The X server and the window manager among the processes the harness started, into xvfb_pid
# and wm_pid (call after desk_start_x).
bench_find_display() {
  local pid
  xvfb_pid=""
  wm_pid=""
  for pid in "${DESK_PIDS[@]}"; do
    case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
      Xvfb) xvfb_pid="$pid" ;;
      openbox) wm_pid="$pid" ;;
    esac
  done
  { [ -n "$xvfb_pid" ] && [ -n "$wm_pid" ]; } || abort "no Xvfb or openbox among the processes started (${DESK_PIDS[*]})"
}

# Measures the rounds and judges the goal; exits with the verdict's code (0 met, 1 missed, 3 not
# judged: the machine was not idle). Under callgrind the instructions a tick are judged, on any
# load (0 within the goal, 1 over it), and the share of a core is printed only. $1 names a function that prints the ticks and the requests
# devsim logged from log time $1 until before $2 ("ticks requests"); $2, if given, a function that
# prints why the rounds from log time $1 until before $2 are not to be judged (nothing when they
# are): then they are not (exit code 3), under callgrind too.
bench_rounds() {
  local ticks_between="$1" unjudged_why="${2:-}" why="" first_t0="" r t0 t1 load0 load1 user0 user1 cpu0 cpu1 x0 x1 wm0 wm1 ticks requests
  local share user_share per_tick x_share wm_share all_ticks=0 highest_load=0
  local -a shares=()
  [ -z "$callgrind" ] || callgrind_control --instr=on "$VZ_PID" >/dev/null 2>&1 || abort "callgrind did not start counting"
  for r in $(seq "$rounds"); do
    load0="$(load_now)"
    t0="${EPOCHREALTIME/./}000"
    [ -n "$first_t0" ] || first_t0="$t0"
    cpu_ticks "$VZ_PID" "$xvfb_pid" "$wm_pid"
    read -r user0 cpu0 x0 wm0 <<<"${cpu[*]}"
    sleep "$seconds"
    cpu_ticks "$VZ_PID" "$xvfb_pid" "$wm_pid"
    t1="${EPOCHREALTIME/./}000"
    read -r user1 cpu1 x1 wm1 <<<"${cpu[*]}"
    load1="$(load_now)"
    read -r ticks requests <<<"$("$ticks_between" "$(log_time "$t0")" "$(log_time "$t1")")"
    read -r share user_share per_tick x_share wm_share <<<"$(awk -v c=$((cpu1 - cpu0)) -v u=$((user1 - user0)) \
      -v x=$((x1 - x0)) -v w=$((wm1 - wm0)) -v hz="$(getconf CLK_TCK)" -v ns=$((t1 - t0)) -v t="$ticks" 'BEGIN {
        s = ns / 1e9
        printf "%.2f %.2f %.2f %.2f %.2f\n", 100 * c / hz / s, 100 * u / hz / s, (t > 0 ? 1000 * c / hz / t : 0),
          100 * x / hz / s, 100 * w / hz / s }')"
    shares+=("$share")
    all_ticks=$((all_ticks + ticks))
    highest_load="$(printf '%s\n' "$highest_load" "$load0" "$load1" | sort -g | tail -n 1)"
    printf '  round %d   cpu %s %% of a core (user %s %%), %s ms per tick; %d ticks, %d requests in %s s; X server %s %%, window manager %s %%; load %s -> %s\n' \
      "$r" "$share" "$user_share" "$per_tick" "$ticks" "$requests" "$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.1f", ns / 1e9 }')" \
      "$x_share" "$wm_share" "$load0" "$load1"
  done

  shot measured
  local instructions="" per_tick_instructions=""
  if [ -n "$callgrind" ]; then
    callgrind_control --dump="$DESK_CASE rounds" "$VZ_PID" >/dev/null 2>&1 || abort "callgrind did not write its counts"
    callgrind_control --instr=off "$VZ_PID" >/dev/null 2>&1
    wait_for 30 dump_written || abort "callgrind's dump $callgrind.1 holds no total"
    instructions="$(dump_total)"
    echo "  callgrind: the dump named \"$DESK_CASE rounds\" ($callgrind.1) counts the $all_ticks ticks of the rounds: $instructions instructions"
    [ "$all_ticks" -eq 0 ] ||
      per_tick_instructions="$(awk -v i="$instructions" -v t="$all_ticks" 'BEGIN { printf "%.3f", i / t / 1e6 }')"
  fi
  [ -z "$unjudged_why" ] || why="$("$unjudged_why" "$(log_time "$first_t0")" "$(log_time "$t1")")"
  share="$(printf '%s\n' "${shares[@]}" | median)"
  local within verdict code
  within="$(awk -v s="$share" -v g="$goal_share" 'BEGIN { print (s <= g) ? 1 : 0 }')"
  if [ "$all_ticks" -eq 0 ]; then
    verdict="MISSED (no tick)"
    code=1
  elif [ "$short_mode" = 1 ]; then
    verdict="not judged (short mode: the program polled)"
    code=0
  elif [ -n "$why" ]; then
    verdict="NOT JUDGED: $why"
    code=3
  elif [ -n "$callgrind" ]; then
    # Under callgrind the processor time is valgrind's: the instructions a tick are judged instead.
    if awk -v p="$per_tick_instructions" -v g="$goal_instructions" 'BEGIN { exit !(p <= g) }'; then
      verdict="not judged (under callgrind); instructions met"
      code=0
    else
      verdict="not judged (under callgrind); instructions MISSED"
      code=1
    fi
  elif awk -v l="$highest_load" -v i="$idle_load" 'BEGIN { exit !(l > i) }'; then
    verdict="not judged: the load reached $highest_load, above $idle_load (not an idle machine; the median is $([ "$within" = 1 ] && echo within || echo over) the goal)"
    code=3
  elif [ "$within" = 1 ]; then
    verdict=met
    code=0
  else
    verdict=MISSED
    code=1
  fi
  printf '\n  goal      cpu <= %s %% of a core on an idle machine (load <= %s): median of %d rounds %s %%, %s; load %s on %d cores\n' \
    "$goal_share" "$idle_load" "$rounds" "$(printf '%.2f' "$share")" "$verdict" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
  [ -z "$callgrind" ] ||
    printf '  goal      instructions <= %s M a tick (any load): %s M a tick over %d ticks, %s\n' "$goal_instructions" \
      "$per_tick_instructions" "$all_ticks" "$(case "$code" in 0) echo met ;; 3) echo "NOT JUDGED ($why)" ;; *) echo MISSED ;; esac)"
  exit "$code"
}
