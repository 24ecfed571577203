# SPDX-License-Identifier: MIT
# Sourced by the scripts that run Windows programs under Wine, and by
# scripts/wine-run.sh, which runs each test program: plain sh, no bash.
#
# jek_wine_env PREFIX   exports the environment every Wine run uses: the prefix
#                       inside the build tree, no debug output, no Mono or
#                       Gecko installers, no debugger on a crash.
# jek_wine_start        starts a persistent wineserver and initialises the
#                       prefix. All three standard streams go to /dev/null:
#                       Wine's services otherwise hold the caller's pipes open.
# jek_wine_stop         stops the wineserver of the prefix.

jek_wine_env() {
  export WINEPREFIX="$1"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
}

jek_wine_start() {
  mkdir -p "$WINEPREFIX"
  # A server of the prefix may still be running (wine-run.sh keeps one for
  # 30 seconds after its last program): it is waited for until it ends, so
  # that the server started here is one that stays. Status 2 after that: a
  # program started meanwhile has its own, which is used as it is.
  wineserver -w </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1 || [ $? -eq 2 ]
  wineboot -i </dev/null >/dev/null 2>&1
}

jek_wine_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
}
