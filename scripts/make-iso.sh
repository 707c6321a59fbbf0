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
"${DISC_CHECK:-$BUILD/host/disccheck/disccheck}" --quiet "$disc"
rm -f "$iso"
xorriso -as mkisofs -quiet -J -joliet-long -r -V ASHKELD_1 -o "$iso" "$disc"
echo "make-iso: $iso ($(($(stat -c %s "$iso") / 1048576)) MiB)"
