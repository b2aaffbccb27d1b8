# Services the end-to-end layers need, each started privately and stopped by test.sh.
# A service writes its stop script to $LUMORA_SERVICES/stop-<name>.sh.

start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  # The server picks a free display itself (-displayfd): a lock file only shows servers of this
  # file system, and another one in a container of the same host may hold the number's socket.
  # -noreset: by default the server resets when its last client leaves, and a window starting
  # in that moment is refused; the tests start and end one window after another.
  local number=$LUMORA_SERVICES/xvfb-display
  : >"$number"
  Xvfb -displayfd 3 -screen 0 1280x860x24 -nolisten tcp -noreset 3>"$number" >"$LUMORA_SERVICES/xvfb.log" 2>&1 &
  local pid=$!
  echo "kill $pid 2>/dev/null" >"$LUMORA_SERVICES/stop-xvfb.sh"
  for _ in $(seq 100); do
    [ -s "$number" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$number" ] || { echo "Xvfb did not start:"; cat "$LUMORA_SERVICES/xvfb.log"; return 1; }
  export DISPLAY=":$(head -n 1 "$number")"
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb on $DISPLAY does not answer"; return 1; }
}

start_services() {
  start_xvfb || return 1
  # Further services (the private print server) add themselves under e2e/support/services/.
  local s
  for s in e2e/support/services/*.sh; do
    [ -f "$s" ] || continue
    # shellcheck source=/dev/null
    source "$s" || return 1
  done
}
