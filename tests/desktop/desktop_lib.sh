# shellcheck shell=bash
# The desktop tests' harness: the real program on its own X display (Xvfb) under a
# click-to-focus window manager (openbox), driven by real X input (XTest, through xdotool),
# against devsim on Modbus TCP; the registers are read back from devsim afterwards.
#
# The program is started with VZ_WIDGET_MAP set: on SIGUSR1 it writes its visible windows and
# widgets with their screen rectangles (src/app/WidgetMap.cpp), which is how the tests find
# where to point. Everything started here is ended on exit, whatever the outcome.
#
# Environment: DESK_PROGRAM, DESK_DEVSIM, DESK_SEED (the programs), DESK_SHOTS (a folder for
# screenshots at the key steps; none when empty), DESK_SCREEN (the screen's size, 1366x768 when
# not set), DESK_SCALE (the program's scale factor, 1 when not set, whole or decimal: the widget
# map's places are then in the program's pixels, which `point` turns into the screen's).

set -uo pipefail

readonly DESK_SKIP=77
DESK_HOME="$(mktemp -d /tmp/vz-desktop.XXXXXX)"
DESK_PIDS=()
DESK_FAILED=0
DESK_STEP=0
DESK_CASE="${DESK_CASE:-desktop}"
VZ_PID=""
DEVSIM_PORT=""
DEVSIM_PID=""
DEVSIM_LOG="$DESK_HOME/devsim.log"
MAP="$DESK_HOME/widgets.map"

