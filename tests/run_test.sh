#!/usr/bin/env bash
# ./run as a person meets it, in parts that run side by side: asked for help or given
# what it cannot run; on a fresh tree started four times at once; without GoogleTest;
# with a build folder broken in the ways a person breaks one; with a typo in a program. Each part works on its
# own copies of the sources, so the build folder of the tree under test is never
# touched; a part named after another reuses the tree that one left.
# Usage: run_test.sh SOURCE_ROOT WORK_FOLDER PART
set -uo pipefail

source_root=$1
part=$3
work=$2/$part
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "${BASH_SOURCE[0]}")/failures.sh"

# A copy of the sources without build folders or lock.
copy_tree() {
    mkdir "$1"
    tar -C "$source_root" --exclude=./.git --exclude='./build' --exclude='./build-*' \
        --exclude=./build.lock --exclude=./web/node_modules -cf - . | tar -C "$1" -xf -
}

# Runs RUN with the given input; leaves its status, output and errors in $status,
# $out and $err. A ./run that hangs is stopped.
run_with() {
    local input=$1
    shift
    status=0
    out=$(printf '%b' "$input" | timeout 300 "$@" 2>"$work/stderr") || status=$?
    err=$(cat "$work/stderr")
}

# expect_run TITLE EXPECTED_STATUS TEXT_IN_OUTPUT INPUT COMMAND...
expect_run() {
    local title=$1 expected=$2 text=$3 input=$4
    shift 4
    run_with "$input" "$@"
    if ((status != expected)) || [[ $out != *"$text"* ]]; then
        fail "$title: status $status (expected $expected), output '$out', errors '$err'"
    fi
}

case $part in
arguments)
    # Help, names that are not programs, options and arguments it does not take.
    tree=$work/plain
    copy_tree "$tree"
    for option in --help -h ""; do
        run_with "" "$tree/run" $option
        ((status == 0)) && [[ $out == Usage:* ]] || fail "./run $option: status $status, '$out'"
        longest=$(awk '{ if (length > n) n = length } END { print n + 0 }' <<<"$out")
        ((longest <= 80)) || fail "./run $option: a line of $longest columns"
        [[ $out == *calculator* ]] || fail "./run $option does not list the programs"
    done
    # A name it does not know: the nearest names, or where the names are listed.
    while IFS='|' read -r word nearest; do
        run_with "" "$tree/run" "$word"
        if [[ -n $nearest ]]; then
            expected="run: unknown program '$word'; did you mean: $nearest?"
        else
            expected="run: unknown program '$word'; ./run --help lists the programs"
        fi
        ((status == 2)) && [[ $err == "$expected" && -z $out ]] ||
            fail "./run '$word': status $status, '$err' (expected '$expected')"
    done <<'CASES'
sum-tow|sum-two
Sum-Two|sum-two
sum_two|sum-two
calculater|calculator
fibonaci|fibonacci-ten
triangle|star-triangle
largest|largest-of-eleven, largest-until-sentinel
calc|calculator
tri|star-triangle
par|parity, parity-five, parity-five-first, parity-tally
xyz|
#|
|
../run|
CASES
    # Refused in one line, before anything is built or served.
    while IFS='|' read -r arguments expected; do
        read -ra words <<<"$arguments"
        run_with "" "$tree/run" "${words[@]}"
        ((status == 2)) && [[ $err == "$expected" && -z $out ]] ||
            fail "./run $arguments: status $status, '$err' (expected '$expected')"
    done <<'CASES'
sum-two extra|run: the programs take no arguments
--help extra|run: --help takes no arguments
-h -h|run: -h takes no arguments
--web extra|run: --web takes no arguments
--web --help|run: --web takes no arguments
--web-typo|run: unknown option '--web-typo'; ./run --help lists the options and the programs
-- sum-two extra|run: the programs take no arguments
-- --help|run: unknown program '--help'; ./run --help lists the programs
-- sum-tow|run: unknown program 'sum-tow'; did you mean: sum-two?
CASES
    # A name far longer than any program's is refused at once, shown cut.
    long=$(printf 'a%.0s' {1..100000})
    started=$SECONDS
    run_with "" "$tree/run" "$long"
    expected="run: unknown program '$(printf 'a%.0s' {1..44})...' (100000 characters); ./run --help lists the programs"
    ((status == 2)) && [[ $err == "$expected" ]] ||
        fail "./run with a name of 100000 letters: status $status, '${err:0:200}'"
    ((SECONDS - started < 5)) || fail "./run took $((SECONDS - started)) s to refuse a name of 100000 letters"
    [[ ! -e $tree/build && ! -e $tree/build-web ]] || fail "a refused ./run built something"
    ;;
