#!/usr/bin/env bash
# Installs what is missing, builds the program, and starts it on the
# built-in virtual reader. The program needs a display: without one this
# says so and stops before installing or building anything.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it in a desktop session or under xvfb-run." >&2
    exit 1
fi
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pelmora
exec build/src/pelmora
