#!/bin/bash
# Sets up whatever is missing, builds, makes the test prefix and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/env.sh"
start=$(date +%s)
bash "$ROOT/scripts/setup.sh"
export WINEPREFIX=$BUILD/wine-test
bash "$ROOT/scripts/make-prefix.sh" "$WINEPREFIX" test
bash "$ROOT/scripts/user-prefix.sh"
export HOME=$HOME_FOR_WINE
unset DISPLAY
echo "test: setup took $(($(date +%s) - start)) s"
status=0
(cd "$BUILD" && ctest --output-on-failure --timeout 300 "$@") || status=$?
wineserver -k || true
source "$BUILD/test-user.env"
if [[ -n ${TEST_USER:-} ]]; then
    runuser -u "$TEST_USER" -- env WINEPREFIX="$TEST_USER_PREFIX" wineserver -k 2>/dev/null || true
fi
umount "$WINEPREFIX/drives/tmpfs" 2>/dev/null || true # the next run mounts a fresh one
umount "$WINEPREFIX/drives/readonly" 2>/dev/null || true
echo "test: total $(($(date +%s) - start)) s"
exit $status
