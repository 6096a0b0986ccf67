#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info).
# PELMORA_WERROR=ON in the environment turns warnings into errors (CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELMORA_WERROR="${PELMORA_WERROR:-OFF}" >/dev/null
cmake --build build