desk_cleanup() {
  local i pid
  for ((i = ${#DESK_PIDS[@]} - 1; i >= 0; i--)); do
    pid="${DESK_PIDS[i]}"
    kill "$pid" 2>/dev/null
  done
  # The program closes its main window on SIGTERM and ends through its normal exit, which
  # takes longer in the sanitizer build (its leak check runs then).
  for pid in "${DESK_PIDS[@]}"; do
    local polls=50
    [ "$pid" = "$VZ_PID" ] && polls=400
    for _ in $(seq "$polls"); do kill -0 "$pid" 2>/dev/null || break; nap 0.05; done
    kill -9 "$pid" 2>/dev/null
  done
  # A sanitizer report of the program (during the case or at its exit) fails the case.
  if [ -s "$DESK_HOME/program.err" ] &&
    grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$DESK_HOME/program.err"; then
    echo "[$DESK_CASE] FAIL: the program's sanitizer report:"
    grep -E -A30 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$DESK_HOME/program.err" | head -n 80
    DESK_FAILED=1
  fi
  if [ "${DESK_KEEP:-}" = 1 ]; then
    echo "kept: $DESK_HOME"
  else
    rm -rf "$DESK_HOME"
  fi
  [ "$DESK_FAILED" -eq 0 ] || exit 1
}
trap desk_cleanup EXIT
trap "exit 143" TERM INT HUP

# Waits of the harness, and its clock, without starting a process. The harness polls every 20 to
# 100 ms, and a `sleep` or `date` is a program started each time: on a machine busy with other
# work each start cost about 27 ms of processor time, more than the wait itself. `read` with a
# time-out on a pipe that nobody writes to waits in the shell; the times are the shell's own in
# microseconds (EPOCHREALTIME without its point).
exec {DESK_NAP_FD}<> <(:)
now_us() { NOW_US="${EPOCHREALTIME/[.,]/}"; }
# Waits $1 seconds ("0.05", "2"): the whole time, whatever ends a read early.
nap() {
  local whole="${1%%.*}" part=""
  [[ "$1" == *.* ]] && part="${1#*.}"
  part="${part}000000"
  now_us
  local end=$((NOW_US + ${whole:-0} * 1000000 + 10#${part:0:6})) left frac
  while [ "$NOW_US" -lt "$end" ]; do
    left=$((end - NOW_US))
    printf -v frac '%06d' $((left % 1000000))
    read -rt "$((left / 1000000)).$frac" -u "$DESK_NAP_FD"
    now_us
  done
}

now_us
DESK_T0="$NOW_US"
log() {
  now_us
  echo "[$DESK_CASE $(((NOW_US - DESK_T0) / 1000))ms] $*"
}

# A check that failed: said at once, and the test fails at its end.
fail() {
  echo "[$DESK_CASE] FAIL: $*"
  DESK_FAILED=1
  shot "fail"
}

# Ends the test: 0 when every check held.
finish() {
  if [ "$DESK_FAILED" -ne 0 ]; then
    echo "[$DESK_CASE] failed"
    desk_dump_state
    exit 1
  fi
  echo "[$DESK_CASE] ok"
  exit 0
}

# Stops the test at once (the harness itself could not go on).
abort() {
  echo "[$DESK_CASE] ABORT: $*"
  shot "abort"
  desk_dump_state
  exit 1
}

# What a failed or stopped case leaves to read: the program's active and modal windows, the
# pointer and its windows (while it runs), the X focus, the last requests devsim saw, and the
# program's own last words.
desk_dump_state() {
  if [ -n "${VZ_PID:-}" ] && kill -0 "$VZ_PID" 2>/dev/null; then
    : >"$MAP"
    kill -USR1 "$VZ_PID" 2>/dev/null
    wait_for 5 test -s "$MAP" &&
      { echo "--- the program's windows"; grep -E '^(focus|modal|cursor|window)'$'\t' "$MAP"; }
    # Where its main thread is (a program that stays open after a close waits somewhere).
    if command -v gdb >/dev/null; then
      echo "--- the program's main thread"
      timeout 20 gdb -p "$VZ_PID" -batch -ex 'bt 30' 2>/dev/null | grep -E '^#' | cut -c1-220
    fi
  fi
  echo "--- X focus: $(xdotool getwindowfocus getwindowname 2>/dev/null)"
  [ -f "$DEVSIM_LOG" ] && { echo "--- last devsim requests"; tail -n 15 "$DEVSIM_LOG"; }
  [ -f "$DESK_HOME/program.err" ] && { echo "--- program stderr"; tail -n 30 "$DESK_HOME/program.err"; }
}

# Waits until the command succeeds, at most $1 seconds. Times are the shell's own in microseconds
# (EPOCHREALTIME without its point): the harness polls often, and starts no process to read a clock.
wait_for() {
  local limit="$1"
  shift
  local end=$((${EPOCHREALTIME/[.,]/} + limit * 1000000))
  until "$@"; do
    [ "${EPOCHREALTIME/[.,]/}" -lt "$end" ] || return 1
    nap 0.05
  done
}

# ---------------------------------------------------------------------------------------------
# The display, the window manager, the simulator and the program

desk_start_x() {
  command -v Xvfb >/dev/null || { echo "SKIP: no Xvfb"; exit "$DESK_SKIP"; }
  local tool
  for tool in openbox xdotool xprop xmessage mbpoll; do
    command -v "$tool" >/dev/null || abort "$tool is missing (scripts/common.sh installs it)"
  done
  desk_openbox_config
  local fifo="$DESK_HOME/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${DESK_SCREEN:-1366x768}x24" -nolisten tcp -noreset 3>"$fifo" 2>"$DESK_HOME/xvfb.err" &
  DESK_PIDS+=($!)
  local number=""
  read -r -t 15 number <"$fifo" || true
  if [ -z "$number" ]; then
    echo "SKIP: Xvfb could not start:"
    cat "$DESK_HOME/xvfb.err"
    exit "$DESK_SKIP"
  fi
  export DISPLAY=":$number"
  # The first key sent through XTEST switches the server's keyboard to XTEST's own device, which
  # is a change of keyboard map: a window manager running then drops its key bindings and binds
  # them again, and a key pressed in between (a case's first Alt+F4) goes to the focused window
  # instead of the binding, so the window is never asked to close. One key now, before the
  # window manager and the program start, makes that switch here; nothing has the focus yet.
  xdotool key shift || abort "xdotool could not send a key"
  if [ "${DESK_NO_WM:-}" = 1 ]; then
    log "display $DISPLAY without a window manager"
    return 0
  fi
  # DESK_WM_DEBUG=1: openbox logs what it does (the harness's own checks read it).
  openbox ${DESK_WM_DEBUG:+--debug} --sm-disable --config-file "$DESK_HOME/openbox.xml" >"$DESK_HOME/openbox.log" 2>&1 &
  DESK_PIDS+=($!)
  wait_for 15 wm_running || abort "openbox did not start"
  log "display $DISPLAY with openbox"
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# openbox with click-to-focus and no focus on pointer entry (its default, written out).
desk_openbox_config() {
  cat >"$DESK_HOME/openbox.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse><focusLast>yes</focusLast></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name></theme>
  <desktops><number>1</number></desktops>
</openbox_config>
EOF
}

# devsim with the given options on a free port, logging every request.
desk_start_devsim() {
  "$DESK_DEVSIM" --tcp 0 --log "$DEVSIM_LOG" "$@" >"$DESK_HOME/devsim.out" 2>&1 &
  DEVSIM_PID=$!
  DESK_PIDS+=("$DEVSIM_PID")
  wait_for 15 grep -q '^tcp: ' "$DESK_HOME/devsim.out" || { cat "$DESK_HOME/devsim.out"; abort "devsim did not start"; }
  DEVSIM_PORT="$(sed -n 's/^tcp: 127.0.0.1:\([0-9]*\)$/\1/p' "$DESK_HOME/devsim.out")"
  log "devsim $* on port $DEVSIM_PORT"
}

# devsim with the given options on a new pty, logging every request; sets DEVSIM_PTY.
desk_start_devsim_pty() {
  "$DESK_DEVSIM" --pty --log "$DEVSIM_LOG" "$@" >"$DESK_HOME/devsim.out" 2>&1 &
  DESK_PIDS+=($!)
  wait_for 15 grep -q '^serial: ' "$DESK_HOME/devsim.out" || { cat "$DESK_HOME/devsim.out"; abort "devsim did not start"; }
  DEVSIM_PTY="$(sed -n 's/^serial: //p' "$DESK_HOME/devsim.out")"
  DESK_EXTRA_PROPERTIES="${DESK_EXTRA_PROPERTIES:-}
CommType=0
CommPortName=$DEVSIM_PTY
Settings=19200,N,8,1"
  log "devsim $* on $DEVSIM_PTY"
}

# A fresh user whose site holds the device tags given, connected by Modbus TCP to devsim and
# addressing device $1 (or by the serial line that desk_start_devsim_pty set up: its settings
# come after, and win).
desk_fresh_user() {
  local device="$1"
  shift
  export XDG_DATA_HOME="$DESK_HOME/data" XDG_CONFIG_HOME="$DESK_HOME/config" HOME="$DESK_HOME"
  export XDG_RUNTIME_DIR="$DESK_HOME/run"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  "$DESK_SEED" "$XDG_DATA_HOME/VozedadUZ/KeltavoxInfo.mdb" "$@" || abort "could not seed the Info database"
  mkdir -p "$XDG_CONFIG_HOME/VozedadUZ"
  cat >"$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini" <<EOF
[Properties]
CommType=2
HostName=127.0.0.1
RemotePortNumber=$DEVSIM_PORT
DeviceID=$device
${DESK_EXTRA_PROPERTIES:-}
EOF
  chmod 600 "$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini"
}

# Gives this user access level $1 (call before desk_fresh_user): the password of that level in
# the user's settings, which the program checks at start and keeps as a credential. Levels 1
# to 3 have built-in passwords in this build's edition; a higher level needs a system access
# table (here in a folder of XDG_CONFIG_DIRS) with an entry for it, which counts only when root
# owns it.
desk_access() {
  local level="$1" password
  case "$level" in
    1) password=kir643 ;;
    2) password=wosbinterk639 ;;
    3) password=ribsnake908 ;;
    *)
      [ "$(id -u)" -eq 0 ] || { echo "SKIP: access level $level needs a root-owned access table: run as root"; exit "$DESK_SKIP"; }
      password="desk-level-$level"
      local sys="$DESK_HOME/xdg"
      mkdir -p "$sys/VozedadUZ"
      { echo '[AccessPasswords]'; echo "$password" | "$DESK_ACCESSENTRY" 10 "$level"; } >"$sys/VozedadUZ/AccessPasswords.ini" ||
        abort "no access entry"
      chmod 644 "$sys/VozedadUZ/AccessPasswords.ini"
      export XDG_CONFIG_DIRS="$sys"
      ;;
  esac
  DESK_EXTRA_PROPERTIES="Password=$password
AccessPriority=$level"
}

desk_start_program() {
  : >"$DESK_HOME/program.err"
  VZ_WIDGET_MAP="$MAP" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="${DESK_SCALE:-1}" QT_AUTO_SCREEN_SCALE_FACTOR=0 LC_ALL=C.UTF-8 \
    "$DESK_PROGRAM" >"$DESK_HOME/program.out" 2>"$DESK_HOME/program.err" &
  VZ_PID=$!
  DESK_PIDS+=("$VZ_PID")
  xdotool search --sync --onlyvisible --pid "$VZ_PID" --name 'ID: ' >/dev/null &
  local searcher=$!
  wait_for 30 sh -c "! kill -0 $searcher 2>/dev/null" || { kill "$searcher"; abort "the main window did not show"; }
  wait_for 30 window_shown 'ID: ' || abort "the main window is not in the widget map"
  log "program started: $(title_of 'ID: ')"
}

# ---------------------------------------------------------------------------------------------
# The widget map

# Asks the program for its widget map; it answers as soon as its event loop runs.
# It is asked for at nearly every step, so it is looked for every 20 ms. The last map is emptied
# in the shell, not removed by a process: the program replaces the file whole (QSaveFile).
map() {
  : >"$MAP"
  kill -USR1 "$VZ_PID" 2>/dev/null || abort "the program has ended"
  local end=$((${EPOCHREALTIME/[.,]/} + 20000000))
  until [ -s "$MAP" ]; do
    [ "${EPOCHREALTIME/[.,]/}" -lt "$end" ] || abort "the program did not write its widget map (busy for 20 s?)"
    nap 0.02
  done
}

# Lines of the map whose fields match: kind, window title, class, name, text, each an awk
# regular expression (an empty one matches anything); lit() turns a text into one.
find_lines() {
  F_KIND="$1" F_WIN="${2:-}" F_CLS="${3:-}" F_NAME="${4:-}" F_TEXT="${5:-}" awk -F'\t' '
    BEGIN { kind = ENVIRON["F_KIND"]; win = ENVIRON["F_WIN"]; cls = ENVIRON["F_CLS"]; name = ENVIRON["F_NAME"]; text = ENVIRON["F_TEXT"] }
    $1 != kind { next }
    kind == "widget" && (win == "" || $2 ~ win) && (cls == "" || $3 ~ cls) && (name == "" || $4 ~ name) && (text == "" || $5 ~ text) { print; next }
    kind == "item" && (win == "" || $2 ~ win) && (name == "" || $3 ~ name) && (text == "" || $5 ~ text) { print; next }
    kind == "window" && (win == "" || $2 ~ win) { print }
  ' "$MAP"
}

# A text as a regular expression that matches it whole (blanks around it allowed).
lit() { printf '^ *%s *$' "$(sed 's/[][\\.*^$()+?{}|/]/\\&/g' <<<"$1")"; }

window_shown() { map; [ -n "$(find_lines window "$1")" ]; }
window_gone() { map; [ -z "$(find_lines window "$1")" ]; }
title_of() { find_lines window "$1" | head -n 1 | cut -f2; }

# The centre "X Y" of the first widget that matches (window, class, name, text).
widget_at() {
  local line
  line="$(find_lines widget "$1" "$2" "$3" "$4" | head -n 1)"
  [ -n "$line" ] || return 1
  awk -F'\t' '{ printf "%d %d\n", $6 + $8 / 2, $7 + $9 / 2 }' <<<"$line"
}

# The text of the first widget that matches.
widget_text() { find_lines widget "$1" "$2" "$3" "$4" | head -n 1 | cut -f5; }

# The state flags of the first widget that matches ("e" enabled, "d" disabled, "f" focus).
widget_state() { find_lines widget "$1" "$2" "$3" "$4" | head -n 1 | cut -f10; }

# The centre of the first list or menu entry that matches (window, view name, text).
item_at() {
  local line
  line="$(find_lines item "$1" "" "$2" "$3" | head -n 1)"
  [ -n "$line" ] || return 1
  awk -F'\t' '{ printf "%d %d\n", $6 + $8 / 2, $7 + $9 / 2 }' <<<"$line"
}

# The value box of a row: the widget of class $3 right of the label whose text is $2, on the
# same line, in window $1 (a regular expression). Prints the box's line of the map.
row_box_line() {
  local label
  label="$(find_lines widget "$1" 'QLabel' '' "$(lit "$2")" | head -n 1)"
  [ -n "$label" ] || return 1
  F_CLS="${3:-$ROW_BOXES}" F_WIN="$1" F_LABEL="$label" awk -F'\t' '
    BEGIN { cls = ENVIRON["F_CLS"]; win = ENVIRON["F_WIN"]; split(ENVIRON["F_LABEL"], l, "\t"); ly = l[7] + l[9] / 2; lx = l[6] + l[8] }
    $1 == "widget" && $2 ~ win && $3 ~ cls {
      cy = $7 + $9 / 2
      if ($6 >= lx - 4 && cy > ly - $9 / 2 && cy < ly + $9 / 2) {
        d = $6 - lx
        if (best == "" || d < bestd) { best = $0; bestd = d }
      }
    }
    END { if (best != "") print best }
  ' "$MAP"
}
row_box_at() {
  local line
  line="$(row_box_line "$1" "$2" "${3:-$ROW_BOXES}")"
  [ -n "$line" ] || return 1
  awk -F'\t' '{ printf "%d %d\n", $6 + $8 / 2, $7 + $9 / 2 }' <<<"$line"
}
row_box_text() { row_box_line "$1" "$2" "${3:-$ROW_BOXES}" | cut -f5; }

# Scrolls window $1 as a user does until the value box of row $2 lies whole in the view of the
# scroll area the placement put the window's content in (a window the screen cannot show whole):
# wheel notches over that area's horizontal scroll bar, then over its vertical one, at most 40
# each. Nothing where the window does not scroll; a failure where the box never comes into view.
row_box_into_view() { scroll_into_view "$1" "the box of $2" row_box_line "$1" "$2"; }

# The same for the widget that matches (window $1, class $2, name $3, text $4).
widget_into_view() { scroll_into_view "$1" "the widget ($*)" find_lines widget "$@"; }

# Scrolls window $1 until what command $3... gives (a widget map line, its place in fields 6 to 9)
# lies whole in the view; $2 names it in the log.
scroll_into_view() {
  local window="$1" what="$2" area view bar box axis ax ay aw ah vx vy vw vh bx by bw bh x y w h
  shift 2
  local -a getter=("$@")
  map
  area="$(find_lines widget "$window" QScrollArea '^placementScrollArea$' '' | head -n 1 | cut -f6-9 | tr '\t' ' ')"
  [ -n "$area" ] || return 0
  read -r ax ay aw ah <<<"$area"
  view="$(find_lines widget "$window" QWidget '^qt_scrollarea_viewport$' '' |
    awk -F'\t' -v x="$ax" -v y="$ay" '$6 == x && $7 == y { print $6, $7, $8, $9; exit }')"
  [ -n "$view" ] || return 0
  read -r vx vy vw vh <<<"$view"
  for axis in across down; do
    for _ in $(seq 40); do
      box="$("${getter[@]}" | head -n 1 | cut -f6-9 | tr '\t' ' ')"
      [ -n "$box" ] || return 0
      read -r bx by bw bh <<<"$box"
      # The bar along the area's foot (across) or its right edge (down).
      if [ "$axis" = across ]; then
        bar="$(find_lines widget "$window" QScrollBar '' '' | cut -f6-9 | tr '\t' ' ' |
          awk -v x="$ax" -v b=$((ay + ah)) '$1 == x && $2 + $4 == b { print; exit }')"
        set -- "$bx" "$bw" "$vx" "$vw"
      else
        bar="$(find_lines widget "$window" QScrollBar '' '' | cut -f6-9 | tr '\t' ' ' |
          awk -v r=$((ax + aw)) -v y="$ay" '$1 + $3 == r && $2 == y { print; exit }')"
        set -- "$by" "$bh" "$vy" "$vh"
      fi
      [ -n "$bar" ] || break
      read -r x y w h <<<"$bar"
      if [ "$1" -lt "$3" ]; then
        point $((x + w / 2)) $((y + h / 2))
        wheel_up
      elif [ $(($1 + $2)) -gt $(($3 + $4)) ]; then
        point $((x + w / 2)) $((y + h / 2))
        wheel_down
      else
        break
      fi
      map
      map
    done
  done
  box="$("${getter[@]}" | head -n 1 | cut -f6-9 | tr '\t' ' ')"
  read -r bx by bw bh <<<"$box"
  if [ "$bx" -lt "$vx" ] || [ "$by" -lt "$vy" ] || [ $((bx + bw)) -gt $((vx + vw)) ] || [ $((by + bh)) -gt $((vy + vh)) ]; then
    fail "$what ($box) never came into the view ($view) of \"$window\" by its scroll bars"
  else
    log "$what scrolled into the view of \"$window\" at ($box)"
  fi
}

