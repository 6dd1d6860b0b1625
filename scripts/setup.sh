#!/usr/bin/env bash
# Installs everything zelvo needs to build, run and test on Debian 12.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBS=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsqlite3-dev sqlite3
  libcurl4-openssl-dev ca-certificates
  libvips-dev libvips-tools libheif-dev libheif-examples libbrotli-dev brotli
  nlohmann-json3-dev uuid-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gsettings-desktop-schemas
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool webkit2gtk-driver dbus-daemon python3
  chromium
  clang libclang-rt-14-dev
  imagemagick hyperfine librsvg2-bin
  unicode-data iso-codes fonts-noto-color-emoji

)

missing=()
for p in "${DEBS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

command -v npm >/dev/null || { echo "zelvo needs Node.js 20 with npm" >&2; exit 1; }

# Page tooling, pinned in package-lock.json.
if [ -f package-lock.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
fi
