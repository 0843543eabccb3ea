#!/usr/bin/env bash
# A failing dialogue case is reported in one line: its name, its input and what
# differed; a passing one says nothing, and a run of several cases ends with a count.
# A failing script test says so in one line too.
# A sum-two that adds wrongly and never refuses an answer stands in for the real one;
# the other programs are the built ones.
# Usage: report_test.sh DIALOGUE_TESTS PROGRAM_DIR
set -uo pipefail

runner=$1
programs=$(mktemp -d)
trap 'rm -rf "$programs"' EXIT
ln -s "$2/neighbours" "$programs/neighbours"
cat >"$programs/sum-two" <<'PROGRAM'
#!/bin/sh
cat >/dev/null
printf 'Digite um numero: \nDigite outro numero: \n \n \n 7+5=13'
PROGRAM
chmod +x "$programs/sum-two"
tests=$(dirname "${BASH_SOURCE[0]}")
source "$tests/failures.sh"

report() { GTEST_BRIEF=1 CONSOLE_PROGRAM_DIR=$programs "$runner" --gtest_filter="$1"; }

suite=SumTwo/DialogueTest.WritesTheDialogue
while IFS='|' read -r case expected; do
    out=$(report "$suite/$case")
    status=$?
    if ((status == 0)) || [[ $out == *$'\n'* || $out != "FAILED $suite/$case: dialogue.cpp:"* ||
        $out != *": $expected" ]]; then
        fail "$case: status $status, '$out' (expected one line ending ': $expected')"
    fi
done <<'CASES'
Sevens|sum-two with input "7\n5\n": output differs after 51 bytes (line 5, column 7): expected "2", got "3"
JunkFails|sum-two with input "abc\n": output differs after 18 bytes (line 1, column 19): expected the end, got "\nDigite outro numero: \n "; status 0, expected 1; standard error "", expected one line starting "sum-two: "
OverlongNumberFails|sum-two with input "1111111111111111111111111111111111111111"... (5000 bytes): output differs after 18 bytes (line 1, column 19): expected the end, got "\nDigite outro numero: \n "; status 0, expected 1; standard error "", expected one line starting "sum-two: "
CASES

out=$(report "$suite/Sevens:$suite/JunkFails:Neighbours/*")
total=$("$runner" --gtest_list_tests --gtest_filter="$suite/Sevens:$suite/JunkFails:Neighbours/*" |
    grep -c '^  ')
[[ $(grep -c '' <<<"$out") == 3 && $(grep -c "^FAILED $suite/" <<<"$out") == 2 &&
    $out == *$'\n'"2 of $total tests failed" ]] || fail "two failing cases among $total: '$out'"

# A failing script test is one line too, every failed check on it, the lines a check
# quotes included: the test of ./run asked for a part it does not have, and two failed
# checks, one quoting a checker's report of several lines.
out=$(bash "$tests/run_test.sh" "$tests/.." "$programs" no-such-part)
[[ $out == "FAIL (1 of the checks): no part named 'no-such-part'" ]] ||
    fail "a script test's failure: '$out'"
out=$(
    source "$tests/failures.sh"
    fail "right version: status 1, expected 0; x SumTwo/Sevens: texto diferente"$'\n'"    esperado: \"7\""
    fail "summary: sum-two: 0 de 55 casos certos"
    say_failures
)
[[ $out == *"x SumTwo/Sevens: texto diferente |     esperado: \"7\"; summary: sum-two: 0 de 55"* &&
    $out != *$'\n'* ]] || fail "two failed checks, one quoting several lines: '$out'"

if ((failures > 0)); then
    say_failures
    exit 1
fi
echo "every check passed"
