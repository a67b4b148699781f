#!/usr/bin/env bash
# Desktop tests: the real program under Xvfb and openbox, real X input, devsim on Modbus TCP.
# Each case acts as a user does and then reads what reached the unit's registers.
#
#   desktop_cases.sh CASE [ARGS...]
#
# Exit code 0: the case held; 1: it failed (the lines starting "FAIL:" say what was seen);
# 77: skipped, only when the X server cannot start (or a level above 3 is needed and the run is
# not root's, see desk_access).

case_name="$1"
shift
DESK_CASE="${DESK_NAME:-$case_name}"
# shellcheck source=desktop_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/desktop_lib.sh"

# Starts the display, devsim with the given options and the program for a fresh user of
# access level $1 addressing device 1 ("01"), and connects.
start_connected() {
  local level="$1"
  shift
  desk_start_x
  desk_start_devsim --still "$@"
  desk_access "$level"
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
}

# Opens a window with the toolbar: "Setup" alone clicks the button, "Setup/Flow" chooses
# "Flow" in its menu; waits for window $2.
open_window() {
  case "$1" in
    */*) toolbar_menu "${1%%/*}" "${1#*/}" ;;
    *) click_toolbar "$1" ;;
  esac
  wait_for 15 window_shown "$2" || abort "window $2 did not open"
  settle 800
}

# A wheel notch down over the row's value box; where the box shows no other entry then (its
# last entry was shown), a notch up.
wheel_over_row() {
  local window="$1" label="$2" at text
  map
  at="$(row_box_at "$window" "$label")" || abort "no row $label in $window"
  text="$(row_box_text "$window" "$label")"
  # A greyed row takes no wheel whatever the rule: the case would prove nothing.
  [[ "$(row_box_line "$window" "$label" | cut -f10)" == e* ]] || abort "the row $label is greyed (access level?)"
  # shellcheck disable=SC2086
  point $at
  wheel_down
  settle 500
  if [ "$(row_box_text "$window" "$label")" = "$text" ]; then
    wheel_up
    settle 500
  fi
  log "wheel over \"$label\" ($text): it shows \"$(row_box_text "$window" "$label")\", focus: $(grep '^focus' "$MAP" | cut -f3,4 | tr '\t' ' ')"
}

# Chooses entry $3 of the list row $2 with the mouse: a click opens the list, a click on the
# entry (after the double-click time, as a person's second click comes) picks it.
choose_entry() {
  local window="$1" label="$2" entry="$3" at
  map
  at="$(row_box_at "$window" "$label")" || abort "no row $label in $window"
  # shellcheck disable=SC2086
  click_at $at
  wait_for 5 item_shown '' "$(lit "$entry")" || abort "the list of $label did not open with $entry"
  nap 0.6
  click_item "$(lit "$entry")"
  map
  log "$label shows \"$(row_box_text "$window" "$label")\""
}

# A click on the window's "Read All Parameters"; waits for the read it starts (a quiet line alone
# does not show that the click acted) and for the line to be quiet again.
read_all() {
  local mark
  mark="$(log_mark)"
  click_widget "$1" QPushButton '' "$(lit 'Read All Parameters')"
  wait_for 15 read_since "$mark" || fail "no read in 15 s after the click on Read All in $1: the click was dropped"
  settle 1000
}

# Whether the line carries a read (function 3) since mark $1. The matches after a pipe read their
# whole input (grep without -q): with pipefail, grep -q leaving at its first match can end the
# writer by SIGPIPE, and the match would count as none.
read_since() { requests_since "$1" | grep -E ' > ([0-9A-F]{2} ){7}03 ' >/dev/null; }

# Whether unit $1's register $2 was written since mark $3.
written_since() { [ -n "$(writes_of "$1" "$2" "$3")" ]; }

# The title of the program's active window (empty when it has none), from a new widget map.
active_window() { map; grep '^focus' "$MAP" | cut -f2; }
# Whether the active window's title begins with $1.
focus_in() { [[ "$(active_window)" == "$1"* ]]; }
# Whether no window of the program is active.
focus_away() { [ -z "$(active_window)" ]; }

# The register kept its value and was not written since the mark.
expect_unchanged() {
  local unit="$1" register="$2" before="$3" mark="$4" what="$5" now written
  now="$(reg "$unit" "$register")"
  written="$(writes_of "$unit" "$register" "$mark")"
  if [ "$now" != "$before" ] || [ -n "$written" ]; then
    fail "$what: register $register is $now (was $before); writes: $(cut -d' ' -f4- <<<"${written:-none}" | tr '\n' ';')"
  else
    log "$what: register $register stays $now, not written"
  fi
}

# ---------------------------------------------------------------------------------------------
# 1. A wheel notch over a list row the user never clicked changes nothing: right after the
#    window opens (the window put the focus there), and after "Read All Parameters" (the
#    focus goes back to the first row). Table in CMakeLists.txt: model, level, opener,
#    window, row, register.
case_row_wheel() {
  local model="$1" level="$2" opener="$3" window="$4" label="$5" register="$6"
  start_connected "$level" --model "$model"
  open_window "$opener" "$window"
  shot opened
  local before mark
  before="$(reg 1 "$register")"
  mark="$(log_mark)"
  wheel_over_row "$window" "$label"
  shot wheel
  read_all "$window"
  expect_unchanged 1 "$register" "$before" "$mark" "notch after opening, then Read All"

  before="$(reg 1 "$register")"
  mark="$(log_mark)"
  wheel_over_row "$window" "$label"
  read_all "$window"
  shot second
  expect_unchanged 1 "$register" "$before" "$mark" "notch after Read All, then Read All"
  finish
}

# 2. A wheel notch over the toolbar's Device ID box, connected to unit 2 with Quick Start
#    open, does not change the unit addressed.
case_device_id_wheel() {
  desk_start_x
  desk_start_devsim --still --model 0 --unit 1 --unit 2
  desk_fresh_user 2 01 02
  desk_start_program
  connect_unit
  open_window 'Setup/Quick Start' 'Quick Start'
  local mark at
  mark="$(log_mark)"
  map
  at="$(widget_at 'ID: ' 'QComboBox' '^cboDeviceID$' '')" || abort "no Device ID box"
  [[ "$(widget_state 'ID: ' 'QComboBox' '^cboDeviceID$' '')" == e* ]] || abort "the Device ID box is greyed"
  # shellcheck disable=SC2086
  point $at
  wheel_up
  settle 1000
  shot wheel
  local title box unit1
  title="$(title_of 'ID: ')"
  box="$(widget_text 'ID: ' 'QComboBox' '^cboDeviceID$' '')"
  unit1="$(requests_since "$mark" | grep -c ' unit=1 > ' || true)"
  [[ "$title" == *"ID: 002"* ]] || fail "the title is now \"$title\""
  [ "$box" = "02" ] || fail "the Device ID box shows \"$box\""
  [ "$unit1" -eq 0 ] || fail "$unit1 requests went to unit 1 after the notch"
  log "after the notch: title \"$title\", box \"$box\", requests to unit 1: $unit1"
  finish
}

# The toolbar's device list, another unit chosen with the mouse (model 26, level 3, units 01 to
# 03). While the list is greyed during the identification the main window holds the focus: it is
# not handed to "Sensor No. Selected:". With the main window in front, Down goes on down the list
# (or nowhere), never to the sensor box: the toolbar's Setup then writes register 103 to no unit.
device_list_ready() {
  map
  [[ "$(title_of 'ID: ')" == *"ID: 002"* ]] && [[ "$(widget_state 'ID: ' 'QComboBox' '^cboDeviceID$' '')" == e* ]]
}
case_device_list_down() {
  desk_start_x
  desk_start_devsim --still --model 26 --unit 1 --unit 2 --unit 3
  desk_access 3
  desk_fresh_user 1 01 02 03
  desk_start_program
  connect_unit
  local mark text at now unit
  map
  text="$(row_box_text 'ID: ' 'Sensor No. Selected:')" || abort "no Sensor No. Selected box"
  [ -n "$text" ] || abort "the Sensor No. Selected box is not shown"
  mark="$(log_mark)"
  at="$(widget_at 'ID: ' 'QComboBox' '^cboDeviceID$' '')" || abort "no Device ID box"
  # shellcheck disable=SC2086
  click_at $at
  wait_for 5 item_shown '' "$(lit 02)" || abort "the device list did not open with 02"
  nap 0.6
  click_item "$(lit 02)"
  wait_for 20 device_list_ready || abort "unit 02 was not identified (title \"$(title_of 'ID: ')\")"
  settle 1000
  log "identified: focus $(grep '^focus' "$MAP" | cut -f3,4 | tr '\t' ' ')"
  raise_window 'ID: '
  settle 500
  key Down
  settle 3000
  shot down
  now="$(row_box_text 'ID: ' 'Sensor No. Selected:')"
  [ "$now" = "$text" ] || fail "Down turned Sensor No. Selected: from \"$text\" to \"$now\""
  click_toolbar Setup
  wait_for 15 window_shown 'Quick Start' || abort "Setup did not open Quick Start"
  settle 1000
  for unit in 1 2 3; do
    [ -z "$(writes_of "$unit" 103 "$mark")" ] || fail "register 103 of unit $unit written: $(writes_of "$unit" 103 "$mark" | cut -d' ' -f4- | tr '\n' ';')"
  done
  log "after Down and Setup: title \"$(title_of 'ID: ')\", sensor box \"$now\""
  finish
}

# 3. A bit-switch editor (Pump Control's "Adv Ctrls", level 7): a wheel notch over "SimDir:"
#    and Escape write nothing.
case_bit_switch_wheel_escape() {
  start_connected 7 --model 0 --version 580
  open_window 'Setup/Quick Start' 'Quick Start'
  # App Type "PumpControl", which opens Pump Control on a double-click.
  choose_entry 'Quick Start' 'App Type:' PumpControl
  settle 800
  local at before mark
  at="$(row_box_at 'Quick Start' 'App Type:')" || abort "no App Type row"
  # shellcheck disable=SC2086
  double_click_at $at
  wait_for 15 window_shown 'Pump' || abort "Pump Control did not open (App Type shows \"$(row_box_text 'Quick Start' 'App Type:')\")"
  settle 800
  shot pump
  local pump
  pump="$(title_of 'Pump')"
  at="$(row_box_at "$(lit "$pump")" 'Adv Ctrls:')" || abort "no Adv Ctrls row in $pump"
  before="$(reg 1 483)"
  mark="$(log_mark)"
  # shellcheck disable=SC2086
  double_click_at $at
  wait_for 15 window_shown 'Adv Controls' || abort "the Adv Controls editor did not open"
  settle 500
  shot editor
  wheel_over_row 'Adv Controls' 'SimDir:'
  shot wheel
  key Escape
  wait_for 10 window_gone 'Adv Controls' || fail "Escape did not close the editor"
  settle 800
  shot closed
  expect_unchanged 1 483 "$before" "$mark" "notch over SimDir:, then Escape"
  finish
}

# 4. A typed "4,8" in a decimal box: the vessel window's Low Level(m), then Tab. On screen $1
#    (DESK_SCREEN, else 1366x768) at scale $2 (DESK_SCALE, else 1); the window's frame, as the X
#    server has it, lies inside the screen.
case_typed_comma() {
  DESK_SCREEN="${1:-${DESK_SCREEN:-1366x768}}"
  DESK_SCALE="${2:-${DESK_SCALE:-1}}"
  start_connected 3 --model 0
  open_window 'Setup/Volume' '^Volume$'
  local at mark
  # On a screen that cannot show the window whole beside the Info screen it scrolls: the box is
  # scrolled to first, as the user does.
  expect_on_screen Volume "$(x_frame_at_rest Volume)"
  row_box_into_view '^Volume$' 'Low Level(m):'
  at="$(row_box_at '^Volume$' 'Low Level(m):')" || abort "no Low Level row"
  mark="$(log_mark)"
  # shellcheck disable=SC2086
  click_at $at
  key ctrl+a
  type_text '4,8'
  key Tab
  # A quiet line alone does not show that Tab acted: the judgement waits for the row's write.
  wait_for 15 written_since 1 12 "$mark" || true
  settle 1000
  shot typed
  local now
  now="$(reg 1 12)"
  [ "$now" = 4800 ] || fail "typed 4,8: register 12 is $now, the box shows \"$(row_box_text '^Volume$' 'Low Level(m):')\"; writes: $(writes_of 1 12 "$mark" | cut -d' ' -f4- | tr '\n' ';')"
  log "typed 4,8: register 12 = $now"
  finish
}

# 5. A row changed in Output Adjustment (Relay 4 OFF -> EN, then back to OFF, with the mouse),
#    then a click on the Info screen's "Read All Parameters": the row is written first
#    (register 94 = 2, then 0), before the Info screen's read, and the read runs. $1 "nowm":
#    no window manager, so the click reaches the other window before any focus change.
case_click_other_window() {
  [ "${1:-}" = nowm ] && DESK_NO_WM=1
  start_connected 3 --model 0
  open_window 'Setup/Output Adjust' 'Output Adjustment'
  local entry value chosen first written now line reads
  for entry in EN:2 OFF:0; do
    value="${entry#*:}"
    entry="${entry%%:*}"
    raise_window 'Output Adjustment'
    choose_entry 'Output Adjustment' 'Relay 4:' "$entry"
    chosen="$(log_mark)"
    click_widget '^Info$' QPushButton '' "$(lit 'Read All Parameters')"
    # A quiet line alone does not show that the click acted: wait for the write and a read after it.
    wait_for 15 written_then_read "$chosen" || true
    settle 1500
    shot "clicked-$entry"
    first="$(requests_since "$chosen" | head -n 1)"
    written="$(writes_of 1 94 "$chosen")"
    now="$(reg 1 94)"
    map
    if [ -z "$written" ] || [ "$now" != "$value" ]; then
      fail "Relay 4 changed to $entry, then Info's Read All: register 94 is $now, writes: none; Relay 4 shows \"$(row_box_text 'Output Adjustment' 'Relay 4:')\", status \"$(widget_text 'ID: ' QLabel '^Status$' '')\""
      continue
    fi
    [[ "$first" =~ \ \>\ ([0-9A-F]{2}\ ){6}01\ 06\ 00\ 5E ]] || fail "Relay 4 $entry: the first request after the click is not its write: $first"
    line="$(requests_since "$chosen" | grep -nE ' > ([0-9A-F]{2} ){6}01 06 00 5E ' | tail -n 1 | cut -d: -f1)"
    reads="$(requests_since "$chosen" | tail -n +"$((line + 1))" | grep -cE ' > ([0-9A-F]{2} ){7}03 ' || true)"
    [ "$reads" -gt 0 ] || fail "Relay 4 $entry written, but Info's Read All read nothing after it"
    log "Relay 4 $entry written (register 94 = $now), then $reads reads"
  done
  finish
}

# 6. Quick Start's Low Level holds a half-typed "5" when another X client takes the focus:
#    nothing is written, the row keeps the "5".
case_focus_to_other_client() {
  start_connected 3 --model 0
  open_window 'Setup/Quick Start' 'Quick Start'
  local at before mark
  at="$(row_box_at 'Quick Start' 'Low Level(m):')" || abort "no Low Level row"
  before="$(reg 1 12)"
  mark="$(log_mark)"
  # shellcheck disable=SC2086
  click_at $at
  key ctrl+a
  type_text '5'
  LC_ALL=C xmessage -name desk-other -geometry +900+500 "another program" &
  DESK_PIDS+=($!)
  xdotool search --sync --onlyvisible --classname desk-other >/dev/null
  # The program may take the focus change later than the X server made it: wait for it, bounded.
  wait_for 10 focus_away || true
  settle 1000
  shot other
  local active
  active="$(grep '^focus' "$MAP" | cut -f2)"
  [ -z "$active" ] || abort "the program still has the active window \"$active\": the focus did not go to the other client"
  expect_unchanged 1 12 "$before" "$mark" "focus to another client with \"5\" typed"
  local text
  text="$(row_box_text 'Quick Start' 'Low Level(m):')"
  [ "$text" = 5 ] || fail "the row shows \"$text\", not the typed 5"
  finish
}

# 7. In the switch window a row changed and then "Read All Parameters" clicked at once: the row
#    is written and the read runs, every time.
# Whether the line carries, since the mark, a write and after the last write a read.
written_then_read() {
  local writes last
  writes="$(requests_since "$1" | grep -nE ' > ([0-9A-F]{2} ){7}06 ' || true)"
  [ -n "$writes" ] || return 1
  last="$(tail -n 1 <<<"$writes" | cut -d: -f1)"
  requests_since "$1" | tail -n +"$((last + 1))" | grep -E ' > ([0-9A-F]{2} ){7}03 ' >/dev/null
}

case_click_after_change() {
  start_connected 7 --model 26
  open_window Setup 'Quick Start'
  local try value mark at writes last reads
  for try in 1 2 3; do
    value="$((try + 3)).50"
    map
    at="$(row_box_at 'Quick Start' 'Delay Off(s):')" || abort "no Delay Off row"
    mark="$(log_mark)"
    # shellcheck disable=SC2086
    click_at $at
    key ctrl+a
    type_text "$value"
    click_widget 'Quick Start' QPushButton '' "$(lit 'Read All Parameters')"
    # A quiet line alone does not show the end: a loaded program may not have begun yet.
    wait_for 15 written_then_read "$mark" || true
    settle 1000
    writes="$(requests_since "$mark" | grep -nE ' > ([0-9A-F]{2} ){7}06 ' || true)"
    if [ -z "$writes" ]; then
      fail "try $try: Delay Off $value, then Read All: nothing written"
      continue
    fi
    last="$(tail -n 1 <<<"$writes" | cut -d: -f1)"
    reads="$(requests_since "$mark" | tail -n +"$((last + 1))" | grep -cE ' > ([0-9A-F]{2} ){7}03 ' || true)"
    if [ "$reads" -eq 0 ]; then
      fail "try $try: Delay Off $value written, then no read: the click on Read All was dropped"
    else
      log "try $try: Delay Off $value written, then $reads reads"
    fi
  done
  finish
}

# 8. Quick Start open, then Hangup and Connect with the toolbar: Connect shows and reads the Info
#    screen, and Quick Start, still open, comes back in front of it: a click on its Low Level row
#    gives that row the focus (the Info screen, as large, lies under it).
case_setup_window_after_reconnect() {
  start_connected 3 --model 0
  open_window 'Setup/Quick Start' 'Quick Start'
  click_toolbar Hangup
  settle 800
  click_toolbar Connect
  settle 1500
  wait_for 10 window_shown '^Info$' || abort "Connect did not show the Info screen"
  shot reconnected
  local at focus
  at="$(row_box_at 'Quick Start' 'Low Level(m):')" || abort "no Low Level row"
  # shellcheck disable=SC2086
  click_at $at
  # The judgement waits (bounded) for the focus to reach Quick Start: the click makes no request,
  # so a quiet line does not show that the program has taken it.
  wait_for 10 focus_in 'Quick Start' || true
  settle 500
  focus="$(grep '^focus' "$MAP" | cut -f2-4 | tr '\t' ' ')"
  shot clicked
  [[ "$focus" == "Quick Start"* ]] || fail "the click on Quick Start's Low Level row went to: ${focus:-nothing}"
  log "after the click the focus is in: $focus"
  finish
}

