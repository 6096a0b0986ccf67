#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the built-in
# virtual reader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/src/pelmora
