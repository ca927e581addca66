#!/usr/bin/env bash
# The Windows target: cross-compiles the plug-in DLL, the tools-library
# stand-in, the reference host, vanthost.exe and the tests with mingw-w64,
# checks the DLL's exports and runs the whole test suite under wine.
# Installs mingw-w64 and wine first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh --windows

cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"

# The entry function must be exported under its plain C name.
dll=build/windows/QxVantAppAsynchCMDManager.dll
exports=$(x86_64-w64-mingw32-objdump -p "$dll")
if ! grep -Eq '^[[:space:]]*\[ *[0-9]+\] QxVantAPPEntryPoint$' <<<"$exports"; then
  echo "error: $dll does not export QxVantAPPEntryPoint undecorated" >&2
  exit 1
fi

# A private wine prefix under the build folder, made once; one wine server
# kept running for the whole test run saves its start-up for every test.
# No Mono or Gecko set-up, and no debugger waiting on a program that crashed:
# the crash fails its test at once.
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "creating the wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w  # set-up finished: its helper processes have ended
fi
# Windows without a display: the null graphics driver still makes windows,
# which the main-window tests need; the next server start takes it up.
if ! wine reg query 'HKCU\Software\Wine\Drivers' /v Graphics 2>/dev/null | grep -q null; then
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
  wineserver -w
fi
# (A server of this prefix that already runs is used as it is.)
if wineserver -p 2>/dev/null; then
  trap 'wineserver -k || true' EXIT
fi
# The first program of a server starts wine's system processes, which keep
# that program's output open: started here, they do not hold the pipes the
# test run reads its programs' output from.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --preset windows -j"$jobs"
