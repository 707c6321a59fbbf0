# Read by CTest at the start of every run, after the cases of a GoogleTest program are known
# (the list <target>_TESTS). Adds one test "<target>:<Suite>" per suite, which runs all of the
# suite's cases in one Wine process, and makes every case wait for its suite and report its
# result from there. A case whose suite is not part of the run (ctest -R Suite.Case) runs on its
# own. The suites run in the order the programs list them, also under ctest -j (SUITE_BEFORE is
# the suite test added last). The caller sets SUITE_TARGET, SUITE_PROGRAM, SUITE_RESULTS,
# SUITE_RUNNER and SUITE_PROPERTIES (for the suite tests).

string(RANDOM LENGTH 12 suite_run)
string(TIMESTAMP suite_started "%Y%m%d%H%M%S")
set(suite_environment "ASHKELD_TEST_RUN=${suite_started}-${suite_run}" "ASHKELD_TEST_RESULTS=${SUITE_RESULTS}")
set(suite_added "")
foreach(case_test IN LISTS ${SUITE_TARGET}_TESTS)
    string(REGEX REPLACE "\\..*" "" suite "${case_test}")
    set(suite_test "${SUITE_TARGET}:${suite}")
    list(FIND suite_added "${suite}" suite_index)
    if(suite_index EQUAL -1)
        list(APPEND suite_added "${suite}")
        add_test("${suite_test}" bash "${SUITE_RUNNER}" suite "${SUITE_RESULTS}" "${SUITE_PROGRAM}" "${suite}")
        set_tests_properties("${suite_test}" PROPERTIES ${SUITE_PROPERTIES} LABELS suite
                             ENVIRONMENT "${suite_environment}" DEPENDS "${SUITE_BEFORE}")
        set(SUITE_BEFORE "${suite_test}")
    endif()
    set_tests_properties("${case_test}" PROPERTIES DEPENDS "${suite_test}" LABELS case
                         ENVIRONMENT "${suite_environment}")
endforeach()
