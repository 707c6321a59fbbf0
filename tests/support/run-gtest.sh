#!/bin/bash
# Runs the GoogleTest programs under Wine for CTest, one process per test suite:
#   run-gtest.sh suite RESULTS PROGRAM SUITE
#       runs every case of SUITE in one process and keeps, in the folder RESULTS, the suite's
#       log (SUITE.log), GoogleTest's XML report (SUITE.xml) and each case's output and result
#       (cases/SUITE.CASE.out and .status); "/" in names becomes "%". When no case ends within
#       120 s (ASHKELD_CASE_LIMIT), the process is stopped
#   run-gtest.sh PROGRAM ARGUMENTS...
#       how CTest starts a program (its emulator): lists the cases, or runs one case. A case whose
#       suite ran in this CTest run (ASHKELD_TEST_RUN and ASHKELD_TEST_RESULTS, set by CTest)
#       reports its result from there; any other case runs on its own
#   run-gtest.sh hold|release DESKTOPHOLD
#       keeps the prefix's desktop open for the run (returning once the holder has it), or lets
#       it go
set -uo pipefail

case_limit=${ASHKELD_CASE_LIMIT:-120} # seconds one case of a suite may take, as CTest allows a lone case

file_name() {
    printf '%s' "${1//\//%}"
}

# Splits a suite's log into one output file and one result per case. A case without its last
# line is the one the process ended in: "stopped".
split_cases() {
    awk -v dir="$1" '
        function ends(word) {
            return index($0, word current) == 1 && substr($0, length(word current) + 1, 1) ~ /^([ ,]|)$/
        }
        function store(status) {
            print status > (dir "/" file ".status")
            close(dir "/" file ".status")
            close(dir "/" file ".out")
            current = ""
        }
        /^\[ RUN      \] / {
            current = substr($0, 14)
            file = current
            gsub("/", "%", file)
        }
        current == "" { next }
        { print > (dir "/" file ".out") }
        ends("[       OK ] ") { store("passed") }
        ends("[  FAILED  ] ") { store("failed") }
        ends("[  SKIPPED ] ") { store("skipped") }
        END { if (current != "") store("stopped") }
    '
}

# Ends the suite's process PID once no case has ended or started for case_limit seconds, and
# leaves the file STOPPED behind.
watch_cases() {
    local log=$1 pid=$2 stopped=$3 seen=-1 since=$SECONDS count
    while kill -0 "$pid" 2>/dev/null; do
        count=$(grep -c '^\[ *[A-Z]* *\]' "$log")
        if ((count != seen)); then
            seen=$count
            since=$SECONDS
        elif ((SECONDS - since > case_limit)); then
            touch "$stopped"
            kill "$pid"
            sleep 5
            kill -9 "$pid" 2>/dev/null
            return
        fi
        sleep 1
    done
}

run_suite() {
    local results=$1 program=$2 suite=$3
    local name log status program_pid watcher
    name=$(file_name "$suite")
    log=$results/$name.log
    mkdir -p "$results/cases"
    rm -f "$results/$name".* "$results/cases/$name".*
    # Output into a file, never a pipe: programs a test leaves running would keep a pipe open.
    wine "$program" "--gtest_filter=$suite.*" "--gtest_output=xml:Z:${results//\//\\}\\$name.xml" \
        </dev/null >"$log.raw" 2>&1 &
    program_pid=$!
    watch_cases "$log.raw" $program_pid "$log.stopped" </dev/null >/dev/null 2>&1 &
    watcher=$!
    wait $program_pid
    status=$?
    kill $watcher 2>/dev/null
    wait $watcher 2>/dev/null
    tr -d '\r' <"$log.raw" >"$log" && rm -f "$log.raw"
    if [[ -f $log.stopped ]]; then
        echo "run-gtest: stopped, no case ended within $case_limit s" >>"$log"
        rm -f "$log.stopped"
    fi
    split_cases "$results/cases" <"$log"
    printf '%s\n' "${ASHKELD_TEST_RUN:-}" >"$results/$name.run"
    cat "$log"
    return $status
}

# The result of one case from its suite's process in this CTest run; 2 when there is none.
report_case() {
    local name=$1 results=${ASHKELD_TEST_RESULTS:-} run=${ASHKELD_TEST_RUN:-}
    [[ -n $results && -n $run && $name == *.* ]] || return 2
    local suite
    suite=$results/$(file_name "${name%%.*}")
    local result=$results/cases/$(file_name "$name")
    [[ -f $suite.run && $(<"$suite.run") == "$run" && -f $result.status ]] || return 2
    local status
    status=$(<"$result.status")
    echo "run-gtest: $name ran with its suite in one process (log: $suite.log)"
    cat "$result.out"
    case $status in
    passed | skipped) return 0 ;;
    stopped) echo "run-gtest: the suite's process ended during $name" ;;
    esac
    return 1
}

case ${1:-} in
suite)
    run_suite "$2" "$3" "$4"
    ;;
hold)
    wine "$2" </dev/null >/dev/null 2>&1 &
    wine "$2" ready </dev/null >/dev/null 2>&1
    ;;
release)
    wine "$2" release </dev/null
    ;;
*)
    for argument in "$@"; do
        if [[ $argument == --gtest_filter=* ]]; then
            report_case "${argument#--gtest_filter=}"
            status=$?
            ((status == 2)) || exit $status
        fi
    done
    exec wine "$@"
    ;;
esac
