#!/usr/bin/env bash
# The checker over a whole class (check --class): a small class of right and wrong
# versions in several languages (tests/checker/class/), its table, CSV and JUnit XML
# compared with what they must hold (times aside), nothing of it left running or
# written, under bubblewrap and under the checker's keeper; a teacher's own command; the mistakes a person makes calling it; a class
# check stopped half-way.
# Usage: class_test.sh BIN_DIR SOURCE_DIR, or class_test.sh BIN_DIR SOURCE_DIR windows
# FIXTURE_DIR for a short class of check.exe under wine.
set -uo pipefail

bin=$1
source_dir=$2
mode=${3-}
fixture=$source_dir/tests/checker/class
expected=$source_dir/tests/checker/class-expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/failures.sh"
# The checker's own temporary folders land here, to be seen gone.
export TMPDIR=$work/tmp
mkdir "$TMPDIR" "$work/run"

# What varies from run to run: each version's time, and the compiler's own words.
stable_table() {
    sed -E -e 's/ +[0-9]+\.[0-9] s$//' -e 's/ +tempo$//' \
        -e '/^igor\.c: nao compilou$/,/^$/{/^    /d}' "$1"
}
stable_csv() { sed -E 's/,[0-9]+\.[0-9]\r$/,T\r/' "$1"; }
# The JUnit file read as XML, which it must be, then written back with its times and the
# compiler's messages left out.
stable_junit() {
    python3 - "$1" <<'PYTHON'
import re, sys
import xml.etree.ElementTree as tree
text = open(sys.argv[1], encoding="utf-8").read()
tree.fromstring(text)
text = re.sub(r' time="[0-9]+\.[0-9]"', ' time="T"', text)
print(re.sub(r"<system-err>.*?</system-err>", "<system-err>...</system-err>", text, flags=re.S), end="")
PYTHON
}

