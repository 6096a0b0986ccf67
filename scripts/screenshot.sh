#!/usr/bin/env bash
# Makes docs/screenshot.png: the window in the middle of a card, taken by the
# end-to-end run (the real program under Xvfb on the virtual reader).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
QT_QPA_PLATFORM=offscreen build/tests/test_e2e --gtest_filter='EndToEnd.Motorised*'
mkdir -p docs
cp build/e2e/window.png docs/screenshot.png
echo "docs/screenshot.png updated"
