#!/usr/bin/env bash
# Installs the Debian packages the build, the tools and the tests need, when
# they are missing, and the live page's npm packages (three.js, and
# playwright-core for its browser test) from package-lock.json.
# Usage: scripts/setup.sh [--windows]
set -euo pipefail

packages=(cmake g++ make python3 libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev libcli11-dev
          libfreetype-dev fonts-wqy-zenhei librsvg2-bin libcereal-dev pkg-config libcpp-httplib-dev chromium
          clang libclang-rt-14-dev)  # clang: the libFuzzer targets
# Node.js may come from elsewhere than Debian (with its own npm): only a
# machine without node and npm gets Debian's.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
if [[ "${1:-}" == "--windows" ]]; then
  # Both Windows targets: 64-bit, and 32-bit (what a 32-bit host loads) with
  # 32-bit wine from the i386 architecture.
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine32:i386 wine)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cd "$(dirname "$0")/.."
if [[ ! -d node_modules/three || ! -d node_modules/playwright-core ]]; then
  npm ci --no-audit --no-fund
fi
