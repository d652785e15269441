#!/usr/bin/env bash
# Installs what is missing, builds Quillory with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd "${BUILD_DIR:-build}"
# Widget tests run under the offscreen platform; the notification tests start their own bus.
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
