#!/usr/bin/env bash
# Sets up, builds and starts Lumora. Without a display it runs on a virtual one (Xvfb)
# and saves a screenshot of the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/lumora
fi

display=:$((90 + RANDOM % 100))
echo "start: no display found; running Lumora on the virtual display $display (Xvfb)"
Xvfb "$display" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

build/lumora &
app_pid=$!
shot="$PWD/lumora-screenshot.png"
for _ in $(seq 100); do
  xdotool search --onlyvisible --name Lumora >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 2
import -window root "$shot"
echo "start: screenshot of the window saved to $shot"
echo "start: Lumora is running (pid $app_pid); press Ctrl+C to stop it"
wait $app_pid
