#!/usr/bin/env bash
# Builds the front end into dist/, then the host (which embeds dist/) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
npm run build --silent
cmake -S native -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_WERROR=ON "$@" >/dev/null
cmake --build build