# The classes of a row's value box.
ROW_BOXES='ComboBox|ValueBox|QLineEdit'

# ---------------------------------------------------------------------------------------------
# Input: real X events through XTest

# The scale factor DESK_SCALE (a whole or decimal number: 1, 1.25, 1.5, 2) in thousandths, into the
# variable named $1, for the shell's whole-number arithmetic: a place x of the program's pixels is
# (x * that + 500) / 1000 of the screen's. Worked out in the shell, no process started.
scale_milli() {
  local _sm_text="${DESK_SCALE:-1}" _sm_whole _sm_part=""
  [[ "$_sm_text" =~ ^[0-9]*(\.[0-9]*)?$ && "$_sm_text" =~ [0-9] ]] || abort "DESK_SCALE \"$_sm_text\" is not a number"
  _sm_whole="${_sm_text%%.*}"
  [[ "$_sm_text" == *.* ]] && _sm_part="${_sm_text#*.}"
  _sm_part="${_sm_part}000"
  printf -v "$1" '%d' $((10#${_sm_whole:-0} * 1000 + 10#${_sm_part:0:3}))
}
point() {
  local m
  scale_milli m
  xdotool mousemove --sync $((($1 * m + 500) / 1000)) $((($2 * m + 500) / 1000))
}
click_at() { point "$1" "$2"; xdotool click 1; }
double_click_at() { point "$1" "$2"; xdotool click --repeat 2 --delay 80 1; }
wheel_down() { xdotool click 5; }
wheel_up() { xdotool click 4; }
key() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 60 "$1"; }

# Clicks the widget that matches (window, class, name, text); the test stops if there is none.
click_widget() {
  local at
  map
  at="$(widget_at "$@")" || abort "no widget ($*) to click"
  # shellcheck disable=SC2086
  click_at $at
}

# Brings window $1 to the front as a user does: a click on its title bar (under openbox; without
# a window manager windows keep their order).
raise_window() {
  [ "${DESK_NO_WM:-}" = 1 ] && return 0
  local line x y id
  map
  line="$(find_lines window "$1" | head -n 1)"
  [ -n "$line" ] || abort "no window $1 to raise"
  x="$(awk -F'\t' '{ print $5 + $7 - 80 }' <<<"$line")"
  y="$(awk -F'\t' '{ print $6 + 8 }' <<<"$line")"
  if [ "$x" -ge 0 ] && [ "$y" -ge 0 ]; then
    click_at "$x" "$y"
    return 0
  fi
  # A title bar off the screen's edge cannot be clicked (and xdotool takes a negative place for
  # an option): the window manager activates the window instead.
  id="$(x_window_id "$1")"
  [ -n "$id" ] || abort "no window $1 to raise (its title bar lies at $x,$y)"
  log "the title bar of $1 lies at $x,$y: activated through the window manager"
  xdotool windowactivate "$id" 2>/dev/null || true
  nap 0.3
}

# Alt+F4 to window $1 as a user gives it: a click on its title bar, then the keys once the window
# manager shows that window active. Keys pressed before would go to the window active before (a
# click that a window moving at that moment let fall on another one makes that one active). When
# the click did not make it active (its title bar covered by another window), the window manager
# activates it, as a user picks it from the window list.
close_by_keys() {
  local id tries=0
  raise_window "$1"
  id="$(find_lines window "$1" | head -n 1 | cut -f9)"
  if [ -n "$id" ] && [ "${DESK_NO_WM:-}" != 1 ]; then
    until wait_for 2 is_active_window "$id"; do
      tries=$((tries + 1))
      [ "$tries" -le 2 ] || { log "$1 is not the active window after a click and two activations"; break; }
      log "$1 is not active after a click on its title bar (active: \"$(xdotool getwindowname "$(xdotool getactivewindow)" 2>/dev/null)\"): activated through the window manager"
      xdotool windowactivate "$id" 2>/dev/null || true
    done
  fi
  key alt+F4
}
is_active_window() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# Clicks the toolbar button captioned $1.
click_toolbar() { click_widget 'ID: ' 'QToolButton' '' "$(lit "$1")"; }

# Chooses $2 in the drop-down menu of the toolbar button $1: a click on the button's arrow.
toolbar_menu() {
  local line x y
  map
  line="$(find_lines widget 'ID: ' 'QToolButton' '' "$(lit "$1")" | head -n 1)"
  [ -n "$line" ] || abort "no toolbar button $1"
  x="$(cut -f6 <<<"$line")"; y="$(cut -f7 <<<"$line")"
  local w h
  w="$(cut -f8 <<<"$line")"; h="$(cut -f9 <<<"$line")"
  click_at $((x + w - 5)) $((y + h / 2))
  wait_for 5 item_shown '' "$(lit "$2")" || abort "the menu of $1 did not open"
  click_item "$(lit "$2")"
}
item_shown() { map; [ -n "$(find_lines item "$1" "" "" "$2")" ]; }

# Clicks the popup's item (a menu entry or a list's row) whose text matches $1. The map is
# Qt's view, in which a popup is shown before the X server has mapped it: on a busy machine a
# click at once lands on the window under the popup. So the pointer goes to the item and the
# click waits until the window under the pointer is the popup itself (override-redirect),
# where the item still is.
click_item() {
  local at tries
  for tries in 1 2 3; do
    map
    at="$(item_at '' '' "$1")" || abort "no item $1 to click"
    # shellcheck disable=SC2086
    point $at
    wait_for 5 pointer_over_popup || continue
    map
    [ "$(item_at '' '' "$1")" = "$at" ] || continue
    xdotool click 1
    return 0
  done
  abort "the popup with $1 was not under the pointer at its place"
}
pointer_over_popup() {
  local win
  win="$(sed -n 's/^WINDOW=//p' <<<"$(xdotool getmouselocation --shell 2>/dev/null)")"
  [ -n "$win" ] && [[ "$(xwininfo -id "$win" 2>/dev/null)" == *"Override Redirect State: yes"* ]]
}

# ---------------------------------------------------------------------------------------------
# Waiting for the program

# Waits until devsim has seen no request for $1 ms (at most SETTLE_LIMIT seconds, 30 when not
# set): the program's exchanges of the last action have ended. Devsim's log written since the mark
# was last set means a request (its time against the mark's, both the file system's: a write in the
# same tick as the mark counts as one, which only makes the wait a poll longer); no process is
# started to look. With DESK_POLL_SECONDS set (see settle_requests), a request that repeats one the
# program sent that many seconds before or less is a window's poll, not the action's exchange, and
# does not count. SETTLED says how the wait ended: "quiet", or "limit" (which is also logged).
# shellcheck disable=SC2034  # SETTLED is read by the callers
settle() {
  local quiet_ms="${1:-700}" stable_since mark="$DESK_HOME/settle.mark"
  now_us
  local end=$((NOW_US + ${SETTLE_LIMIT:-30} * 1000000))
  : >"$mark"
  stable_since="$NOW_US"
  [ -n "${DESK_POLL_SECONDS:-}" ] && settle_requests
  while [ "$NOW_US" -lt "$end" ]; do
    nap 0.1
    if [ -n "${DESK_POLL_SECONDS:-}" ]; then
      settle_requests && stable_since="$NOW_US"
    elif ! [[ "$mark" -nt "$DEVSIM_LOG" ]]; then
      : >"$mark"
      stable_since="$NOW_US"
    fi
    if [ $(((NOW_US - stable_since) / 1000)) -ge "$quiet_ms" ]; then
      SETTLED=quiet
      map  # and the program's event loop runs again
      return 0
    fi
  done
  SETTLED=limit
  log "devsim saw requests for ${SETTLE_LIMIT:-30} s with no quiet of $quiet_ms ms"
  map
}

# Reads devsim's log from where the last call stopped (its descriptor stays open, its place
# with it) and succeeds when a request among the new lines is not a poll: one whose bytes past
# the transaction id the program did not send in the DESK_POLL_SECONDS before, by the log's
# times (Diagnostics polls the unit all the time, and the line is never quiet while it is open).
# The shell's own reads and matching: no process is started.
declare -gA SETTLE_LAST_SENT=()
SETTLE_LOG_FD=""
SETTLE_PART=""
SETTLE_REQUEST_LINE='T([0-9]{2}):([0-9]{2}):([0-9]{2})\.([0-9]{3}) .* > [0-9A-F]{2} [0-9A-F]{2} (.*)$'
settle_requests() {
  local line request ms last found=1
  if [ -z "$SETTLE_LOG_FD" ]; then
    [ -f "$DEVSIM_LOG" ] || return 1
    exec {SETTLE_LOG_FD}<"$DEVSIM_LOG"
  fi
  while :; do
    if ! IFS= read -r -u "$SETTLE_LOG_FD" line; then
      # A line devsim is still writing: kept until its end comes.
      SETTLE_PART+="$line"
      break
    fi
    line="$SETTLE_PART$line"
    SETTLE_PART=""
    # "2026-12-18T06:51:35.389 tcp unit=1 > 00 AF 00 00 00 06 01 03 00 7B 00 15"
    [[ "$line" =~ $SETTLE_REQUEST_LINE ]] || continue
    ms=$((((10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}) * 60 + 10#${BASH_REMATCH[3]}) * 1000 + 10#${BASH_REMATCH[4]}))
    request="${BASH_REMATCH[5]}"
    last="${SETTLE_LAST_SENT[$request]:-}"
    if [ -z "$last" ] || [ "$ms" -lt "$last" ] || [ $((ms - last)) -gt $((DESK_POLL_SECONDS * 1000)) ]; then
      found=0
    fi
    SETTLE_LAST_SENT[$request]="$ms"
  done
  return "$found"
}

# Connects with the toolbar's "Connect" and waits for the first exchanges to end, and for the
# identification to end: it greys Setup while it runs, and a pause in its exchanges (a reply
# that comes late, the program busy on a loaded machine) can leave the line quiet before then; a
# click on Setup's menu then does nothing.
connect_unit() {
  click_toolbar Connect
  wait_for 20 sh -c "grep -q ' > ' '$DEVSIM_LOG' 2>/dev/null" || abort "nothing reached devsim after Connect"
  settle 1000
  if ! setup_enabled; then
    wait_for 30 setup_enabled || log "Setup still greyed 30 s after Connect"
    settle 1000
  fi
  log "connected: $(title_of 'ID: ')"
}
setup_enabled() { map; [[ "$(widget_state 'ID: ' QToolButton '' "$(lit Setup)")" == e* ]]; }

# ---------------------------------------------------------------------------------------------
# The X server's own rectangles of the program's windows

# The widths of the frame around client window $1, "left right top bottom" (the window manager's
# _NET_FRAME_EXTENTS; "0 0 0 0" without a frame). Read with the shell's own matching: these
# helpers run for every window at every check, on a machine that may be busy with other tests.
frame_extents() {
  local prop
  prop="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null)"
  if [[ "$prop" =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
  else
    echo "0 0 0 0"
  fi
}

# The program's shown top-level windows as the X server has them, one a line:
# "client-x client-y client-w client-h frame-x frame-y frame-w frame-h title" (screen pixels).
x_windows() { x_windows_by_id | cut -d' ' -f2-; }

# The lines of x_windows, each led by the window's X id.
x_windows_by_id() {
  local id geometry
  for id in $(xdotool search --onlyvisible --pid "$VZ_PID" 2>/dev/null); do
    geometry="$(x_geometry_of_id "$id")"
    [ -n "$geometry" ] || continue
    echo "$id $geometry $(xdotool getwindowname "$id")"
  done
}

# The client area and the frame of the window of X id $1, "client-x client-y client-w client-h
# frame-x frame-y frame-w frame-h" (screen pixels); empty when the X server has no such window.
x_geometry_of_id() {
  local line x="" y="" w="" h="" l r t b
  while IFS= read -r line; do
    case "$line" in
      *"Absolute upper-left X:"*) x="${line##*:}" ;;
      *"Absolute upper-left Y:"*) y="${line##*:}" ;;
      *"  Width:"*) w="${line##*:}" ;;
      *"  Height:"*) h="${line##*:}" ;;
    esac
  done < <(xwininfo -id "$1" 2>/dev/null)
  [ -n "$h" ] || return 0
  x=$((x)) y=$((y)) w=$((w)) h=$((h))
  read -r l r t b <<<"$(frame_extents "$1")"
  echo "$x $y $w $h $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# The frame "x y w h" of the window of X id $1, as the X server has it.
x_frame_of_id() {
  local fx fy fw fh
  read -r _ _ _ _ fx fy fw fh <<<"$(x_geometry_of_id "$1")"
  [ -z "$fh" ] || echo "$fx $fy $fw $fh"
}

# True when rectangles "x y w h" $1 and $2 share a pixel.
rects_meet() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah <<<"$1"
  read -r bx by bw bh <<<"$2"
  [ "$ax" -lt $((bx + bw)) ] && [ "$bx" -lt $((ax + aw)) ] && [ "$ay" -lt $((by + bh)) ] && [ "$by" -lt $((ay + ah)) ]
}

# ---------------------------------------------------------------------------------------------
# devsim's registers and log

# The value of holding register $2 of unit $1, read by mbpoll.
reg() {
  local out
  out="$(mbpoll -m tcp -p "$DEVSIM_PORT" -a "$1" -0 -r "$2" -c 1 -1 -t 4 -o 2 127.0.0.1 2>&1)" || {
    echo "mbpoll failed: $out" >&2
    echo "?"
    return 1
  }
  sed -n 's/^\[[0-9]*\]:[[:space:]]*\(-\{0,1\}[0-9]*\).*/\1/p' <<<"$out" | head -n 1
}

# The number of lines in devsim's log so far: a mark for the lines that come after it.
log_mark() { wc -l <"$DEVSIM_LOG" 2>/dev/null || echo 0; }

# The requests (">" lines) after mark $1.
requests_since() { tail -n +"$(($1 + 1))" "$DEVSIM_LOG" | grep ' > '; }

# The function-6 writes of register $2 to unit $1 after mark $3, as log lines (a frame is the
# MBAP header, six bytes, then unit, function, register, value).
writes_of() {
  local frame
  frame="$(printf '%02X 06 %02X %02X' "$1" $(($2 >> 8)) $(($2 & 255)))"
  requests_since "$3" | grep -E " > ([0-9A-F]{2} ){6}$frame " || true
}


# ---------------------------------------------------------------------------------------------
# Screenshots while developing (DESK_SHOTS=folder)

shot() {
  [ -n "${DESK_SHOTS:-}" ] || return 0
  mkdir -p "$DESK_SHOTS"
  DESK_STEP=$((DESK_STEP + 1))
  import -window root "$DESK_SHOTS/$DESK_CASE-$(printf %02d "$DESK_STEP")-$1.png" 2>/dev/null || true
}

# ---------------------------------------------------------------------------------------------
# The window manager's stacking of the program's windows

# The X id of the program's shown top-level window whose title matches $1 (a regular expression).
x_window_id() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$VZ_PID" 2>/dev/null); do
    if grep -qE -- "$1" <<<"$(xdotool getwindowname "$id")"; then
      echo "$id"
      return 0
    fi
  done
}

# The place of client window $1 in the window manager's stacking order, bottom first (0), from
# _NET_CLIENT_LIST_STACKING; empty when it is not listed.
stacking_place() {
  local place=0 listed
  for listed in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g'); do
    if [ "$((listed))" -eq "$(($1))" ]; then
      echo "$place"
      return 0
    fi
    place=$((place + 1))
  done
}
