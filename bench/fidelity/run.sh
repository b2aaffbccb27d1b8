#!/usr/bin/env bash
# Round-trip fidelity of the formatted view over the CommonMark spec examples and the GFM
# extension examples, judged by cmark-gfm, next to the bare kit. Prints figures; asserts nothing;
# not part of the test command. See fidelity.bench.ts for the options.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v cmark-gfm >/dev/null; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y cmark-gfm
fi
npx vitest run --config bench/fidelity/vitest.config.ts --silent=false --reporter=verbose
