#!/usr/bin/env bash
# The checker against the project's own programs (every case passes), against wrong
# versions of the sum of two integers (each fault named, at its column, status 1), against
# right versions in Python and C++, and with the mistakes a person makes calling it.
# Usage: check_test.sh BIN_DIR FIXTURE_DIR SOURCE_DIR PART, in parts that run side by
# side: fault-NAME (one wrong version), usage, programs-FOLDER (the project's own
# programs of one folder), python and c++ (right versions), seeds (seeds, colour); or
# windows, a short run of check.exe and the Windows fixtures under wine.
set -uo pipefail

bin=$1
fixtures=$2
source_dir=$3
part=$4
case $part in
windows | usage | report | learners | python | c++ | seeds | fault-blank | fault-formula | fault-feed | fault-status | \
    fault-crash | fault-key | fault-endless | programs-*) ;;
*)
    echo "no part named '$part'" >&2
    exit 1
    ;;
esac
mode=""
[[ $part != windows ]] || mode=windows
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/failures.sh"
source "$source_dir/tests/leftovers.sh"

check=("$bin/check")
wrong=("$fixtures/wrong_sum")
if [[ $mode == windows ]]; then
    wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
    check=("$wine" "$bin/check.exe")
    # Wine's drive Z: is the root of this machine's files.
    wrong_exe=$fixtures/wrong_sum.exe
    wrong=("Z:${wrong_exe//\//\\}")
fi

# Where a version is held to its dialogue, not to a time: a case of a million answers
# takes more than the usual limit under the sanitizers, on a machine of two cores.
roomy=(--timeout 120)

