#!/usr/bin/env bash
# The test run's last word (tests/verdict.cmake) on small projects of made-up tests, run
# by CTest as the test presets run it: the last line says passed, failed with the names,
# or skipped with why; CTest still fails the run when a test fails; a run that writes no
# results says nothing, even after one that did.
# Usage: verdict_test.sh SOURCE_ROOT WORK_FOLDER
set -uo pipefail

source_root=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "${BASH_SOURCE[0]}")/failures.sh"

# The tests of a project, one per word: pass, fail, skip (says why, as GoogleTest's brief
# report does), skip-usual (as its usual report does), skip-status (ends 77, CTest's
# skip status here), missing (no such program), off (disabled). Each test is named
# after its word and its place.
make_project() {
    local folder=$1 word i=0
    shift
    mkdir -p "$folder"
    {
        echo 'cmake_minimum_required(VERSION 3.25)'
        echo 'project(verdict NONE)'
        echo 'enable_testing()'
        for word; do
            i=$((i + 1))
            case $word in
            pass) echo "add_test(NAME pass$i COMMAND true)" ;;
            fail) echo "add_test(NAME fail$i COMMAND false)" ;;
            skip)
                echo "add_test(NAME skip$i COMMAND echo \"[  SKIPPED ] Suite.Case: no wine here\")"
                echo "set_tests_properties(skip$i PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")"
                ;;
            skip-usual) # GoogleTest's usual report, as where its brief one is not asked for
                echo "add_test(NAME skip$i COMMAND printf \"[ RUN      ] Suite.Case\\\\nx.cpp:7: Skipped\\\\nno wine here either\\\\n[  SKIPPED ] Suite.Case (0 ms)\\\\n\")"
                echo "set_tests_properties(skip$i PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")"
                ;;
            skip-status)
                echo "add_test(NAME skip$i COMMAND sh -c \"exit 77\")"
                echo "set_tests_properties(skip$i PROPERTIES SKIP_RETURN_CODE 77)"
                ;;
            missing) echo "add_test(NAME missing$i COMMAND /nonexistent/program)" ;;
            off)
                echo "add_test(NAME off$i COMMAND true)"
                echo "set_tests_properties(off$i PROPERTIES DISABLED ON)"
                ;;
            esac
        done
        # As tests/CMakeLists.txt has CTest run it.
        echo 'file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake'
        echo "  \"set(CTEST_CUSTOM_PRE_TEST \\\"cmake -E rm -f \${CMAKE_BINARY_DIR}/Testing/verdict.xml\\\")\\n\""
        echo "  \"set(CTEST_CUSTOM_POST_TEST \\\"cmake -DRESULTS=\${CMAKE_BINARY_DIR}/Testing/verdict.xml -P $source_root/tests/verdict.cmake\\\")\\n\")"
    } >"$folder/CMakeLists.txt"
    cmake -S "$folder" -B "$folder/build" >/dev/null 2>&1 || fail "the project of '$*' does not configure"
}

# Runs the project's tests as the presets do; leaves the last line of standard output
# in $last and CTest's status in $status.
run_tests() {
    status=0
    last=$(ctest --test-dir "$1/build" --output-on-failure --output-junit Testing/verdict.xml \
        2>/dev/null | tail -n 1) || status=$?
}

n=0
while IFS='|' read -r tests expected; do
    n=$((n + 1))
    read -ra words <<<"$tests"
    make_project "$work/$n" "${words[@]}"
    run_tests "$work/$n"
    [[ $last == "$expected" ]] || fail "$tests: the last line is '$last' (expected '$expected')"
    if [[ $expected == *FAILED* ]]; then
        ((status != 0)) || fail "$tests: CTest passed a run that failed"
    else
        ((status == 0)) || fail "$tests: CTest failed with status $status"
    fi
done <<'CASES'
pass pass|Verdict: passed, all 2 tests.
pass fail pass fail|Verdict: FAILED, 2 of 4 tests failed: fail2, fail4.
pass skip|Verdict: passed, all 1 tests that ran; 1 skipped: skip2 (no wine here).
skip-usual pass|Verdict: passed, all 1 tests that ran; 1 skipped: skip1 (no wine here either).
pass skip-status off|Verdict: passed, all 1 tests that ran; 2 skipped: skip2 (SKIP_RETURN_CODE=77), off3 (disabled).
fail missing skip|Verdict: FAILED, 2 of 2 tests failed: fail1, missing2 (did not run: Unable to find executable); 1 skipped: skip3 (no wine here).
CASES

# Fourteen failures: a dozen named, the rest counted.
make_project "$work/many" $(printf 'fail %.0s' {1..14})
run_tests "$work/many"
[[ $last == "Verdict: FAILED, 14 of 14 tests failed: fail1, "*", fail12, and 2 more, named above." ]] ||
    fail "fourteen failures: the last line is '$last'"

# Without the results file, as ctest by hand: no verdict, not even the last run's.
last=$(ctest --test-dir "$work/1/build" 2>/dev/null | tail -n 1)
[[ $last != Verdict:* ]] || fail "a run without results said '$last'"

if ((failures > 0)); then
    say_failures
    exit 1
fi
rm -rf "$work"
echo "every check passed"
