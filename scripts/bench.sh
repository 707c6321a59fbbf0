#!/bin/bash
# Builds and runs the benchmarks under Wine in the test prefix and prints their figures:
#   bench.sh [memtrack|install_list|uninstall|startup]...     (all when none is named)
# startup_bench's target also builds what it starts: Launcher.exe, the disc folder, the trivial
# dialog program and the English-only launcher folder.
set -euo pipefail
source "$(dirname "$0")/env.sh"
names=("$@")
((${#names[@]})) || names=(memtrack install_list uninstall startup)
targets=()
for name in "${names[@]}"; do
    [[ $name == memtrack || $name == install_list || $name == uninstall || $name == startup ]] || { echo "bench: no benchmark $name" >&2; exit 2; }
    targets+=("${name}_bench")
done
bash "$ROOT/scripts/setup.sh" "${targets[@]}"
export WINEPREFIX=$BUILD/wine-test
wine_cleanup_on_exit "$WINEPREFIX"
bash "$ROOT/scripts/make-prefix.sh" "$WINEPREFIX" test
export HOME=$HOME_FOR_WINE
unset DISPLAY
status=0
for name in "${names[@]}"; do
    echo "bench: $name"
    wine "$BUILD/tests/${name}_bench.exe" </dev/null || status=$?
done
exit $status
