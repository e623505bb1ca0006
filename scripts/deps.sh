#!/usr/bin/env bash
# Installs the Debian packages the build, the kit and the tests need, only when missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri zlib1g-dev
      libfreetype-dev fonts-dejavu-core libgtest-dev libbenchmark-dev imagemagick xvfb xauth
      xdotool x11-utils unzip python3 libzip-dev desktop-file-utils libglib2.0-bin)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
