# shellcheck shell=bash
# Sourced by the scripts that run Windows builds under wine.
#
# use_wine_prefix DIR ARCH: a private wine prefix at DIR, made once. No Mono
# or Gecko set-up, and no debugger waiting on a program that crashed: the
# crash fails its test at once.
use_wine_prefix() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "creating the $2 wine prefix $WINEPREFIX"
    WINEARCH=$2 wineboot -i >/dev/null 2>&1 || true
    wineserver -w  # set-up finished: its helper processes have ended
  fi
}
