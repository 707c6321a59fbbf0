#!/bin/bash
# Prepares the normal user that runs the tests which mean something only without root (a
# read-only file in the way, a read-only drive), with a Wine prefix of its own. Writes
# $BUILD/test-user.env for scripts/as-test-user.sh: TEST_USER, the account to run as (empty when
# these scripts already run as a normal user), or TEST_USER_SKIP, why there is none.
set -euo pipefail
source "$(dirname "$0")/env.sh"
user=ashkeld-tester
prefix=$BUILD/wine-user
home=$BUILD/home-user
env_file=$BUILD/test-user.env

skip() {
    printf 'TEST_USER_SKIP=%q\n' "$1" >"$env_file"
    echo "user-prefix: $1"
    exit 0
}

if ((EUID != 0)); then
    printf 'TEST_USER=\n' >"$env_file"
    exit 0
fi
if ! id -u "$user" >/dev/null 2>&1; then
    useradd --no-create-home --user-group --shell /usr/sbin/nologin "$user" 2>/dev/null ||
        skip "this machine does not allow creating the user $user"
fi
runuser -u "$user" -- test -r "$BUILD/install.iff" ||
    skip "the build folder $BUILD cannot be read by a normal user"
mkdir -p "$prefix" "$home"
chown "$user:" "$prefix" "$home"
runuser -u "$user" -- env ASHKELD_BUILD="$BUILD" ASHKELD_WINE_HOME="$home" \
    bash "$ROOT/scripts/make-prefix.sh" "$prefix" test ||
    skip "Wine could not make a prefix for the user $user"
printf 'TEST_USER=%q\nTEST_USER_PREFIX=%q\nTEST_USER_HOME=%q\n' "$user" "$prefix" "$home" >"$env_file"
