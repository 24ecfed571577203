#!/bin/sh
# SPDX-License-Identifier: MIT
# wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# Runs a Windows program under Wine in the prefix PREFIX, quietly: no debug
# output, no Mono or Gecko installers, no debugger on a crash (jek_wine_env of
# scripts/wine-env.sh). This is the win32 build's cross-compiling emulator
# (cmake/mingw-i686.cmake), through which ctest starts every test program.
#
# The prefix is made on first use. ctest starts many programs at once, so the
# first of them makes it under a lock while the others wait for it; a prefix
# counts as made only once its marker file exists, so an interrupted set-up is
# done again by the next run.
set -e
# Wine takes only an absolute prefix; a relative one is made absolute here.
case $1 in
  /*) prefix=$1 ;;
  *) prefix=$PWD/$1 ;;
esac
shift
. "$(dirname "$0")/wine-env.sh"
jek_wine_env "$prefix"

ready="$prefix/.jek-prefix-ready"
if [ ! -e "$ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$ready" ]; then
      mkdir -p "$prefix"
      # Wine's services otherwise hold the caller's pipes open.
      wineboot -i </dev/null >/dev/null 2>&1 9>&-
      touch "$ready"
    fi
  ) 9>"$prefix.lock"
fi
# One wineserver for the prefix that stays 30 seconds after its last client,
# started before the first program, so that the programs ctest starts one
# after another and side by side never meet a server that is shutting down
# (a server that the first wine started itself ends when its last client
# does). `wineserver -p30` gives status 2, at once, when the server is already
# running. The first program of a new server starts Wine's services, which
# inherit its streams and keep them open until the server ends: ctest would
# wait that long for the program's output. So the services are started here,
# under the lock and with every stream on /dev/null, before any program runs.
# Neither the server nor the services may inherit the lock: they would hold it
# for as long as they run.
(
  flock 9
  if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
    wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
exec wine "$@"
