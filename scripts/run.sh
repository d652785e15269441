#!/usr/bin/env bash
# Installs what is missing, builds the Quillory program (not the tests) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh quillory
exec "${BUILD_DIR:-build}/quillory" "$@"
