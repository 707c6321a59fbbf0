#!/bin/bash
# Runs a Windows test program under Wine as the normal user that scripts/user-prefix.sh
# prepared, in that user's prefix: usage as-test-user.sh PROGRAM [ARGUMENTS]. Where there is no
# such user it ends with exit code 77 (a skip for CTest) and says why.
set -euo pipefail
source "$(dirname "$0")/env.sh"
env_file=$BUILD/test-user.env
if [[ ! -f $env_file ]]; then
    echo "skipped: no normal user was prepared (scripts/test.sh does that)"
    exit 77
fi
source "$env_file"
if [[ -n ${TEST_USER_SKIP:-} ]]; then
    echo "skipped: $TEST_USER_SKIP"
    exit 77
fi
if [[ -z $TEST_USER ]]; then
    exec wine "$@" # these scripts already run as a normal user
fi
exec runuser -u "$TEST_USER" -- env WINEPREFIX="$TEST_USER_PREFIX" HOME="$TEST_USER_HOME" \
    WINEDEBUG="$WINEDEBUG" WINEDLLOVERRIDES="$WINEDLLOVERRIDES" wine "$@"
