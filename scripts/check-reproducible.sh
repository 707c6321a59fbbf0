#!/bin/bash
# Proves that the products build to the same bytes wherever the sources are checked out: clones
# the current commit twice, into two temporary folders of different paths, builds the programs,
# the renderer libraries, the demo disc and its image in each (a clean build, without a compiler
# cache) and compares them byte for byte. Prints each product that differs with its first
# differing offsets; the exit code is 1 when any differs.
#   check-reproducible.sh [WORK_DIR]    (default: a fresh folder below /tmp, removed afterwards)
set -euo pipefail
source "$(dirname "$0")/env.sh"
unset ASHKELD_BUILD CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER SOURCE_DATE_EPOCH

commit=$(git -C "$ROOT" rev-parse HEAD)
if [[ -n $(git -C "$ROOT" status --porcelain --untracked-files=no) ]]; then
    echo "check-reproducible: uncommitted changes are not part of the check (commit $commit)"
fi
if (($# > 0)); then
    work=$1
    mkdir -p "$work"
else
    work=$(mktemp -d /tmp/ashkeld-repro.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
# Two clones whose paths differ in length too, so that no path can hide in padding.
clones=("$work/first/ashkeld" "$work/second-clone/sources/talvorn-ashkeld")

# The products: the programs and libraries a publisher ships, the disc's data files and the image.
products=(Launcher.exe Uninstall/uninstal.exe Companions/gl_2.dll Companions/gl_3.dll
          Companions/gl_6.dll Companions/Ashkeld.exe Companions/Setup.exe Companions/OGLsetup.exe
          install.iff Ashkeld.iso)
# What the programs are linked from: the static libraries and the compiled resources.
products+=(Common/Core/libcore.a libwin.a libengine.a libui.a liblauncher.a libuninstall.a
           CMakeFiles/Launcher.dir/Resources/Launcher.rc.res CMakeFiles/Uninstaller.dir/Resources/Launcher.rc.res)

for clone in "${clones[@]}"; do
    rm -rf "$clone"
    git clone -q --no-checkout "$ROOT" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    echo "check-reproducible: building $commit in $clone"
    start=$(date +%s)
    bash "$clone/scripts/setup.sh" disc_image >"$clone.log" 2>&1 ||
        { tail -n 30 "$clone.log"; echo "check-reproducible: the build failed ($clone.log)"; exit 1; }
    echo "check-reproducible: built in $(($(date +%s) - start)) s"
done

first=${clones[0]}/build
second=${clones[1]}/build
differ=0
compare() {
    local name=$1
    if cmp -s "$first/$name" "$second/$name"; then
        return 0
    fi
    differ=$((differ + 1))
    local count
    count=$(cmp -l "$first/$name" "$second/$name" 2>/dev/null | wc -l || true)
    echo "DIFFERS: $name: $count bytes differ, sizes $(stat -c %s "$first/$name") and" \
         "$(stat -c %s "$second/$name"); the first (offset from 1, octal bytes):"
    { cmp -l "$first/$name" "$second/$name" 2>&1 || true; } | head -n 5 | sed 's/^/   /' || true
}
for product in "${products[@]}"; do
    compare "$product"
done
# Every file of the demo disc (what went into the image), so a differing image names its cause.
while IFS= read -r -d '' file; do
    compare "disc/${file#"$first/disc/"}"
done < <(find "$first/disc" -type f -print0 | sort -z)
if ! diff -rq "$first/disc" "$second/disc" >/dev/null; then
    differ=$((differ + 1))
    echo "DIFFERS: the disc folders hold different files"
fi

if ((differ)); then
    echo "check-reproducible: FAILED, $differ products differ between the two builds"
    exit 1
fi
echo "check-reproducible: OK, ${#products[@]} products and every disc file identical in both builds"
