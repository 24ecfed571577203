# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the benchmark scripts: the npm parser they set beside ours, and
# where it is installed (into the build tree, never into the sources).
#
# jek_npm_peer_install DIR   installs the peer into DIR unless the version
#                            below is there already; returns 1, saying why,
#                            when node or npm is missing.
JEK_NPM_PEER=m3u-parser-generator@5.0.2

jek_npm_peer_install() {
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "skipped: node and npm are needed for it (not found on the PATH)"
    return 1
  fi
  local dir=$1 package_json=$1/node_modules/${JEK_NPM_PEER%@*}/package.json
  mkdir -p "$dir"
  if [ ! -f "$package_json" ] || ! grep -q "\"version\": \"${JEK_NPM_PEER##*@}\"" "$package_json"; then
    npm install --prefix "$dir" --no-audit --no-fund --no-save "$JEK_NPM_PEER" >/dev/null
  fi
}