# 9. A window opened from a toolbar menu ($1, e.g. "Setup/Tracking", window $2) on a screen of
#    size $3 under the window manager: the X server has its frame, title bar included, clear of
#    the main window's frame, and no window of the program over the main window's status panel.
case_opened_window_frame() {
  local opener="$1" window="$2"
  DESK_SCREEN="$3"
  start_connected 3 --model 0
  open_window "$opener" "$window"
  shot opened
  local lines main panel opened cx cy cw ch fx fy fw fh title
  lines="$(x_windows)"
  log "windows (client x y w h, frame x y w h, title):"$'\n'"$lines"
  main="$(grep -m 1 -E '^([-0-9]+ ){8}.*ID: ' <<<"$lines" | cut -d' ' -f5-8)"
  [ -n "$main" ] || abort "the X server has no main window of the program"
  map
  panel="$(find_lines widget 'ID: ' QLabel '^Status$' '' | head -n 1 | cut -f6-9 | tr '\t' ' ')"
  [ -n "$panel" ] || abort "no status panel in the widget map"
  opened="$(title_of "$window")"
  while read -r cx cy cw ch fx fy fw fh title; do
    [[ "$title" == *"ID: "* ]] && continue
    [ "$title" = "$opened" ] && opened=""
    if rects_meet "$fx $fy $fw $fh" "$main"; then
      fail "the frame of \"$title\" ($fx $fy $fw $fh) overlaps the main window's frame ($main)"
    fi
    if rects_meet "$fx $fy $fw $fh" "$panel"; then
      fail "the frame of \"$title\" ($fx $fy $fw $fh) covers the status panel ($panel)"
    fi
  done <<<"$lines"
  [ -z "$opened" ] || fail "the X server shows no window \"$opened\""
  finish
}

# ---------------------------------------------------------------------------------------------
# Windows on the desktop: owned by the main window, opened again in place, clear of panel 1

# Starts the display, devsim (model $2) and the program for a fresh user of access level $1, with
# the service switch on when $3 is "service", and connects.
start_connected_as() {
  local level="$1" model="$2" service="${3:-}"
  desk_start_x
  desk_start_devsim --still --model "$model"
  desk_access "$level"
  [ "$service" = service ] && DESK_EXTRA_PROPERTIES="${DESK_EXTRA_PROPERTIES:-}"$'\n'"ServiceTools=1"
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
}

# Opens window $2 as the user does, in steps separated by ",": "Setup" a toolbar button,
# "Setup/Flow" an item of its menu, "TITLE@NAME" the control named NAME in the window whose
# title matches TITLE ("ID: " the main window).
open_by() {
  local window="$2" step
  local -a steps
  IFS=',' read -ra steps <<<"$1"
  for step in "${steps[@]}"; do
    case "$step" in
      *@*) click_widget "${step%%@*}" '' "^${step#*@}\$" '' ;;
      */*) toolbar_menu "${step%%/*}" "${step#*/}" ;;
      *) click_toolbar "$step" ;;
    esac
    settle 800
  done
  wait_for 15 window_shown "$window" || abort "window $window did not open"
  settle 800
}

# The frame "x y w h" of the program's window titled exactly $1, as the X server has it.
x_frame_of() {
  x_windows | awk -v t="$1" '{ title = $0; for (i = 1; i <= 8; ++i) sub(/^[^ ]* /, "", title); if (title == t) { print $5, $6, $7, $8; exit } }'
}

# The frame of window $1 as x_frame_of gives it once the window is at rest: the same for half a
# second (at most 5 s). On a loaded machine the window manager frames a window shown again, and
# the program sets the frame right after, a while after the window is mapped.
x_frame_at_rest() { frame_at_rest x_frame_of "$1"; }

# The same for the window of X id $1, whatever its title says meanwhile (Diagnostics puts the time
# in its title every second, and a title read once no longer names it a second later).
x_frame_at_rest_of_id() { frame_at_rest x_frame_of_id "$1"; }

# The frame "x y w h" that command $@ gives once it gives the same for half a second (at most 5 s).
frame_at_rest() {
  local now last="" end=$((${EPOCHREALTIME/[.,]/} + 5000000))
  while :; do
    now="$("$@")"
    [ -n "$now" ] && [ "$now" = "$last" ] && break
    [ "${EPOCHREALTIME/[.,]/}" -lt "$end" ] || break
    last="$now"
    nap 0.5
  done
  echo "$now"
}

# Fails unless frame "x y w h" $2 of window $1 lies inside the screen.
expect_on_screen() {
  local x y w h sw sh
  read -r x y w h <<<"$2"
  sw="${DESK_SCREEN:-1366x768}"; sh="${sw#*x}"; sw="${sw%x*}"
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$sw" ] || [ $((y + h)) -gt "$sh" ]; then
    fail "the frame of \"$1\" ($2) is not inside the ${sw}x${sh} screen"
  fi
}

# Panel 1 of the main window's status bar, "x y w h" in the screen's pixels.
status_panel_px() {
  map
  find_lines widget 'ID: ' QLabel '^Status$' '' | head -n 1 | awk -F'\t' -v s="${DESK_SCALE:-1}" '{ printf "%d %d %d %d\n", $6 * s + 0.5, $7 * s + 0.5, $8 * s + 0.5, $9 * s + 0.5 }'
}

# 10. A window opened from the main window stays above it: after a click on the main window (on
#     its status panel) the window manager stacks the window above the main window. At 1366x768,
#     level $1, model $2, opened by $3 (see open_by), window $4; $5 "service": the service switch.
case_owned_window_above_main() {
  local level="$1" model="$2" opener="$3" window="$4" service="${5:-}"
  DESK_SCREEN=1366x768
  start_connected_as "$level" "$model" "$service"
  open_by "$opener" "$window"
  shot opened
  local title main_id id at
  title="$(title_of "$window")"
  main_id="$(x_window_id 'ID: ')"
  id="$(x_window_id "$window")"
  [ -n "$main_id" ] && [ -n "$id" ] || abort "no X window for the main window ($main_id) or \"$title\" ($id)"
  at="$(widget_at 'ID: ' QLabel '^Status$' '')" || abort "no status panel"
  # shellcheck disable=SC2086
  click_at $at
  settle 500
  shot clicked
  local above below focus
  below="$(stacking_place "$main_id")"
  above="$(stacking_place "$id")"
  focus="$(grep '^focus' "$MAP" | cut -f2)"
  log "after the click on the main window: \"$title\" stacked at ${above:-none}, the main window at ${below:-none}; active: ${focus:-none}"
  [[ "$focus" == *"ID: "* ]] || fail "the click on the status panel did not make the main window active (active: ${focus:-none})"
  if [ -z "$above" ] || [ -z "$below" ] || [ "$above" -le "$below" ]; then
    fail "\"$title\" went behind the main window at a click on it (stacked at ${above:-none}, the main window at ${below:-none})"
  fi
  finish
}

# The map state of X window $1 ("IsViewable", "IsUnMapped", ...), from xwininfo.
map_state() { xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *Map State: *//p'; }

# 10b. A window minimised through the window manager (as its title bar's minimise button does)
#      hides that window alone: the main window and the program's other windows (the Info screen
#      that Connect opened) stay viewable, the window itself is iconified. Then the user minimises
#      the main window: the program's windows go with it, and come back with it, all but the one
#      minimised alone, which stays an icon. Level $1, model $2, opened by $3 (see open_by),
#      window $4, at 1366x768.
case_minimised_window_alone() {
  local level="$1" model="$2" opener="$3" window="$4"
  DESK_SCREEN=1366x768
  start_connected_as "$level" "$model"
  open_by "$opener" "$window"
  shot opened
  local title main_id id other others=""
  title="$(title_of "$window")"
  main_id="$(x_window_id 'ID: ')"
  id="$(x_window_id "$window")"
  [ -n "$main_id" ] && [ -n "$id" ] || abort "no X window for the main window ($main_id) or \"$title\" ($id)"
  for other in $(xdotool search --onlyvisible --pid "$VZ_PID"); do
    [ "$other" != "$id" ] && [ "$other" != "$main_id" ] && [ -n "$(xdotool getwindowname "$other")" ] && others="$others $other"
  done
  xdotool windowminimize "$id"
  wait_for 5 sh -c "xwininfo -id $id | grep -q 'Map State: IsUnMapped'" || fail "\"$title\" was not minimised ($(map_state "$id"))"
  settle 500
  shot minimised
  [ "$(map_state "$main_id")" = IsViewable ] || fail "minimising \"$title\" hid the main window too (map state $(map_state "$main_id"))"
  for other in $others; do
    [ "$(map_state "$other")" = IsViewable ] ||
      fail "minimising \"$title\" hid \"$(xdotool getwindowname "$other")\" too (map state $(map_state "$other"))"
  done
  log "after minimising \"$title\": main window $(map_state "$main_id"), the window $(map_state "$id"), others:$others"
  # The main window minimised by the user takes the program's windows with it.
  xdotool windowminimize "$main_id"
  wait_for 5 sh -c "xwininfo -id $main_id | grep -q 'Map State: IsUnMapped'" || fail "the main window was not minimised ($(map_state "$main_id"))"
  settle 500
  shot main-minimised
  for other in $others; do
    [ "$(map_state "$other")" = IsUnMapped ] || fail "minimising the main window left \"$(xdotool getwindowname "$other")\" $(map_state "$other")"
  done
  # Brought back (as a task bar's click does), the main window brings them back.
  xdotool windowactivate "$main_id"
  wait_for 5 sh -c "xwininfo -id $main_id | grep -q 'Map State: IsViewable'" || fail "the main window did not come back ($(map_state "$main_id"))"
  settle 500
  shot main-restored
  for other in $others; do
    [ "$(map_state "$other")" = IsViewable ] || fail "the main window came back without \"$(xdotool getwindowname "$other")\" ($(map_state "$other"))"
  done
  # ... but not with the window the user had minimised alone.
  [ "$(map_state "$id")" = IsUnMapped ] || fail "the main window came back with \"$title\", which the user had minimised alone ($(map_state "$id"))"
  finish
}

# 10c. A window minimised alone and restored from its icon gives the focus back where the user
#      left it: the list row the user had clicked has the focus again and, being the user's,
#      takes a wheel notch. Level $1, model $2, opened by $3 (see open_by), window $4, list row
#      $5, at 1366x768.
case_restored_window_focus() {
  local level="$1" model="$2" opener="$3" window="$4" label="$5"
  DESK_SCREEN=1366x768
  start_connected_as "$level" "$model"
  open_by "$opener" "$window"
  local title id at text
  title="$(title_of "$window")"
  id="$(x_window_id "$window")"
  [ -n "$id" ] || abort "no X window for \"$title\""
  map
  at="$(row_box_at "$window" "$label")" || abort "no row $label in $window"
  [[ "$(row_box_line "$window" "$label" | cut -f10)" == e* ]] || abort "the row $label is greyed (access level?)"
  # The list opened by a click and closed by Escape: the row is the user's.
  # shellcheck disable=SC2086
  click_at $at
  settle 500
  key Escape
  settle 500
  map
  [[ "$(row_box_line "$window" "$label" | cut -f10)" == *f* ]] || abort "the click gave the row $label no focus"
  text="$(row_box_text "$window" "$label")"
  log "$label clicked, then Escape: it shows \"$text\""
  xdotool windowminimize "$id"
  wait_for 5 sh -c "xwininfo -id $id | grep -q 'Map State: IsUnMapped'" || abort "\"$title\" was not minimised ($(map_state "$id"))"
  settle 500
  log "\"$title\" minimised"
  xdotool windowactivate "$id"
  wait_for 5 sh -c "xwininfo -id $id | grep -q 'Map State: IsViewable'" || abort "\"$title\" did not come back from its icon ($(map_state "$id"))"
  settle 800
  log "\"$title\" back from its icon"
  shot restored
  map
  [[ "$(row_box_line "$window" "$label" | cut -f10)" == *f* ]] ||
    fail "\"$title\" came back from its icon without the focus in $label (focus: $(grep '^focus' "$MAP" | cut -f3,4 | tr '\t' ' '))"
  wheel_over_row "$window" "$label"
  log "$label showed \"$text\"; after the window came back from its icon and a notch: \"$(row_box_text "$window" "$label")\""
  [ "$(row_box_text "$window" "$label")" != "$text" ] ||
    fail "$label, focused by the user before \"$title\" was minimised, took no wheel notch after it came back from its icon"
  finish
}

# The titles of the program's other windows (the main window included) whose frames the frame of
# window $1 (its exact title) meets, as the X server has them, sorted, one line.
windows_met_by() {
  local lines frame cx cy cw ch fx fy fw fh t
  lines="$(x_windows)"
  frame="$(awk -v t="$1" '{ title = $0; for (i = 1; i <= 8; ++i) sub(/^[^ ]* /, "", title); if (title == t) { print $5, $6, $7, $8; exit } }' <<<"$lines")"
  [ -n "$frame" ] || return 0
  while read -r cx cy cw ch fx fy fw fh t; do
    [ "$t" = "$1" ] || [ -z "$t" ] && continue
    rects_meet "$frame" "$fx $fy $fw $fh" && echo "$t"
  done <<<"$lines" | sed 's/ - ID: .*/ (main window)/' | sort | paste -sd';'
}

# 11. A window closed (Alt+F4) and opened again under the window manager comes back where it
#     first opened: the X server has its frame, title bar included, at the same place, inside
#     the screen (within a pixel of the program's) and clear of the status panel, every time.
#     Opened again, it covers no window of the program it did not cover when it first opened.
#     Opened by $1, window $2, screen $3, scale $4, closed and opened again $5 times (1 when not
#     given), at access level $6 (3 when not given).
case_reopened_window_place() {
  local opener="$1" window="$2" times="${5:-1}" level="${6:-3}"
  DESK_SCREEN="$3"
  DESK_SCALE="${4:-1}"
  start_connected_as "$level" 0
  open_by "$opener" "$window"
  local title first again panel round covered_first covered_again
  title="$(title_of "$window")"
  first="$(x_frame_at_rest "$title")"
  [ -n "$first" ] || abort "the X server shows no window \"$title\""
  covered_first="$(windows_met_by "$title")"
  log "\"$title\" first opened at ($first), over: ${covered_first:-none}"
  panel="$(status_panel_px)"
  [ -n "$panel" ] || abort "no status panel in the widget map"
  shot first
  for round in $(seq "$times"); do
    # Alt+F4 to the window made active by a click on its title bar; again while it stays open.
    close_until_gone "$window" close_by_keys 3 "\"$title\""
    settle 500
    open_by "$opener" "$window"
    local shown
    shown="$(x_frame_of "$title")"
    again="$(x_frame_at_rest "$title")"
    [ "$shown" = "$again" ] || log "\"$title\" shown at ($shown), at rest at ($again), round $round"
    [ "$round" -eq "$times" ] && shot again
    log "\"$title\": frame at first ($first), opened again ($again), round $round"
    # At scale 2 a frame border of one screen pixel is half a pixel of the program's: its place
    # may round either way (by less than the scale in screen pixels).
    local ax ay aw ah fx fy fw fh m
    read -r ax ay aw ah <<<"$again"
    read -r fx fy fw fh <<<"$first"
    scale_milli m
    if [ $(((ax - fx) * (ax - fx) * 1000000)) -ge $((m * m)) ] || [ $(((ay - fy) * (ay - fy) * 1000000)) -ge $((m * m)) ] ||
      [ "$aw $ah" != "$fw $fh" ]; then
      fail "\"$title\" opened again (round $round) with its frame at ($again), not where it first opened ($first)"
    fi
    expect_on_screen "$title" "$again"
    rects_meet "$again" "$panel" && fail "the frame of \"$title\" ($again, round $round) covers the status panel ($panel)"
    covered_again="$(windows_met_by "$title")"
    [ "$covered_again" = "$covered_first" ] ||
      fail "\"$title\" opened again (round $round) over: ${covered_again:-none}; when it first opened, over: ${covered_first:-none}"
    [ "$DESK_FAILED" -eq 0 ] || break
  done
  finish
}

# 12. Model 26's main window: a wheel notch over "Sensor No. Selected:", never clicked, then the
#     toolbar's "Setup": the unit keeps its sensor (register 103), nothing is written.
case_sensor_no_wheel() {
  start_connected 3 --model 26
  local before mark text
  before="$(reg 1 103)"
  mark="$(log_mark)"
  map
  text="$(row_box_text 'ID: ' 'Sensor No. Selected:')" || abort "no Sensor No. Selected box"
  [ -n "$text" ] || abort "the Sensor No. Selected box is not shown"
  wheel_over_row 'ID: ' 'Sensor No. Selected:'
  shot wheel
  click_toolbar Setup
  wait_for 15 window_shown 'Quick Start' || abort "Setup did not open Quick Start"
  settle 1000
  shot setup
  local now
  now="$(row_box_text 'ID: ' 'Sensor No. Selected:')"
  [ "$now" = "$text" ] || fail "the box shows \"$now\" after the notch (was \"$text\")"
  expect_unchanged 1 103 "$before" "$mark" "notch over Sensor No. Selected:, then Setup"
  finish
}

# 13. The flow transmitter window puts the focus on "Total Mode:"; Escape there (aimed at the
#     window) gives the row no user's focus: a notch over it, then "Read All Parameters", and
#     register 93 keeps its value.
case_escape_wheel() {
  start_connected 3 --model 8
  open_window Setup/Flow '^Brevan Flow$'
  local before mark
  before="$(reg 1 93)"
  mark="$(log_mark)"
  key Escape
  settle 500
  wheel_over_row '^Brevan Flow$' 'Total Mode:'
  shot wheel
  read_all '^Brevan Flow$'
  shot read
  expect_unchanged 1 93 "$before" "$mark" "Escape, a notch over Total Mode:, then Read All"
  finish
}

# True once a read (function 3) was asked after mark $1 and a reply has followed it.
read_answered_since() {
  local first
  first="$(tail -n +"$(($1 + 1))" "$DEVSIM_LOG" | grep -nE ' > ([0-9A-F]{2} ){7}03 ' | head -1 | cut -d: -f1)"
  [ -n "$first" ] && tail -n +"$(($1 + first + 1))" "$DEVSIM_LOG" | grep ' < ' >/dev/null
}

# 14. The main window at level 7: a notch over "Speed:" and one over "Time out:", never clicked,
#     change neither, and the program still talks to the unit (the Info screen's Read All reads).
case_speed_wheel() {
  start_connected 7 --model 0
  map
  local label text now mark reads replies
  for label in 'Speed:' 'Time out:'; do
    text="$(row_box_text 'ID: ' "$label")" || abort "no $label box in the main window"
    [ -n "$text" ] || abort "the $label box is not shown (access level?)"
    wheel_over_row 'ID: ' "$label"
    now="$(row_box_text 'ID: ' "$label")"
    [ "$now" = "$text" ] || fail "a notch never clicked turned $label from \"$text\" to \"$now\""
  done
  shot wheel
  mark="$(log_mark)"
  click_widget '^Info$' QPushButton '' "$(lit 'Read All Parameters')"
  wait_for 15 read_answered_since "$mark" || true
  reads="$(requests_since "$mark" | grep -cE ' > ([0-9A-F]{2} ){7}03 ' || true)"
  replies="$(tail -n +"$((mark + 1))" "$DEVSIM_LOG" | grep -c ' < ' || true)"
  [ "$reads" -gt 0 ] && [ "$replies" -gt 0 ] || fail "after the notches the Info screen's Read All read nothing ($reads reads, $replies replies)"
  log "after the notches: $reads reads, $replies replies"
  finish
}

# The window's scroll bars, "x y w h" a line, in the program's pixels.
scroll_bars_of() { find_lines widget "$1" QScrollBar '' '' | cut -f6-9 | tr '\t' ' '; }

# 14a. Level 7 on a serial line whose unit hears only 19200 (devsim --strict-speed): the toolbar's
#      Diag, Alt+F4 on Diagnostics, Diag again, a click on the main window's title bar and Down.
#      The toolbar greys "Diag" while Diagnostics is open, with the main window not active: the
#      focus stays with the main window, so Down changes neither "Speed:" nor "Time out:" (nor any
#      control that acts on the connection), and the program still talks to the unit. The main
#      window's activation gives the focus back to the control the user last clicked in it ($4,
#      its object name: clicked before Diag), or, where the user clicked none, keeps it on the
#      main window itself, never on a control Qt picks. $1 the screen, $2 the scale, $3 how many
#      times Diagnostics is closed and opened again.
case_diag_reopened_down() {
  DESK_SCREEN="$1"
  DESK_SCALE="${2:-1}"
  local times="${3:-1}" given="${4:-}" main='^Kelta Vox - '
  desk_start_x
  desk_access 7
  desk_start_devsim_pty --still --strict-speed --model 0
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  local speed timeout now_speed now_timeout title round mark focused
  map
  speed="$(row_box_text "$main" 'Speed:')" || abort "no Speed box in the main window"
  timeout="$(row_box_text "$main" 'Time out:')" || abort "no Time out box in the main window"
  [ -n "$speed" ] && [ -n "$timeout" ] || abort "the Speed and Time out boxes are not shown (access level?)"
  title="$(title_of "$main")"
  [ -z "$given" ] || click_widget "$main" '' "^$given\$" ''
  # Diagnostics polls all the time: the steps wait for the windows, not for a quiet line.
  click_toolbar Diag
  wait_for 15 window_shown '^Diagnostics' || abort "Diag did not open Diagnostics"
  nap 1
  for round in $(seq "$times"); do
    close_until_gone '^Diagnostics' close_by_keys 3 Diagnostics
    nap 0.5
    click_toolbar Diag
    wait_for 15 window_shown '^Diagnostics' || abort "Diag did not open Diagnostics again"
    nap 1
    raise_window "$main"
    nap 0.5
    map
    log "round $round: focus $(grep '^focus' "$MAP" | cut -f2- | tr '\t' ' ')"
    focused="$(grep '^focus' "$MAP" | cut -f4)"
    [ "$focused" = "${given:-frmMain}" ] ||
      fail "round $round: the main window's activation gave the focus to \"$focused\", not to \"${given:-frmMain}\""
    mark="$(log_mark)"
    key Down
    nap 1.5
    map
    now_speed="$(row_box_text "$main" 'Speed:')"
    now_timeout="$(row_box_text "$main" 'Time out:')"
    [ "$now_speed" = "$speed" ] || fail "round $round: Down turned Speed: from \"$speed\" to \"$now_speed\""
    [ "$now_timeout" = "$timeout" ] || fail "round $round: Down turned Time out: from \"$timeout\" to \"$now_timeout\""
    [ "$(title_of "$main")" = "$title" ] || fail "round $round: the title became \"$(title_of "$main")\" (was \"$title\")"
    # The unit still answers at its speed: Diagnostics, made active again, reads it.
    raise_window '^Diagnostics'
    wait_for 15 sh -c "tail -n +$((mark + 1)) '$DEVSIM_LOG' | grep -q ' < '" ||
      fail "round $round: after Down the unit no longer answers"
    [ "$DESK_FAILED" -eq 0 ] || break
  done
  shot down
  finish
}

# A control acting at once on the connection, clicked by the user ($3: "cboSpeed", "cboTimeOut",
# "txtNoOfRegs"), then the main window left on path $4 and made active again by a click on its
# title bar: "hangup" (Hangup, then Connect: the speed frame hidden and shown again, the unit
# identified again with the Info screen), "diag" (Diag, Alt+F4 on Diagnostics, Diag again). On
# screen $1 at scale $2, devsim on a serial line that hears only 19200. The focus comes back to
# the control clicked, but not as the user's: Down, "5" and a notch over it change nothing, and
# the unit still answers.
toolbar_has() { map; [ -n "$(find_lines widget 'ID: ' 'QToolButton' '' "$(lit "$1")")" ]; }

case_clicked_then_left_down() {
  DESK_SCREEN="$1"
  DESK_SCALE="${2:-1}"
  local given="$3" path="$4" main='^Kelta Vox - '
  desk_start_x
  desk_access 7
  desk_start_devsim_pty --still --strict-speed --model 0
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  local speed timeout regs title mark focused at
  map
  speed="$(row_box_text "$main" 'Speed:')" || abort "no Speed box in the main window"
  timeout="$(row_box_text "$main" 'Time out:')" || abort "no Time out box in the main window"
  regs="$(widget_text "$main" QLineEdit '^txtNoOfRegs$' '')"
  [ -n "$speed" ] && [ -n "$timeout" ] && [ -n "$regs" ] || abort "the Speed, Time out and NoOfRegs boxes are not shown (access level?)"
  title="$(title_of "$main")"
  raise_window "$main"
  nap 0.5
  click_widget "$main" '' "^$given\$" ''
  nap 0.5
  map
  [ "$(grep '^focus' "$MAP" | cut -f4)" = "$given" ] || abort "the click on $given did not give it the focus"
  case "$path" in
    hangup)
      click_toolbar Hangup
      wait_for 15 toolbar_has Connect || abort "Hangup did not end the connection"
      settle 1000
      click_toolbar Connect
      wait_for 20 window_shown '^Info' || abort "Connect did not identify the unit again"
      settle 1500
      ;;
    diag)
      click_toolbar Diag
      wait_for 15 window_shown '^Diagnostics' || abort "Diag did not open Diagnostics"
      nap 1
      close_until_gone '^Diagnostics' close_by_keys 3 Diagnostics
      nap 0.5
      click_toolbar Diag
      wait_for 15 window_shown '^Diagnostics' || abort "Diag did not open Diagnostics again"
      nap 1
      ;;
    *) abort "no path $path" ;;
  esac
  raise_window "$main"
  nap 0.5
  map
  focused="$(grep '^focus' "$MAP" | cut -f4)"
  log "after $path: focus $(grep '^focus' "$MAP" | cut -f2- | tr '\t' ' ')"
  mark="$(log_mark)"
  key Down
  nap 0.5
  type_text 5
  nap 0.5
  if at="$(widget_at "$main" '' "^$given\$" '')"; then
    # shellcheck disable=SC2086
    point $at
    wheel_down
  fi
  nap 1.5
  map
  [ "$(row_box_text "$main" 'Speed:')" = "$speed" ] || fail "Down turned Speed: from \"$speed\" to \"$(row_box_text "$main" 'Speed:')\" (focus on $focused)"
  [ "$(row_box_text "$main" 'Time out:')" = "$timeout" ] || fail "Down turned Time out: from \"$timeout\" to \"$(row_box_text "$main" 'Time out:')\" (focus on $focused)"
  [ "$(widget_text "$main" QLineEdit '^txtNoOfRegs$' '')" = "$regs" ] || fail "NoOfRegs: became \"$(widget_text "$main" QLineEdit '^txtNoOfRegs$' '')\" (focus on $focused)"
  [ "$(title_of "$main")" = "$title" ] || fail "the title became \"$(title_of "$main")\" (was \"$title\")"
  # The unit still answers at its speed: Diagnostics reads it.
  if window_shown '^Diagnostics'; then
    raise_window '^Diagnostics'
  else
    click_toolbar Diag
  fi
  wait_for 15 sh -c "tail -n +$((mark + 1)) '$DEVSIM_LOG' | grep -q ' < '" || fail "after Down the unit no longer answers"
  shot down
  finish
}

