#!/bin/bash
# Makes the ISO 9660 image of the disc, with Joliet and Rock Ridge names and the volume label
# ASHKELD_1, after the disc checker has passed the folder:
#   make-iso.sh                      build what is missing, then build/disc -> build/Ashkeld.iso
#   make-iso.sh DISC_DIR ISO_FILE    an image of any disc folder
set -euo pipefail
source "$(dirname "$0")/env.sh"
if (($# == 0)); then
    bash "$ROOT/scripts/setup.sh"
    set -- "$BUILD/disc" "$BUILD/Ashkeld.iso"
fi
(($# == 2)) || { echo "usage: make-iso.sh [DISC_DIR ISO_FILE]" >&2; exit 2; }
disc=$1
iso=$2
# Every program and library must be signed with a signature that leads to the build's roots.
"${DISC_CHECK:-$BUILD/host/disccheck/disccheck}" --quiet --root "${ASHKELD_SIGN_ROOT:-$ROOT/certs/ashkeld-test-root.pem}" "$disc"
rm -f "$iso"
# Every date in the image (the volume's, every file's and folder's) is the time of the commit, or
# SOURCE_DATE_EPOCH when set, so the same sources give the same image whenever they are built.
# Outside a git checkout the date is fixed.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || echo 946684800)
fi
export SOURCE_DATE_EPOCH
date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y%m%d%H%M%S00)
xorriso -as mkisofs -quiet -J -joliet-long -r -V ASHKELD_1 --modification-date="$date" \
    --set_all_file_dates "$date" -o "$iso" "$disc"
echo "make-iso: $iso ($(($(stat -c %s "$iso") / 1048576)) MiB)"
