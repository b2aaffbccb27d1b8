#!/usr/bin/env bash
# Installs what building and testing Lumora needs on Debian 12, then the npm packages.
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # host toolchain and libraries
  build-essential g++ cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libbrotli-dev libicu-dev
  libcups2-dev libpoppler-glib-dev libcairo2-dev libgtest-dev libgmock-dev googletest
  # running the window without a display, looking at it, driving it
  xvfb xauth x11-utils imagemagick xdotool webkit2gtk-driver dbus-x11 fonts-dejavu-core
  # tests: a private print server, PDF checks, the browser, the Windows resource check
  cups-daemon cups-client cups-bsd cups-filters cups-filters-core-drivers poppler-utils chromium binutils-mingw-w64-x86-64
  brotli
  # the spell checker's English dictionary (the engine's enchant finds it); a close request from another X client
  hunspell-en-us libx11-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

need_major=20 need_minor=19
if ! command -v node >/dev/null 2>&1; then
  echo "setup: Node.js is not installed. The front-end build needs Node.js ${need_major}.${need_minor} or newer" >&2
  echo "       (Debian 12's own nodejs package is 18, which is too old). Install Node.js 20 LTS or 22 LTS" >&2
  echo "       (for example with nvm or the NodeSource packages), then run this command again." >&2
  exit 1
fi
ver=$(node -p 'process.versions.node')
major=${ver%%.*} rest=${ver#*.} minor=${rest%%.*}
if ((major < need_major || (major == need_major && minor < need_minor))); then
  echo "setup: Node.js $ver is too old. The front-end build (Vite) needs ${need_major}.${need_minor} or newer;" >&2
  echo "       Debian 12's own nodejs is 18. Install Node.js 20 LTS or 22 LTS (nvm or NodeSource), then run again." >&2
  exit 1
fi

stamp=node_modules/.lumora-lock-stamp
lock_sum=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_sum" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$lock_sum" > "$stamp"
fi
