#!/usr/bin/env bash
# Sets up, builds and runs every test layer: host units (ctest), the type check, front-end units (Vitest),
# the page in Chromium, and the real executable under Xvfb with a private CUPS server.
# Ends with one line "N passed, N failed, N skipped" over all layers.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh || exit 1
scripts/build.sh || { echo "0 passed, 1 failed"; exit 1; }

results=$(mktemp -d /tmp/lumora-results.XXXXXX)
services=$(mktemp -d /tmp/lumora-services.XXXXXX)
export LUMORA_RESULTS=$results LUMORA_SERVICES=$services
cleanup() {
  # shellcheck source=/dev/null
  for stop in "$services"/stop-*.sh; do [ -f "$stop" ] && bash "$stop"; done
  rm -rf "$services"
}
trap cleanup EXIT

# shellcheck source=scripts/services.sh
source scripts/services.sh
start_services || { echo "0 passed, 1 failed"; exit 1; }

echo "== host units"
(cd build && ctest --output-on-failure --output-junit "$results/ctest.xml" -j "$(nproc)") >"$results/ctest.log" 2>&1
tail -n 30 "$results/ctest.log"

echo "== type check"
if npm run --silent typecheck >"$results/typecheck.log" 2>&1; then echo pass >"$results/typecheck.txt"; else
  cat "$results/typecheck.log"; echo fail >"$results/typecheck.txt"; fi

vitest_layer() {
  local name=$1 script=$2
  echo "== $name"
  npm run --silent "$script" -- --reporter=default --reporter=json --outputFile.json="$results/$name.json"
}
vitest_layer unit test:unit
vitest_layer browser test:browser
vitest_layer desktop test:desktop

# A display that went away explains a run of windows that could not start.
if [ -s "$services/xvfb.log" ] && grep -qiE "fatal|error|abort" "$services/xvfb.log"; then
  echo "== Xvfb said"; tail -n 20 "$services/xvfb.log"
fi

node scripts/summarize.mjs "$results"
