#!/usr/bin/env bash
# The whole test suite once more, on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/). Leaks that system libraries
# keep until exit are listed in tests/sanitizers/lsan.supp; nothing else is
# suppressed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build build-asan
PELMORA_PCSC_ENV_DIR=$(mktemp -d)
export PELMORA_PCSC_ENV_DIR
trap 'scripts/pcscd-test-env.sh stop "$PELMORA_PCSC_ENV_DIR"; rm -rf "$PELMORA_PCSC_ENV_DIR"' EXIT
scripts/pcscd-test-env.sh start "$PELMORA_PCSC_ENV_DIR"
ctest --preset asan -j "$(nproc)"
