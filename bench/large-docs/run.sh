#!/usr/bin/env bash
# Large documents in the formatted editor, in Chromium and in the desktop window, next to the
# bare kit. Prints figures; asserts nothing; not part of the test command. Needs the host's
# build tools (CMake, Ninja) for the desktop half; see large.bench.ts for the options.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/large-docs/vitest.config.ts --silent=false --reporter=verbose large.bench
