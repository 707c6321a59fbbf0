#!/bin/bash
# Sets up whatever is missing, builds, mounts the demo disc as CD-ROM drive E: of a Wine prefix
# and starts E:\Launcher.exe from it. On a desktop (DISPLAY set) the launcher opens there;
# without a display it runs under Xvfb and a screenshot of the main dialog is saved to
# build/screenshots/main.png (the launcher is closed after the shot).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh" disc_check uitour # the checked demo disc and the scripted player, no tests
display=${DISPLAY:-}
export WINEPREFIX=$BUILD/wine-run
bash "$ROOT/scripts/make-prefix.sh" "$WINEPREFIX" run "$BUILD/disc"
export HOME=$HOME_FOR_WINE
if [[ -n $display ]]; then
    export DISPLAY=$display
    cd "$BUILD/disc"
    exec wine start /wait /d 'E:\' 'E:\Launcher.exe'
fi
exec bash "$ROOT/scripts/screenshot.sh" "$@"
