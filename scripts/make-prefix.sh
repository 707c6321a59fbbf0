#!/bin/bash
# Makes (or refreshes) a Wine prefix: usage make-prefix.sh PREFIX MODE [DISC]
#   MODE test: null graphics driver, CD-ROM drives m: and n: on empty folders, a 1 MiB tmpfs
#              as the fixed drive t: where the machine allows mounting, a read-only drive r:.
#   MODE run:  the X11 driver for a desktop or Xvfb, the demo disc DISC as CD-ROM drive e:.
# The prefix's own wineserver is left running (-p) so later programs start quickly.
set -euo pipefail
source "$(dirname "$0")/env.sh"
export WINEPREFIX=$1
mode=$2
disc=${3:-}
export HOME=$HOME_FOR_WINE
mkdir -p "$HOME"
unset DISPLAY

if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "make-prefix: creating $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -u </dev/null >/dev/null 2>&1
    wineserver -w
fi

drives="$WINEPREFIX/drives"
mkdir -p "$drives"
if [[ $mode == test ]]; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    for letter in m n; do
        mkdir -p "$drives/cd-$letter"
        ln -sfn "$drives/cd-$letter" "$WINEPREFIX/dosdevices/$letter:"
        wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /d cdrom /f </dev/null >/dev/null 2>&1
    done
    mkdir -p "$drives/tmpfs"
    if mountpoint -q "$drives/tmpfs" || mount -t tmpfs -o size=1m tmpfs "$drives/tmpfs" 2>/dev/null; then
        ln -sfn "$drives/tmpfs" "$WINEPREFIX/dosdevices/t:"
    else
        rm -f "$WINEPREFIX/dosdevices/t:"
    fi
    # Drive r: is read-only and holds an empty folder Ashkeld: a read-only bind mount where the
    # machine allows it, else a folder that only root may write.
    mkdir -p "$drives/readonly-src/Ashkeld" "$drives/readonly"
    if mountpoint -q "$drives/readonly" || { mount --bind "$drives/readonly-src" "$drives/readonly" &&
        mount -o remount,ro,bind "$drives/readonly"; } 2>/dev/null; then
        ln -sfn "$drives/readonly" "$WINEPREFIX/dosdevices/r:"
    else
        chmod 555 "$drives/readonly-src/Ashkeld" "$drives/readonly-src"
        ln -sfn "$drives/readonly-src" "$WINEPREFIX/dosdevices/r:"
    fi
else
    wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f </dev/null >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    ln -sfn "$disc" "$WINEPREFIX/dosdevices/e:"
    wine reg add 'HKLM\Software\Wine\Drives' /v 'e:' /d cdrom /f </dev/null >/dev/null 2>&1
fi
wineserver -k || true
wineserver -w || true
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
