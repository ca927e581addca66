#!/usr/bin/env bash
# One Windows target under wine: cross-compiles the plug-in DLL, the
# tools-library stand-in, the reference host, vanthost.exe and the tests with
# mingw-w64, checks what the DLL is, exports and imports, and runs the test
# suite under wine in a prefix of the target's own word size.
# Usage: .ci/wine_suite.sh windows|windows32 [--conformance] [CTEST ARGS...]
# Then, beside a Linux build in build/default, the differential of the two
# builds (tests/cross_platform/differential.py).
# --conformance builds only what an installed package holds (the DLL, the
# tools stand-in, the codec, vanthost.exe, the example plug-in, the DLL alone
# in a folder without the tools library) and runs the
# conformance scenarios, not the unit tests: CI's smaller set for the 64-bit
# target, beside the whole suite on the 32-bit one.
# Installs mingw-w64 and wine first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine_prefix.sh
jobs=$(nproc)
preset=$1
shift
conformance=0
if [[ "${1:-}" == "--conformance" ]]; then
  conformance=1
  shift
fi

retry=()
case "$preset" in
  windows) objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 arch=win64 ;;
  windows32)
    objdump=i686-w64-mingw32-objdump format=pei-i386 arch=win32
    # 32-bit wine (Debian's wine 8) now and then dies of SIGSEGV while a test
    # program exits, after the program has reported its result (about one
    # test in a few hundred, only with several running at once): a failed
    # test runs once more, and fails the suite if it fails again.
    retry=(--repeat until-pass:2) ;;
  *) echo "usage: $0 windows|windows32 [ctest args]" >&2; exit 2 ;;
esac

scripts/setup.sh --windows

cmake --preset "$preset" >/dev/null
if ((conformance)); then
  cmake --build --preset "$preset" -j"$jobs" --target QxVantAppAsynchCMDManager QxVantOgreAppTools \
    qxvant_codec vanthost QxVantExamplePlugin lone_plugin
else
  cmake --build --preset "$preset" -j"$jobs"
fi

dll=build/$preset/QxVantAppAsynchCMDManager.dll
headers=$("$objdump" -p "$dll")
fail() { echo "error: $dll $*" >&2; exit 1; }
grep -q "file format $format" <<<"$headers" || fail "is not $format"
# The entry function must be exported under its plain C name (no leading
# underscore, no @N).
grep -Eq '^[[:space:]]*\[ *[0-9]+\] QxVantAPPEntryPoint$' <<<"$headers" ||
  fail "does not export QxVantAPPEntryPoint undecorated"
# System DLLs only: the C, C++ and thread runtimes are linked in, and the
# host's tools library is looked up at run time, never imported.
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
if grep -Eiv '^(kernel32|user32|gdi32|advapi32|ole32|oleaut32|rpcrt4|winmm|msvcrt|shell32|ws2_32|bcrypt)\.dll$' <<<"$imports"; then
  fail "imports DLLs beside the system's (above)"
fi

# vanthost.exe finds the tools library beside the plug-in it runs, at run
# time: it starts without one beside itself.
if "$objdump" -p "build/$preset/tool/vanthost.exe" | grep -qi 'DLL Name: QxVantOgreAppTools'; then
  echo "error: build/$preset/tool/vanthost.exe imports the tools library" >&2
  exit 1
fi

# A private wine prefix under the build folder; one wine server kept running
# for the whole test run saves its start-up for every test.
use_wine_prefix "$PWD/build/$preset/wineprefix" "$arch"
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
if ((conformance)); then
  ctest --preset "$preset" -j"$jobs" -L scenarios "${retry[@]}" "$@"
else
  ctest --preset "$preset" -j"$jobs" "${retry[@]}" "$@"
fi
# The same inputs through the Linux build (when there is one) and this one:
# scenario reports, generated scenes, block bytes and code page cells.
if [[ -x build/default/tool/vanthost ]]; then
  tests/cross_platform/differential.py build/default "build/$preset"
fi
