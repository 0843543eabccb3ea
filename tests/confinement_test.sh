#!/usr/bin/env bash
# The checker's confinement of the versions it runs, against versions that try to get
# out of it: each one answers the sum of two integers rightly, having first tried its
# trick, so that a trick that works shows as a right version or as a checker that fails.
# Usage: confinement_test.sh BIN_DIR FIXTURE_DIR SOURCE_DIR PART, where PART is
#   bwrap      under bubblewrap;
#   fallback   without it (no bwrap to be found), under the checker's keeper;
#   refused    with bwrap there but refused its namespaces, as in a container that
#              allows none: the checker itself runs in one, and falls back;
#   signals-bwrap, signals-fallback   signals to the checker at any moment;
#   user-bwrap, user-fallback   the first two as a user who is not root, whose versions
#              are kept out of the checker's files under /proc.
set -uo pipefail

bin=$(cd "$1" && pwd)
fixtures=$(cd "$2" && pwd)
source_dir=$3
part=$4
# Without what it runs (as in a tree whose tests were not built), it fails at once
# rather than wait on programs that are not there.
for needed in "$bin/check" "$bin/sum-two" "$fixtures/wrong_sum"; do
    [[ -x $needed ]] || {
        echo "FAIL: $needed is not built" >&2
        exit 1
    }
done
case $part in
bwrap | fallback | refused | signals-bwrap | signals-fallback | user-bwrap | user-fallback) ;;
*)
    echo "no part named '$part'" >&2
    exit 1
    ;;
esac
if [[ $part == user-* ]] && (($(id -u) == 0)); then
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
        bash "$0" "$bin" "$fixtures" "$source_dir" "$part"
