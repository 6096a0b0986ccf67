#!/usr/bin/env bash
# Builds the Debian package, build/pelmora_<version>_<arch>.deb: installs
# what is missing, builds the programs into build/ (configured as
# scripts/build.sh configures it, so neither undoes the other's work; the
# tests are not built) and packs with CPack what their install rules
# install. Install it with: sudo apt install ./build/pelmora_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELMORA_WERROR="${PELMORA_WERROR:-OFF}" >/dev/null
# Every program with an install rule; pelmora-cli where the tree has it.
programs=(pelmora atrdecode vreader-vicc)
if cmake --build build --target help | grep -q '^pelmora-cli:'; then
  programs+=(pelmora-cli)
fi
cmake --build build --target "${programs[@]}"
(cd build && cpack)
