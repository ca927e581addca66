#!/usr/bin/env bash
# Installs what is missing, builds, and serves the demo on the reference
# host as a live 3D page (the address is the first line printed; Ctrl+C
# stops it). Usage: scripts/serve.sh [SCENARIO.json] [vanthost serve options]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target vanthost
if (($# == 0)); then set -- examples/demo.json; fi
exec build/default/tool/vanthost serve "$@"