# The register test panel with real keys: "Addr:" clicked, a number typed and Enter pressed to move
# on, then digits typed at once. Enter moves on to "NoOfRegs:" as the user's Tab would, so the
# digits go in there; "Speed:" and "Time out:" stay as they were and the unit still answers. On
# screen $1 at scale $2, devsim on a serial line that hears only 19200.
case_enter_moves_on_regs() {
  DESK_SCREEN="$1"
  DESK_SCALE="${2:-1}"
  local main='^Kelta Vox - '
  desk_start_x
  desk_access 7
  desk_start_devsim_pty --still --strict-speed --model 0
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  local speed timeout title mark focused regs addr
  map
  speed="$(row_box_text "$main" 'Speed:')" || abort "no Speed box in the main window"
  timeout="$(row_box_text "$main" 'Time out:')" || abort "no Time out box in the main window"
  [ -n "$speed" ] && [ -n "$timeout" ] || abort "the Speed and Time out boxes are not shown (access level?)"
  title="$(title_of "$main")"
  raise_window "$main"
  nap 0.5
  click_widget "$main" '' '^txtAddr$' ''
  nap 0.3
  key ctrl+a
  type_text 40
  key Return
  type_text 3
  nap 0.5
  map
  focused="$(grep '^focus' "$MAP" | cut -f4)"
  log "after Enter: focus $(grep '^focus' "$MAP" | cut -f2- | tr '\t' ' ')"
  addr="$(widget_text "$main" QLineEdit '^txtAddr$' '')"
  regs="$(widget_text "$main" QLineEdit '^txtNoOfRegs$' '')"
  [ "$focused" = txtNoOfRegs ] || fail "Enter in Addr: moved the focus to \"$focused\", not to NoOfRegs:"
  [ "$addr" = 40 ] || fail "Addr: shows \"$addr\", not 40"
  [ "$regs" = 3 ] || fail "the 3 typed after Enter did not reach NoOfRegs: (it shows \"$regs\")"
  [ "$(row_box_text "$main" 'Speed:')" = "$speed" ] || fail "Speed: turned from \"$speed\" to \"$(row_box_text "$main" 'Speed:')\""
  [ "$(row_box_text "$main" 'Time out:')" = "$timeout" ] || fail "Time out: turned from \"$timeout\" to \"$(row_box_text "$main" 'Time out:')\""
  [ "$(title_of "$main")" = "$title" ] || fail "the title became \"$(title_of "$main")\" (was \"$title\")"
  # The unit still answers at its speed: Diagnostics reads it.
  mark="$(log_mark)"
  click_toolbar Diag
  wait_for 15 sh -c "tail -n +$((mark + 1)) '$DEVSIM_LOG' | grep -q ' < '" || fail "after the keys the unit no longer answers"
  shot regs
  finish
}

# Scrolls window $1 to its end as a user does: wheel notches over its longest vertical scroll bar
# and, unless $2 is "down", its longest horizontal one, until the widget map no longer changes (at
# most 60 notches each).
scroll_to_end() {
  local window="$1" bars bar notches before x y w h across=""
  map
  bars="$(scroll_bars_of "$window")"
  [ "${2:-}" = down ] || across="$(awk '$3 > $4' <<<"$bars" | sort -k3,3n | tail -n 1)"
  for bar in "$(awk '$4 > $3' <<<"$bars" | sort -k4,4n | tail -n 1)" "$across"; do
    [ -n "$bar" ] || continue
    read -r x y w h <<<"$bar"
    point $((x + w / 2)) $((y + h / 2))
    notches=0
    before=""
    while [ "$notches" -lt 60 ]; do
      # The second map is written after the program has taken the notches sent before the first.
      map
      map
      [ "$(grep -v '^focus' "$MAP")" = "$before" ] && break
      before="$(grep -v '^focus' "$MAP")"
      for _ in 1 2 3 4 5; do wheel_down; done
      notches=$((notches + 5))
    done
  done
}

# Fails unless every control of window $1 named in the list $2 (object names, "," between them)
# lies inside the screen and inside the window's frame as the X server has it, clear of its
# scroll bars: a click on it reaches it.
expect_reachable() {
  local window="$1" name line frame bars bar x y w h fx fy fw fh s
  local -a names
  scale_milli s
  IFS=',' read -ra names <<<"$2"
  map
  frame="$(x_frame_of "$(title_of "$window")")"
  [ -n "$frame" ] || abort "the X server shows no window $window"
  bars="$(scroll_bars_of "$window")"
  for name in "${names[@]}"; do
    line="$(find_lines widget "$window" '' "^$name\$" '' | head -n 1 | cut -f6-9 | tr '\t' ' ')"
    if [ -z "$line" ]; then
      fail "no control $name shown in \"$window\""
      continue
    fi
    read -r x y w h <<<"$line"
    expect_on_screen "$name" "$(((x * s + 500) / 1000)) $(((y * s + 500) / 1000)) $(((w * s + 500) / 1000)) $(((h * s + 500) / 1000))"
    read -r fx fy fw fh <<<"$frame"
    if [ $(((x * s + 500) / 1000)) -lt "$fx" ] || [ $(((y * s + 500) / 1000)) -lt "$fy" ] || [ $((((x + w) * s + 500) / 1000)) -gt $((fx + fw)) ] || [ $((((y + h) * s + 500) / 1000)) -gt $((fy + fh)) ]; then
      fail "$name ($line) lies outside the frame of \"$window\" ($frame) once scrolled to its end"
    fi
    while read -r bar; do
      [ -n "$bar" ] && rects_meet "$line" "$bar" && fail "$name ($line) lies under a scroll bar ($bar) of \"$window\""
    done <<<"$bars"
  done
  log "reachable in \"$window\" once scrolled to its end: $2"
}

# 12. Windows opened under the window manager on screen $1 at scale $2, level $3, model $4 ($5
#     "service": the service switch, "-" not), window $7 opened by $6 (see open_by), then the
#     steps $8 (the same form, optional; each control they click in the window is first scrolled
#     to, and must be reachable): every window's frame, as the X server has it, lies inside the
#     screen and clear of the main window's status panel; the window's controls named in $9
#     ("," between them, optional) are reachable once it is scrolled down to its end.
case_windows_clear_of_panel() {
  DESK_SCREEN="$1"
  DESK_SCALE="$2"
  local level="$3" model="$4" service="$5" opener="$6" window="$7" after="${8:-}" reach="${9:-}"
  start_connected_as "$level" "$model" "$service"
  open_by "$opener" "$window"
  shot opened
  if [ -n "$after" ]; then
    scroll_to_end "$window"
    expect_reachable "$window" "$(tr ',' '\n' <<<"$after" | sed -n 's/^[^@]*@//p' | paste -sd,)"
    shot scrolled
    open_by "$after" "$window"
    shot after
  fi
  if [ -n "$reach" ]; then
    scroll_to_end "$window" down
    expect_reachable "$window" "$reach"
    shot reach
  fi
  local panel lines cx cy cw ch fx fy fw fh title
  panel="$(status_panel_px)"
  [ -n "$panel" ] || abort "no status panel in the widget map"
  lines="$(x_windows)"
  log "status panel ($panel); windows (client x y w h, frame x y w h, title):"$'\n'"$lines"
  while read -r cx cy cw ch fx fy fw fh title; do
    [[ "$title" == *"ID: "* ]] && continue
    expect_on_screen "$title" "$fx $fy $fw $fh"
    rects_meet "$fx $fy $fw $fh" "$panel" && fail "the frame of \"$title\" ($fx $fy $fw $fh) covers the status panel ($panel)"
  done <<<"$lines"
  finish
}

# Whether rectangle "x y w h" $1 (the program's pixels) lies whole inside frame "x y w h" $2 (the
# screen's) and clear of the scroll bars "x y w h" a line $3 (the program's pixels).
seen_in_frame() {
  local x y w h fx fy fw fh bar s
  scale_milli s
  read -r x y w h <<<"$1"
  read -r fx fy fw fh <<<"$2"
  [ $(((x * s + 500) / 1000)) -ge "$fx" ] && [ $(((y * s + 500) / 1000)) -ge "$fy" ] && [ $((((x + w) * s + 500) / 1000)) -le $((fx + fw)) ] &&
    [ $((((y + h) * s + 500) / 1000)) -le $((fy + fh)) ] || return 1
  while read -r bar; do
    [ -n "$bar" ] && rects_meet "$1" "$bar" && return 1
  done <<<"$3"
  return 0
}

# The frame "x y w h" of the program's first window whose title matches $1 (a regular expression:
# the Diagnostics window's title carries the time), as the X server has it.
x_frame_like() {
  x_windows | awk -v t="$1" '{ title = $0; for (i = 1; i <= 8; ++i) sub(/^[^ ]* /, "", title); if (title ~ t) { print $5, $6, $7, $8; exit } }'
}