first-use)
    # Four started at once on a fresh tree, two of each program: one builds at a time,
    # each runs its program.
    tree=$work/plain
    copy_tree "$tree"
    declare -A answers=([sum-two]='7\n5\n' [neighbours]='41\n')
    declare -A results=([sum-two]='7+5=12' [neighbours]='Sucessor: 42')
    started=(sum-two neighbours sum-two neighbours)
    for i in "${!started[@]}"; do
        name=${started[$i]}
        printf '%b' "${answers[$name]}" | "$tree/run" "$name" >"$work/out.$i" 2>"$work/err.$i" &
    done
    wait
    for i in "${!started[@]}"; do
        name=${started[$i]}
        grep -qF "${results[$name]}" "$work/out.$i" ||
            fail "concurrent ./run $name: '$(cat "$work/out.$i")', errors '$(cat "$work/err.$i")'"
        ! grep -qiE 'failed|error' "$work/err.$i" ||
            fail "concurrent ./run $name said: $(cat "$work/err.$i")"
    done
    grep -qx "run: building sum-two" "$work"/err.* || fail "the first build of sum-two was silent"
    ;;
up-to-date)
    # A build is said, an up-to-date program is not.
    tree=$2/first-use/plain
    expect_run "./run squares" 0 "400" "" "$tree/run" squares
    [[ $err == *"run: building squares"* ]] || fail "the build of squares was silent: '$err'"
    expect_run "./run squares again" 0 "400" "" "$tree/run" squares
    [[ $err != *building* ]] || fail "an up-to-date program was built again: '$err'"
    expect_run "./run -- squares" 0 "400" "" "$tree/run" -- squares

    # Through symbolic links, absolute and relative.
    mkdir "$work/links"
    ln -s "$tree/run" "$work/links/absolute"
    ln -s ../../first-use/plain/run "$work/links/relative"
    for link in absolute relative; do
        expect_run "./run through the $link link" 0 "3+4=7" '3\n4\n' "$work/links/$link" sum-two
    done
    ;;
no-googletest)
    # Without GoogleTest: the configure says so in one line and the programs build; the
    # tests then fail with that line.
    tree=$work/bare
    copy_tree "$tree"
    configure_log=$(cd "$tree" && cmake --preset default -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1)
    configure_status=$?
    mentions=$(grep -c GoogleTest <<<"$configure_log")
    ((configure_status == 0 && mentions == 1)) ||
        fail "configure without GoogleTest: status $configure_status, output: $configure_log"
    expect_run "./run without GoogleTest" 0 "7+5=12" '7\n5\n' "$tree/run" sum-two
    # The test that says so: the tests that need no GoogleTest (of ./run, of the checker,
    # of a made-up program) are run by the tree under test itself, and take minutes.
    test_log=$(cd "$tree" && ctest --preset default -R '^googletest_missing$' 2>&1)
    test_status=$?
    ((test_status != 0)) && [[ $test_log == *"GoogleTest not found"* ]] ||
        fail "tests without GoogleTest: status $test_status, output: $test_log"
    ;;
repairs)
    # A build folder broken as a person breaks one: each is repaired on the next call.
    tree=$2/no-googletest/bare
    rm -rf "$tree/build/bin"
    expect_run "./run after build/bin was deleted" 0 "7+5=12" '7\n5\n' "$tree/run" sum-two
    rm -f "$tree/build/Makefile"
    expect_run "./run after build/Makefile was deleted" 0 "7+5=12" '7\n5\n' "$tree/run" sum-two
    ;;
cmakefiles)
    tree=$2/no-googletest/bare
    rm -rf "$tree/build/CMakeFiles"
    expect_run "./run after build/CMakeFiles was deleted" 0 "7+5=12" '7\n5\n' "$tree/run" sum-two
    ((failures > 0)) || rm -rf "$2/no-googletest"
    ;;
failed-configure)
    # One configure that failed; the next part mends the cause.
    tree=$work/plain
    copy_tree "$tree"
    cp "$tree/CMakeLists.txt" "$work/CMakeLists.txt"
    echo 'message(FATAL_ERROR "a configure that fails")' >>"$tree/CMakeLists.txt"
    expect_run "./run with a failing configure" 1 "" "" "$tree/run" sum-two
    [[ $err == *"run: configuring failed"* ]] || fail "a failing configure was not said: '$err'"
    ;;
