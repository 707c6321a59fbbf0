#!/bin/bash
# Under Xvfb: starts E:\Launcher.exe from the demo disc, waits for its main dialog, saves a
# screenshot of the screen to build/screenshots/main.png and closes the launcher.
set -euo pipefail
source "$(dirname "$0")/env.sh"
export WINEPREFIX=${WINEPREFIX:-$BUILD/wine-run}
export HOME=$HOME_FOR_WINE
shots=$BUILD/screenshots
mkdir -p "$shots"
rm -f "$shots/main.png"
wineserver -k || true
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
    set -e
    wineserver -p
    cd "'"$BUILD"'/disc"
    wine "E:\\Launcher.exe" </dev/null >/dev/null 2>&1 &
    # The dialog is up once X knows a window of launcher.exe; then give it a moment to paint.
    for _ in $(seq 60); do
        if xwininfo -root -tree 2>/dev/null | grep -q "(\"launcher.exe\""; then break; fi
        sleep 0.5
    done
    sleep 1
    import -window root "'"$shots"'/main.png"
    wineserver -k || true
'
test -s "$shots/main.png"
echo "run: screenshot saved to $shots/main.png"
