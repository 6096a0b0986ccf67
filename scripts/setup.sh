#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the program and its
# tests need and the machine does not have yet. Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev
  xvfb xauth fonts-liberation2 xdotool imagemagick
  libx11-dev                              # the benchmark's X watcher
  pcscd vsmartcard-vpcd libpcsclite-dev   # PC/SC readers; vpcd for their tests
  pcsc-tools                              # scriptor, to compare the command-line tool's exchanges with
  clang-14 libclang-rt-14-dev             # the fuzz targets (libFuzzer)
  libedit-dev                             # line editing in pelmora-cli apdu --script -
  libjpeg62-turbo-dev                     # the virtual reader's demo portraits
  libevdev-dev evemu-tools                # keyboard-wedge stripe readers; their recorded swipes
  dpkg-dev file                           # the Debian package (dpkg-shlibdeps)
  desktop-file-utils appstream            # its desktop entry and metainfo checks
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