mended)
    tree=$2/failed-configure/plain
    cp "$2/failed-configure/CMakeLists.txt" "$tree/CMakeLists.txt"
    expect_run "./run after the failed configure" 0 "7+5=12" '7\n5\n' "$tree/run" sum-two
    ;;
moved)
    # A build folder moved over from a tree that is gone.
    copy_tree "$work/other"
    mv "$2/failed-configure/plain/build" "$work/other/build"
    rm -rf "$2/failed-configure"
    expect_run "./run with the build folder of a tree that is gone" 0 "7+5=12" '7\n5\n' \
        "$work/other/run" sum-two
    ;;
typo)
    # A source that does not compile is not a broken build: the compiler's error comes
    # at once, file and line first, and build/ is left as it is.
    tree=$work/plain
    copy_tree "$tree"
    expect_run "./run sum-two to build it" 0 "7+5=12" '7\n5\n' "$tree/run" sum-two
    cp "$tree/build/CMakeCache.txt" "$work/cache"
    source=$tree/calculations/sum-two.cpp
    cp "$source" "$work/sum-two.cpp"
    while IFS='|' read -r change first_line; do
        cp "$work/sum-two.cpp" "$source"
        sed -i "$change" "$source"
        grep -qvxFf "$work/sum-two.cpp" "$source" || fail "the change '$change' changed nothing"
        run_with "" "$tree/run" sum-two
        mapfile -t said <<<"$err"
        ((status == 1)) && [[ ${said[0]} == "run: building sum-two" && ${said[1]} == $first_line* &&
            ${said[-1]} == "run: building sum-two failed" && $err != *repairing* &&
            $err != *"make["* ]] || fail "./run after '$change': status $status, errors '$err'"
        cmp -s "$work/cache" "$tree/build/CMakeCache.txt" ||
            fail "./run after '$change' configured build/ again"
    done <<'CASES'
s/write(sum);/write(sum)/|calculations/sum-two.cpp:15:15: error:
s/write(sum);/write(total);/|calculations/sum-two.cpp:15:11: error:
s/^int main/int mian/|/usr/bin/ld:
CASES
    cp "$work/sum-two.cpp" "$source"
    expect_run "./run sum-two mended" 0 "7+5=12" '7\n5\n' "$tree/run" sum-two
    ;;
read-only)
    # A clone that cannot be written to (another user's, a read-only mount): a built,
    # up-to-date program runs; one that needs building is refused in one sentence. Root
    # writes anywhere, so there the clone is read by an unprivileged user instead, in a
    # folder that user can reach whatever the folders above this build allow.
    reader=()
    tree=$work/plain
    if ((EUID == 0)); then
        reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        reachable=$(mktemp -d /tmp/run-read-only.XXXXXX)
        chmod 755 "$reachable"
        tree=$reachable/plain
    fi
    copy_tree "$tree"
    expect_run "./run sum-two to build it" 0 "7+5=12" '7\n5\n' "$tree/run" sum-two
    ((EUID == 0)) || chmod -R a-w "$tree"
    expect_run "./run in a clone that is not writable" 0 "7+5=12" '7\n5\n' "${reader[@]}" "$tree/run" sum-two
    [[ -z $err ]] || fail "./run of an up-to-date program in a clone that is not writable said: '$err'"
    touch "$tree/console/console.cpp"
    for name in sum-two neighbours; do # out of date, never built
        expect_run "./run $name to build in a clone that is not writable" 1 "" "" \
            "${reader[@]}" "$tree/run" "$name"
        [[ $err == "run: cannot build $name here: this clone is not writable ($tree)" ]] ||
            fail "./run $name in a clone that is not writable said: '$err'"
    done
    if ((EUID == 0)); then
        rm -rf "$reachable"
    else
        chmod -R u+w "$tree"
    fi
    ;;
*)
    fail "no part named '$part'"
    ;;
esac

if ((failures > 0)); then
    say_failures
    exit 1
fi
# A tree another part goes on with stays until that part has ended.
case $part in
first-use | no-googletest | failed-configure) ;;
up-to-date) rm -rf "$work" "$2/first-use" ;;
*) rm -rf "$work" ;;
esac
echo "every check passed"
