#!/bin/bash
# A scripted player under Xvfb: starts E:\Launcher.exe from the demo disc in the run prefix,
# installs the game with the options proposed, plays the stand-in and uninstalls the game, saving
# a screenshot of every stage to build/screenshots/*.png (main, options, chooser, progress,
# no-renderer, installed, game, uninstall-confirm, uninstall-progress, uninstall-report). Every
# run starts from a machine without the game. Afterwards it lists the game's shortcuts and
# registry entries that are still there (none, after the uninstall).
set -euo pipefail
source "$(dirname "$0")/env.sh"
export WINEPREFIX=${WINEPREFIX:-$BUILD/wine-run}
export HOME=$HOME_FOR_WINE
unset DISPLAY
shots=$BUILD/screenshots
rm -rf "$shots"
mkdir -p "$shots"
wineserver -k || true
wine_quiet() { wine "$@" </dev/null >/dev/null 2>&1 || true; }

# Start from a machine where the game was never installed.
wineserver -p
wine_quiet reg delete 'HKLM\Software\Brightmoor' /f
wine_quiet reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvorn Ashkeld OEM' /f
rm -rf "$WINEPREFIX/drive_c/Games/Ashkeld OEM"
find "$WINEPREFIX/drive_c" -name '*Ashkeld*.lnk' -delete 2>/dev/null || true
wineserver -k || true

tour=$(winepath_of() { echo "Z:${1//\//\\}"; }; winepath_of "$BUILD/tests/uitour.exe")
folder="Z:${shots//\//\\}"
status=0
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
    wineserver -p
    cd "'"$BUILD"'/disc"
    wine "E:\\Launcher.exe" </dev/null >/dev/null 2>&1 &
    wine "'"$tour"'" "'"$folder"'" </dev/null 2>/dev/null
    status=$?
    sleep 1
    wineserver -k || true
    exit $status
' | tee "$shots/tour.log" || status=$?
for bmp in "$shots"/*.bmp; do
    [[ -e $bmp ]] || continue
    convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
echo "run: screenshots in $shots:" $(cd "$shots" && ls *.png 2>/dev/null)
echo "run: shortcuts written:"
find "$WINEPREFIX/drive_c" -name '*Ashkeld*.lnk' -printf '  %P\n' 2>/dev/null
echo "run: registry record and uninstall entry:"
wineserver -p
wine reg query 'HKLM\Software\Brightmoor\Talvorn Ashkeld OEM' </dev/null 2>/dev/null | sed 's/^/  /' || true
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvorn Ashkeld OEM' </dev/null 2>/dev/null | sed 's/^/  /' || true
wineserver -k || true
test -s "$shots/main.png"
exit $status
