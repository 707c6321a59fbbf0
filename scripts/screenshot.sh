#!/bin/bash
# A scripted player under Xvfb: starts E:\Launcher.exe from the demo disc in the run prefix,
# installs the game with the options proposed, plays the stand-in and uninstalls the game, saving
# a screenshot of every stage to build/screenshots/*.png (insert-disc, main, options, chooser,
# progress, installed, video, game, uninstall-confirm, uninstall-progress, uninstall-report;
# no-renderer when none works). Every run starts from a machine without the game. Afterwards it
# lists the game's shortcuts and registry entries that are still there (none, after the uninstall).
#
# screenshot.sh [DPI...]: plays the tour once per screen resolution given in dots per inch (96,
# 144, 192...; 96 when none is given). The 96 DPI shots go to build/screenshots, the others to
# build/screenshots/dpiN. Wine takes the resolution from HKCU\Control Panel\Desktop LogPixels
# when a program starts: the script sets it for the run and puts the prefix's own value back.
#
# The player's language is Wine's user interface language, taken from LC_ALL: with
# LC_ALL=de_DE.UTF-8 the launcher picks the disc's German texts, and the shots go to
# build/screenshots/de_DE (and its dpiN folders) instead.
set -euo pipefail
source "$(dirname "$0")/env.sh"
export WINEPREFIX=${WINEPREFIX:-$BUILD/wine-run}
wine_cleanup_on_exit "$WINEPREFIX"
export HOME=$HOME_FOR_WINE
unset DISPLAY
dpis=("$@")
((${#dpis[@]})) || dpis=(96)
for dpi in "${dpis[@]}"; do
    [[ $dpi =~ ^[0-9]+$ ]] && ((dpi >= 96 && dpi <= 480)) || { echo "usage: screenshot.sh [DPI...]" >&2; exit 2; }
done
root_shots=$BUILD/screenshots
language=${LC_ALL:-}
language=${language%%.*}
[[ -z $language || $language == C || $language == POSIX ]] || root_shots=$BUILD/screenshots/$language
mkdir -p "$root_shots"
rm -rf "$root_shots"/*.png "$root_shots"/dpi* "$root_shots"/tour.log
wineserver -k || true
wine_quiet() { wine "$@" </dev/null >/dev/null 2>&1 || true; }
desktop_key='HKCU\Control Panel\Desktop'

# The prefix's own LogPixels (empty when it has none), to put back after the runs.
wineserver -p
wine_quiet cmd /c exit # Wine's services started outside the pipe below
saved_dpi=$(wine reg query "$desktop_key" /v LogPixels </dev/null 2>/dev/null | tr -d '\r' | awk '/LogPixels/ {print $3}' || true)
wineserver -k || true
restore_dpi() {
    wineserver -p
    if [[ -n $saved_dpi ]]; then
        wine_quiet reg add "$desktop_key" /v LogPixels /t REG_DWORD /d "$((saved_dpi))" /f
    else
        wine_quiet reg delete "$desktop_key" /v LogPixels /f
    fi
    wineserver -k || true
}
WINE_CLEANUP_BEFORE=restore_dpi # run by the clean-up on exit, before the server stops

tour=$(winepath_of() { echo "Z:${1//\//\\}"; }; winepath_of "$BUILD/tests/uitour.exe")

# One whole tour at one resolution, its shots into the folder given.
play_tour() {
    local dpi=$1 shots=$2 status=0
    mkdir -p "$shots"
    local folder="Z:${shots//\//\\}"
    echo "run: tour at $dpi DPI, screenshots in $shots"

    # Start from a machine where the game was never installed.
    wineserver -p
    wine_quiet reg add "$desktop_key" /v LogPixels /t REG_DWORD /d "$dpi" /f
    wine_quiet reg delete 'HKLM\Software\Brightmoor' /f
    wine_quiet reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvorn Ashkeld OEM' /f
    rm -rf "$WINEPREFIX/drive_c/Games/Ashkeld OEM"
    find "$WINEPREFIX/drive_c" -name '*Ashkeld*.lnk' -delete 2>/dev/null || true
    wineserver -k || true

    # First stage: a copy of the launcher started with the disc out of drive E: (E: on an empty
    # folder) asks for the disc. Once the prompt's screenshot is saved the disc goes back in, and
    # the player presses OK and closes the main dialog that follows.
    local away=$BUILD/disc-out
    rm -rf "$away" && mkdir -p "$away/launcher" "$away/empty-drive"
    cp "$BUILD/Launcher.exe" "$away/launcher/"
    local drive_e=$WINEPREFIX/dosdevices/e:
    ln -sfn "$away/empty-drive" "$drive_e"
    xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
        wineserver -p
        (cd "'"$away"'/launcher" && wine Launcher.exe </dev/null >/dev/null 2>&1) &
        cd "'"$BUILD"'/disc"
        wine "'"$tour"'" --insert-disc "'"$folder"'" </dev/null 2>/dev/null &
        tour=$!
        for ((i = 0; i < 600; i++)); do
            [[ -e "'"$shots"'/insert-disc.bmp" ]] && break
            sleep 0.1
        done
        sleep 0.5
        ln -sfn "'"$BUILD"'/disc" "'"$drive_e"'"
        wait $tour
        status=$?
        sleep 1
        wineserver -k || true
        exit $status
    ' | tee "$shots/tour.log" || status=$?
    ln -sfn "$BUILD/disc" "$drive_e"
    xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
        wineserver -p
        cd "'"$BUILD"'/disc"
        wine "E:\\Launcher.exe" </dev/null >/dev/null 2>&1 &
        wine "'"$tour"'" "'"$folder"'" </dev/null 2>/dev/null
        status=$?
        sleep 1
        wineserver -k || true
        exit $status
    ' | tee -a "$shots/tour.log" || status=$?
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
    test -s "$shots/main.png" || status=1
    return $status
}

status=0
for dpi in "${dpis[@]}"; do
    shots=$root_shots
    ((dpi == 96)) || shots=$root_shots/dpi$dpi
    play_tour "$dpi" "$shots" || status=1
done
exit $status