# 13. A window the screen cannot show whole is given a usable size, not a strip. On screen $1 at
#     scale $2, level $3, model $4 (devsim options after it: $4 "19" or "0 --dual-sensor"), window
#     $6 opened by $5 (see open_by), then what $7 (and each argument after it) asks, by real input
#     where it types:
#       strip              its frame, as the X server has it, is at least a third of the screen high;
#       typed:LABEL=TEXT   TEXT typed into the row LABEL and Tab pressed: the row, showing TEXT,
#                          still lies in the window's frame, clear of its scroll bars;
#       holds:REG=VALUE    the unit's register REG holds VALUE (after what the checks before typed);
#       whole:NAME         control NAME can be shown whole: it lies in the window's frame, or where
#                          the window scrolls, it is no larger than the scroll area's view;
#       rows               every row box of the window lies in its frame, clear of its scroll bars,
#                          or the frame is at least a third of the screen high;
#       clear:NAME,NAME    its frame covers none of the main window's controls NAME.
#     Every window's frame lies inside the screen and clear of the status panel.
case_usable_window() {
  DESK_SCREEN="$1"
  DESK_SCALE="$2"
  local level="$3" opener="$5" window="$6" check
  local -a model
  read -ra model <<<"$4"
  shift 6
  desk_start_x
  desk_start_devsim --still --model "${model[@]}"
  desk_access "$level"
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  open_by "$opener" "$window"
  shot opened
  local title frame sh="${DESK_SCREEN#*x}" bars
  title="$(title_of "$window")"
  frame="$(x_frame_like "$window")"
  [ -n "$frame" ] || abort "the X server shows no window \"$title\""
  read -r _ _ _ fh <<<"$frame"
  bars="$(scroll_bars_of "$window")"
  for check in "$@"; do
    case "$check" in
      strip)
        [ "$fh" -ge $((sh / 3)) ] || fail "\"$title\" opened as a strip: its frame ($frame) is less than a third of the screen's $sh px high"
        ;;
      typed:*)
        local label="${check#typed:}" text at line
        text="${label#*=}"
        label="${label%%=*}"
        at="$(row_box_at "$window" "$label")" || abort "no row $label in $window"
        # shellcheck disable=SC2086
        click_at $at
        key ctrl+a
        type_text "$text"
        key Tab
        settle 800
        shot typed
        frame="$(x_frame_like "$window")"
        bars="$(scroll_bars_of "$window")"
        line="$(row_box_line "$window" "$label" | cut -f6-9 | tr '\t' ' ')"
        [ "$(row_box_text "$window" "$label")" = "$text" ] || fail "the row $label shows \"$(row_box_text "$window" "$label")\" after $text and Tab"
        seen_in_frame "$line" "$frame" "$bars" ||
          fail "after $text typed into $label and Tab, the row ($line) is out of sight in \"$title\" (frame $frame, scroll bars: $(tr '\n' ';' <<<"$bars"))"
        log "after Tab: $label at ($line) in the frame ($frame); register 12 holds $(reg 1 12)"
        ;;
      holds:*)
        local register="${check#holds:}" value held
        value="${register#*=}"
        register="${register%%=*}"
        held="$(reg 1 "$register")"
        [ "$held" = "$value" ] || fail "the unit's register $register holds $held, not $value"
        ;;
      whole:*)
        local name line view vw vh w h
        local -a names
        map
        frame="$(x_frame_like "$window")"
        bars="$(scroll_bars_of "$window")"
        # The view of the scroll area the placement put the window's content in: its largest.
        view="$(find_lines widget "$window" QWidget '^qt_scrollarea_viewport$' '' | cut -f8,9 | tr '\t' ' ' | sort -k1,1n -k2,2n | tail -n 1)"
        [ -n "$(find_lines widget "$window" QScrollArea '^placementScrollArea$' '')" ] || view=""
        IFS=',' read -ra names <<<"${check#whole:}"
        for name in "${names[@]}"; do
          line="$(find_lines widget "$window" '' "^$name\$" '' | head -n 1 | cut -f6-9 | tr '\t' ' ')"
          [ -n "$line" ] || abort "no control $name shown in \"$title\""
          if [ -z "$view" ]; then
            seen_in_frame "$line" "$frame" "$bars" || fail "\"$title\" ($frame) shows $name ($line) cut"
          else
            read -r _ _ w h <<<"$line"
            read -r vw vh <<<"$view"
            [ "$w" -le "$vw" ] && [ "$h" -le "$vh" ] ||
              fail "\"$title\" ($frame) scrolls its content in a view of ${vw}x$vh: $name (${w}x$h) never shows whole"
          fi
        done
        log "\"$title\" ($frame, view ${view:-none}) can show ${check#whole:} whole"
        ;;
      rows)
        local box all=0 seen=0
        while read -r box; do
          [ -n "$box" ] || continue
          all=$((all + 1))
          seen_in_frame "$box" "$frame" "$bars" && seen=$((seen + 1))
        done <<<"$(find_lines widget "$window" "$ROW_BOXES" '' '' | cut -f6-9 | tr '\t' ' ')"
        log "\"$title\": $seen of $all rows in sight in its frame ($frame)"
        [ "$all" -gt 0 ] || abort "no rows in \"$title\""
        [ "$seen" -eq "$all" ] || [ "$fh" -ge $((sh / 3)) ] ||
          fail "\"$title\" shows $seen of its $all rows in a frame ($frame) less than a third of the screen's $sh px high"
        ;;
      clear:*)
        local name line s x y w h
        local -a names
        scale_milli s
        IFS=',' read -ra names <<<"${check#clear:}"
        for name in "${names[@]}"; do
          line="$(find_lines widget 'ID: ' '' "^$name\$" '' | head -n 1 | cut -f6-9 | tr '\t' ' ')"
          [ -n "$line" ] || abort "no control $name shown on the main window"
          read -r x y w h <<<"$line"
          rects_meet "$frame" "$(((x * s + 500) / 1000)) $(((y * s + 500) / 1000)) $(((w * s + 500) / 1000)) $(((h * s + 500) / 1000))" &&
            fail "the frame of \"$title\" ($frame) covers the main window's $name ($line)"
        done
        ;;
      *) abort "no check $check" ;;
    esac
  done
  local panel lines cx cy cw ch fx fy fw fh2 t
  panel="$(status_panel_px)"
  [ -n "$panel" ] || abort "no status panel in the widget map"
  lines="$(x_windows)"
  log "status panel ($panel); windows (client x y w h, frame x y w h, title):"$'\n'"$lines"
  while read -r cx cy cw ch fx fy fw fh2 t; do
    [[ "$t" == *"ID: "* ]] && continue
    expect_on_screen "$t" "$fx $fy $fw $fh2"
    rects_meet "$fx $fy $fw $fh2" "$panel" && fail "the frame of \"$t\" ($fx $fy $fw $fh2) covers the status panel ($panel)"
  done <<<"$lines"
  finish
}

# Whether devsim logged at least $2 requests of the live reading (a read of register 123) after
# mark $1.
live_reads_since() {
  local n
  n="$(requests_since "$1" | grep -cE ' > ([0-9A-F]{2} ){0,6}01 03 00 7B ' || true)"
  [ "$n" -ge "$2" ]
}
# Whether row $2 of window $1 shows $3 (the widget map written afresh).
row_shows() { map; [ "$(row_box_text "$1" "$2")" = "$3" ]; }

# 18. A unit whose live reading comes back at about the reply time-out ("Time out: 1500 mS";
#    devsim answers register 123 after the delay $2), Quick Start and Diagnostics open, on the
#    serial line ($1 = pty) or Modbus TCP ($1 = tcp): Low Level typed and left by Tab. Every
#    request reached the unit after the previous one's reply or its whole time-out (devsim logs
#    each request when it arrived), the write went out once, the unit holds the value and the
#    row shows it.
case_slow_reply_write() {
  local transport="$1" delay="${2:-1560}" timeout=1500
  desk_start_x
  desk_access 7
  DESK_EXTRA_PROPERTIES="$DESK_EXTRA_PROPERTIES
ResponseTime=$((timeout / 100))"
  if [ "$transport" = pty ]; then
    desk_start_devsim_pty --still --model 0 --fault "delay:$delay@123,fc=3"
  else
    desk_start_devsim --still --model 0 --fault "delay:$delay@123,fc=3"
  fi
  desk_fresh_user 1 01
  if [ "$transport" = pty ]; then
    # The pty's settings after the fresh user's TCP ones: the last key wins.
    sed -i '/^CommType=2$/d' "$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini"
  fi
  desk_start_program
  connect_unit
  # The identification's reads of register 123 leave the line quiet for the delay: the line is
  # taken as quiet only after longer than that.
  settle $((delay + 1000))
  open_window 'Setup/Quick Start' 'Quick Start'
  settle $((delay + 1000))
  local at mark
  mark="$(log_mark)"
  click_toolbar Diag
  wait_for 15 window_shown 'Diagnostics' || abort "the Diagnostics window did not open"
  # A few live reads (three of register 123 asked since the click), then the entry while one
  # waits for its reply.
  wait_for 20 live_reads_since "$mark" 3 || abort "the Diagnostics window did not read the live reading three times in 20 s"
  map
  at="$(row_box_at 'Quick Start' 'Low Level(m):')" || abort "no Low Level row"
  mark="$(log_mark)"
  # shellcheck disable=SC2086
  click_at $at
  key ctrl+a
  type_text 5.2
  key Tab
  wait_for 20 sh -c "grep -qE ' < ([0-9A-F]{2} ){0,6}01 06 00 0C ' '$DEVSIM_LOG'" || fail "no echo of the write of Low Level in 20 s"
  # The write's exchange over: the row shows what was written, and the line has stayed quiet for
  # longer than two passes of the reply time-out (a write sent again would have gone out).
  wait_for 10 row_shows 'Quick Start' 'Low Level(m):' 5.200
  settle $((2 * timeout + 1000))
  map
  local writes row
  writes="$(requests_since "$mark" | grep -cE ' > ([0-9A-F]{2} ){0,6}01 06 00 0C ' || true)"
  [ "$writes" -eq 1 ] || fail "the write of Low Level went out $writes times"
  row="$(row_box_text 'Quick Start' 'Low Level(m):')"
  [ "$row" = "5.200" ] || fail "Low Level shows \"$row\" after the write; the unit was sent 5200"
  local echo
  echo="$(grep -E ' < ([0-9A-F]{2} ){0,6}01 06 00 0C ' "$DEVSIM_LOG" | tail -n 1 | grep -oE '01 06 00 0C [0-9A-F]{2} [0-9A-F]{2}')"
  [ "$echo" = "01 06 00 0C 14 50" ] || fail "the unit's last answer to a write of register 12 is \"$echo\""
  # Each request after the previous one's reply or whole time-out: the reply wait of a read of n
  # registers on the serial line is the time-out, 2n + 5 characters at 1 ms and the request's 5 ms
  # on the line; on Modbus TCP the time-out alone. devsim's log holds the request's arrival.
  local early
  early="$(awk -v pty="$([ "$transport" = pty ] && echo 1 || echo 0)" -v t="$timeout" '
    function hex(h) { return index("0123456789ABCDEF", substr(h, 1, 1)) * 16 + index("0123456789ABCDEF", substr(h, 2, 1)) - 17 }
    function ms(ts,   p) { split(substr(ts, 12), p, /[:.]/); return ((p[1] * 60 + p[2]) * 60 + p[3]) * 1000 + p[4] }
    $4 != ">" && $4 != "<" { next }
    {
      n = split($0, f, " "); i = pty ? 5 : 11
      fn = f[i + 1]
    }
    $4 == ">" {
      frame = substr($0, index($0, " > ") + 3)
      if (have && ms($1) < free - 2) print "request " frame " at " $1 ", " free - ms($1) " ms before the line was free"
      # The same request again although its reply had come: one try sent twice.
      if (have && frame == last && answered != "" && ms(answered) <= ms($1)) print "request " frame " sent again at " $1 ", after its reply at " answered
      last = frame; answered = ""
      regs = hex(f[i + 4]) * 256 + hex(f[i + 5])
      wait = t + (pty ? ((fn == "06" ? 8 : 2 * regs + 5) + 5) : 0)
      free = ms($1) + wait; have = 1; next
    }
    $4 == "<" { answered = $1; if (have && ms($1) < free) free = ms($1) }
  ' "$DEVSIM_LOG")"
  [ -z "$early" ] || fail "requests not waited for:"$'\n'"$(head -n 20 <<<"$early")"
  log "writes of Low Level: $writes; row: $row; unit's answer: $echo"
  finish
}

# 19. A quick typist corrects a typo while the row's write waits for a slow unit: devsim answers
#    a write of register 12 after $2 ms, on the serial line ($1 = pty) or Modbus TCP ($1 = tcp),
#    with the reply time-out index $3 (none: the default). Quick Start's Low Level typed "5.2" and
#    Tab, then at once Shift+Tab, Ctrl+A, "5.3", Tab (40 to 60 ms a key), then a click on
#    another row. The unit holds 5300 and the row shows 5.300; Hi Level is never written and
#    shows what it showed.
case_typo_correction() {
  local transport="$1" delay="$2" timeout_index="${3:-}"
  desk_start_x
  desk_access 7
  [ -n "$timeout_index" ] && DESK_EXTRA_PROPERTIES="$DESK_EXTRA_PROPERTIES
ResponseTime=$timeout_index"
  if [ "$transport" = pty ]; then
    desk_start_devsim_pty --still --model 0 --fault "delay:$delay@12,fc=6"
  else
    desk_start_devsim --still --model 0 --fault "delay:$delay@12,fc=6"
  fi
  desk_fresh_user 1 01
  if [ "$transport" = pty ]; then
    # The pty's settings after the fresh user's TCP ones: the last key wins.
    sed -i '/^CommType=2$/d' "$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini"
  fi
  desk_start_program
  connect_unit
  open_window 'Setup/Quick Start' 'Quick Start'
  map
  local low other high mark
  low="$(row_box_at 'Quick Start' 'Low Level(m):')" || abort "no Low Level row"
  other="$(row_box_at 'Quick Start' 'Blanking(m):')" || abort "no Blanking row"
  high="$(row_box_text 'Quick Start' 'Hi Level(m):')"
  [ -n "$high" ] || abort "Hi Level shows nothing after the read"
  mark="$(log_mark)"
  # shellcheck disable=SC2086
  click_at $low
  key ctrl+a
  type_text 5.2
  key Tab shift+Tab ctrl+a
  type_text 5.3
  key Tab
  # The correction's write, echoed by the unit; then the line quiet, and a click elsewhere,
  # which would write whatever a row still held unwritten.
  wait_for 20 sh -c "grep -qE ' < ([0-9A-F]{2} ){0,6}01 06 00 0C 14 B4' '$DEVSIM_LOG'" || fail "no echo of 5300 written to Low Level in 20 s"
  settle $((delay * 3 + 1000))
  # shellcheck disable=SC2086
  click_at $other
  settle $((delay * 3 + 1000))
  map
  shot typo
  local low_writes high_writes last row hi_row
  low_writes="$(requests_since "$mark" | grep -oE ' > ([0-9A-F]{2} ){0,6}01 06 00 0C [0-9A-F]{2} [0-9A-F]{2}' | grep -oE '[0-9A-F]{2} [0-9A-F]{2}$' | tr '\n' ';')"
  high_writes="$(requests_since "$mark" | grep -cE ' > ([0-9A-F]{2} ){0,6}01 06 00 0D ' || true)"
  last="${low_writes%;}"
  last="${last##*;}"
  [ "$last" = "14 B4" ] || fail "the last write of Low Level sent \"$last\" (5300 is 14 B4); writes: $low_writes"
  [ "$high_writes" -eq 0 ] || fail "Hi Level, not typed in, was written $high_writes times: $(requests_since "$mark" | grep -E ' > ([0-9A-F]{2} ){0,6}01 06 00 0D ' | tr '\n' ';')"
  row="$(row_box_text 'Quick Start' 'Low Level(m):')"
  [ "$row" = "5.300" ] || fail "Low Level shows \"$row\"; the unit was sent 5300 last"
  hi_row="$(row_box_text 'Quick Start' 'Hi Level(m):')"
  [ "$hi_row" = "$high" ] || fail "Hi Level shows \"$hi_row\"; it showed \"$high\" and was not typed in"
  if [ "$transport" = tcp ]; then
    local now
    now="$(reg 1 12)"
    [ "$now" = 5300 ] || fail "register 12 holds $now; 5300 was typed"
  fi
  log "Low Level writes: $low_writes; row $row; Hi Level $hi_row"
  finish
}

# 19b. HART on the serial line, every write answered just after the reply wait: devsim answers
#     each write (command 134) after $1 ms, with the reply time-out index $2; Quick Start's Low
#     Level and Hi Level typed and left by Tab, $3 rounds with new values each. Each echo, come in
#     the pause after the wait, answers its own write: panel 1 says "Successful in writing to" the
#     row, the row shows the value, each write went out once and the unit holds both values.
case_hart_late_write() {
  local delay="$1" timeout_index="$2" rounds="${3:-1}"
  desk_start_x
  desk_access 7
  DESK_EXTRA_PROPERTIES="$DESK_EXTRA_PROPERTIES
ResponseTime=$timeout_index"
  # Modbus TCP besides the HART pty: the same units, read by mbpoll afterwards.
  desk_start_devsim_pty --hart --tcp 0 --still --model 0 --fault "delay:$delay,fc=6"
  wait_for 15 grep -q '^tcp: ' "$DESK_HOME/devsim.out" || abort "devsim serves no Modbus TCP"
  DEVSIM_PORT="$(sed -n 's/^tcp: 127.0.0.1:\([0-9]*\)$/\1/p' "$DESK_HOME/devsim.out")"
  desk_fresh_user 1 01
  # HART after the pty's RTU keys and the fresh user's TCP ones.
  sed -i -e '/^CommType=[02]$/d' -e 's/^Settings=19200,N,8,1$/Settings=1200,O,8,1/' "$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini"
  printf 'CommType=4\n' >>"$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini"
  desk_start_program
  connect_unit
  open_window 'Setup/Quick Start' 'Quick Start'
  map
  local round low high mark label value register at status shown held writes
  for round in $(seq 1 "$rounds"); do
    low="4.$((10 + round))"
    high="0.$((50 + round))"
    for label in 'Low Level(m):' 'Hi Level(m):'; do
      if [ "$label" = 'Low Level(m):' ]; then value="$low" register=12; else value="$high" register=13; fi
      raise_window 'Quick Start'
      at="$(row_box_at 'Quick Start' "$label")" || abort "no row $label"
      mark="$(log_mark)"
      # shellcheck disable=SC2086
      click_at $at
      key ctrl+a
      type_text "$value"
      key Tab
      wait_for 30 sh -c "tail -n +$((mark + 1)) '$DEVSIM_LOG' | grep -q ' < '" \
        || fail "round $round: no reply to the write of $label in 30 s"
      # The write's own end: the exchange's pause and the row's update.
      settle $((delay + 2000))
      map
      status="$(widget_text 'ID: ' QLabel '^Status$' '')"
      shown="$(row_box_text 'Quick Start' "$label")"
      held="$(reg 1 "$register")"
      writes="$(requests_since "$mark" | grep -cE ' > .*86 04 00 0[CD] ' || true)"
      log "round $round: $label $value: panel 1 \"$status\", row \"$shown\", unit $held, writes $writes"
      [[ "$status" == "Successful in writing to"* ]] || fail "round $round: $label $value: panel 1 says \"$status\""
      [ "$held" = "$(awk -v v="$value" 'BEGIN { printf "%d", v * 1000 + 0.5 }')" ] || fail "round $round: register $register holds $held; $value was typed"
      [ "$shown" = "$(awk -v v="$value" 'BEGIN { printf "%.3f", v }')" ] || fail "round $round: $label shows \"$shown\"; $value was typed"
      [ "$writes" = 1 ] || fail "round $round: $label went out $writes times: $(requests_since "$mark" | tr '\n' ';')"
    done
  done
  shot rounds
  finish
}

# 16. Escape in a box the user changed puts back what it showed, and leaving it writes nothing:
#     the vessel window's "Low Level(m):" typed over with 4.8, Escape, then Tab (register 12).
case_escape_typed_box() {
  start_connected 3 --model 0
  open_window 'Setup/Volume' '^Volume$'
  local at mark before text now
  at="$(row_box_at '^Volume$' 'Low Level(m):')" || abort "no Low Level row"
  text="$(row_box_text '^Volume$' 'Low Level(m):')"
  before="$(reg 1 12)"
  mark="$(log_mark)"
  # shellcheck disable=SC2086
  click_at $at
  key ctrl+a
  type_text '4.8'
  settle 300
  [ "$(row_box_text '^Volume$' 'Low Level(m):')" = 4.8 ] || abort "the box did not take 4.8"
  key Escape
  settle 300
  shot escape
  key Tab
  # A quiet line alone does not show that Tab acted: a write, if any, is waited for.
  wait_for 5 written_since 1 12 "$mark" || true
  settle 1000
  shot tab
  now="$(row_box_text '^Volume$' 'Low Level(m):')"
  [ "$now" = "$text" ] || fail "after Escape and Tab the box shows \"$now\" (was \"$text\")"
  expect_unchanged 1 12 "$before" "$mark" "4.8 typed, Escape, Tab"
  finish
}

# 17. Model 26's main window: "2" chosen in "Sensor No. Selected:", Escape, then the toolbar's
#     "Setup": the box shows its sensor again and register 103 is not written.
case_escape_sensor_no() {
  start_connected 3 --model 26
  local before mark text now
  before="$(reg 1 103)"
  map
  text="$(row_box_text 'ID: ' 'Sensor No. Selected:')" || abort "no Sensor No. Selected box"
  [ -n "$text" ] && [ "$text" != 2 ] || abort "the Sensor No. Selected box shows \"$text\""
  mark="$(log_mark)"
  choose_entry 'ID: ' 'Sensor No. Selected:' 2
  [ "$(row_box_text 'ID: ' 'Sensor No. Selected:')" = 2 ] || abort "2 was not chosen"
  key Escape
  settle 500
  shot escape
  click_toolbar Setup
  wait_for 15 window_shown 'Quick Start' || abort "Setup did not open Quick Start"
  settle 1000
  shot setup
  now="$(row_box_text 'ID: ' 'Sensor No. Selected:')"
  [ "$now" = "$text" ] || fail "after Escape the box shows \"$now\" (was \"$text\")"
  expect_unchanged 1 103 "$before" "$mark" "2 chosen, Escape, then Setup"
  finish
}

