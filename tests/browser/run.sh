#!/usr/bin/env bash
# The live page's test in a real browser: vanthost serve plays the demo and
# Debian's Chromium (headless, software WebGL) visits it through
# playwright-core. Screenshots and the downloaded visit go to
# BUILD_DIR/browser/. Usage: tests/browser/run.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build/default}" && pwd)"
cd "$root"
if [[ ! -d node_modules/three || ! -d node_modules/playwright-core ]]; then
  npm ci --no-audit --no-fund
fi
export VANTHOST="$build/tool/vanthost"
export QXVANT_PLUGIN="$build/QxVantAppAsynchCMDManager.so"
export SOURCE_DIR="$root"
export OUT_DIR="$build/browser"
node --test --test-concurrency=1 tests/browser/
