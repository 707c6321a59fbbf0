# Shared settings of the scripts: sourced, not run.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${ASHKELD_BUILD:-$ROOT/build}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export HOME_FOR_WINE=${ASHKELD_WINE_HOME:-$BUILD/home}