# 15. The transducer changed under an open Quick Start: a level transmitter at 5.80 with a 41 kHz
#     transducer, Quick Start open with its "App Type:" row; register 402 becomes 151 and the
#     Info screen's "Read All Parameters" is clicked. Where Quick Start still offers "Liquid Slow"
#     in "App Type:", it is picked with the mouse and Tab pressed. Empty Dist (register 452) and
#     the control flags (2024) keep their values, and "App Type:" is gone, as in a fresh window.
case_transducer_change_under_quick_start() {
  start_connected 7 --model 0
  open_window 'Setup/Quick Start' 'Quick Start'
  [ -n "$(row_box_line 'Quick Start' 'App Type:')" ] || abort "Quick Start shows no App Type row at 41 kHz"
  mbpoll -m tcp -p "$DEVSIM_PORT" -a 1 -0 -r 402 -t 4 -1 127.0.0.1 151 >/dev/null 2>&1 || abort "mbpoll could not write register 402"
  [ "$(reg 1 402)" = 151 ] || abort "register 402 is $(reg 1 402), not 151"
  local empty flags mark now_empty now_flags
  empty="$(reg 1 452)"
  flags="$(reg 1 2024)"
  raise_window '^Info$'
  read_all '^Info$'
  shot after-read
  mark="$(log_mark)"
  map
  if [ -n "$(row_box_line 'Quick Start' 'App Type:')" ]; then
    raise_window 'Quick Start'
    choose_entry 'Quick Start' 'App Type:' 'Liquid Slow'
    key Tab
    settle 1500
    shot picked
  fi
  now_empty="$(reg 1 452)"
  now_flags="$(reg 1 2024)"
  map
  [ "$now_empty" = "$empty" ] || fail "Empty Dist (452) is $now_empty, was $empty; writes: $(writes_of 1 452 "$mark" | cut -d' ' -f4- | tr '\n' ';') status \"$(widget_text 'ID: ' QLabel '^Status$' '')\""
  [ "$now_flags" = "$flags" ] || fail "the control flags (2024) are $now_flags, were $flags"
  [ -z "$(row_box_line 'Quick Start' 'App Type:')" ] || fail "Quick Start still shows \"App Type:\" at 151 kHz"
  log "after the change: 452 = $now_empty, 2024 = $now_flags"
  finish
}


# A refused entry after the Info screen's Read All: Quick Start's Fill Damp (the unit holds 14)
# typed over with "2.0" and left by Tab is refused as no whole number; the row shows 14 again,
# never a 0 nobody read, and nothing is written (register 451, Fill Damp, keeps its value).
case_refused_after_read_all() {
  start_connected 3 --model 0
  open_window 'Setup/Quick Start' 'Quick Start'
  local label='Fill Damp:' before shown mark at status
  shown="$(row_box_text 'Quick Start' "$label")" || abort "no row $label"
  [ -n "$shown" ] || abort "the row $label shows nothing after the window's read"
  raise_window '^Info$'
  read_all '^Info$'
  wait_for 10 window_shown 'Quick Start' || abort "Quick Start went"
  [ "$(row_box_text 'Quick Start' "$label")" = "$shown" ] || abort "the row shows \"$(row_box_text 'Quick Start' "$label")\" after Info's Read All"
  raise_window 'Quick Start'
  settle 500
  at="$(row_box_at 'Quick Start' "$label")" || abort "no row $label"
  before="$(reg 1 451)"
  mark="$(log_mark)"
  # shellcheck disable=SC2086
  click_at $at
  key ctrl+a
  type_text '2.0'
  key Tab
  settle 1000
  shot refused
  status="$(widget_text 'ID: ' QLabel '^Status$' '')"
  [[ "$status" == *"Data must be a whole number. Nothing was sent."* ]] || fail "panel 1 says \"$status\""
  local now
  now="$(row_box_text 'Quick Start' "$label")"
  [ "$now" = "$shown" ] || fail "after the refusal the row shows \"$now\", not \"$shown\" as before"
  local writes
  writes="$(requests_since "$mark" | grep -cE ' > ([0-9A-F]{2} ){7}06 ' || true)"
  [ "$writes" = 0 ] || fail "$writes writes reached the unit after the refused entry"
  expect_unchanged 1 451 "$before" "$mark" "Fill Damp 2.0 refused"
  log "refused 2.0: the row shows \"$now\", status \"$status\", no write"
  finish
}

# Options on "VellLink Server": Password "70000" typed and OK clicked at once (no Tab). The
# dialog stays, panel 1 says the refusal; the next OK closes it and the stored password is the
# one before.
case_options_refused_ok() {
  desk_start_x
  desk_start_devsim --still --model 0
  desk_fresh_user 1 01
  desk_start_program
  key alt+v
  wait_for 5 item_shown '' "$(lit '&Options...')" || abort "the View menu did not open"
  click_item "$(lit '&Options...')"
  wait_for 15 window_shown '^Options$' || abort "Options did not open"
  settle 500
  map
  click_widget '^Options$' QComboBox '^cboCommType$' ''
  wait_for 5 item_shown '' "$(lit 'VellLink Server')" || abort "the type list did not open"
  nap 0.6
  click_item "$(lit 'VellLink Server')"
  settle 500
  click_widget '^Options$' QLineEdit '^txtModemPw$' ''
  key ctrl+a
  type_text '70000'
  click_widget '^Options$' QPushButton '^cmdOK2$' ''
  settle 800
  shot held
  window_shown '^Options$' || fail "OK closed the dialog over the refused password"
  local status
  status="$(widget_text 'ID: ' QLabel '^Status$' '')"
  [ "$status" = 'Modem password must be >= 0 and <= 65535.' ] || fail "panel 1 says \"$status\""
  if window_shown '^Options$'; then
    click_widget '^Options$' QPushButton '^cmdOK2$' ''
    wait_for 10 window_gone '^Options$' || fail "the second OK did not close the dialog"
  fi
  local ini="$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini" stored
  stored="$(sed -n 's/^ModemPW=//p' "$ini")"
  [ "$stored" != 70000 ] || fail "the refused password 70000 was stored"
  log "held with \"$status\"; stored ModemPW \"$stored\", CommType $(sed -n 's/^CommType=//p' "$ini"); unit register 100 holds $(reg 1 100)"
  finish
}

# 15. The service "Test" (the reading-time test, 100 rounds of ever longer waits) ends with the
#     program: level 8 with the service switch, "Test" clicked, then the main window closed by
#     $1: "close" the window manager's close (Alt+F4), "exit" File > Exit. The program's process
#     ends within 10 s (the test alone would run for hours).
# Whether unit $1 was sent value $3 in register $2 after mark $4.
write_seen() {
  local value
  value="$(printf '%02X %02X' $(($3 >> 8)) $(($3 & 255)))"
  writes_of "$1" "$2" "$4" | grep -E " 06 ([0-9A-F]{2} ){2}$value" >/dev/null
}

# Registers of unit 1 that must read as given (REG=VALUE ...); each one that does not fails.
expect_registers() {
  local pair got
  for pair in "$@"; do
    got="$(reg 1 "${pair%%=*}")"
    if [ "$got" = "${pair#*=}" ]; then
      log "register ${pair%%=*} = $got"
    else
      fail "register ${pair%%=*} holds $got, not ${pair#*=}"
    fi
  done
}

# The program's window titled like $1 made active through the window manager, then Alt+F4.
close_active() {
  activate_by_wm "$1"
  log "Alt+F4 to $1 (active)"
  key alt+F4
}

# The program's window titled like $1 made active through the window manager.
activate_by_wm() {
  local id tries=0
  id="$(x_window_id "$1")"
  [ -n "$id" ] || abort "no window $1"
  until [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 20 ] || abort "the window $1 does not become active"
    xdotool windowactivate "$id" 2>/dev/null || true
    nap 0.1
  done
}

# The main window's close box, also while another window of the program (Diagnostics) lies
# over its title bar.
close_main_window() { close_active ' - ID: '; }

# The window manager's key bindings stay bound when a case sends its first key: that key changes
# no keyboard map. A change makes openbox drop its bindings and bind them again as the key comes,
# and an Alt+F4 in between reaches the focused window as plain keys, which close nothing.
case_wm_keys_bound_at_first_key() {
  DESK_WM_DEBUG=1 desk_start_x
  key Escape
  # openbox takes events in their order: once it has taken a desktop count asked for after the
  # key, it has seen whatever the key changed.
  xdotool set_num_desktops 2
  wait_for 10 sh -c "xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q '= 2\$'" || abort "openbox did not take the desktop count"
  if grep -q 'Keyboard map changed' "$DESK_HOME/openbox.log"; then
    fail "the first key changed the keyboard map: openbox bound its keys again as it came"
  fi
  finish
}

# Diagnostics' "MapData:" ticked, then Hangup, the main window's close box or the Diagnostics
# window's own while the request is under way: the unit is put back (100 = 0) before the line
# closes, or while the program goes on.
# A model-0 unit at level 7, Diagnostics opened and "MapData:" ticked: the unit maps (100 := 16).
# Sets MARK to the devsim log's place before the tick.
request_map_data() {
  start_connected_as 7 0
  # The window polls the unit all the time: no quiet line to settle on.
  click_toolbar Diag
  wait_for 15 window_shown '^Diagnostics' || abort "the Diagnostics window did not open"
  nap 1
  MARK="$(log_mark)"
  # Below Read and Write at 1366x768, level 7, the window scrolls: "MapData:" is scrolled to first.
  widget_into_view '^Diagnostics' QCheckBox '^chkMapData$' ''
  click_widget '^Diagnostics' QCheckBox '^chkMapData$' ''
  wait_for 15 write_seen 1 100 16 "$MARK" || abort "the map request (100 := 16) did not go out"
  log "map requested"
}

case_map_data_way_out() {
  local how="$1" mark
  request_map_data
  mark="$MARK"
  case "$how" in
    hangup) click_toolbar Hangup ;;
    close) close_main_window ;;
    window) close_active '^Diagnostics' ;;
  esac
  if [ "$how" = close ]; then
    wait_for 15 sh -c "! kill -0 $VZ_PID 2>/dev/null" || fail "the program still runs 15 s after the close box"
  else
    settle 1500
    kill -0 "$VZ_PID" 2>/dev/null || fail "the program ended after $how"
    shot "after_$how"
  fi
  write_seen 1 100 0 "$mark" || fail "no run command (100 := 0) after the map request"
  expect_registers 100=0
  finish
}

# Advanced Setup's "Start Mapping" (model 0 at 5.60), then the main window's close box, SIGTERM
# or Hangup 2 s into the mapping: the mapping command is cleared and the unit runs (100 = 0,
# 517 = 0) before the program ends or the line closes.
case_start_mapping_way_out() {
  local how="$1" mark
  desk_start_x
  desk_start_devsim --still --model 0 --version 560
  desk_access 7
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  # Below 5.78 the menu says "Tx Setup" and the window "Transducer Setup Menu".
  open_by 'Setup/Tx Setup' '^(Transducer|Advanced) Setup Menu'
  mark="$(log_mark)"
  click_widget '^(Transducer|Advanced) Setup Menu' QPushButton '' "$(lit 'Start Mapping')"
  wait_for 30 write_seen 1 517 8 "$mark" || abort "the mapping command (517 := 8) did not go out"
  nap 2
  log "mapping for 2 s, then $how"
  case "$how" in
    close) close_main_window ;;
    sigterm) kill -TERM "$VZ_PID" ;;
    hangup) click_toolbar Hangup ;;
  esac
  if [ "$how" = hangup ]; then
    settle 1500
  else
    wait_for 20 sh -c "! kill -0 $VZ_PID 2>/dev/null" || fail "the program still runs 20 s after $how"
  fi
  expect_registers 100=0 517=0
  finish
}

# ---------------------------------------------------------------------------------------------
# What a way out could not put back is paid when the unit is next identified.

# The unit's link lost at once: devsim killed, as a unit whose line is cut.
lose_unit() {
  kill -9 "$DEVSIM_PID" 2>/dev/null
  wait_for 10 sh -c "! kill -0 $DEVSIM_PID 2>/dev/null" || abort "devsim still runs after kill -9"
  log "devsim killed: the link is lost"
}

# devsim started again on the port it had, its unit 1 holding model $1's image with the
# registers REG=VALUE given, as the unit found again after the link came back.
unit_back() {
  local model="$1" image="$DESK_HOME/unit-back.txt" pair
  shift
  cp "$IMAGES/model$(printf %02d "$model").txt" "$image"
  for pair in "$@"; do
    sed -i -E "s/^${pair%%=*}([[:space:]]+)[0-9]+/${pair%%=*}\1${pair#*=}/" "$image"
  done
  : >"$DESK_HOME/devsim-back.out"
  "$DESK_DEVSIM" --tcp "$DEVSIM_PORT" --still --image "$image" --log "$DEVSIM_LOG" >"$DESK_HOME/devsim-back.out" 2>&1 &
  DEVSIM_PID=$!
  DESK_PIDS+=("$DEVSIM_PID")
  wait_for 15 grep -q '^tcp: ' "$DESK_HOME/devsim-back.out" ||
    { cat "$DESK_HOME/devsim-back.out"; abort "devsim did not start again on port $DEVSIM_PORT"; }
  log "unit back: model $model with $*"
}

status_text() { map; widget_text 'ID: ' QLabel '^Status$' ''; }

# File > Exit: the main window made active through the window manager (also while Diagnostics
# lies over it), then its File menu.
file_exit() {
  activate_by_wm ' - ID: '
  key alt+f
  wait_for 5 item_shown '' 'xit *$' || abort "the File menu did not open"
  click_item 'xit *$'
  log "File > Exit"
}
status_holds() { [[ "$(status_text)" == *"$1"* ]]; }

# Diagnostics' "MapData:" ticked (100 := 16) and the unit's link lost; then
#   hangup:  Hangup ("Could not put back"), the unit back, the toolbar's Connect;
#   exit:    File > Exit (a box names what is owed), the unit back, the program started again,
#            Connect;
#   kill:    the program killed (kill -9) while the unit maps (the link not lost), the program
#            started again, Connect;
#   another: Hangup, then another unit (model 4, serial 14410) answers at the address: Connect
#            writes nothing to it and says so.
# The unit runs again (100 = 0) and panel 1 says "Put back"; the other unit keeps 100 = 16.
case_owed_paid_at_identification() {
  local how="$1" mark
  request_map_data
  case "$how" in
    hangup | another)
      lose_unit
      nap 2
      # Hangup, unless the program has already found the link gone and hung up itself.
      map
      [ -n "$(find_lines widget 'ID: ' QToolButton '' "$(lit Hangup)")" ] && click_toolbar Hangup
      wait_for 60 status_holds 'Could not put back: the map request of device 1' ||
        fail "after Hangup panel 1 says \"$(status_text)\""
      shot hangup
      ;;
    exit)
      lose_unit
      nap 2
      file_exit
      # The box names what is owed; its OK ends the program.
      wait_for 30 widget_shown_with 'could not put these units back' || abort "no box said what is owed at File > Exit"
      shot owed_box
      click_widget '' QPushButton '' '^ *&?OK *$'
      wait_for 30 sh -c "! kill -0 $VZ_PID 2>/dev/null" || fail "the program still runs 30 s after File > Exit"
      ;;
    kill)
      nap 1
      kill -9 "$VZ_PID"
      wait_for 10 sh -c "! kill -0 $VZ_PID 2>/dev/null" || abort "the program still runs after kill -9"
      log "program killed with the unit mapping"
      ;;
  esac
  case "$how" in
    hangup | exit) unit_back 0 100=16 ;;
    another) unit_back 4 100=16 ;;
  esac
  [ "$(reg 1 100)" = 16 ] || abort "the unit came back with 100 = $(reg 1 100), not 16"
  if [ "$how" = exit ] || [ "$how" = kill ]; then
    desk_start_program
  fi
  mark="$(log_mark)"
  click_toolbar Connect
  if [ "$how" = another ]; then
    wait_for 30 status_holds 'Not put back: the map request of device 1' ||
      fail "panel 1 after Connect to another unit says \"$(status_text)\""
    settle 1500
    write_seen 1 100 0 "$mark" && fail "the run command went to another unit at the address"
    expect_registers 100=16
  else
    wait_for 30 write_seen 1 100 0 "$mark" || fail "Connect identified the unit and sent no run command (100 := 0)"
    wait_for 15 status_holds 'Put back: the map request of device 1.' ||
      fail "panel 1 after Connect says \"$(status_text)\""
    expect_registers 100=0
  fi
  shot connected
  finish
}

# devsim serving unit 1 on a new pty linked at $1 (the port name the user chooses), and on Modbus
# TCP at the port it had (any port the first time), through which the case reads the registers.
start_pty_unit() {
  local link="$1"
  shift
  : >"$DESK_HOME/devsim.out"
  "$DESK_DEVSIM" --pty --link "$link" --tcp "${DEVSIM_PORT:-0}" --still --log "$DEVSIM_LOG" "$@" >"$DESK_HOME/devsim.out" 2>&1 &
  DEVSIM_PID=$!
  DESK_PIDS+=("$DEVSIM_PID")
  wait_for 15 grep -q '^tcp: ' "$DESK_HOME/devsim.out" || { cat "$DESK_HOME/devsim.out"; abort "devsim did not start"; }
  DEVSIM_PORT="$(sed -n 's/^tcp: 127.0.0.1:\([0-9]*\)$/\1/p' "$DESK_HOME/devsim.out")"
  log "devsim on $link: $(tr '\n' ' ' <"$DESK_HOME/devsim.out")"
}

# Whether the unit was sent the register write $2 := $3 on the serial line since mark $1.
serial_write_seen() {
  tail -n +"$(($1 + 1))" "$DEVSIM_LOG" | grep -E "pty .* > 01 06 $(printf '%02X %02X %02X %02X' $(($2 >> 8)) $(($2 & 255)) $(($3 >> 8)) $(($3 & 255))) " >/dev/null
}

