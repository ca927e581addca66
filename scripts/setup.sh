#!/usr/bin/env bash
# Installs the Debian packages the build, the tools and the tests need, when
# they are missing. Usage: scripts/setup.sh [--windows]
set -euo pipefail

packages=(cmake g++ make libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev libcli11-dev
          libfreetype-dev fonts-wqy-zenhei librsvg2-bin libcereal-dev
          clang libclang-rt-14-dev)  # clang: the libFuzzer targets
if [[ "${1:-}" == "--windows" ]]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 wine)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
