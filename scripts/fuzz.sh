#!/bin/bash
# Builds the parsers' libFuzzer targets natively (clang with ASan and UBSan) and runs them, for
# a nightly run or by hand: usage fuzz.sh [all|iff|cfg|disc|log] [SECONDS per target, default 600]
#   iff: the IFF reader and the string table; cfg: the install list grammar;
#   disc: the disc checker's reader of Windows programs and renderer library names;
#   log: the install log grammar, which the uninstaller reads with administrator rights.
# Each target keeps its corpus in $BUILD/fuzz/<target>/corpus from run to run, so every night
# starts where the last one ended. Crashes land in $BUILD/fuzz/<target>; the exit code is 1 when
# any target found one.
set -euo pipefail
source "$(dirname "$0")/env.sh"
usage="usage: fuzz.sh [all|iff|cfg|disc|log] [SECONDS]"
which=${1:-all}
seconds=${2:-600}
case $which in
all) targets=(iff cfg disc log) ;;
iff | cfg | disc | log) targets=("$which") ;;
*) echo "$usage" >&2; exit 2 ;;
esac
[[ $seconds =~ ^[0-9]+$ ]] || { echo "$usage" >&2; exit 2; }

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

# Seeds: files of the kind each target reads, written into its corpus.
seed() {
    local corpus=$1
    case $2 in
    iff) # the shipped string table of five languages, the English one alone and the smallest one
        python3 "$ROOT/tools/iffstrings.py" build "$ROOT"/data/install-strings{,-de,-fr,-es,-it}.txt \
            "$corpus/install.iff"
        python3 "$ROOT/tools/iffstrings.py" build "$ROOT/data/install-strings.txt" "$corpus/english.iff"
        printf 'FORM\0\0\0\x1eDATAFORM\0\0\0\x12LANGTEXT\0\0\0\x05A\0BC\0\0' >"$corpus/two-strings.iff"
        # two languages, English and German in code page 1252, each with its chunk "LCID"
        printf 'FORM\0\0\0\x48DATA''FORM\0\0\0\x1aLANGLCID\0\0\0\x04\x04\x09\x04\xe4TEXT\0\0\0\x02A\0'\
'FORM\0\0\0\x1aLANGLCID\0\0\0\x04\x04\x07\x04\xe4TEXT\0\0\0\x02B\0' >"$corpus/two-languages.iff"
        ;;
    cfg) # a list in each line-end form, with every kind of field and comment
        printf '%s\n' '// minimum installation' 'Ashkeld.exe ""' 'movies\intro.avi movies  // the intro' \
            '"maps\first map.dat" data\maps' '  sound\a.wav	sound' 'last.dat ""' >"$corpus/list-lf.cfg"
        sed 's/$/\r/' "$corpus/list-lf.cfg" >"$corpus/list-crlf.cfg"
        printf 'a.dat x b.dat\ny' >"$corpus/three-words.cfg"
        ;;
    disc) # the smallest renderer library and program the checker's tests make
        python3 - "$corpus" "$ROOT/tools" <<'PYTHON'
import sys
sys.path.insert(0, sys.argv[2])
import test_disccheck
open(sys.argv[1] + "/renderer.dll", "wb").write(test_disccheck.RENDERER)
open(sys.argv[1] + "/program.exe", "wb").write(test_disccheck.pe_image())
PYTHON
        ;;
    log) # a log of every kind, one cut short and one whose line uses a forward slash
        printf '%s\r\n' 'Talvorn Ashkeld OEM install log 1' 'folder C:\Games\Ashkeld OEM' \
            'file C:\Games\Ashkeld OEM\Ashkeld.exe' 'shortcut C:\Users\Public\Desktop\Ashkeld.lnk' \
            'record HKEY_LOCAL_MACHINE\Software\Brightmoor\Talvorn Ashkeld OEM' \
            'uninstall HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvorn Ashkeld OEM' \
            >"$corpus/every-kind.log"
        printf '%s\r\n%s\r\n%s' 'Talvorn Ashkeld OEM install log 1' 'file C:\G\a.dat' 'file C:\G\b.d' \
            >"$corpus/cut-short.log"
        printf '%s\r\n' 'Talvorn Ashkeld OEM install log 1' 'file C:\G/../x' >"$corpus/slash.log"
        ;;
    esac
}

declare -A max_len=([iff]=8192 [cfg]=4096 [disc]=8192 [log]=4096)
status=0
for target in "${targets[@]}"; do
    cmake --build "$build" --target "${target}_fuzz" -- --no-print-directory >/dev/null
    out=$build/$target
    corpus=$out/corpus
    mkdir -p "$corpus"
    seed "$corpus" "$target"
    echo "fuzz: $target for $seconds s ($(find "$corpus" -type f | wc -l) inputs in the corpus)"
    cd "$out"
    rm -f fuzz-0.log
    found=0
    "$build/${target}_fuzz" -max_total_time="$seconds" -jobs=1 -workers=1 -max_len="${max_len[$target]}" \
        -print_final_stats=1 -dict="$ROOT/fuzz/$target/$target.dict" "$corpus" >/dev/null 2>&1 || found=1
    grep -E "^(stat::number_of_executed_units|stat::new_units_added|Done|==[0-9]+==ERROR|SUMMARY)" fuzz-0.log || true
    if ls crash-* leak-* timeout-* oom-* 2>/dev/null; then
        found=1
    fi
    if ((found)); then
        echo "fuzz: $target FOUND A PROBLEM (see $out)"
        status=1
    fi
done
exit $status
