#!/usr/bin/env bash
# The 32-bit Windows target, the DLL a 32-bit host process loads, under
# 32-bit wine (see wine_suite.sh).
# Usage: .ci/windows32.sh [CTEST ARGS...]
set -euo pipefail
exec "$(dirname "$0")/wine_suite.sh" windows32 "$@"
