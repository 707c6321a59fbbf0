#!/bin/bash
# Under Xvfb: starts E:\Launcher.exe from the demo disc, waits for its main dialog, saves a
# screenshot of the screen to build/screenshots/main.png and closes the launcher.
set -euo pipefail
source "$(dirname "$0")/env.sh"
export WINEPREFIX=${WINEPREFIX:-$BUILD/wine-run}
export HOME=$HOME_FOR_WINE
shots=$BUILD/screenshots
mkdir -p "$shots"
wineserver -k || true
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
    set -e
    wineserver -p
    cd "'"$BUILD"'/disc"
    wine "E:\\Launcher.exe" </dev/null >/dev/null 2>&1 &
    sleep 4
    import -window root "'"$shots"'/main.png"
    wineserver -k || true
'
echo "run: screenshot saved to $shots/main.png"
