# What the desktop tests share: a virtual display (Xvfb) with openbox, a data root of their
# own, the simulated control, the program, and ways to wait for and look at windows.
# Every wait has a generous time-out; nothing measures time.
# Sourced by the tests; they set APP and SIM first.

for tool in Xvfb openbox xdotool xprop wmctrl import; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/install-deps installs it)"
    exit 77
  fi
done

tmp=$(mktemp -d)
xvfb= wm= sim= app= others=
cleanup() {
  for pid in $app $others $sim $wm $xvfb; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "windows, bottom to top:"
  for w in $(stacking); do echo "  $w $(xdotool getwindowname "$w" 2>/dev/null)"; done
  echo "active: $(active)"
  [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/failed-$(basename "$0").png" 2>/dev/null
  [ -f "$tmp/app.log" ] && sed 's/^/  app: /' "$tmp/app.log" | tail -n 20
  exit 1
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Client windows as the window manager stacks them, bottom to top, in decimal.
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -o '0x[0-9a-f]*' |
    while read -r id; do printf '%d\n' "$id"; done
}
active() {
  local id
  id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*')
  [ -n "$id" ] && printf '%d\n' "$id"
}
# The id of the visible window whose name matches, if there is one.
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
shown() { [ -n "$(window "$1")" ]; }
gone() { ! shown "$1"; }
# The window named so is shown, the top-most of all, and has the focus.
on_top_with_focus() {
  local w
  w=$(window "$1")
  [ -n "$w" ] && [ "$(stacking | tail -n1)" = "$w" ] && [ "$(active)" = "$w" ]
}
running() { kill -0 "$app" 2>/dev/null; }
# Width and height of a window, "W H".
size_of() { xdotool getwindowgeometry "$1" | awk '/Geometry/ { sub("x", " ", $2); print $2 }'; }

# A display of $1 (WxH) and openbox on it. A server that has just taken the display number
# another test's server gave up a moment before may close a first client's connection
# unanswered (openbox then fails to open the display); so openbox comes only once the display
# has answered a client, the server does not reset when that client leaves, and a start that
# fails all the same is made again on a fresh display.
start_desktop() {
  local attempt pid
  for attempt in 1 2 3; do
    try_desktop "$1" && return 0
    echo "the desktop's start $attempt failed: $why"
    for pid in $wm $xvfb; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    wm= xvfb=
  done
  fail "no desktop after 3 starts: $why"
}

# True while process $1 runs and the command that follows has not succeeded, for up to $2
# seconds; then the command's answer.
until_or_ended() {
  local pid=$1 seconds=$2
  shift 2
  wait_for "$seconds" bash -c '! kill -0 "$0" 2>/dev/null || "$@"' "$pid" "$@"
  "$@"
}

# One start of the display and openbox; $why says what failed.
try_desktop() {
  : >"$tmp/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb=$!
  # The number is written once the server listens.
  if ! until_or_ended "$xvfb" 30 test -s "$tmp/display"; then
    why="Xvfb did not start: $(cat "$tmp/xvfb.log")"
    return 1
  fi
  export DISPLAY=:$(cat "$tmp/display")
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  if ! until_or_ended "$xvfb" 30 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; then
    why="display $DISPLAY did not answer: $(cat "$tmp/xvfb.log")"
    return 1
  fi
  openbox >"$tmp/openbox.log" 2>&1 &
  wm=$!
  if ! until_or_ended "$wm" 30 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
    why="openbox did not start on $DISPLAY: $(cat "$tmp/openbox.log")"
    return 1
  fi
}

# A data root of its own in language $1 on COM1, with the parameter file $2 in
# C:\vivozazi\ as TEST.PAR.
make_home() {
  export PARLIX_HOME=$tmp/home
  # Qt's own settings (the file dialogs' side bar) stay out of the user's configuration.
  export XDG_CONFIG_HOME=$tmp/config
  mkdir -p "$PARLIX_HOME/drive_c/Programme/Parlix" "$PARLIX_HOME/drive_c/vivozazi"
  printf '%s\r\n1\r\n1\r\n' "$1" >"$PARLIX_HOME/drive_c/Programme/Parlix/parlix.cfg"
  cp "$2" "$PARLIX_HOME/drive_c/vivozazi/TEST.PAR"
}

# The simulated control on COM1 with the options given.
start_sim() {
  "$SIM" --port 1 "$@" >"$tmp/sim.log" 2>&1 &
  sim=$!
  wait_for 30 test -L "$PARLIX_HOME/dosdevices/com1" || fail "parlix-sim did not start: $(cat "$tmp/sim.log")"
}

# The program, its main window shown and the splash gone; $main is its window.
start_app() {
  "$APP" "$@" >"$tmp/app.log" 2>&1 &
  app=$!
  wait_for 60 shown '^PARLIX PC Software$' || fail "the main window did not appear"
  wait_for 60 gone '^CopyRight$' || fail "the splash did not end"
  main=$(window '^PARLIX PC Software$')
}

# Opens TEST.PAR through the open dialog, with the keys; the dialog's title is Qt's, in
# the program's language.
open_test_file() {
  # The program notes the file's folder once it has read the file. Keys sent before that
  # may be taken while the closing dialog still runs, by a window that shows the set before.
  rm -f "$PARLIX_HOME/recent-folders"
  xdotool key ctrl+o
  wait_for 60 on_top_with_focus "${1:-^Öffnen$}" || fail "the open dialog did not come up"
  xdotool type --delay 20 TEST.PAR
  xdotool key Return
  wait_for 60 gone "${1:-^Öffnen$}" || fail "the open dialog did not close"
  wait_for 60 test -s "$PARLIX_HOME/recent-folders" || fail "the file was not read"
  wait_for 30 on_top_with_focus '^PARLIX PC Software$' || fail "the main window did not get the focus back"
}

# Commands ended so far, by the service log's records.
ended() { [ "$(grep -c '^  outcome' "$PARLIX_HOME/log/service.log" 2>/dev/null)" = "$1" ]; }

# The screen into $SHOTS/$1.png, when the test was given a folder for pictures.
shot() { [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && import -window root "$SHOTS/$1.png"; }
