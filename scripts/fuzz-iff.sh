#!/bin/bash
# Builds the IFF reader's libFuzzer target natively (clang with ASan and UBSan) and runs it for
# the given number of seconds: usage fuzz-iff.sh SECONDS. Crashes land in $BUILD/fuzz-iff.
set -euo pipefail
source "$(dirname "$0")/env.sh"
seconds=${1:?usage: fuzz-iff.sh SECONDS}

missing=()
for package in clang-14 libclang-rt-14-dev cmake make python3; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "fuzz-iff: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

out=$BUILD/fuzz-iff
cmake -S "$ROOT/fuzz/iff" -B "$out" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -- --no-print-directory >/dev/null

# Seeds: the shipped string table and the smallest one.
corpus=$out/corpus
mkdir -p "$corpus"
python3 "$ROOT/tools/iffstrings.py" build "$ROOT/data/install-strings.txt" "$corpus/install.iff"
printf 'FORM\0\0\0\x1eDATAFORM\0\0\0\x12LANGTEXT\0\0\0\x05A\0BC\0\0' >"$corpus/two-strings.iff"

cd "$out"
rm -f fuzz-0.log
status=0
./iff_fuzz -max_total_time="$seconds" -jobs=1 -workers=1 -max_len=8192 -print_final_stats=1 \
    -dict="$ROOT/fuzz/iff/iff.dict" "$corpus" >/dev/null 2>&1 || status=$?
grep -E "^(stat::|Done|==[0-9]+==ERROR|SUMMARY)" fuzz-0.log || true
ls crash-* leak-* timeout-* oom-* 2>/dev/null && status=1
exit $status
