#!/usr/bin/env bash
# Runs a user's round (new tab, picture upload, save through the dialog, view and theme
# switches) in a loop in the real window; prints rounds done and how the program ended.
# Asserts nothing; not part of the test command. Needs a built executable (scripts/build.sh).
# SOAK_ROUNDS, LUMORA_AUTOMATION_BIN and SOAK_ENV: see soak.bench.ts.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/soak/vitest.config.ts --silent=false --reporter=verbose
