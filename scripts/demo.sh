#!/usr/bin/env bash
# Installs what is missing, builds, and plays the demo scenario on the
# reference host; the pictures of the view go to out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
mkdir -p out/demo
build/default/tool/vanthost run examples/demo.json --out out/demo/report.json --svg-dir out/demo
echo "report: out/demo/report.json; pictures: out/demo/*.svg"
