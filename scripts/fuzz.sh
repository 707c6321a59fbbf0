#!/bin/bash
# Builds the parsers' libFuzzer targets natively (clang with ASan and UBSan) and runs one of them
# for the given number of seconds: usage fuzz.sh iff|cfg SECONDS
#   iff: the IFF reader and the string table; cfg: the install list grammar.
# Crashes land in $BUILD/fuzz/<target>.
set -euo pipefail
source "$(dirname "$0")/env.sh"
usage="usage: fuzz.sh iff|cfg SECONDS"
target=${1:?$usage}
seconds=${2:?$usage}
[[ $target == iff || $target == cfg ]] || { echo "$usage" >&2; exit 2; }

missing=()
for package in clang-14 libclang-rt-14-dev cmake make python3; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "fuzz: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=$BUILD/fuzz
cmake -S "$ROOT/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${target}_fuzz" -- --no-print-directory >/dev/null

out=$build/$target
corpus=$out/corpus
mkdir -p "$corpus"
if [[ $target == iff ]]; then
    # Seeds: the shipped string table and the smallest one.
    python3 "$ROOT/tools/iffstrings.py" build "$ROOT/data/install-strings.txt" "$corpus/install.iff"
    printf 'FORM\0\0\0\x1eDATAFORM\0\0\0\x12LANGTEXT\0\0\0\x05A\0BC\0\0' >"$corpus/two-strings.iff"
    max_len=8192
else
    # Seeds: a list in each line-end form, with every kind of field and comment.
    printf '%s\n' '// minimum installation' 'Ashkeld.exe ""' 'movies\intro.avi movies  // the intro' \
        '"maps\first map.dat" data\maps' '  sound\a.wav	sound' 'last.dat ""' >"$corpus/list-lf.cfg"
    sed 's/$/\r/' "$corpus/list-lf.cfg" >"$corpus/list-crlf.cfg"
    printf 'a.dat x b.dat\ny' >"$corpus/three-words.cfg"
    max_len=4096
fi

cd "$out"
rm -f fuzz-0.log
status=0
"$build/${target}_fuzz" -max_total_time="$seconds" -jobs=1 -workers=1 -max_len=$max_len -print_final_stats=1 \
    -dict="$ROOT/fuzz/$target/$target.dict" "$corpus" >/dev/null 2>&1 || status=$?
grep -E "^(stat::|Done|==[0-9]+==ERROR|SUMMARY)" fuzz-0.log || true
ls crash-* leak-* timeout-* oom-* 2>/dev/null && status=1
exit $status
