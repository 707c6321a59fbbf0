#!/bin/bash
# Runs a Windows program of the tests with the screen at another resolution: at-dpi.sh DPI
# PROGRAM [ARGUMENT...]. Wine takes the resolution from HKCU\Control Panel\Desktop LogPixels when
# a program starts; the prefix's own value is put back afterwards. CTest runs the tests one at a
# time, so no other test meets the changed value.
set -uo pipefail
dpi=$1
shift
key='HKCU\Control Panel\Desktop'
saved=$(wine reg query "$key" /v LogPixels </dev/null 2>/dev/null | tr -d '\r' | awk '/LogPixels/ {print $3}')
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
wine "$@" </dev/null
status=$?
if [[ -n $saved ]]; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((saved))" /f </dev/null >/dev/null 2>&1
else
    wine reg delete "$key" /v LogPixels /f </dev/null >/dev/null 2>&1
fi
exit $status
