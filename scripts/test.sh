#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the Linux
# build under CTest, the live page in a headless browser, then the Windows
# DLL and its tests under wine.
# Usage: scripts/test.sh [--linux-only]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
if [[ "${1:-}" == "--linux-only" ]]; then
  scripts/setup.sh
else
  scripts/setup.sh --windows
fi
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"
# The installed package: a client, the example plug-in and the Python codec.
scripts/install_test.sh linux
tests/browser/run.sh build/default
if [[ "${1:-}" != "--linux-only" ]]; then
  .ci/windows.sh
  scripts/install_test.sh windows
fi
