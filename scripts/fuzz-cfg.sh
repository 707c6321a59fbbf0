#!/bin/bash
# Builds the install list grammar's libFuzzer target natively (clang with ASan and UBSan) and runs
# it for the given number of seconds: usage fuzz-cfg.sh SECONDS. Crashes land in $BUILD/fuzz-cfg.
set -euo pipefail
source "$(dirname "$0")/env.sh"
seconds=${1:?usage: fuzz-cfg.sh SECONDS}

missing=()
for package in clang-14 libclang-rt-14-dev cmake make; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "fuzz-cfg: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

out=$BUILD/fuzz-cfg
cmake -S "$ROOT/fuzz/cfg" -B "$out" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -- --no-print-directory >/dev/null

# Seeds: a list in each line-end form, with every kind of field and comment.
corpus=$out/corpus
mkdir -p "$corpus"
printf '%s\n' '// minimum installation' 'Ashkeld.exe ""' 'movies\intro.avi movies  // the intro' \
    '"maps\first map.dat" data\maps' '  sound\a.wav	sound' 'last.dat ""' >"$corpus/list-lf.cfg"
sed 's/$/\r/' "$corpus/list-lf.cfg" >"$corpus/list-crlf.cfg"
printf 'a.dat x b.dat\ny' >"$corpus/three-words.cfg"

cd "$out"
rm -f fuzz-0.log
status=0
./cfg_fuzz -max_total_time="$seconds" -jobs=1 -workers=1 -max_len=4096 -print_final_stats=1 \
    -dict="$ROOT/fuzz/cfg/cfg.dict" "$corpus" >/dev/null 2>&1 || status=$?
grep -E "^(stat::|Done|==[0-9]+==ERROR|SUMMARY)" fuzz-0.log || true
ls crash-* leak-* timeout-* oom-* 2>/dev/null && status=1
exit $status