if [[ $mode == windows ]]; then
    # A right program (the fixture's sum without a fault named) and a wrong batch file;
    # wine's drive Z: is the root of this machine's files.
    wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
    mkdir "$work/windows"
    cp "$4/wrong_sum.exe" "$work/windows/ana.exe"
    printf '@echo off\r\necho errado\r\n' >"$work/windows/carla.bat"
    grade_under_wine() {
        out=$(cd "$work/run" && "$wine" "$bin/check.exe" --class "Z:${work//\//\\}\\windows" \
            --generated 2 --junit "Z:${work//\//\\}\\class.xml" sum-two 2>&1 </dev/null)
        status=$?
        out=${out//$'\r'/}
    }
    grade_under_wine
    # Now and then wine fails to start a program; that class is graded once more.
    if [[ $out == *"nao iniciou"* || $out == *"erro do sistema 1359"* ]]; then
        echo "note: wine failed to start a program ($out); grading once more"
        grade_under_wine
    fi
    [[ $status == 1 && $out == *"ana.exe    7 de 7 casos certos"* &&
        $out == *"carla.bat  0 de 7 casos certos  texto diferente"* ]] ||
        fail "under wine: status $status: $out"
    python3 -c 'import sys, xml.etree.ElementTree as t; t.parse(sys.argv[1])' "$work/class.xml" ||
        fail "under wine: the JUnit XML is not XML"
    say_failures
    ((failures == 0)) && echo "check.exe, a class under wine: all passed"
    exit $((failures > 0))
fi

# The class, from a folder of its own, so that what a version writes where it runs shows.
# The budget ends the endless version; the others need a fraction of it, also on a busy
# machine of two cores where the interpreters and the Java machine start slowly.
status=0
(cd "$work/run" && "$bin/check" --class "$fixture" --generated 2 --timeout 60 --budget 45 \
    --jobs 4 --csv "$work/class.csv" --junit "$work/class.xml" sum-two \
    >"$work/table" 2>"$work/stderr" </dev/null) || status=$?
((status == 1)) || fail "class: status $status, expected 1: $(cat "$work/stderr")"
# What the checks of the versions say on standard error (a weaker confinement, say),
# once for the class, not once a version.
[[ -z $(sort "$work/stderr" | uniq -d) ]] || fail "class: said more than once: $(cat "$work/stderr")"
diff -u "$expected/table.txt" <(stable_table "$work/table") || fail "class: the table differs"
diff -u "$expected/class.csv" <(stable_csv "$work/class.csv") || fail "class: the CSV differs"
diff -u "$expected/class.xml" <(stable_junit "$work/class.xml") || fail "class: the JUnit XML differs"
grep -q "^    .*igor\.c:.*error" "$work/table" || fail "class: the compiler's message is not shown"
[[ -z $(ls -A "$work/run") ]] || fail "class: a version left files where it ran: $(ls -A "$work/run")"
[[ -z $(ls -A "$TMPDIR") ]] || fail "class: its temporary files are left: $(ls -A "$TMPDIR")"
# Nothing of any version is still running, escaped or not.
leftover=$(ps -eo pid=,args= | grep -e "$fixture" -e class-fixture -e 'sleep 3017' | grep -v grep)
[[ -z $leftover ]] || fail "class: left running: $leftover"

# The same without bubblewrap, under the checker's own keeper: the version that escapes
# into a session of its own and the one that writes a large file leave nothing either.
mkdir "$work/unwrapped"
cp "$fixture/fabio.sh" "$fixture/gil.py" "$work/unwrapped/"
status=0
out=$(cd "$work/run" && CHECK_BWRAP= "$bin/check" --class "$work/unwrapped" --generated 2 \
    sum-two 2>&1 </dev/null) || status=$?
[[ $status == 0 && $out == *"fabio.sh  7 de 7 casos certos"*"gil.py    7 de 7 casos certos"* ]] ||
    fail "without bubblewrap: $status $out"
[[ -z $(ls -A "$work/run") ]] || fail "without bubblewrap: files left where it ran: $(ls -A "$work/run")"
leftover=$(ps -eo pid=,args= | grep -e class-fixture -e 'sleep 3017' | grep -v grep)
[[ -z $leftover ]] || fail "without bubblewrap: left running: $leftover"

# A teacher's own command, {} for each version's path, the same for every kind of file.
mkdir "$work/python"
cp "$fixture/ana.py" "$work/python/right.py"
sed 's/% 2\*\*32 - 2\*\*31/- 1/' "$fixture/ana.py" >"$work/python/wrong.py"
status=0
out=$("$bin/check" --class "$work/python" --generated 0 sum-two -- python3 -B {} 2>&1) || status=$?
[[ $status == 1 && $out == *"right.py  5 de 5 casos certos   "*"wrong.py  0 de 5 casos certos  numero diferente"* ]] ||
    fail "teacher's command: $status $out"

# A line of progress at a terminal, on standard error; none into a file, as above.
progress=$(script -qec "$(printf '%q ' "$bin/check" --class "$work/python" --generated 0 sum-two \
    -- python3 -B {})" /dev/null </dev/null)
[[ $progress == *$'\r'"corrigindo sum-two: 0 de 2 versoes prontas, 2 em andamento"*$'\r'"corrigindo sum-two: 2 de 2 versoes prontas"* ]] || fail "no progress at a terminal: $progress"
! grep -q corrigindo "$work/stderr" || fail "progress into a file: $(cat "$work/stderr")"

# A class stopped half-way ends each version it was checking, and cleans up after it.
mkdir "$work/endless"
cp "$fixture/eva.py" "$work/endless/"
"$bin/check" --class "$work/endless" --generated 0 sum-two >/dev/null 2>&1 </dev/null &
checker=$!
for _ in $(seq 100); do
    ps -eo args= | grep -q "[p]ython3* $work/endless/eva.py" && break
    sleep 0.1
done
kill -TERM "$checker"
wait "$checker"
status=$?
((status == 128 + 15)) || fail "stopped: status $status, not ended by SIGTERM"
sleep 0.5
leftover=$(ps -eo pid=,args= | grep "$work/endless/eva.py" | grep -v grep)
[[ -z $leftover ]] || fail "stopped: left running: $leftover"
[[ -z $(ls -A "$TMPDIR") ]] || fail "stopped: its temporary files are left: $(ls -A "$TMPDIR")"

# Mistakes in calling it: status 2, one line that says what is wrong.
while IFS='|' read -r words message; do
    read -ra arguments <<<"$words"
    status=0
    err=$("$bin/check" "${arguments[@]}" 2>&1 >/dev/null) || status=$?
    [[ $status == 2 && $err == *"$message"* && $(wc -l <<<"$err") == 1 ]] ||
        fail "usage: $words: status $status, '$err' (expected '$message')"
done <<CASES
--class $work/none sum-two|a pasta '$work/none' nao existe
--class $work/tmp sum-two|a pasta '$work/tmp' nao tem versoes
--class|--class pede um valor
--class $fixture sum-two -- python3 soma.py|o comando de uma turma leva {} no lugar de cada versao
--class $fixture sum-two --|falta o comando depois de --
--class $fixture --json sum-two|--json nao vale com --class
--jobs 2 sum-two -- ./a.out|--jobs vale so com --class PASTA
--class $fixture --jobs 0 sum-two|--jobs pede um numero de 1 para cima
--class $fixture --budget 0 sum-two|--budget pede segundos acima de zero
--class $fixture soma|programa desconhecido 'soma'
CASES

# A checker away from the project's programs says so, before any version runs.
mkdir "$work/alone"
cp "$bin/check" "$work/alone/"
status=0
err=$("$work/alone/check" --class "$work/python" sum-two 2>&1 >/dev/null) || status=$?
[[ $status == 2 && $err == "check: falta o programa do projeto, $work/alone/sum-two, ao lado do verificador" ]] ||
    fail "alone: status $status, $err"

say_failures
((failures == 0)) && echo "checker, a class: all passed"
exit $((failures > 0))
