#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the Linux
# build under CTest, the sanitizer builds and the fuzz targets
# (.ci/sanitizers.sh), the live page in a headless browser, then the 32-bit
# Windows DLL (the one a host loads) and its whole suite under wine, and the
# 64-bit DLL with the conformance scenarios and the installed package (its
# whole suite: .ci/windows.sh alone), which keeps CI within its time on two
# cores.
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
.ci/sanitizers.sh
if [[ "${1:-}" != "--linux-only" ]]; then
  .ci/windows32.sh
  .ci/windows.sh --conformance
  scripts/install_test.sh windows
fi