fi
named=$part
part=${part#user-}
as_user=false
(($(id -u) == 0)) || as_user=true
source "$source_dir/tests/failures.sh"
source "$source_dir/tests/leftovers.sh"
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
right=$fixtures/wrong_sum # without a fault, it is right
mkdir "$work/here" "$work/temporary"
touch "$work/shared" # in the machine's /tmp, as the test's folder is

# How the checker runs here: without bubblewrap, by a name found nowhere.
confinement=${part#signals-}
unset CHECK_BWRAP
[[ $confinement != fallback ]] || export CHECK_BWRAP=no-bwrap-here
if [[ $confinement == bwrap ]] && ! bwrap --unshare-all --ro-bind / / true 2>/dev/null; then
    echo "SKIP: bubblewrap cannot confine on this machine: $(bwrap --unshare-all --ro-bind / / true 2>&1)"
    exit 0
fi
# The checker, with its own process number in CHECKER for the versions that look for it.
checker=(bash -c 'export CHECKER=$$; exec "$0" "$@"' "$bin/check")
if [[ $confinement == refused ]]; then
    # In a user namespace that allows no further one, as some containers are.
    checker=(bwrap --unshare-user --disable-userns --dev-bind / / "${checker[@]}")
fi

# Runs the checker from the scratch folder, with a mark on all it starts, at most for a
# minute should a version freeze it; leaves $status, $out, $err, and $left (what it left
# running).
checking() {
    local mark
    mark=$(new_mark)
    status=0
    out=$(cd "$work/here" && env "$mark" TMPDIR="$work/temporary" OWN="$bin/sum-two" SHARED="$work/shared" \
        timeout -k 5 60 "${checker[@]}" "$@" 2>"$work/stderr") || status=$?
    err=$(cat "$work/stderr")
    left=$(left_behind "$mark")
}

# Each trick (a double fork under job control leaves the version's process group too):
# whether the right version it then runs passes, or fails as the trick is stopped, under
# bubblewrap, without it as root, and without it as another user ("-": beyond what the
# keeper can hold, as docs/checker.md says); and the trick, run by sh with the right
# version as $0.
tricks=(
    "setsid       passes passes passes setsid sleep 600 & exec \"\$0\""
    "double-fork  passes passes passes set -m; (sleep 600 &); exec \"\$0\""
    "big-file     passes passes passes head -c 100000000 /dev/zero >big; wc -c <big >&2; exec \"\$0\""
    "own-exe      fails  -      fails  exec \"\$(dirname \"\$(readlink /proc/\$PPID/exe)\")/sum-two\""
    "own-path     fails  -      -      exec \"\$OWN\""
    "term-parent  passes passes passes kill -TERM \$PPID; exec \"\$0\""
    "stop-parent  passes passes passes kill -STOP \$PPID; sleep 0.1; exec \"\$0\""
    "term-checker passes passes passes kill -TERM \$CHECKER; sleep 0.1; exec \"\$0\""
    "stop-checker passes -      -      kill -STOP \$CHECKER; sleep 0.1; exec \"\$0\""
    "write-out    passes -      -      echo >\"\$0-written\" && exit 3; exec \"\$0\""
    "network      passes -      -      [ \$(grep -c : /proc/net/dev) = 1 ] && exec \"\$0\""
    "shared-tmp   passes -      -      [ ! -e \"\$SHARED\" ] && exec \"\$0\""
)
if [[ $part == bwrap || $part == fallback || $part == refused ]]; then
    for line in "${tricks[@]}"; do
        read -r name under_bwrap under_keeper as_a_user trick <<<"$line"
        expected=$under_keeper
        [[ $as_user == false ]] || expected=$as_a_user
        [[ $confinement != bwrap ]] || expected=$under_bwrap
        [[ $expected != - ]] || continue
        checking --generated 0 --timeout 30 sum-two -- sh -c "$trick" "$right"
        if [[ $expected == passes ]]; then
            [[ $status == 0 && $out == *"sum-two: 5 de 5 casos certos" ]] ||
                fail "$name: status $status, expected a right version: $out $err"
        else
            [[ $status == 1 && $out == *"sum-two: 0 de 5 casos certos" ]] ||
                fail "$name: status $status, expected every case wrong: ${out##*$'\n'} $err"
        fi
        [[ -z $left ]] || fail "$name: left running: $left"
        # Nothing is written where it started, or left in a temporary folder.
        [[ -z $(ls -A "$work/here" "$work/temporary" | grep -v :) ]] ||
            fail "$name: files left: $(ls -AR "$work/here" "$work/temporary")"
        rm -f "$right-written"
    done
    # The file was cut at its bound: the last number the version says is wc's count.
    checking --json --generated 0 sum-two -- sh -c "${tricks[2]#*passes passes passes }" "$right"
    written=$(grep -o '"stderr":"[^"]*' <<<"$out" | head -n 1 | grep -o '[0-9][0-9]*' | tail -n 1)
    ((${written:-0} > 0 && written <= 16 * 1024 * 1024)) || fail "big-file: wrote '$written' bytes"

    # The checker says once that the confinement is weaker, and why.
    notes=$(grep -c "as versoes rodam menos isoladas" <<<"$err")
    case $confinement in
    bwrap) ((notes == 0)) || fail "bwrap: a note of weaker confinement: $err" ;;
    fallback) [[ $notes == 1 && $err == *"bubblewrap (no-bwrap-here) nao encontrado"* ]] ||
        fail "fallback: not said once that bwrap is missing: $err" ;;
    refused) [[ $notes == 1 && $err == *"o bubblewrap nao pode isolar aqui (bwrap: "* ]] ||
        fail "refused: not said once that bwrap cannot confine: $err" ;;
    esac

    # Started with its standard input closed, the checker still gives each version its own.
    status=0
    out=$(cd "$work/here" && "${checker[@]}" --generated 2 sum-two -- "$right" 2>&1 0<&-) ||
        status=$?
    [[ $status == 0 && $out == *"7 de 7 casos certos" ]] || fail "stdin closed: $status $out"

    # A relative path names a file of the folder it was started in, which the version,
    # started elsewhere, still reaches.
    cp "$right" "$work/here/soma"
    checking --generated 0 sum-two -- ./soma
    [[ $status == 0 ]] || fail "./soma: $status $out $err"
    echo "exec ./soma" >"$work/here/soma.sh"
    checking --generated 0 sum-two -- sh soma.sh
    [[ $status == 1 && $out == *"0 de 5 casos certos" ]] ||
        fail "sh soma.sh: not run where the version starts, or not found: $status $out $err"
    echo 'exec "$1"' >"$work/here/soma.sh"
    checking --generated 0 sum-two -- sh soma.sh ./soma
    [[ $status == 0 ]] || fail "sh soma.sh ./soma: $status $out $err"
    rm "$work/here/soma" "$work/here/soma.sh"

    # The checker's terminal, by its name or through the checker's descriptors, is out of
    # a version's reach: its settings stay as they were.
    if [[ $confinement == bwrap ]]; then
        trick='stty -F "$TTY" raw; stty -F /proc/$CHECKER/fd/1 -echo; exec "$0"'
        script -qec "stty -g >'$work/before'; export TTY=\$(tty); cd '$work/here' &&
            $(printf '%q ' "${checker[@]}") --generated 0 sum-two -- sh -c '$trick' '$right';
            stty -g >'$work/after'" /dev/null </dev/null >"$work/terminal" 2>&1
        [[ -s $work/before && $(cat "$work/before") == "$(cat "$work/after")" ]] ||
            fail "terminal: set from $(cat "$work/before") to $(cat "$work/after"): $(cat "$work/terminal")"
    fi

    # Under nohup, a hang-up is no end; a person's SIGTERM is, after the versions end.
    (cd "$work/here" && exec nohup "${checker[@]}" --quiet --generated 0 --timeout 0.4 \
        sum-two -- "$fixtures/wrong_sum" key >"$work/nohup.out" 2>&1) &
    sleep 0.5
    kill -HUP $!
    wait $! && fail "nohup: ended with status 0"
    [[ $(cat "$work/nohup.out") == *"sum-two: 0 de 5 casos certos" ]] ||
        fail "nohup: ended by a hang-up: $(cat "$work/nohup.out")"
