#!/bin/bash
# Sets up whatever is missing, builds, makes the test prefix and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/env.sh"
start=$(date +%s)
bash "$ROOT/scripts/setup.sh"
export WINEPREFIX=$BUILD/wine-test
wine_cleanup_on_exit "$WINEPREFIX" "$BUILD/wine-user"
bash "$ROOT/scripts/user-prefix.sh" & # the two prefixes are made side by side
user_prefix=$!
bash "$ROOT/scripts/make-prefix.sh" "$WINEPREFIX" test
wait $user_prefix
export HOME=$HOME_FOR_WINE
unset DISPLAY
echo "test: setup took $(($(date +%s) - start)) s"
status=0
# The tests that run under Wine take turns (the lock on the test prefix); the others run beside them.
(cd "$BUILD" && ctest --output-on-failure --timeout 300 -j"$(nproc)" "$@") || status=$?
echo "test: total $(($(date +%s) - start)) s"
exit $status
