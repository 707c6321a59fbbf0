#!/bin/bash
# The whole-install benchmark: builds, makes a prefix of its own (build/wine-bench, CD-ROM drive
# m:), then times installs through the real launcher against a bare copy loop on three
# generated discs. Usage: bench-install.sh [ROUNDS [DISC [warm]]] (5 rounds and all three discs by
# default, DISC 0 for all; the disc is read cold unless warm is given). About 2 GiB of disk space.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
export WINEPREFIX=$BUILD/wine-bench
wine_cleanup_on_exit "$WINEPREFIX"
bash "$ROOT/scripts/make-prefix.sh" "$WINEPREFIX" test
export HOME=$HOME_FOR_WINE
unset DISPLAY
status=0
wine "$BUILD/tests/install_bench.exe" "Z:${BUILD//\//\\}" "${1:-5}" "${2:-0}" "${3:-cold}" </dev/null 2>/dev/null || status=$?
exit $status
