#!/usr/bin/env bash
# The 64-bit Windows target under 64-bit wine (see wine_suite.sh).
# Usage: .ci/windows.sh [--conformance] [CTEST ARGS...]
set -euo pipefail
exec "$(dirname "$0")/wine_suite.sh" windows "$@"
