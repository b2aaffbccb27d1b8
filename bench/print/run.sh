#!/usr/bin/env bash
# Printing benchmark: print_document of a 20-page document to the finished PDF, next to
# WebKitGTK printing the same page straight to a file. Prints figures; asserts nothing; not
# part of the test command. Needs a built executable (scripts/build.sh); starts its own
# private CUPS server and, without a display, its own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/../.."
LUMORA_SERVICES=$(mktemp -d /tmp/lumora-print-bench.XXXXXX)
export LUMORA_SERVICES
cleanup() {
  for stop in "$LUMORA_SERVICES"/stop-*.sh; do bash "$stop" || true; done
  rm -rf "$LUMORA_SERVICES"
}
trap cleanup EXIT
# shellcheck source=/dev/null
source e2e/support/services/cups.sh
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 100 139); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
    echo "kill $!" >"$LUMORA_SERVICES/stop-xvfb.sh"
    export DISPLAY=":$n"
    sleep 1
    break
  done
fi
g++ -O2 -std=c++20 bench/print/plain_print.cpp -o "$LUMORA_SERVICES/plain_print" \
  $(pkg-config --cflags --libs gtk+-3.0 gtk+-unix-print-3.0 webkit2gtk-4.1)
export LUMORA_PLAIN_PRINT="$LUMORA_SERVICES/plain_print"
NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS=disabled: npx vitest run --config bench/print/vitest.config.ts
