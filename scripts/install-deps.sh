#!/usr/bin/env bash
# Installs the Debian packages ZOV needs to build, test and run.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config ccache
          libgtest-dev libgmock-dev libbenchmark-dev
          libncurses-dev libpng-dev libsdl2-dev libcli11-dev
          libcairo2-dev fonts-dejavu-core poppler-utils libchafa-dev
          xvfb xauth xfonts-base tmux xterm xdotool imagemagick
          clang libclang-rt-dev sqlite3 strace man-db)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