# Diagnostics' "MapData:" ticked (100 := 16) on a serial line, then devsim killed: the pty closes
# under the program, which finds the port gone and hangs up by itself (no Hangup). Then
#   connect: devsim back on the same port, the toolbar's Connect;
#   renamed: File > Exit (a box names what is owed), devsim back on the port under another name
#            (an adapter plugged in again), the program started again on that port, Connect.
# The unit, which kept mapping, runs again (100 = 0) and panel 1 says "Put back".
case_owed_paid_after_lost_serial_link() {
  local how="$1" mark port="$DESK_HOME/ttyUnit0"
  desk_start_x
  start_pty_unit "$port" --model 0
  desk_access 7
  DESK_EXTRA_PROPERTIES="${DESK_EXTRA_PROPERTIES:-}
CommType=0
CommPortName=$port
Settings=19200,N,8,1"
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  click_toolbar Diag
  wait_for 15 window_shown '^Diagnostics' || abort "the Diagnostics window did not open"
  nap 1
  mark="$(log_mark)"
  widget_into_view '^Diagnostics' QCheckBox '^chkMapData$' ''
  click_widget '^Diagnostics' QCheckBox '^chkMapData$' ''
  wait_for 15 serial_write_seen "$mark" 100 16 || abort "the map request (100 := 16) did not go out"
  lose_unit
  wait_for 60 toolbar_offers Connect || fail "the program did not find the serial link gone"
  # Its own attempt to connect again on the port gone ends first.
  wait_for 60 not_connecting || fail "the program still connects: \"$(status_text)\""
  shot lost
  case "$how" in
    connect)
      start_pty_unit "$port" --image "$(unit_image 0 100=16)"
      ;;
    renamed)
      file_exit
      wait_for 30 widget_shown_with 'could not put these units back' || abort "no box said what is owed at File > Exit"
      click_widget '' QPushButton '' '^ *&?OK *$'
      wait_for 30 sh -c "! kill -0 $VZ_PID 2>/dev/null" || fail "the program still runs 30 s after File > Exit"
      port="$DESK_HOME/ttyUnit1"
      start_pty_unit "$port" --image "$(unit_image 0 100=16)"
      sed -i "s|^CommPortName=.*|CommPortName=$port|" "$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini"
      desk_start_program
      ;;
  esac
  [ "$(reg 1 100)" = 16 ] || abort "the unit came back with 100 = $(reg 1 100), not 16"
  mark="$(log_mark)"
  click_toolbar Connect
  wait_for 30 serial_write_seen "$mark" 100 0 || fail "Connect identified the unit and sent no run command (100 := 0)"
  wait_for 15 status_holds 'Put back: the map request of device 1.' || fail "panel 1 after Connect says \"$(status_text)\""
  expect_registers 100=0
  shot connected
  finish
}

# Model $1's image with the registers REG=VALUE given, as a file; prints its path.
unit_image() {
  local model="$1" image="$DESK_HOME/unit-image-$RANDOM.txt" pair
  shift
  cp "$IMAGES/model$(printf %02d "$model").txt" "$image"
  for pair in "$@"; do
    sed -i -E "s/^${pair%%=*}([[:space:]]+)[0-9]+/${pair%%=*}\1${pair#*=}/" "$image"
  done
  echo "$image"
}

not_connecting() { ! status_holds 'Connecting'; }
# Whether the toolbar's first button offers $1.
toolbar_offers() { map; [ -n "$(find_lines widget 'ID: ' QToolButton '' "$(lit "$1")")" ]; }

case_test_ends_with_program() {
  local how="$1"
  start_connected_as 8 0 service
  local mark
  settle 500
  mark="$(log_mark)"
  click_widget 'ID: ' QPushButton '^cmdTestTime$' ''
  # Round 1 reads the unit after 2 s; round 2 then waits 4 s.
  wait_for 15 read_since "$mark" || abort "the reading-time test read nothing from the unit"
  shot testing
  raise_window 'ID: '
  case "$how" in
    close) key alt+F4 ;;
    exit) key alt+f; settle 300; key x ;;
  esac
  if wait_for 10 sh -c "! kill -0 $VZ_PID 2>/dev/null"; then
    log "the program ended after $how"
  else
    shot still_running
    fail "the program still runs 10 s after $how during the reading-time test"
  fi
  finish
}

# ---------------------------------------------------------------------------------------------
# The unit's identity changed under the open windows.

# The model images devsim loads.
IMAGES="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../sim/images" && pwd)"

# Unit 1's register $1 set to $2 by another Modbus client, as a unit changed on site.
set_reg() {
  mbpoll -m tcp -p "$DEVSIM_PORT" -a 1 -0 -r "$1" -t 4 -1 127.0.0.1 "$2" >/dev/null 2>&1 || abort "mbpoll could not write register $1"
  [ "$(reg 1 "$1")" = "$2" ] || abort "register $1 is $(reg 1 "$1"), not $2"
}

# The function-6 writes to unit 1 after mark $1, "REGISTER=VALUE" one a line, in order.
writes_since() {
  requests_since "$1" | sed -E 's/.* > //' | while read -r -a b; do
    if [ "${b[6]:-}" = 01 ] && [ "${b[7]:-}" = 06 ]; then
      echo "$((16#${b[8]}${b[9]}))=$((16#${b[10]}${b[11]}))"
    fi
  done
}

# The registers written in $2 ("REGISTER=VALUE" lines) take model $1's image values again.
put_back() {
  local model="$1" w r v
  for w in $2; do
    r="${w%%=*}"
    v="$(awk -v r="$r" '$1 == r { print $2; exit }' "$IMAGES/model$(printf %02d "$model").txt")"
    [ -n "$v" ] || abort "register $r is not in model $model's image"
    set_reg "$r" "$v"
  done
}

# Alt+F4 to window $1, given by $2 (close_by_keys, or pile_close_by_keys in a pile), again while
# it stays (a window still reading when the keys come keeps itself open until its read ends), each
# time waited for up to $3 seconds; after five tries the case ends, naming the window $4.
close_until_gone() {
  local tries=0
  until window_gone "$1"; do
    tries=$((tries + 1))
    [ "$tries" -le 5 ] || abort "Alt+F4 did not close $4"
    "$2" "$1"
    wait_for "$3" window_gone "$1" && break
  done
}

# Closes window $1 with Alt+F4 on it, again while it stays.
close_window() {
  close_until_gone "$1" close_by_keys 5 "$1"
  settle 500
}

# Entry $3 chosen with the mouse in list row $2 of window $1, then Tab; LEFT_WRITES holds the
# writes it brought about.
choose_and_leave() {
  local mark
  raise_window "$1"
  settle 300
  mark="$(log_mark)"
  choose_entry "$1" "$2" "$3"
  key Tab
  wait_for 5 sh -c "tail -n +$((mark + 1)) '$DEVSIM_LOG' | grep -qE ' > ([0-9A-F]{2} ){7}06 '" || true
  settle 1500
  LEFT_WRITES="$(writes_since "$mark")"
}

# The Info screen's Read All, after the unit changed. The set-up windows opened since cover the
# right of the Info screen's title bar: the click that raises it goes near its left end.
info_read_all() {
  local line
  map
  line="$(find_lines window '^Info$' | head -n 1)"
  [ -n "$line" ] || abort "no Info screen"
  click_at "$(awk -F'\t' '{ print $5 + 60 }' <<<"$line")" "$(awk -F'\t' '{ print $6 + 8 }' <<<"$line")"
  settle 300
  read_all '^Info$'
}

# 3e. Another unit at the same address: a model-0 unit with its 41 kHz transducer, Diagnostics
#     open, then the address answers as the model-4 unit of devsim's image (its identity block
#     and transducer block). The Info screen's Read All identifies it as itself: no "Error No 08"
#     box, Info shows the new unit's serial number and transducer, the main window's title names
#     the new model, and Diagnostics' title the new model and transducer once it is in front.
case_another_model_same_address() {
  start_connected 7 --model 0
  click_toolbar Diag
  wait_for 15 window_shown '^Diagnostics' || abort "the Diagnostics window did not open"
  settle 1500
  # The Info screen in front and read before the unit changes: its Read All then comes without a
  # new activation of the window.
  raise_window '^Info$'
  settle 1000
  wait_for 10 focus_in 'Info' || abort "the Info screen did not come in front"
  read_all '^Info$'
  settle 1000
  local r v
  while read -r r v; do
    set_reg "$r" "$v"
  done < <(awk '$1 ~ /^[0-9]+$/ && ($1 <= 6 || ($1 >= 401 && $1 <= 405)) { print $1, $2 }' "$IMAGES/model04.txt")
  focus_in 'Info' || abort "the Info screen lost the focus: $(active_window)"
  read_all '^Info$'
  settle 2000
  map
  shot identified
  if window_shown 'Error No 08'; then
    fail "the Info screen's Read All showed \"Error No 08\" for the new unit"
    close_by_keys 'Error No 08'
  fi
  local serial tx frequency main diag
  serial="$(row_box_text '^Info$' 'Serial No:')"
  tx="$(row_box_text '^Info$' 'Tx Serial:')"
  frequency="$(row_box_text '^Info$' 'Frequency:')"
  [ "$serial" = 14410 ] || fail "Info's Serial No shows \"$serial\", not the new unit's 14410"
  [ "$tx" = 14422 ] || fail "Info's Tx Serial shows \"$tx\", not the new unit's 14422"
  [ "$frequency" = 50 ] || fail "Info's Frequency shows \"$frequency\", not the new unit's 50"
  main="$(title_of 'Host IP: ')"
  [[ "$main" == *"Vadromex"* ]] || fail "the main window's title does not name the new model: $main"
  # Diagnostics, brought in front again, polls the unit and names it in its title.
  raise_window '^Diagnostics'
  settle 3000
  map
  diag="$(title_of '^Diagnostics')"
  [[ "$diag" == *"Vadromex"* && "$diag" == *"Tx:50KHz"* ]] || fail "Diagnostics' title does not follow the new unit: $diag"
  log "Info: serial $serial, transducer $tx at $frequency kHz; main: $main; Diagnostics: $diag"
  finish
}

# 3b. A level transmitter whose 151 kHz transducer becomes a 41 kHz one with Quick Start open:
#     the Info screen's Read All, Quick Start closed and opened again. Its rows are those of the
#     standard unit ("Fail-Safe:" and "Display Mode:" show the unit's values, "Interface:" does
#     not hold Fail-Safe's list), and 3.80mA chosen on "Fail-Safe:" writes what it writes in a
#     Quick Start opened on the unit before anything changed (never 57 = 1).
case_transducer_back_under_quick_start() {
  start_connected 7 --model 0
  open_window 'Setup/Quick Start' 'Quick Start'
  local fresh again
  choose_and_leave 'Quick Start' 'Fail-Safe:' '3.80mA'
  fresh="$LEFT_WRITES"
  [ -n "$fresh" ] || abort "3.80mA on Fail-Safe: wrote nothing in a fresh window"
  log "fresh window, 3.80mA on Fail-Safe: writes $(tr '\n' ' ' <<<"$fresh")"
  put_back 0 "$fresh"
  close_window 'Quick Start'

  set_reg 402 151
  info_read_all
  open_window 'Setup/Quick Start' 'Quick Start'
  shot sonar
  log "151 kHz: Interface row \"$(row_box_text 'Quick Start' 'Interface:')\", Fail-Safe row \"$(row_box_text 'Quick Start' 'Fail-Safe:')\""
  set_reg 402 41
  info_read_all
  close_window 'Quick Start'
  open_window 'Setup/Quick Start' 'Quick Start'
  shot reopened
  map
  local failsafe display interface
  failsafe="$(row_box_text 'Quick Start' 'Fail-Safe:')"
  display="$(row_box_text 'Quick Start' 'Display Mode:')"
  interface="$(row_box_line 'Quick Start' 'Interface:' || true)"
  [ -n "$failsafe" ] || fail "\"Fail-Safe:\" shows nothing after the reopen"
  [ -n "$display" ] || fail "\"Display Mode:\" shows nothing after the reopen"
  if [ -n "$interface" ]; then
    local at
    at="$(row_box_at 'Quick Start' 'Interface:')"
    # shellcheck disable=SC2086
    click_at $at
    settle 800
    item_shown '' "$(lit '3.80mA')" && fail "\"Interface:\" holds Fail-Safe's list (3.80mA)"
    key Escape
    settle 300
  fi
  choose_and_leave 'Quick Start' 'Fail-Safe:' '3.80mA'
  again="$LEFT_WRITES"
  log "reopened window, 3.80mA on Fail-Safe: writes $(tr '\n' ' ' <<<"$again")"
  [ "$again" = "$fresh" ] || fail "3.80mA wrote \"$(tr '\n' ' ' <<<"$again")\", a fresh window \"$(tr '\n' ' ' <<<"$fresh")\""
  grep -qx '57=1' <<<"$again" && fail "57 = 1 written"
  finish
}

# 3d. The Info screen's Read All while it is the active window identifies the unit as well: a
#     level transmitter at 5.80, Quick Start open; the transducer becomes a 151 kHz one and the
#     Info screen is clicked and read (Quick Start takes the sonar-series rows), then it becomes a
#     41 kHz one again and "Read All Parameters" is clicked with the Info screen still the active
#     window. Quick Start has its standard rows again ("Interface:" gone), and 3.80mA on
#     "Fail-Safe:" writes what it writes in a fresh window (never 57 = 1).
# Whether the Info screen's read has ended: its "Read All Parameters" takes clicks again.
info_read_ended() { map; [[ "$(widget_state '^Info$' QPushButton '' "$(lit 'Read All Parameters')")" == e* ]]; }

case_info_active_read_all() {
  start_connected 7 --model 0
  open_window 'Setup/Quick Start' 'Quick Start'
  local fresh again
  choose_and_leave 'Quick Start' 'Fail-Safe:' '3.80mA'
  fresh="$LEFT_WRITES"
  [ -n "$fresh" ] || abort "3.80mA on Fail-Safe: wrote nothing in a fresh window"
  put_back 0 "$fresh"
  set_reg 402 151
  info_read_all
  wait_for 20 info_read_ended || abort "the Info screen's read did not end in 20 s"
  map
  [ -n "$(row_box_line 'Quick Start' 'Interface:')" ] || abort "Quick Start shows no sonar-series rows at 151 kHz"
  set_reg 402 41
  focus_in 'Info' || abort "the Info screen is not the active window before its second Read All"
  read_all '^Info$'
  wait_for 20 info_read_ended || abort "the Info screen's second read did not end in 20 s"
  shot after-second-read
  map
  [ -z "$(row_box_line 'Quick Start' 'Interface:')" ] || fail "Quick Start keeps the sonar-series rows (\"Interface:\") at 41 kHz"
  choose_and_leave 'Quick Start' 'Fail-Safe:' '3.80mA'
  again="$LEFT_WRITES"
  log "after the Read All with the Info screen active, 3.80mA on Fail-Safe: writes $(tr '\n' ' ' <<<"$again")"
  [ "$again" = "$fresh" ] || fail "3.80mA wrote \"$(tr '\n' ' ' <<<"$again")\", a fresh window \"$(tr '\n' ' ' <<<"$fresh")\""
  grep -qx '57=1' <<<"$again" && fail "57 = 1 written"
  finish
}

# The function-6 writes on the serial line after mark $1, "REGISTER=VALUE" one a line.
pty_writes_since() {
  requests_since "$1" | sed -E 's/.* > //' | while read -r -a b; do
    if [ "${b[0]:-}" = 01 ] && [ "${b[1]:-}" = 06 ]; then
      echo "$((16#${b[2]}${b[3]}))=$((16#${b[4]}${b[5]}))"
    fi
  done
}

# Chooses $2 in the File menu's "Custom Settings" of the main window.
custom_settings() {
  raise_window 'ID: '
  settle 300
  key alt+f
  wait_for 5 item_shown '' "$(lit 'Custom Settings')" || abort "the File menu did not open"
  click_item "$(lit 'Custom Settings')"
  wait_for 5 item_shown '' "$(lit "$1")" || abort "Custom Settings did not open"
  click_item "$(lit "$1")"
}

# Answers the question whose text holds $1 with the button $2.
answer_question() {
  wait_for 15 widget_shown_with "$1" || abort "the question \"$1\" did not come"
  click_widget '' QPushButton '' "^ *&?$2 *\$"
  settle 800
}
widget_shown_with() { map; grep -q "$1" "$MAP"; }

# 3e. A 151 kHz unit's own settings saved and loaded back on the serial line: level 7, Quick
#     Start open on the sonar-series rows; File > Custom Settings > "Save Current Setting", Save;
#     "Load Specific Setting", Load, Yes, Yes. Every register written takes the value the unit
#     held (none becomes another row's value), and the same record loaded again is accepted and
#     writes the same.
case_sonar_restore() {
  desk_start_x
  desk_access 7
  desk_start_devsim_pty --tcp 0 --still --model 0 --version 580
  DEVSIM_PORT="$(sed -n 's/^tcp: 127.0.0.1:\([0-9]*\)$/\1/p' "$DESK_HOME/devsim.out")"
  set_reg 402 151
  set_reg 57 2
  desk_fresh_user 1 01
  sed -i '/^CommType=2$/d' "$XDG_CONFIG_HOME/VozedadUZ/VozedadUZ.ini"
  desk_start_program
  connect_unit
  open_window 'Setup/Quick Start' 'Quick Start'
  [ -n "$(row_box_line 'Quick Start' 'Interface:')" ] || abort "Quick Start shows no sonar-series rows at 151 kHz"
  custom_settings 'Save Current Setting'
  wait_for 20 window_shown 'Capture & Save Setup Data' || abort "the save window did not open"
  settle 1000
  click_widget 'Capture & Save Setup Data' QPushButton '' "$(lit 'Save')"
  settle 1500
  window_gone 'Capture & Save Setup Data' || close_window 'Capture & Save Setup Data'
  local round mark writes w r v held
  for round in 1 2; do
    custom_settings 'Load Specific Setting'
    wait_for 20 window_shown 'Load Setup Data' || abort "the load window did not open"
    settle 1000
    mark="$(log_mark)"
    click_widget 'Load Setup Data' QPushButton '' "$(lit 'Load')"
    answer_question 'Do you want to write the new parameters' Yes
    answer_question 'Are you sure you wish to overwrite' Yes
    settle 2500
    shot "loaded-$round"
    # The dialog the user loaded from stands in front of the windows the load opened.
    local load_id other
    load_id="$(x_window_id 'Load Setup Data')"
    [ -n "$load_id" ] || abort "no X window for Load Setup Data"
    wait_for 5 is_active_window "$load_id" ||
      fail "after load $round the active window is \"$(xdotool getwindowname "$(xdotool getactivewindow)")\", not Load Setup Data"
    for other in $(xdotool search --onlyvisible --pid "$VZ_PID"); do
      [ "$other" != "$load_id" ] && [ -n "$(stacking_place "$other")" ] || continue
      [ "$(stacking_place "$other")" -lt "$(stacking_place "$load_id")" ] ||
        fail "after load $round \"$(xdotool getwindowname "$other")\" stands in front of Load Setup Data"
    done
    writes="$(pty_writes_since "$mark" | grep -v '^100=')"
    [ "$(wc -l <<<"$writes")" -gt 5 ] || fail "load $round wrote only: $(tr '\n' ' ' <<<"$writes")"
    for w in $writes; do
      r="${w%%=*}"
      v="${w#*=}"
      case "$r" in
        402) held=151 ;;
        57) held=2 ;;
        *) held="$(awk -v r="$r" '$1 == r { print $2; exit }' "$IMAGES/model00.txt")" ;;
      esac
      [ "$v" = "$held" ] || fail "load $round wrote $v to register $r, which held $held"
    done
    log "load $round wrote $(tr '\n' ' ' <<<"$writes")"
    window_gone 'Load Setup Data' || close_window 'Load Setup Data'
  done
  expect_registers 402=151 57=2 14=0 452=7500
  finish
}

# The entries of list row $2 in window $1, one a line: its list opened with a click, read from
# the widget map, closed with Escape.
list_entries() {
  local at
  raise_window "$1"
  settle 300
  map
  at="$(row_box_at "$1" "$2")" || abort "no row $2 in $1"
  # shellcheck disable=SC2086
  click_at $at
  settle 800
  map
  find_lines item '' '' '' '' | cut -f5 | sed 's/^ *//; s/ *$//'
  key Escape
  settle 300
}