# Runs the checker once.
checking_once() {
    status=0
    out=$("${check[@]}" "$@" </dev/null 2>"$work/stderr") || status=$?
    err=$(cat "$work/stderr")
    # check.exe writes its own lines as Windows does, ended by CR LF.
    out=${out//$'\r'/}
    err=${err//$'\r'/}
}

# Runs the checker; leaves its status, output and errors in $status, $out and $err.
# Now and then wine fails to start a program: check.exe itself, which then ends with
# status 1 having written nothing, or a program that check.exe starts, which it reports
# as system error 1359. That run is made once more, saying so; any other outcome stands.
checking() {
    checking_once "$@"
    if [[ $mode == windows ]] &&
        [[ ($status == 1 && -z $out$err) ||
            ($status == 2 && $err == *"nao pode ser iniciado"*": erro do sistema 1359") ]]; then
        echo "note: check.exe $*: wine failed to start a program" \
            "(${err:-nothing written}); running it once more"
        checking_once "$@"
    fi
}

# expect TITLE STATUS TEXT ARGS...: the checker ends with STATUS and writes TEXT.
expect() {
    local title=$1 expected=$2 text=$3
    shift 3
    checking "$@"
    if [[ $status != "$expected" ]]; then
        fail "$title: status $status, expected $expected; $out $err"
    elif [[ $out$err != *"$text"* ]]; then
        fail "$title: '$text' not in: $out $err"
    fi
}

# Each wrong version: its fault, the kind the report names, where the first difference
# is in the first case (7 and 5), and words of the report.
faults=(
    "blank   texto         1 18 0.5 falta um espaco em branco"
    "formula numero        5 6  0.5 numero diferente na linha 5, coluna 6"
    "feed    saida-a-mais  5 8  0.5 uma quebra de linha (\\n) a mais no fim"
    "status  status        -  - 0.5 status de saida 3, esperado 0"
    "crash   sinal         -  - 0.5 terminou pelo sinal 11 (SIGSEGV"
    "key     nao-terminou  -  - 0.3 nao terminou em 0.3 s"
    "endless saida-sem-fim 1 19 20  escreveu mais de 64 MiB sem terminar"
)
if [[ $mode == windows ]]; then
    faults=("${faults[0]}" "${faults[1]}" "${faults[3]}" "${faults[5]}")
fi
for line in "${faults[@]}"; do
    read -r fault kind at_line at_column timeout words <<<"$line"
    [[ $part == windows || $part == "fault-$fault" ]] || continue
    # Under wine a program can take over half a second to start on a busy machine; the
    # versions that end by themselves then get the usual limit, which only bounds a fault.
    [[ $mode != windows || $fault == key ]] || timeout=5
    started=$SECONDS
    mark=$(new_mark)
    export "${mark?}"
    checking --json --generated 2 --timeout "$timeout" sum-two -- "${wrong[@]}" "$fault"
    unset CHECK_TEST_MARK
    first=$(head -n 1 <<<"$out")
    [[ $status == 1 ]] || fail "$fault: status $status, expected 1"
    [[ $first == *'"case":"SumTwo/Sevens"'*'"passed":false,"kind":"'$kind'"'* ]] ||
        fail "$fault: the first case is not reported as $kind: $first"
    if [[ $at_line != - && $first != *'"line":'$at_line',"column":'$at_column','* ]]; then
        fail "$fault: not at line $at_line, column $at_column: $first"
    fi
    # Every case fails the same way, each within its limit.
    (($(grep -c '"kind":"'$kind'"' <<<"$out") == $(wc -l <<<"$out"))) ||
        fail "$fault: not every case is $kind: $out"
    ((SECONDS - started < 30)) || fail "$fault: took $((SECONDS - started)) s"
    # Nothing it started is left; the key's version did start a child of its own.
    if [[ $mode != windows ]]; then
        left=$(left_behind "$mark")
        [[ -z $left ]] || fail "$fault: left running: $left"
        [[ $fault != key || $first == *'"stderr":"filho '* ]] || fail "key: no child was started: $first"
    fi
    expect "report of $fault" 1 "$words" --generated 0 --timeout "$timeout" sum-two -- "${wrong[@]}" "$fault"
    [[ $out == *"sum-two: 0 de "*" casos certos" ]] || fail "$fault: summary: ${out##*$'\n'}"
done

if [[ $part == usage || $part == windows ]]; then
    expect "usage: no --" 2 "o comando vem depois de --" sum-two ./a.out
    # Started by a script (./run --check), its examples show the command as typed there.
    CHECK_INVOKED_AS="./run --check" expect "usage: as started" 2 \
        "como em: ./run --check sum-two -- ./a.out; ./run --check --help diz como usar" \
        sum-two ./a.out
    expect "usage: unknown program" 2 "programa desconhecido 'soma'" soma -- ./a.out
    # A slip of the keys: the names that ./run would suggest for it.
    program_lines=$(<"$source_dir/programs.txt")
    source "$source_dir/packaging/programs.sh"
    for word in sumtwo sum-tow Sum_Two calculater fibonaci largest par tri xyz; do
        nearest=$(nearest_names "$word")
        said="programa desconhecido '$word';"
        [[ -z $nearest ]] || said="programa desconhecido '$word' (voce quis dizer ${nearest// /, }?);"
        expect "usage: the names nearest '$word'" 2 "$said" "$word" -- ./a.out
    done
    expect "usage: no command" 2 "falta o comando depois de --" sum-two --
    expect "usage: unknown option" 2 "opcao desconhecida '--fast'" --fast sum-two -- ./a.out
    expect "usage: bad timeout" 2 "--timeout pede" --timeout zero sum-two -- ./a.out
    # The bounds are said, and a count that would overflow is refused, not made nothing.
    expect "usage: long timeout" 2 "--timeout pede segundos acima de zero, ate 86400" \
        --timeout 100000 sum-two -- ./a.out
    expect "usage: many generated" 2 "--generated pede de 0 a 1000000 casos" \
        --generated 110000000 sum-two -- ./a.out
    expect "command that cannot start" 2 "nao pode ser iniciado: comando nao encontrado" \
        sum-two -- ./no-such-program
    expect "help" 0 "Uso: check [OPCOES] NOME -- COMANDO" --help
    # The limit asked for is the version's alone: the project's own program, which makes
    # the generated cases' dialogues, is not failed by it.
    expect "a limit shorter than any start" 1 "nao terminou" --timeout 0.0001 --generated 2 \
        sum-two -- "${wrong[@]}" key
    if [[ $mode == windows ]]; then
        # At a console, a version that writes to its console and waits for a key there
        # reaches neither the checker's screen nor its keys: every case runs into the
        # limit, and nothing it wrote shows. Wine draws the console on the terminal one
        # character at a time, between escapes, wrapping long lines.
        at_console() {
            script -qec "$(printf '%q ' "${check[@]}" --json --generated 0 --timeout 0.5 \
                sum-two -- "${wrong[@]}" console)" /dev/null </dev/null |
                sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r\n'
        }
        console=$(at_console)
        # A run in which wine failed to start a program, as above, is made once more.
        if [[ -z $console || $console == *"erro do sistema 1359"* ]]; then
            echo "note: check.exe at a console: wine failed to start a program" \
                "(${console:-nothing written}); running it once more"
            console=$(at_console)
        fi
        [[ $console != *"written to the console"* ]] ||
            fail "console: what the version wrote to its console shows at the checker's"
        (($(grep -o '"kind":"nao-terminou"' <<<"$console" | wc -l) == 5)) ||
            fail "console: not every case ran into the limit: $console"
        # Its lines end in CR LF, as text mode writes them there.
        expect "right version" 0 "sum-two: 10 de 10 casos certos" --generated 5 sum-two -- "${wrong[@]}"
        say_failures
        ((failures == 0)) && echo "check.exe under wine: all passed"
        exit $((failures > 0))
    fi
    expect "right version" 0 "sum-two: 55 de 55 casos certos" sum-two -- "${wrong[@]}"
fi


# The project's own programs, every case of the tables included.
while read -r name folder _; do
    [[ $name =~ ^[a-z] && $part == "programs-$folder" ]] || continue
    checking --all --quiet "${roomy[@]}" "$name" -- "$bin/$name"
    [[ $status == 0 && $out =~ ^$name:\ ([0-9]+)\ de\ ([0-9]+)\ casos\ certos$ &&
        ${BASH_REMATCH[1]} == "${BASH_REMATCH[2]}" ]] || fail "$name ($folder): $status $out $err"
done <"$source_dir/programs.txt"

if [[ $part == report ]]; then
    # JSON keeps valid UTF-8 as it is; a byte that is none of it stands as \u00XX.
    checking --json --generated 0 sum-two -- sh -c 'printf "n\303\272mero \377\n" >&2'
    first=$(head -n 1 <<<"$out")
    [[ $first == *'"stderr":"número \u00ff\n"}' ]] || fail "UTF-8 in standard error: $first"
    python3 -c 'import json, sys; [json.loads(line) for line in sys.stdin]' <<<"$out" ||
        fail "UTF-8: a line that is no JSON: $out"

    # The spellings of not-a-number and the infinities: each received text in place of
    # the project's, in one case of the quotients, passes or fails.
    while IFS='|' read -r case first second passes; do
        prompts="Digite um numero: \nDigite outro numero: \n\n "
        checking --json --generated 0 quotients -- printf "$prompts%s\n\n %s" "$first" "$second"
        [[ $(grep '"case":"Quotients/'$case'"' <<<"$out") == *'"passed":'$passes* ]] ||
            fail "spelling: $first and $second at $case do not give passed $passes: $out"
    done <<'SPELLINGS'
BothZero|0/0=NaN|0/0=-nan|true
BothZero|0/0=-nan(ind)|0/0=NAN|true
BothZero|0/0=nanny|0/0=nan|false
BothZero|0/0=na|0/0=nan|false
ZeroDivisor|1/0=Infinity|0/1=0|true
ZeroDivisor|1/0=+inf|0/1=0|true
ZeroDivisor|1/0=-inf|0/1=0|false
ZeroDivisor|1/0=info|0/1=0|false
ZeroDivisorNegative|-1/0=-Infinity|0/-1=-0|true
ZeroDivisorNegative|-1/0=Infinity|0/-1=-0|false
SPELLINGS

    # A difference seen in many cases is shown once, the other cases named after it.
    expect "the same difference" 1 "o mesmo que SumTwo/Sevens em 54 outros casos: "\
"SumTwo/NegativeKeepsItsSign, " sum-two -- "${wrong[@]}" blank
    (($(grep -c '^x ' <<<"$out") == 1)) || fail "the same difference shown again: $out"
    # Lines also as the terminal shows them, every answer echoed on its own line.
    expect "line on the screen" 1 \
        "numero diferente na linha 5, coluna 6 (na tela, com as respostas: linha 7)" \
        --generated 0 sum-two -- "${wrong[@]}" formula
    checking --json --generated 0 prime-check -- sh -c 'printf "\nInsira um numero, 0 para sair: "'
    [[ $out == *'"case":"PrimeCheck/SmallPrimes",'*'"line":2,"column":32,"screen_line":3,'* ]] ||
        fail "line on the screen, in JSON: $out"

    # At the time limit: a version that waits is told of the key; a busy one, that it
    # may only be slow; both are told of --timeout. Its processor time is known where
    # the checker reaps what it started itself, not under bubblewrap.
    expect "waits at the limit" 1 "Se so for lento demais: --timeout S" \
        --timeout 0.5 --generated 0 sum-two -- "${wrong[@]}" key
    CHECK_BWRAP="" expect "busy at the limit" 1 \
        "talvez so seja lento demais, e"$'\n'"    --timeout S" \
        --timeout 1 --generated 0 sum-two -- sh -c 'while :; do :; done'
    expect "busy at the limit, confined" 1 "lento demais" \
        --timeout 1 --generated 0 sum-two -- sh -c 'while :; do :; done'

    # A case of a million answers: its answers and its long lines cut in the report.
    checking --generated 0 count-in-range -- sh -c 'wc -l'
    [[ $out == *"respostas: \"150\\n150\\n"*"... (4000002 bytes)"* ]] ||
        fail "million answers: the answers line is not cut: ${out:0:600}"
    longest=$(awk '{ if (length > n) n = length } END { print n + 0 }' <<<"$out")
    ((longest < 200)) || fail "million answers: a line of $longest characters"
fi

if [[ $part == learners ]]; then
    # Versions written from the exercises in C, C++ and Python: each case's status and
    # words of the report. NaN and the infinities are spelled as each library does.
    python=$(python3 -c 'import sys; print(sys.executable)')
    fixture=$(realpath "$source_dir/tests/checker")
    while IFS='|' read -r name command expected words; do
        read -ra command <<<"${command//@/$fixtures/}"
        [[ ${command[0]} != *.py ]] || command=("$python" "$fixture/${command[0]}")
        expect "$name by ${command[-1]##*/}" "$expected" "$words" "${roomy[@]}" --generated 5 \
            "$name" -- "${command[@]}"
    done <<'LEARNERS'
quotients|@quotients_cout|0|quotients: 15 de 15 casos certos
calculator|@calculator_printf|0|calculator: 19 de 19 casos certos
average-four|@average_int|1|x AverageFour/Small: numero diferente na linha 13, coluna 2
interest|@interest_fixed|1|x Interest/FivePercent: numero diferente na linha 3, coluna 16
net-pay|net_pay.py|1|x NetPay/TenDays: numero diferente na linha 3, coluna 37
sum-two|sum_pause.py|1|    a mais:    "\nPressione Enter para sair..."
LEARNERS

    # The exercise's own verdicts where the project mends them: passed, and said so.
    while IFS='|' read -r name command case rule; do
        read -ra command <<<"${command//@/$fixtures/}"
        [[ ${command[0]} != *.py ]] || command=("$python" "$fixture/${command[0]}")
        expect "$name, the exercise's rule" 0 "regra do enunciado" "$name" -- "${command[@]}"
        [[ $out == *"(veja docs/behaviour.md). Contados como certos."* ]] ||
            fail "$name: the project's rule is not named: $out"
        checking --json --generated 0 "$name" -- "${command[@]}"
        [[ $out == *'"case":"'$case'",'*'"passed":true,"kind":"certo","rule":"'$rule'"'* ]] ||
            fail "$name: $case not passed by the rule $rule: $out"
    done <<'MENDED'
prime-check|prime_literal.py|PrimeCheck/BelowTwoIsNotPrime|primos-abaixo-de-2
loan-check|@loan_literal|LoanCheck/Exactly30PercentOf100|trinta-por-cento
MENDED
    # Failing both ways, a version is shown against the rule it follows further.
    expect "the exercise's rule, and a fault" 1 "x PrimeCheck/BelowTwoIsNotPrime: uma quebra de "\
"linha (\\n) a mais no fim, linha 17, coluna 32 (na tela, com as respostas: linha 23)" \
        --generated 0 prime-check -- "$python" -c \
        "exec(open('$fixture/prime_literal.py').read()); print()"
    block=$(awk '/^x PrimeCheck\/BelowTwoIsNotPrime:/, /^$/' <<<"$out")
    [[ $block == *$'\n'"    comparado com a regra do enunciado: 1 e os numeros negativos"* ]] ||
        fail "the rule followed further is not named: $block"
    # The project's own programs are held to the project's verdicts, with no note.
    expect "prime-check itself" 0 "prime-check: 57 de 57 casos certos" prime-check -- \
        "$bin/prime-check"
    [[ $out != *"regra do enunciado"* ]] || fail "prime-check itself: a rule named: $out"
fi

if [[ $part == python ]]; then
    # Each case starts an interpreter: the table's cases and a few generated answers,
    # through the interpreter itself rather than a wrapper that finds it each time.
    python=$(python3 -c 'import sys; print(sys.executable)')
    expect "right Python version" 0 "sum-two: 25 de 25 casos certos" \
        --generated 20 sum-two -- "$python" "$source_dir/tests/checker/right_sum.py"
    # Two answers on one line: held to it only with --all.
    expect "answers a person would not type" 1 "x SumTwo/TwoOnOneLine" \
        --all --generated 0 sum-two -- "$python" "$source_dir/tests/checker/right_sum.py"
fi
if [[ $part == c++ ]]; then
    expect "right C++ version" 0 "count-in-range: " "${roomy[@]}" \
        --generated 200 --seed 7 count-in-range -- "$fixtures/right_count"
fi
if [[ $part == seeds ]]; then

    # The same seed, the same answers; another seed, others.
    one=$("${check[@]}" --json --seed 5 divisors -- "$bin/divisors" | grep -o '"answers":"[^"]*"')
    again=$("${check[@]}" --json --seed 5 divisors -- "$bin/divisors" | grep -o '"answers":"[^"]*"')
    other=$("${check[@]}" --json --seed 6 divisors -- "$bin/divisors" | grep -o '"answers":"[^"]*"')
    [[ $one == "$again" ]] || fail "seed 5 gave two sets of answers"
    [[ $one != "$other" ]] || fail "seeds 5 and 6 gave the same answers"

    # Colour at a terminal only, and never under NO_COLOR.
    terminal() { script -qec "$*" /dev/null </dev/null; }
    coloured=$(terminal "'${check[0]}' --generated 0 sum-two -- '${wrong[0]}' formula")
    plain=$(NO_COLOR=1 terminal "'${check[0]}' --generated 0 sum-two -- '${wrong[0]}' formula")
    [[ $coloured == *$'\e['* ]] || fail "no colour at a terminal"
    [[ $plain != *$'\e['* && $plain == *"numero diferente"* ]] || fail "colour under NO_COLOR: $plain"
    checking --generated 0 sum-two -- "${wrong[@]}" formula
    [[ $out != *$'\e['* ]] || fail "colour into a pipe"
fi

say_failures
((failures == 0)) && echo "checker, $part: all passed"
exit $((failures > 0))
