#!/usr/bin/env bash
# Saves a 1-5 MB document through the real program and kills it (kill -9) at random moments;
# counts how the file was left, whether the program still opens it, and whether a file it put
# beside the document outlived the next save. Prints counts; asserts nothing; not part of the
# test command. Needs a built executable (scripts/build.sh). KILL_SAVE_ROUNDS sets the kills of
# a file with one name and of one with a second hard link, written in place (default 20 each);
# KILL_SAVE_BASELINE_BUILD=<build folder> runs an earlier build's rounds beside them.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/kill-save/vitest.config.ts --silent=false --reporter=verbose
