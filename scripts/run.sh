#!/usr/bin/env bash
# Installs what is missing, builds the program and its command-line tools,
# and starts it on the built-in virtual reader. The program needs a display:
# without one this says so and stops before installing or building anything.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it in a desktop session or under xvfb-run." >&2
    exit 1
fi
scripts/setup.sh
# Configured as scripts/build.sh configures build/, so switching between the
# two rebuilds nothing.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELMORA_WERROR="${PELMORA_WERROR:-OFF}" >/dev/null
# The program and the tools, not the tests: what `cmake --install build`
# installs. pelmora-cli where the tree has it.
programs=(pelmora atrdecode vreader-vicc)
if cmake --build build --target help | grep -q '^pelmora-cli:'; then
    programs+=(pelmora-cli)
fi
cmake --build build --target "${programs[@]}"
exec build/src/pelmora