# 3c. A level transmitter at 5.80 becomes a 5.60 one (register 3) with Quick Start and Advanced
#     Setup open; the Info screen's Read All. "App Type:" offers what a Quick Start opened afresh
#     on the 5.60 unit offers, and "Liquid Slow" (where still offered, else "Slurry") writes what
#     that window writes; the window of the menu's Tx Setup item is no longer "Advanced Setup".
case_firmware_change_under_quick_start() {
  start_connected 7 --model 0
  open_window 'Setup/Quick Start' 'Quick Start'
  open_window 'Setup/Advanced Setup' '^Advanced Setup'
  log "at 5.80: $(find_lines window '^(Advanced|Transducer) Setup' | cut -f2 | head -n 1), App Type: offers $(list_entries 'Quick Start' 'App Type:' | tr '\n' '|')"
  set_reg 3 560
  info_read_all
  shot after-read
  map
  local tx
  tx="$(find_lines window '^(Advanced|Transducer) Setup' | cut -f2 | head -n 1)"
  [[ "$tx" == "Advanced Setup"* ]] && fail "the window \"$tx\" stays although the unit is at 5.60"
  log "the Tx window after the change: \"${tx:-closed}\""
  local open_entries fresh_entries pick changed fresh
  open_entries="$(list_entries 'Quick Start' 'App Type:')"
  pick='Slurry'
  grep -qx 'Liquid Slow' <<<"$open_entries" && pick='Liquid Slow'
  log "the open window's App Type: offers $(tr '\n' '|' <<<"$open_entries"); \"$pick\" chosen"
  choose_and_leave 'Quick Start' 'App Type:' "$pick"
  changed="$LEFT_WRITES"
  log "open window, $pick: writes $(tr '\n' ' ' <<<"$changed")"
  put_back 0 "$changed"
  close_window 'Quick Start'
  open_window 'Setup/Quick Start' 'Quick Start'
  fresh_entries="$(list_entries 'Quick Start' 'App Type:')"
  [ "$open_entries" = "$fresh_entries" ] ||
    fail "App Type: offered $(tr '\n' '|' <<<"$open_entries") in the open window, $(tr '\n' '|' <<<"$fresh_entries") in a fresh one"
  grep -qx "$pick" <<<"$fresh_entries" || { fail "a fresh 5.60 window does not offer \"$pick\""; finish; }
  choose_and_leave 'Quick Start' 'App Type:' "$pick"
  fresh="$LEFT_WRITES"
  log "fresh window, $pick: writes $(tr '\n' ' ' <<<"$fresh")"
  [ -n "$fresh" ] || abort "$pick wrote nothing in a fresh window"
  [ "$changed" = "$fresh" ] || fail "$pick wrote \"$(tr '\n' ' ' <<<"$changed")\", a fresh 5.60 window \"$(tr '\n' ' ' <<<"$fresh")\""
  finish
}

# 7. Adv Functions, "Amp Reset": while "... are you sure?" waits for the user the program sets no
#    busy pointer (the widget map's cursor line); No answered, nothing is written.
amp_reset_shown() { map; [ -n "$(find_lines widget '' QPushButton '' "$(lit 'Amp Reset')")" ]; }
question_shown() { map; grep -q 'are you sure' "$MAP"; }
question_gone() { ! question_shown; }
case_question_without_busy_pointer() {
  start_connected 3 --model 0
  toolbar_menu Setup 'Adv Functions'
  wait_for 15 amp_reset_shown || abort "no Amp Reset button"
  settle 1000
  local mark cursor
  mark="$(log_mark)"
  click_widget '' QPushButton '' "$(lit 'Amp Reset')"
  wait_for 10 question_shown || abort "the question did not come"
  settle 500
  map
  shot question
  cursor="$(grep '^cursor' "$MAP" | cut -f2)"
  log "pointer while the question waits: $cursor"
  [ "$cursor" = none ] || fail "the program's pointer is \"$cursor\" while the question waits for the user"
  click_widget '' QPushButton '' '^ *&?No *$'
  wait_for 10 question_gone || fail "the question stays after No"
  settle 1500
  map
  log "pointer after No: $(grep '^cursor' "$MAP" | cut -f2)"
  local writes
  writes="$(writes_since "$mark")"
  [ -z "$writes" ] || fail "No answered, yet written: $(tr '\n' ' ' <<<"$writes")"
  finish
}

# 5. Tracking closed while its read waits for a slow reply (the line is held), and opened again
#    from the toolbar at once: when the line is free, the window opened again is still shown, and
#    its Read All reads the unit.
case_reopened_while_close_waits() {
  desk_start_x
  desk_access 3
  # Replies to reads of the Tracking block come 3 s late, within the reply time-out (6 s).
  DESK_EXTRA_PROPERTIES="$DESK_EXTRA_PROPERTIES
ResponseTime=60"
  desk_start_devsim --still --model 0 --fault "delay:3000@460,fc=3"
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  settle 4000
  local mark
  mark="$(log_mark)"
  toolbar_menu Setup Tracking
  wait_for 15 window_shown '^Tracking' || abort "Tracking did not open"
  wait_for 10 sh -c "tail -n +$((mark + 1)) '$DEVSIM_LOG' | grep -E ' > ' | grep -qE ' 01 03 01 B0 '" || abort "Tracking's read of its block did not start"
  raise_window '^Tracking'
  key alt+F4
  settle 300
  map
  log "after Alt+F4 during the read: Tracking $(window_shown '^Tracking' && echo shown || echo hidden)"
  toolbar_menu Setup Tracking
  wait_for 15 window_shown '^Tracking' || fail "Tracking did not open again"
  # The held read and the reopened window's read end (each reply 3 s late).
  settle 9000
  shot line-free
  window_shown '^Tracking' || fail "the Tracking window opened again was closed when the line became free"
  if window_shown '^Tracking'; then
    read_all '^Tracking'
    settle 4000
    window_shown '^Tracking' || fail "Tracking closed after its Read All"
    log "Tracking stays open and reads the unit"
  fi
  finish
}

# 5b. Every opener, walked: window $4 (level $1, model $2, opened by $3).
#     Closed while busy (when $7, devsim's fault, is not "-"): with $5 ("LABEL=TEXT") the user
#     types TEXT into the row and closes the window (Alt+F4) while the row's write waits for the
#     slow unit ($7 delays it); with $5 "-" the window is closed while Tracking's read holds the
#     line ($7 delays it). The window is opened again at once. When the line is free the window
#     opened again is still shown, and register $6 ("REG=VALUE", "-" for none) holds what was
#     typed.
#     Minimised and opened again: the window minimised by the window manager comes back (mapped,
#     active) when its opener is used again; minimised alone, it stays minimised when the main
#     window is minimised and restored, and its opener brings it back.
case_opener_walk() {
  local level="$1" model="$2" opener="$3" window="$4" typed="$5" holds="$6" fault="$7"
  DESK_SCREEN=1366x768
  desk_start_x
  desk_access "$level"
  DESK_EXTRA_PROPERTIES="${DESK_EXTRA_PROPERTIES:-}
ResponseTime=60"
  if [ "$fault" != - ]; then
    desk_start_devsim --still --model "$model" --fault "$fault"
  else
    desk_start_devsim --still --model "$model"
  fi
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  settle 2000
  open_by "$opener" "$window"
  settle 2000
  local title mark at label text
  title="$(title_of "$window")"
  if [ "$fault" != - ]; then
    if [[ "$fault" == *@460,* ]]; then
      # The line held by Tracking's slow read.
      mark="$(log_mark)"
      toolbar_menu Setup Tracking
      wait_for 15 window_shown '^Tracking' || abort "Tracking did not open"
      wait_for 10 sh -c "tail -n +$((mark + 1)) '$DEVSIM_LOG' | grep -E ' > ' | grep -qE ' 01 03 01 B0 '" || abort "Tracking's read did not start"
      # Tracking may cover the window's title bar: brought up as a task bar's click does.
      xdotool windowactivate "$(x_window_id "$window")"
      nap 0.5
      shot raised
    fi
    if [ "$typed" != - ]; then
      label="${typed%%=*}"
      text="${typed#*=}"
      map
      at="$(row_box_at "$window" "$label")" || abort "no row $label in $window"
      # shellcheck disable=SC2086
      click_at $at
      key ctrl+a
      type_text "$text"
      nap 0.3
      shot typed
    fi
    key alt+F4
    settle 300
    map
    log "\"$title\" closed while busy: $(window_shown "$window" && echo shown || echo hidden)"
    open_by "$opener" "$window"
    # What waited on the line ends (each slow reply 3 s late).
    settle 12000
    shot line-free
    window_shown "$window" || fail "\"$title\" opened again while its close waited was closed when the line became free"
    if [ "$holds" != - ]; then
      # The register is read back from what reached the unit: its reads are slow too.
      local reg="${holds%%=*}" want="${holds#*=}" frame
      frame="$(printf '01 06 %02X %02X %02X %02X' $((reg >> 8)) $((reg & 255)) $((want >> 8)) $((want & 255)))"
      grep -q " > .*$frame" "$DEVSIM_LOG" ||
        fail "$text typed and the window closed: $reg := $want never reached the unit (writes: $(writes_of 1 "$reg" 0 | cut -d' ' -f4- | tr '\n' ';'))"
    fi
    window_shown '^Tracking' && close_window '^Tracking'
  fi
  # Minimised, then opened again from the program.
  local id main_id
  window_shown "$window" || open_by "$opener" "$window"
  raise_window "$window"
  settle 500
  id="$(x_window_id "$window")"
  main_id="$(x_window_id 'ID: ')"
  [ -n "$id" ] && [ -n "$main_id" ] || abort "no X window for \"$title\" ($id) or the main window ($main_id)"
  xdotool windowminimize "$id"
  wait_for 5 sh -c "xwininfo -id $id | grep -q 'Map State: IsUnMapped'" || abort "\"$title\" was not minimised"
  settle 800
  open_by "$opener" "$window"
  wait_for 5 sh -c "xwininfo -id $id | grep -q 'Map State: IsViewable'" ||
    fail "\"$title\" minimised: its opener did not bring it back ($(map_state "$id"))"
  settle 800
  # (Diagnostics' title holds the time: the window is matched by its pattern.)
  [[ "$(active_window)" =~ $window ]] || fail "\"$title\" brought back by its opener is not the active window (active: $(active_window))"
  shot opened-again
  # Minimised alone, then the main window minimised and restored: it stays minimised.
  xdotool windowminimize "$id"
  wait_for 5 sh -c "xwininfo -id $id | grep -q 'Map State: IsUnMapped'" || abort "\"$title\" was not minimised"
  settle 500
  xdotool windowminimize "$main_id"
  wait_for 5 sh -c "xwininfo -id $main_id | grep -q 'Map State: IsUnMapped'" || abort "the main window was not minimised"
  settle 500
  xdotool windowactivate "$main_id"
  wait_for 5 sh -c "xwininfo -id $main_id | grep -q 'Map State: IsViewable'" || abort "the main window did not come back"
  settle 2000
  shot main-restored
  [ "$(map_state "$id")" = IsUnMapped ] ||
    fail "\"$title\", minimised alone, came back with the main window ($(map_state "$id"))"
  open_by "$opener" "$window"
  wait_for 5 sh -c "xwininfo -id $id | grep -q 'Map State: IsViewable'" ||
    fail "\"$title\" minimised alone: its opener did not bring it back after the main window's restore ($(map_state "$id"))"
  finish
}

# 6. A window shown again starts without the user's focus: the switch window (model 26, shown
#    again rather than made anew), its "Mode:" clicked (the list opened and closed with Escape),
#    the window closed and opened again from the toolbar; a wheel notch over "Mode:" changes
#    nothing and register 55 is not written.
case_reopened_window_wheel() {
  start_connected 7 --model 26
  open_window 'Setup' '^Quick Start$'
  local at before mark text now
  at="$(row_box_at '^Quick Start$' 'Mode:')" || abort "no Mode row"
  # shellcheck disable=SC2086
  click_at $at
  settle 800
  key Escape
  settle 500
  map
  log "before the close, focus: $(grep '^focus' "$MAP" | cut -f3,4 | tr '\t' ' ')"
  close_window '^Quick Start$'
  open_window 'Setup' '^Quick Start$'
  map
  log "opened again, focus: $(grep '^focus' "$MAP" | cut -f3,4 | tr '\t' ' ')"
  text="$(row_box_text '^Quick Start$' 'Mode:')"
  before="$(reg 1 55)"
  mark="$(log_mark)"
  wheel_over_row '^Quick Start$' 'Mode:'
  settle 1500
  shot wheel
  now="$(row_box_text '^Quick Start$' 'Mode:')"
  [ "$now" = "$text" ] || fail "a notch over the reopened window's Mode: made it \"$now\" (was \"$text\")"
  expect_unchanged 1 55 "$before" "$mark" "a wheel notch over Mode: in the switch window opened again"
  finish
}

# 8. A question stands above every window of the program: window $4 open (level $1, model $2,
#    opened by $3), then $5 brings window $6 up and its close asks question $7, $8 times. Each
#    time the question's X window is stacked above every other window of the program, also after
#    a click on the main window's status panel; minimised alone (first round), it comes back at
#    once; its "No", clicked where the map shows it, answers it (a click that lands in a window
#    over it leaves the question waiting).
case_question_above_windows() {
  local level="$1" model="$2" opener="$3" window="$4" asker="$5" asked_by="$6" question="$7" times="${8:-1}"
  start_connected_as "$level" "$model"
  open_by "$opener" "$window"
  local round qid other title place top at main_at
  for round in $(seq "$times"); do
    open_by "$asker" "$asked_by"
    close_window "$asked_by"
    wait_for 15 window_shown "$question" || abort "no question \"$question\" after closing $asked_by (round $round)"
    settle 800
    qid="$(x_window_id "$question")"
    [ -n "$qid" ] || abort "the X server shows no window \"$question\""
    for step in shown clicked; do
      if [ "$step" = clicked ]; then
        main_at="$(widget_at 'ID: ' QLabel '^Status$' '')" || abort "no status panel"
        # shellcheck disable=SC2086
        click_at $main_at
        settle 600
      fi
      top="$(stacking_place "$qid")"
      for other in $(xdotool search --onlyvisible --pid "$VZ_PID" 2>/dev/null); do
        [ "$other" = "$qid" ] && continue
        title="$(xdotool getwindowname "$other")"
        [ -n "$title" ] || continue
        place="$(stacking_place "$other")"
        [ -n "$place" ] || continue
        if [ -z "$top" ] || [ "$place" -gt "$top" ]; then
          fail "round $round, $step: the question \"$question\" (stacked at ${top:-none}) lies under \"$title\" (at $place)"
        fi
      done
    done
    [ "$round" -eq 1 ] && shot question
    # Minimised alone, the question comes back at once: the program would take no input with
    # nothing in sight to answer.
    if [ "$round" -eq 1 ]; then
      xdotool windowminimize "$qid"
      nap 0.3
      wait_for 5 sh -c "xwininfo -id $qid | grep -q 'Map State: IsViewable'" ||
        fail "the question \"$question\" minimised alone stays away ($(map_state "$qid"))"
      settle 500
    fi
    map
    at="$(widget_at "$question" QPushButton '' '^ *&?No *$')" || abort "no No button in \"$question\""
    # shellcheck disable=SC2086
    click_at $at
    wait_for 10 window_gone "$question" || { fail "round $round: a click on No did not answer \"$question\""; break; }
    settle 800
    log "round $round: the question stood above every window and took the click on No"
    [ "$DESK_FAILED" -eq 0 ] || break
  done
  finish
}

# A test program of the platform layer ($DESK_GTEST, a GoogleTest binary) on its own display of
# $1 under openbox: what only a real window manager's frames show (see the binary's comment).
case_gtest_on_desktop() {
  DESK_SCREEN="$1"
  desk_start_x
  QT_QPA_PLATFORM=xcb "$DESK_GTEST" || fail "$(basename "$DESK_GTEST") failed"
  finish
}

# Opens the windows of a set one after another as the user does: $1 holds their openers and
# windows, "OPENER=WINDOW" separated by "+" (OPENER as for open_by, WINDOW a title pattern).
open_set() {
  local item
  local -a items
  IFS='+' read -ra items <<<"$1"
  for item in "${items[@]}"; do
    open_by "${item%%=*}" "${item#*=}"
  done
}

# The frames of the program's windows but the main window, "title|x y w h" a line, sorted. The
# main window's title is the product's name and " - ID: "; Diagnostics, whose title names the unit
# and the time, goes by "Diagnostics".
frames_but_main() {
  x_windows | awk '{ title = $0; for (i = 1; i <= 8; ++i) sub(/^[^ ]* /, "", title); sub(/^Diagnostics - .*/, "Diagnostics", title); if (title !~ /^[^-]* - ID: / && title != "") print title "|" $5, $6, $7, $8 }' | sort
}

# Whether the frames of lists $1 and $2 (as frames_but_main gives them) are the same windows at
# the same places and sizes; at a fractional or larger scale a place may round either way by less
# than the scale in screen pixels (a frame border of one screen pixel is half a program pixel).
same_frames() {
  local m
  scale_milli m
  awk -F'|' -v m="$m" '
    NR == FNR { a[$1] = $2; next }
    { if (!($1 in a)) exit 1; split(a[$1], p, " "); split($2, q, " "); delete a[$1]
      for (i = 1; i <= 2; ++i) { d = (p[i] - q[i]) * 1000; if (d < 0) d = -d; if (d >= m && d != 0) exit 1 }
      if (p[3] != q[3] || p[4] != q[4]) exit 1 }
    END { for (k in a) exit 1 }' <(echo "$1") <(echo "$2")
}

# The program's shown windows as "place|title|x y w h" a line, bottom of the window manager's
# stacking first: its place there, its title and its frame (screen pixels). The stacking and each
# window's frame and title are asked of the X server once.
frames_stacked() {
  local -A place
  local n=0 listed id cx cy cw ch fx fy fw fh title
  for listed in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g'); do
    place[$((listed))]=$n
    n=$((n + 1))
  done
  while read -r id cx cy cw ch fx fy fw fh title; do
    [ -n "$title" ] || continue
    echo "${place[$((id))]:-0}|$title|$fx $fy $fw $fh"
  done <<<"$(x_windows_by_id)" | sort -t'|' -k1,1n
}

# The shown controls of window $1 (its exact title) that a user reads or clicks (texts, boxes,
# buttons, lists, tables), "x y w h name text" a line in the screen's pixels, each cut to the
# window's frame "x y w h" $2 (a row scrolled out of the window's sight lies beyond it).
controls_in_frame() {
  local fx fy fw fh
  read -r fx fy fw fh <<<"$2"
  F_WIN="$1" awk -F'\t' -v s="${DESK_SCALE:-1}" -v fx="$fx" -v fy="$fy" -v fw="$fw" -v fh="$fh" '
    $1 == "widget" && $2 == ENVIRON["F_WIN"] && $3 ~ /Button|ComboBox|ValueBox|CheckBox|LineEdit|Label|SpinBox|TextEdit|List|Table|Tree/ {
      x = int($6 * s + 0.5); y = int($7 * s + 0.5); r = int(($6 + $8) * s + 0.5); b = int(($7 + $9) * s + 0.5)
      if (x < fx) x = fx; if (y < fy) y = fy; if (r > fx + fw) r = fx + fw; if (b > fy + fh) b = fy + fh
      if (r > x && b > y) print x, y, r - x, b - y, $4 " " $5
    }' "$MAP"
}

