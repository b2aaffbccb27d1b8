#!/usr/bin/env bash
# Benchmarks of the host's file commands. Prints figures; asserts nothing; not part of the
# test command. The page-to-host round trips need a built executable (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(mktemp -d /tmp/lumora-bench-bin.XXXXXX)
trap 'rm -rf "$out"' EXIT
g++ -O2 -std=c++20 -I native/src bench/host-files/files_bench.cpp \
  native/src/documents/*.cpp native/src/folder/*.cpp -o "$out/files_bench"
"$out/files_bench"
if [ -f bench/host-files/roundtrip.bench.ts ]; then
  npx vitest run --config bench/host-files/vitest.config.ts
fi
