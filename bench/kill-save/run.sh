#!/usr/bin/env bash
# Saves a 1-5 MB document through the real program and kills it (kill -9) at random moments;
# counts how the file was left and whether a temporary file outlived the next save. Prints
# counts; asserts nothing; not part of the test command. Needs a built executable
# (scripts/build.sh). KILL_SAVE_ROUNDS sets the kills of a file with one name (default 20); a
# file with a second hard link, written in place, gets half as many.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/kill-save/vitest.config.ts --silent=false --reporter=verbose
