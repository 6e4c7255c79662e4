#!/usr/bin/env bash
# Runs a Windows test program under Wine, off the network and away from the
# user's own Wine set-up. Callers run the whole session inside `unshare -n`.
set -euo pipefail
: "${HEDGEROW_WINE_HOME:=${TMPDIR:-/tmp}/hedgerow-wine-$(id -u)}"
mkdir -p "$HEDGEROW_WINE_HOME"
export HOME="$HEDGEROW_WINE_HOME"
export WINEPREFIX="$HEDGEROW_WINE_HOME/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
exec wine "$@"
