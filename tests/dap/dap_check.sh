#!/usr/bin/env bash
# korsim --dap driven by @vscode/debugadapter-testsupport, the client library VS Code's own debug
# adapters are tested with (its npm packages by npm ci from package-lock.json, into a temporary
# folder), through dap.test.mjs: on copies of the examples, against the native korlin and korsim.
#
#   dap_check.sh NPM NODE KORSIM KORLIN EXAMPLES_DIR PYTHON3
#
# PYTHON3 gives the client's terminal its pseudo-terminal. With KORSIM_NATIVE and DAP_DRIVE in the
# environment, KORSIM is another build's adapter (the Windows one under Wine) held against the
# native korsim, and is told every path on that drive.
set -euo pipefail
npm=$1 node=$2
export KORSIM=$3 KORLIN=$4 EXAMPLES=$5 PYTHON=$6
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/package.json" "$here/package-lock.json" "$work/"
(cd "$work" && "$npm" ci --no-audit --no-fund > npm.log 2>&1) || { cat "$work/npm.log"; exit 1; }
export DAP_WORK=$work NODE_PATH=$work/node_modules
"$node" --test "$here/dap.test.mjs"
