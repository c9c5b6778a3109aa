#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing
# Fontlark needs, when it is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev libssl-dev
  libwoff-dev zlib1g-dev libsimdjson-dev
  # tests, sanitizers and the fuzzer
  libgtest-dev libgmock-dev clang libclang-rt-14-dev
  python3-fonttools python3-brotli
  # a private session bus for the single-instance tests
  dbus-daemon
  # a FUSE share that a test can stop, as a server that stops answering
  bindfs
  # running headless and opening files; the symbols' icon theme
  xvfb xauth xdg-utils adwaita-icon-theme
  # real fonts for integration tests and benchmarks
  fonts-dejavu-core fonts-dejavu-extra fonts-inter-variable fonts-wqy-microhei fonts-karla
  fonts-linuxlibertine
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
