#!/usr/bin/env bash
# The package as an integrator meets it. Installs a built tree under a fresh
# prefix; builds the client of tests/install/client and the example plug-in
# (as installed with the examples) against that prefix alone; runs the
# client; puts the example plug-in beside the installed module and validates
# the installed scenarios with the installed vanthost (the module found
# beside it, the example through "plugins"). On Linux it also holds the
# installed Python codec against the installed vanthost and fetches the page
# of an installed vanthost serve.
# Usage: scripts/install_test.sh linux|windows   (after that preset's build)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine_prefix.sh
target=${1:?usage: scripts/install_test.sh linux|windows}
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

case "$target" in
  linux)
    build=build/default
    configure=()
    run=()
    exe=""
    plugin_dir=$prefix/lib
    ;;
  windows)
    build=build/windows
    # The toolchain confines package searches to the mingw root: the
    # package's folder is named outright.
    configure=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE=Release
               -DQxVantAppAsynchCMDManager_DIR="$prefix/lib/cmake/QxVantAppAsynchCMDManager")
    use_wine_prefix "$PWD/build/windows/wineprefix" win64
    export WINEPATH="$prefix/bin"
    run=(wine)
    exe=.exe
    plugin_dir=$prefix/bin
    ;;
  *) echo "usage: scripts/install_test.sh linux|windows" >&2; exit 2 ;;
esac

echo "== install $build under $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
if [[ "$target" == linux ]]; then
  echo "== the installed vanthost validates the installed scenarios on a bare install"
  (cd "$work" && "$prefix/bin/vanthost" validate)
fi

echo "== a client built against the package"
cmake -S tests/install/client -B "$work/client" -DCMAKE_PREFIX_PATH="$prefix" "${configure[@]}" >/dev/null
cmake --build "$work/client" -j"$jobs" >/dev/null
"${run[@]}" "$work/client/qxvant_client$exe"

echo "== the example plug-in built against the package, loaded beside the module"
cmake -S "$prefix/share/QxVantAppAsynchCMDManager/examples/plugin" -B "$work/plugin" -DCMAKE_PREFIX_PATH="$prefix" \
  "${configure[@]}" >/dev/null
cmake --build "$work/plugin" -j"$jobs" >/dev/null
cp "$work/plugin"/QxVantExamplePlugin.* "$plugin_dir/"
"${run[@]}" "$prefix/bin/vanthost$exe" validate "$prefix/share/QxVantAppAsynchCMDManager/scenarios/plugins"
if [[ "$target" == linux ]]; then
  echo "== a user of the other std::string layout fails to link instead of crashing"
  abi_client=(c++ -std=c++17 -I"$prefix/include" tests/install/string_abi_client.cc "$prefix/lib/QxVantAppAsynchCMDManager.so"
              -Wl,-rpath,"$prefix/lib")
  "${abi_client[@]}" -o "$work/abi_same" && "$work/abi_same"
  if "${abi_client[@]}" -D_GLIBCXX_USE_CXX11_ABI=0 -o "$work/abi_other" 2>"$work/abi_other.err"; then
    echo "error: a client built with _GLIBCXX_USE_CXX11_ABI=0 linked" >&2
    exit 1
  fi
  grep -q QxVantStringAbiCow "$work/abi_other.err"

  # The whole installed suite, against the module found beside vanthost.
  "$prefix/bin/vanthost" validate | tail -1

  echo "== the installed Python codec against the installed vanthost"
  VANTHOST="$prefix/bin/vanthost" PYTHONPATH="$prefix/python" python3 -m unittest discover -s python/tests
  python3 "$prefix/share/QxVantAppAsynchCMDManager/examples/make_demo.py" | cmp - examples/demo.json
  python3 "$prefix/share/QxVantAppAsynchCMDManager/examples/make_plan_view.py" | cmp - examples/plan_view.json

  echo "== the installed vanthost serve serves its page"
  "$prefix/bin/vanthost" serve --port 0 >"$work/serve.out" 2>&1 &
  serve_pid=$!
  for _ in $(seq 100); do [[ -s "$work/serve.out" ]] && break; sleep 0.1; done
  python3 - "$(head -1 "$work/serve.out")" <<'PY' || { kill "$serve_pid"; exit 1; }
import sys
import urllib.request
for page in ("", "app.js", "lib/three.module.js"):
    with urllib.request.urlopen(sys.argv[1] + page, timeout=10) as response:
        assert response.status == 200 and len(response.read()) > 100, page
PY
  kill "$serve_pid"
  wait "$serve_pid" 2>/dev/null || true
fi
echo "install test ($target): ok"
