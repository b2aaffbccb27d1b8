# Services the end-to-end layers need, each started privately and stopped by test.sh.
# A service writes its stop script to $LUMORA_SERVICES/stop-<name>.sh.

start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local n
  for n in $(seq 140 199); do
    [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: by default the server resets when its last client leaves, and a window starting
    # in that moment is refused; the tests start and end one window after another.
    Xvfb ":$n" -screen 0 1280x860x24 -nolisten tcp -noreset >"$LUMORA_SERVICES/xvfb.log" 2>&1 &
    local pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    echo "kill $pid 2>/dev/null" >"$LUMORA_SERVICES/stop-xvfb.sh"
    return 0
  done
  return 1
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
