#!/bin/bash
# Installs whatever is missing (Debian packages), then configures and builds the project, or
# only the given targets: setup.sh [TARGET...]. Idempotent: a second run only rebuilds what changed.
set -euo pipefail
source "$(dirname "$0")/env.sh"

packages=(g++-mingw-w64-i686 wine wine32 xvfb xauth x11-utils googletest cmake make python3 imagemagick
          g++ xorriso)
# Readers of our output that nobody here wrote: shortcuts (lnkinfo) and the disc image (isoinfo).
packages+=(liblnk-utils genisoimage)
# Signing (osslsigncode), the disc checker's signature check (libcrypto) and a second reader of
# the signatures (sbverify).
packages+=(osslsigncode libssl-dev sbsigntool)
# 32-bit Mesa: under Xvfb, Wine then offers OpenGL and Direct3D 9 to the game's renderer libraries.
packages+=(libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ ! -f $BUILD/CMakeCache.txt ]]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Everything, or only the targets named on the command line. A failed build fails the script.
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$BUILD" -j"$(nproc)" "${targets[@]}" -- --no-print-directory |
    { grep -Ev '^\[ *[0-9]+%\] (Building|Linking)' || true; }
