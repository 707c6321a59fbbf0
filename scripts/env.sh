# Shared settings of the scripts: sourced, not run.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${ASHKELD_BUILD:-$ROOT/build}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export HOME_FOR_WINE=${ASHKELD_WINE_HOME:-$BUILD/home}

# Stops the Wine server of each prefix named (which also ends every program still running in
# it, as the user who owns the prefix) and unmounts the test prefix's tmpfs and read-only drives,
# when the script ends in any way, interrupted too: usage wine_cleanup_on_exit PREFIX...
# A script may name a function of its own in WINE_CLEANUP_BEFORE, run first.
wine_cleanup_on_exit() {
    WINE_CLEANUP_PREFIXES=("$@")
    trap 'wine_cleanup $?' EXIT
    trap 'wine_cleanup 130' INT
    trap 'wine_cleanup 143' TERM
}

wine_cleanup() {
    local status=$1 prefix owner drive
    trap - EXIT INT TERM
    if [[ -n ${WINE_CLEANUP_BEFORE:-} ]]; then
        "$WINE_CLEANUP_BEFORE" || true
    fi
    for prefix in "${WINE_CLEANUP_PREFIXES[@]}"; do
        [[ -d $prefix ]] || continue
        owner=$(stat -c %U "$prefix")
        if [[ $owner == "$(id -un)" ]]; then
            WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
        else
            runuser -u "$owner" -- env WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
        fi
        for drive in "$prefix/drives/tmpfs" "$prefix/drives/readonly"; do
            if mountpoint -q "$drive" 2>/dev/null; then
                umount "$drive" || true # the next run mounts a fresh one
            fi
        done
    done
    exit "$status"
}