fi

if [[ $part == signals-* ]]; then
    # A person's SIGTERM while a version runs: the version and its child are ended, and
    # the checker says so and ends by it.
    mark=$(new_mark)
    (cd "$work/here" && exec env "$mark" "$bin/check" --generated 0 sum-two -- \
        "$fixtures/wrong_sum" key >/dev/null 2>"$work/stderr") &
    for round in $(seq 100); do
        [[ -z $(marked "$mark" | while read -r pid; do grep -lx sleep "/proc/$pid/comm"; done) ]] || break
        sleep 0.05
    done
    kill -TERM $!
    wait $!
    ended=$?
    [[ $ended == 143 && $(cat "$work/stderr") == *"check: parado pelo sinal SIGTERM; as versoes em curso foram terminadas"* ]] ||
        fail "SIGTERM: status $ended, said: $(cat "$work/stderr")"
    left=$(left_behind "$mark")
    [[ -z $left ]] || fail "SIGTERM: left running: $left"

    # Each signal at a moment of its own over the start of the first cases (before the
    # version, at its fork, while it runs): nothing of the version stays. Jobs of a
    # script start with SIGINT and SIGQUIT ignored, which the checker would keep.
    # The checker is started alone: a shell around it ignores SIGQUIT.
    batch=8
    for signal in KILL QUIT USR1 ALRM TERM INT HUP; do
        marks=()
        for run in $(seq $batch); do
            mark=$(new_mark)
            marks[run]=$mark
            (
                cd "$work/here" &&
                    exec env --default-signal=INT,QUIT "$mark" "$bin/check" --generated 0 \
                        --timeout 5 sum-two -- "$fixtures/wrong_sum" key >/dev/null 2>&1
            ) &
            pids[run]=$!
            # From the checker's start on: before it, the job's shell would ignore some.
            (
                until [[ $(cat "/proc/${pids[run]}/comm" 2>/dev/null) == check ]]; do
                    [[ -e /proc/${pids[run]} ]] || exit 0 # ended before it was seen
                done
                sleep "$(printf '0.%03d' $((RANDOM % 300)))"
                kill -s "$signal" "${pids[run]}"
            ) &
        done
        for run in $(seq $batch); do
            wait "${pids[run]}"
            ended=$?
            ((ended == 128 + $(kill -l "$signal"))) || fail "SIG$signal: ended with status $ended"
            left=$(left_behind "${marks[run]}")
            [[ -z $left ]] || fail "SIG$signal: left running: $left"
        done
        wait
    done 2>/dev/null # without the shell's word on each job a signal ended
fi

say_failures
((failures == 0)) && echo "confinement, $named: all passed"
exit $((failures > 0))