# A point "x y" of the title bar of the window titled exactly $1 that no window stacked above it
# covers (its buttons at the right end left out); empty when there is none. $2: the windows as
# frames_stacked gave them, where the caller has them already.
title_bar_point() {
  local stacked="${2:-}"
  [ -n "$stacked" ] || stacked="$(frames_stacked)"
  awk -F'|' -v t="$1" '
    { place[NR] = $1; title[NR] = $2; split($3, f, " "); x[NR] = f[1]; y[NR] = f[2]; w[NR] = f[3]; h[NR] = f[4] }
    $2 == t { me = NR }
    END {
      if (!me) exit
      py = y[me] + 6
      for (px = x[me] + 8; px < x[me] + w[me] - 70; px += 8) {
        hidden = 0
        for (i = 1; i <= NR; ++i)
          if (place[i] > place[me] && px >= x[i] && px < x[i] + w[i] && py >= y[i] && py < y[i] + h[i]) hidden = 1
        if (!hidden) { print px, py; exit }
      }
    }' <<<"$stacked"
}

# A click on the box of row $2 in window $1 lands there: that window becomes the active one.
row_click_lands() {
  local at
  map
  at="$(row_box_at "$1" "$2")" || abort "no row $2 in $1"
  # shellcheck disable=SC2086
  click_at $at
  settle 500
  [[ "$(active_window)" =~ $1 ]] || fail "a click on the row \"$2\" of $1 landed in \"$(active_window)\""
}

# A click where the title bar of the window titled exactly $1 shows: that window becomes the
# active one.
raise_by_title_bar() {
  local point
  point="$(title_bar_point "$1")"
  [ -n "$point" ] || { fail "no part of the title bar of \"$1\" is in sight"; return; }
  # shellcheck disable=SC2086
  xdotool mousemove --sync $point click 1
  settle 500
  [ "$(active_window)" = "$1" ] || fail "a click on the title bar of \"$1\" at ($point) made \"$(active_window)\" active"
}

# 26. Windows opened one after another where the screen cannot hold them apart: on screen $1 at
#     scale $2, level $3, model $4, the windows of set $5 (see open_set) opened in turn after
#     Connect (which opens the Info screen). Each is inside the screen, clear of the status panel,
#     and no window covers the title bar of a window below it in the window manager's stacking;
#     then, for each argument "WINDOW@LABEL" after $5 in turn, a click where the title bar of
#     window WINDOW shows makes it the active window, and a click on its row LABEL lands in it.
case_pile_reachable() {
  DESK_SCREEN="$1"
  DESK_SCALE="$2"
  local level="$3" model="$4" set="$5"
  shift 5
  start_connected_as "$level" "$model"
  open_set "$set"
  shot opened
  local lines panel tu fu pu tl fl pl bar x y w h top
  lines="$(frames_stacked | grep -v ' - ID: ')"
  log "windows, bottom first (place|title|frame x y w h):"$'\n'"$lines"
  panel="$(status_panel_px)"
  [ -n "$panel" ] || abort "no status panel in the widget map"
  while IFS='|' read -r pl tl fl; do
    expect_on_screen "$tl" "$fl"
    rects_meet "$fl" "$panel" && fail "the frame of \"$tl\" ($fl) covers the status panel ($panel)"
    # Its title bar: the frame from its top down to its client area.
    top="$(x_windows | awk -v t="$tl" '{ title = $0; for (i = 1; i <= 8; ++i) sub(/^[^ ]* /, "", title); if (title == t) { print $2 - $6; exit } }')"
    read -r x y w h <<<"$fl"
    bar="$x $y $w ${top:-1}"
    while IFS='|' read -r pu tu fu; do
      [ "$pu" -gt "$pl" ] || continue
      rects_meet "$fu" "$bar" && fail "the frame of \"$tu\" ($fu) covers the title bar ($bar) of \"$tl\""
    done <<<"$lines"
  done <<<"$lines"
  local target win label
  for target in "$@"; do
    win="${target%%@*}" label="${target#*@}"
    raise_by_title_bar "$(title_of "$win")"
    row_click_lands "$win" "$label"
  done
  finish
}

# 24. Windows opened one after another where the screen has room for them all: on screen $1 at
#     scale $2, level $3, model $4, the windows of set $5 (see open_set) opened in turn after
#     Connect (which opens the Info screen). No window's frame meets another's or the main
#     window's, and each is inside the screen; then what $6 (and each argument after it) asks:
#       click:WINDOW@LABEL   a click on the row LABEL's box in window WINDOW lands there: WINDOW
#                            becomes the active window.
case_windows_apart() {
  DESK_SCREEN="$1"
  DESK_SCALE="$2"
  local level="$3" model="$4" set="$5" check
  shift 5
  start_connected_as "$level" "$model"
  open_set "$set"
  shot opened
  local lines a b ta tb fa fb
  lines="$(frames_but_main)"
  log "windows (title|frame x y w h):"$'\n'"$lines"
  local main
  main="$(x_windows | grep -m 1 -E '^([-0-9]+ ){8}.* - ID: ' | cut -d' ' -f5-8)"
  [ -n "$main" ] || abort "the X server has no main window of the program"
  while IFS= read -r a; do
    ta="${a%|*}" fa="${a##*|}"
    expect_on_screen "$ta" "$fa"
    rects_meet "$fa" "$main" && fail "the frame of \"$ta\" ($fa) meets the main window's ($main)"
    while IFS= read -r b; do
      tb="${b%|*}" fb="${b##*|}"
      [[ "$ta" < "$tb" ]] || continue
      rects_meet "$fa" "$fb" && fail "the frame of \"$ta\" ($fa) meets the frame of \"$tb\" ($fb)"
    done <<<"$lines"
  done <<<"$lines"
  for check in "$@"; do
    case "$check" in
      click:*)
        local target="${check#click:}"
        row_click_lands "${target%%@*}" "${target#*@}"
        ;;
      *) abort "no check $check" ;;
    esac
  done
  finish
}

# 25. A report previewed leaves the program's open windows where they stand: on screen $1 at scale
#     $2, level $3, model $4, the windows of set $5 (see open_set) opened after Connect; then
#     Report > Preview Current Setup, and the preview closed (the question to save the settings
#     answered No). Every other window's frame stays where it stood, while the preview is shown
#     and after.
case_preview_keeps_places() {
  DESK_SCREEN="$1"
  DESK_SCALE="$2"
  # The waits here count Diagnostics' poll (DESK_POLL_SECONDS not set), as before: Preview
  # Current Setup with Diagnostics open at times fails to read the set-up windows under load, no
  # request of theirs reaching the unit, and with the poll left out it came sooner and failed more
  # often (see docs/decisions/windows.md, "The pile cases wait for the program, not for
  # Diagnostics' poll").
  local level="$3" model="$4" set="$5"
  start_connected_as "$level" "$model"
  open_set "$set"
  local before during after
  before="$(frames_but_main)"
  log "before the preview:"$'\n'"$before"
  shot before
  open_by "Report/Preview Current Setup" "^Set-up Report$"
  during="$(frames_but_main | grep -v '^Set-up Report|')"
  shot during
  [ "$during" = "$before" ] || fail "the preview moved the windows:"$'\n'"before:"$'\n'"$before"$'\n'"with the preview:"$'\n'"$during"
  close_window "^Set-up Report$"
  if wait_for 10 window_shown "^Current Settings$"; then
    answer_question "save current settings" No
  fi
  settle 800
  after="$(frames_but_main)"
  shot after
  [ "$after" = "$before" ] || fail "after the preview the windows stand elsewhere:"$'\n'"before:"$'\n'"$before"$'\n'"after:"$'\n'"$after"
  finish
}

# 27. A window opened from another where the screen has no usable room clear of the windows open
#     leaves its opener reachable: on screen $1 at scale $2, level $3, model $4, window $6 opened
#     by $5 (see open_by) from the window titled exactly $7. Its frame is inside the screen and
#     covers neither the opener's title bar nor a control of the opener (where the opener shows
#     it), and the opener's title bar still takes a click: the opener becomes the active window.
case_opener_uncovered() {
  DESK_SCREEN="$1"
  DESK_SCALE="$2"
  local level="$3" model="$4" opener="$5" window="$6" from="$7"
  start_connected_as "$level" "$model"
  open_by "$opener" "$window"
  shot opened
  local title line fw fo cx cy cw ch what bar
  title="$(title_of "$window")"
  log "windows (client x y w h, frame x y w h, title):"$'\n'"$(x_windows)"
  fw="$(x_frame_of "$title")"
  line="$(x_windows | awk -v t="$from" '{ title = $0; for (i = 1; i <= 8; ++i) sub(/^[^ ]* /, "", title); if (title == t) { print; exit } }')"
  [ -n "$fw" ] && [ -n "$line" ] || abort "no X window for \"$title\" ($fw) or \"$from\" ($line)"
  fo="$(cut -d' ' -f5-8 <<<"$line")"
  # The opener's title bar: its frame from its top down to its client area.
  bar="$(awk '{ print $5, $6, $7, $2 - $6 }' <<<"$line")"
  expect_on_screen "$title" "$fw"
  rects_meet "$fw" "$bar" && fail "the frame of \"$title\" ($fw) covers the title bar ($bar) of \"$from\""
  while read -r cx cy cw ch what; do
    [ -n "$cx" ] || continue
    rects_meet "$fw" "$cx $cy $cw $ch" && fail "the frame of \"$title\" ($fw) covers $what ($cx $cy $cw $ch) of \"$from\""
  done <<<"$(map; controls_in_frame "$from" "$fo")"
  local bx by bw bh
  read -r bx by bw bh <<<"$bar"
  xdotool mousemove --sync $((bx + bw / 3)) $((by + bh / 2)) click 1
  settle 500
  shot clicked
  [ "$(active_window)" = "$from" ] || fail "a click on the title bar of \"$from\" made \"$(active_window)\" active"
  finish
}

# The program's windows but the main window as frames_but_main gives them, each frame's height
# taken to its client area's foot: the border openbox draws below a window (a grip on a window the
# user can resize, none on one of fixed size) comes and goes as a window's code asks for a size,
# while its title bar and client area stay.
pile_frames() {
  x_windows | awk '{ title = $0; for (i = 1; i <= 8; ++i) sub(/^[^ ]* /, "", title); sub(/^Diagnostics - .*/, "Diagnostics", title); if (title !~ /^[^-]* - ID: / && title != "") print title "|" $5, $6, $7, $2 + $4 - $6 }' | sort
}

# Alt+F4 to window $1 of a pile as a user gives it: a click where its title bar shows (its buttons
# left out: in a pile another window's minimise button can lie where close_by_keys clicks), else,
# its title bar covered, the window activated through the window manager; the keys once it is
# the active window.
pile_close_by_keys() {
  local title id point stacked
  map
  title="$(title_of "$1")"
  id="$(find_lines window "$1" | head -n 1 | cut -f9)"
  stacked="$(frames_stacked)"
  point="$(title_bar_point "$(cut -d'|' -f2 <<<"$stacked" | grep -Fx -- "$title" | head -n 1)" "$stacked")"
  if [ -n "$point" ]; then
    # shellcheck disable=SC2086
    xdotool mousemove --sync $point click 1
  fi
  if [ -n "$id" ] && ! wait_for 2 is_active_window "$id"; then
    xdotool windowactivate "$id" 2>/dev/null || true
    wait_for 2 is_active_window "$id" || log "$1 is not the active window"
  fi
  key alt+F4
}

# 28. Windows that keep their places in a pile: on screen $1 at scale $2, level $3, model $4, the
#     windows of set $5 (see open_set) opened in turn after Connect (which opens the Info screen).
#     Every frame lies inside the screen, clear of the status panel, and every window shows a
#     piece of its title bar a click reaches (see title_bar_point); then, $6 rounds (1 when not
#     given), each window of the set in turn closed (Alt+F4) and opened again by its opener: every
#     window's frame, the reopened one's included, stands where it stood before, title bars and
#     heights to the client area's foot unchanged (see pile_frames).
case_pile_reopened() {
  DESK_SCREEN="$1"
  DESK_SCALE="$2"
  # Diagnostics, once open, polls the unit every half second: the waits count the other requests.
  DESK_POLL_SECONDS=2
  local level="$3" model="$4" set="$5" rounds="${6:-1}"
  start_connected_as "$level" "$model"
  open_set "$set"
  settle 800
  local before now panel title frame round item opener window
  before="$(pile_frames)"
  log "windows (title|frame x y w, height to the client area's foot):"$'\n'"$before"
  shot pile
  panel="$(status_panel_px)"
  [ -n "$panel" ] || abort "no status panel in the widget map"
  while IFS='|' read -r title frame; do
    expect_on_screen "$title" "$frame"
    rects_meet "$frame" "$panel" && fail "the frame of \"$title\" ($frame) covers the status panel ($panel)"
  done <<<"$(frames_but_main)"
  local stacked
  stacked="$(frames_stacked)"
  while IFS='|' read -r _ title frame; do
    [[ "$title" == *" - ID: "* ]] && continue
    [ -n "$(title_bar_point "$title" "$stacked")" ] || fail "no piece of the title bar of \"$title\" ($frame) is in sight"
  done <<<"$stacked"
  local -a items
  IFS='+' read -ra items <<<"$set"
  for round in $(seq "$rounds"); do
    for item in "${items[@]}"; do
      opener="${item%%=*}" window="${item#*=}"
      close_until_gone "$window" pile_close_by_keys 3 "$window"
      settle 500
      open_by "$opener" "$window"
      x_frame_at_rest_of_id "$(find_lines window "$window" | head -n 1 | cut -f9)" >/dev/null
      now="$(pile_frames)"
      # Read again a moment later where they differ: Diagnostics retitles itself every second,
      # and a read at that moment can miss its window.
      same_frames "$before" "$now" || { nap 1; now="$(pile_frames)"; }
      if ! same_frames "$before" "$now"; then
        shot "moved-$round"
        fail "round $round, $window closed and opened again: the windows moved"$'\n'"before:"$'\n'"$before"$'\n'"after:"$'\n'"$now"
      fi
      [ "$DESK_FAILED" -eq 0 ] || break 2
    done
    log "round $round: every window where it stood"
  done
  shot reopened
  finish
}

# 29. A unit whose identity comes back late ("Time out: 4000 mS"; devsim answers the identity's
#     registers after $1 ms): Connect, then Setup > Quick Start as soon as the harness's Connect
#     returns. The menu opens and so does Quick Start: the steps after Connect wait for the
#     identification to end (Setup greyed until then), not only for a quiet line.
case_late_identity_menu() {
  local delay="${1:-1800}"
  desk_start_x
  desk_access 3
  DESK_EXTRA_PROPERTIES="$DESK_EXTRA_PROPERTIES
ResponseTime=40"
  desk_start_devsim --still --model 0 --fault "delay:$delay@1,fc=3"
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  toolbar_menu Setup 'Quick Start'
  wait_for 15 window_shown '^Quick Start' || fail "Quick Start did not open"
  finish
}

# 28. A command clicked while another window's exchange is in flight: Quick Start open,
#     Diagnostics polling a unit that answers every read $2 ms late (reply time-out 1 s), so that
#     its exchanges hold the line most of the time; then, $1 times, a click on Quick Start's "Read
#     All Parameters" (which takes the click from Diagnostics) and back to Diagnostics. Every read
#     the click starts reaches the unit and ends without a failure said anywhere.
case_command_during_poll() {
  local times="${1:-5}" delay="${2:-250}" round mark before failed
  desk_start_x
  desk_access 3
  DESK_EXTRA_PROPERTIES="$DESK_EXTRA_PROPERTIES
ResponseTime=10"
  desk_start_devsim --still --model 0 --fault "delay:$delay,fc=3"
  desk_fresh_user 1 01
  desk_start_program
  connect_unit
  open_window 'Setup/Quick Start' 'Quick Start'
  wait_for 30 quick_start_read_ended || abort "Quick Start's first read did not end in 30 s"
  click_toolbar Diag
  wait_for 15 window_shown '^Diagnostics' || abort "Diag did not open Diagnostics"
  nap 1
  mark="$(log_mark)"
  nap 3
  # The reads of Diagnostics' poll, "REGISTER COUNT" one a line: Quick Start's are the others.
  POLL_READS="$(read_frames_since "$mark" | sort -u)"
  [ -n "$POLL_READS" ] || abort "Diagnostics read nothing in 3 s"
  log "Diagnostics' poll reads (register count): $(tr '\n' ';' <<<"$POLL_READS")"
  failures_shown && abort "a failure is shown before the clicks: $(failures_shown)"
  for round in $(seq "$times"); do
    # Diagnostics polls again: its reads reach the unit.
    mark="$(log_mark)"
    focus_in Diagnostics || raise_window '^Diagnostics'
    wait_for 10 poll_read_since "$mark" || fail "round $round: Diagnostics, active, read nothing in 10 s"
    nap 1
    log "round $round: $(read_frames_since "$mark" | wc -l) reads of Diagnostics' poll before the click"
    mark="$(log_mark)"
    before="$(quick_start_reads_since "$mark")"
    click_widget 'Quick Start' QPushButton '' "$(lit 'Read All Parameters')"
    wait_for 30 quick_start_read_started "$mark" || fail "round $round: the click on Read All started no read of Quick Start's rows in 30 s"
    wait_for 60 quick_start_read_ended || abort "round $round: Quick Start's read did not end in 60 s"
    shot "round-$round"
    if failed="$(failures_shown)"; then
      fail "round $round: after Read All clicked beside Diagnostics' poll: $failed"
    else
      log "round $round: Read All read $(quick_start_reads_since "$mark" | wc -l) times, no failure shown"
    fi
  done
  finish
}
quick_start_read_ended() { map; [[ "$(widget_state '^Quick Start' QPushButton '' "$(lit 'Read All Parameters')")" == e* ]]; }
# The reads of unit 1 since mark $1, "REGISTER COUNT" one a line.
read_frames_since() {
  requests_since "$1" | sed -nE 's/.* > ([0-9A-F]{2} ){6}01 03 ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}).*/\2\3 \4\5/p' |
    while read -r r c; do echo "$((16#$r)) $((16#$c))"; done
}
# The reads since mark $1 that are not Diagnostics' poll (POLL_READS).
quick_start_reads_since() { read_frames_since "$1" | grep -vxF -f <(echo "$POLL_READS") || true; }
quick_start_read_started() { [ -n "$(quick_start_reads_since "$1")" ]; }
poll_read_since() { [ -n "$(read_frames_since "$1")" ]; }
# The failures a read shows, one a line: its texts, and Quick Start's rows left empty (a row
# whose read failed shows nothing, in red); none (false) when there is none.
failures_shown() {
  map
  {
    grep -E 'Unable to read|Failed Reading|Error Reading|Read from unit failed' "$MAP" | cut -f2,5
    find_lines widget '^Quick Start' "$ROW_BOXES" | awk -F'\t' '$5 == "" { print "an empty row box at " $6 "," $7 " in " $2 }'
  } | sort -u | grep .
}

fn="case_$case_name"
declare -F "$fn" >/dev/null || { echo "no case $DESK_CASE"; exit 2; }
"$fn" "$@"
