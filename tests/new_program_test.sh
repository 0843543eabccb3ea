#!/usr/bin/env bash
# A program added as docs/development.md says (its source, its line in programs.txt, its
# cases in cases/) is taken by every tool with nothing else edited: the build, the
# dialogue tests, the random and truncated dialogues, the checker, ./run, the launcher
# and the package's install, the page's list and the Windows read-me. Works on a copy of
# the sources; the page and the read-me are only configured, not built.
# Usage: new_program_test.sh SOURCE_ROOT WORK_FOLDER
set -uo pipefail

source_root=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "${BASH_SOURCE[0]}")/failures.sh"
trap say_failures EXIT

tree=$work/tree
mkdir "$tree"
tar -C "$source_root" --exclude=./.git --exclude='./build' --exclude='./build-*' \
    --exclude=./build.lock --exclude=./web/node_modules -cf - . | tar -C "$tree" -xf -

# The made-up program, written the way the others are: the frame's header as they
# include it, its questions and its result in Portuguese.
name=double-it
{
    echo "// Reads an integer and writes its double."
    grep -m1 '^#include' "$source_root/calculations/neighbours.cpp"
    cat <<'SOURCE'

using namespace console;

int main() {
    const Integer number = read_integer("Digite um numero inteiro: ");
    write("\n Dobro: ");
    write(number + number);
    final_pause();
    return 0;
}
SOURCE
} >"$tree/calculations/$name.cpp"
sed -i "/^neighbours /a $name                calculations    i         An integer's double | Dobro de um numero inteiro" \
    "$tree/programs.txt"
# Its table, beside the other calculations' and in their chapter.
cases=$tree/cases/calculations.cpp
sed -i '/^const Dialogue neighbours\[\] = {/i\
const Dialogue double_it[] = {\
    {"Seven", "double-it", "7\\n", "Digite um numero inteiro: \\n Dobro: 14"},\
    {"WrapsAboveLargest", "double-it", "1073741824\\n", "Digite um numero inteiro: \\n Dobro: -2147483648"},\
};\
' "$cases"
sed -i 's/{"Neighbours", neighbours},/{"Neighbours", neighbours}, {"DoubleIt", double_it},/' "$cases"
grep -q '"DoubleIt", double_it' "$cases" && grep -q "^$name " "$tree/programs.txt" ||
    { fail "the program could not be added to the copy"; exit 1; }

# The build, and each test program on the new program's cases.
build=$tree/build
if ! cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Debug >"$work/configure.log" 2>&1 ||
    ! cmake --build "$build" -j4 --target dialogue_tests robustness_tests check \
        >"$work/build.log" 2>&1; then
    fail "the copy does not build: $(grep -m3 -i error "$work/configure.log" "$work/build.log")"
    exit 1
fi
bin=$build/bin
[[ $(printf '21\n' | "$bin/$name") == *"Dobro: 42" ]] || fail "$name does not double"
# passed LOG COUNT RUNNER ARGUMENTS...: the runner passes COUNT tests, on the copy's
# programs.
passed() {
    local log=$work/$1.log count=$2
    shift 2
    # GoogleTest's own summary, also where the test presets ask for brief output.
    GTEST_BRIEF=0 CONSOLE_PROGRAM_DIR=$bin "$@" >"$log" 2>&1 &&
        grep -q "^\[  PASSED  \] $count tests\?\.$" "$log"
}
passed dialogues 2 "$build/tests/dialogue_tests" --gtest_filter='DoubleIt/*' ||
    fail "the dialogue tests do not run its 2 cases: $(tail -3 "$work/dialogues.log")"
passed tables 1 "$build/tests/dialogue_tests" --gtest_filter='DialogueTables.*' ||
    fail "its table is not taken as its own: $(tail -3 "$work/tables.log")"
passed robustness 2 "$build/tests/robustness_tests" --gtest_filter='*/double_it' ||
    fail "the robustness tests do not run it: $(tail -3 "$work/robustness.log")"
out=$("$bin/check" "$name" -- "$bin/$name" 2>&1)
[[ $out =~ ^$name:\ ([0-9]+)\ de\ ([0-9]+)\ casos\ certos$ && ${BASH_REMATCH[1]} == "${BASH_REMATCH[2]}" ]] ||
    fail "the checker does not take it: $out"
# A version that is wrong is told apart: the checker asks the new program's questions.
wrong=$work/wrong-$name
cat >"$wrong" <<'SCRIPT'
#!/bin/sh
read number
printf 'Digite um numero inteiro: \n Dobro: %s' "$number"
SCRIPT
chmod +x "$wrong"
out=$("$bin/check" "$name" -- "$wrong" 2>&1)
[[ $out =~ $name:\ ([0-9]+)\ de\ ([0-9]+)\ casos\ certos && ${BASH_REMATCH[1]} -lt ${BASH_REMATCH[2]} ]] ||
    fail "the checker does not fail a wrong version: $out"

# The listings of ./run and of the installed launcher, and the launcher's run of it. (an apostrophe in its line, which the launcher quotes)
listed="$name +An integer's double"
[[ $("$tree/run" --help) =~ $listed ]] || fail "./run --help does not list it"
installed=$work/installed
cmake --install "$build" --prefix "$installed" --component programs >/dev/null 2>&1 ||
    fail "the programs do not install"
[[ $("$installed/bin/console-programs" --help) =~ $name\ +Dobro\ de\ um\ numero\ inteiro ]] ||
    fail "the installed launcher does not list it"
[[ $(printf '21\n' | "$installed/bin/console-programs" "$name") == *"Dobro: 42" ]] ||
    fail "the installed launcher does not run it"

# The page's list and the Windows read-me, from a configure of those builds.
if ! command -v emcmake >/dev/null; then
    echo "new_program_test: no emscripten, the page's list not tried"
elif [[ ! -d $source_root/web/node_modules ]]; then
    echo "new_program_test: no page packages (npm ci --prefix web), the page's list not tried"
else
    ln -s "$source_root/web/node_modules" "$tree/web/node_modules"
    if NODE_PATH=/usr/share/nodejs emcmake cmake -S "$tree" -B "$tree/build-web" \
        -DBUILD_TESTING=OFF >"$work/web.log" 2>&1; then
        grep -q "\"name\": \"$name\", \"folder\": \"calculations\", \"description\": \"Dobro de um numero inteiro\"" \
            "$tree/build-web/site/programs.json" || fail "the page's list lacks it"
        [[ -f $tree/build-web/site/source/$name.cpp ]] || fail "the page lacks its source"
    else
        fail "the page does not configure: $(grep -m3 -i error "$work/web.log")"
    fi
fi
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    if cmake -S "$tree" -B "$tree/build-windows" -DBUILD_TESTING=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/toolchains/windows-mingw.cmake" \
        >"$work/windows.log" 2>&1; then
        grep -q "  $name.exe  *Dobro de um numero inteiro" "$tree/build-windows/packaging/LEIA-ME.txt" ||
            fail "the Windows read-me does not list it"
    else
        fail "the Windows build does not configure: $(grep -m3 -i error "$work/windows.log")"
    fi
else
    echo "new_program_test: no MinGW, the Windows read-me not tried"
fi

# A line the build cannot take stops the configure, saying which and why.
echo "triple-it  calculations  3x  Triple of an integer | Triplo" >>"$tree/programs.txt"
if cmake "$build" >"$work/refused.log" 2>&1 ||
    ! grep -q "triple-it asks for '3x'" "$work/refused.log"; then
    fail "a line with answers of no kind is not refused: $(grep -m2 -i error "$work/refused.log")"
fi
((failures == 0))
