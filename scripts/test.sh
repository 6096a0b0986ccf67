#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# pcscd with vpcd's reader for the PC/SC tests (they skip where it cannot
# run); a folder of this run's own, so that only what it started is stopped.
PELMORA_PCSC_ENV_DIR=$(mktemp -d)
export PELMORA_PCSC_ENV_DIR
trap 'scripts/pcscd-test-env.sh stop "$PELMORA_PCSC_ENV_DIR"; rm -rf "$PELMORA_PCSC_ENV_DIR"' EXIT
scripts/pcscd-test-env.sh start "$PELMORA_PCSC_ENV_DIR"
ctest --test-dir build --output-on-failure -j "$(nproc)"
