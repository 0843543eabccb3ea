#!/usr/bin/env bash
# The release as a teacher gets it: each archive unpacked into an empty folder and a
# dialogue run from there (the Windows one under wine), the .deb checked by lintian and
# installed into a throw-away root, the page's zip served by a plain static web host
# under a folder of its own and opened in headless Chromium, and opened from the disk;
# a right and a wrong version of a learner's through each archive's checker, one alone
# and as a class; and each archive holds what docs/packages.md lists, nothing more.
# Usage: packaging/release-test.sh [BUILD_DIR]   (after cmake --workflow --preset release
# and npm ci --prefix web; BUILD_DIR is build-release/ by default)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build-release}" && pwd) || exit 1
packages=$build/packages
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
mapfile -t names < <(awk '/^[a-z]/ {print $1}' "$root/programs.txt")
work=$(mktemp -d)
server=""
cleanup() {
    [[ -z $server ]] || kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
passed=0
failed=0

# check TITLE COMMAND...: runs one check, its output shown only when it fails.
check() {
    local title=$1 log=$work/check.log
    shift
    if "$@" >"$log" 2>&1; then
        echo "ok      $title"
        passed=$((passed + 1))
    else
        echo "FAILED  $title"
        sed 's/^/        /' "$log"
        failed=$((failed + 1))
    fi
}

# same_lines EXPECTED_FILE ACTUAL_FILE: both sorted, the difference shown.
same_lines() { diff -u <(sort "$1") <(sort "$2"); }

# What sum-two writes for 7 and 5 when its input is not a terminal.
printf 'Digite um numero: \nDigite outro numero: \n \n \n 7+5=12' >"$work/sum-two.expected"

# dialogue COMMAND...: sum-two's dialogue through COMMAND, compared byte for byte.
dialogue() {
    printf '7\n5\n' | "$@" >"$work/sum-two.out" || return 1
    cmp "$work/sum-two.expected" "$work/sum-two.out" || {
        od -c "$work/sum-two.out" | head -8
        return 1
    }
}

# The files of a Linux tree as installed: PREFIX is what each line starts with.
linux_files() {
    local name
    echo "$1bin/console-programs"
    for name in "${names[@]}" check; do echo "$1lib/console-programs/$name"; done
    echo "$1share/doc/console-programs/LEIA-ME.txt"
    echo "$1share/doc/console-programs/LICENSE"
    echo "$1share/man/man1/console-programs.1.gz"
}

# The launcher speaks Portuguese, as the programs and the read-mes do: its listing is
# programs.txt's names with their Portuguese descriptions, in order, and it refuses
# what ./run refuses, with the same status, in a line of its own language.
launcher_behaves() {
    local launcher=$1 arguments expected words status run_status
    diff -u <(sed -n 's/^\([a-z0-9-]*\) .* | \(.*\)$/\1 \2/p' "$root/programs.txt") \
        <("$launcher" --help | sed -n '/^Programas/,$p' | tail -n +2 | cut -c5- | tr -s ' ') ||
        return 1
    while IFS='|' read -r arguments expected; do
        read -ra words <<<"$arguments"
        status=0
        "$launcher" "${words[@]}" >"$work/out" 2>"$work/err" </dev/null || status=$?
        [[ $status == 2 && ! -s $work/out && $(<"$work/err") == "$expected" ]] || {
            echo "$arguments: status $status, '$(<"$work/err")' (expected '$expected')"
            return 1
        }
        run_status=0
        "$root/run" "${words[@]}" >/dev/null 2>&1 </dev/null || run_status=$?
        [[ $run_status == "$status" ]] || {
            echo "$arguments: ./run ends with status $run_status"
            return 1
        }
    done <<'CASES'
sum-tow|console-programs: programa desconhecido 'sum-tow'; voce quis dizer: sum-two?
largest|console-programs: programa desconhecido 'largest'; voce quis dizer: largest-of-eleven, largest-until-sentinel?
xyz|console-programs: programa desconhecido 'xyz'; console-programs --help lista os programas
parity 7|console-programs: os programas nao recebem argumentos
-- sum-tow|console-programs: programa desconhecido 'sum-tow'; voce quis dizer: sum-two?
--help extra|console-programs: --help nao recebe argumentos
--typo|console-programs: opcao desconhecida '--typo'; console-programs --help lista as opcoes e os programas
CASES
    # No English in what a learner reads: the help, and the manual page beside it.
    ! "$launcher" --help | sed 's/^  [* ] [a-z0-9-]*//' | grep -wiE "$english" || return 1
    ! zcat "$(dirname "$launcher")/../share/man/man1/console-programs.1.gz" | grep -wiE "$english"
}
# Words of English that no Portuguese text holds.
english='the|this|and|of|runs|lists|with|from'


# A class of two learners' versions, one right and one wrong above the 32-bit range,
# from the checker's own test class.
mkdir "$work/turma"
cp "$root/tests/checker/class/ana.py" "$root/tests/checker/class/davi.sh" "$work/turma/"

# A teacher's grading through a launcher's --check: one version alone, then the class,
# whose table has a row for each.
launcher_grades() {
    local table status=0
    "$1" --check --generated 2 sum-two -- python3 "$work/turma/ana.py" || return 1
    table=$("$1" --check --class "$work/turma" --generated 2 sum-two) || status=$?
    echo "$table"
    [[ $status == 1 && $table == *"ana.py   7 de 7 casos certos"* &&
        $table == *"davi.sh  4 de 7 casos certos  numero diferente"* ]]
}

# No program asks for a loader: each runs on any Linux of its processor.
all_static() {
    local name
    for name in "${names[@]}" check; do
        if readelf -lW "$1/$name" | grep -q 'program interpreter'; then
            echo "$name is linked dynamically"
            return 1
        fi
    done
}

linux_archive() {
    local top=console-programs-$version-linux-x86_64
    local archive=$packages/$top.tar.gz
    tar -tzf "$archive" | grep -v '/$' >"$work/tgz.actual" || return 1
    linux_files "$top/" >"$work/tgz.expected"
    check "the Linux archive holds the programs, the launcher and the read-me" \
        same_lines "$work/tgz.expected" "$work/tgz.actual"
    mkdir "$work/linux" && tar -C "$work/linux" -xzf "$archive"
    local unpacked=$work/linux/$top
    check "the Linux archive's programs are static" all_static "$unpacked/lib/console-programs"
    check "a dialogue through the unpacked launcher" \
        dialogue "$unpacked/bin/console-programs" sum-two
    check "a dialogue through the unpacked launcher after --" \
        dialogue "$unpacked/bin/console-programs" -- sum-two
    ln -s "$unpacked/bin/console-programs" "$work/linked-launcher"
    check "a dialogue through a symbolic link to the launcher" \
        dialogue "$work/linked-launcher" sum-two
    check "the launcher lists and refuses in Portuguese, as ./run does in English" \
        launcher_behaves "$unpacked/bin/console-programs"
    check "a version and a class graded through the unpacked launcher" \
        launcher_grades "$unpacked/bin/console-programs"
}

# cmake --install into an empty prefix puts the same tree there.
plain_install() {
    cmake --install "$build" --prefix "$work/prefix" >/dev/null || return 1
    (cd "$work/prefix" && find . -type f -o -type l) | sed 's|^\./||' >"$work/install.actual"
    linux_files "" >"$work/install.expected"
    same_lines "$work/install.expected" "$work/install.actual" &&
        dialogue "$work/prefix/bin/console-programs" sum-two
}

# dpkg's own database in an empty root; what the package depends on is this machine's.
deb_installs() {
    local target=$work/root
    mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
    : >"$target/var/lib/dpkg/status"
    dpkg --root="$target" --force-depends --force-script-chrootless -i "$1" || return 1
    dialogue "$target/usr/bin/console-programs" sum-two || return 1
    launcher_behaves "$target/usr/bin/console-programs" || return 1
    launcher_grades "$target/usr/bin/console-programs" || return 1
    dpkg --root="$target" --force-depends --force-script-chrootless -r console-programs ||
        return 1
    if [[ -n $(find "$target/usr" -type f) ]]; then
        echo "left after removal:" && find "$target/usr" -type f
        return 1
    fi
}

debian_package() {
    local deb=$packages/console-programs_${version}_amd64.deb
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' >"$work/deb.actual"
    {
        linux_files ""
        echo share/doc/console-programs/copyright
        echo share/doc/console-programs/changelog.gz
    } >"$work/deb.expected"
    check "the .deb holds the programs, the launcher, the read-me and Debian's files" \
        same_lines "$work/deb.expected" "$work/deb.actual"
    check "lintian finds no error in the .deb" lintian --fail-on error "$deb"
    check "the .deb installs into an empty root, runs there and is removed whole" \
        deb_installs "$deb"
}

# wine ARGS...: a program of the unpacked zip under wine, from its folder.
wine_run() {
    local wine
    wine=$(command -v /usr/lib/wine/wine64 wine64 wine | head -n 1)
    [[ -n $wine ]] || { echo "no wine" && return 1; }
    WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" "$@"
}

wine_dialogue() { (cd "$1" && dialogue wine_run sum-two.exe); }

# check.exe grades a class of two learners' programs: the right one is the zip's own
# sum-two.exe, the wrong one another of its programs.
wine_grades() {
    local table status=0
    mkdir "$work/turma-windows"
    cp "$1/sum-two.exe" "$work/turma-windows/ana.exe"
    cp "$1/parity.exe" "$work/turma-windows/bruno.exe"
    table=$(cd "$1" && wine_run check.exe --class "Z:${work//\//\\}\\turma-windows" \
        --generated 2 sum-two) || status=$?
    table=${table//$'\r'/}
    echo "$table"
    [[ $status == 1 && $table == *"ana.exe    7 de 7 casos certos"* &&
        $table == *"bruno.exe  0 de 7 casos certos  texto diferente"* ]]
}

# Every line of the read-me ends in CRLF, as Notepad shows it.
crlf_only() { ! grep -qv $'\r$' "$1"; }

# The read-me's table: each program on a line of its own, its name and then, after a
# blank or more, its description.
programs_described() {
    local name
    for name in "${names[@]}"; do
        grep -q "^  $name\.exe  *[A-Z]" "$1" || {
            echo "no line for $name.exe:" && grep -F "$name.exe" "$1"
            return 1
        }
    done
}

windows_archive() {
    local top=console-programs-$version-windows-x86_64
    local archive=$packages/$top.zip name
    zipinfo -1 "$archive" | grep -v '/$' >"$work/zip.actual"
    {
        for name in "${names[@]}" check; do echo "$top/$name.exe"; done
        echo "$top/LEIA-ME.txt"
        echo "$top/LICENSE.txt"
    } >"$work/zip.expected"
    check "the Windows zip holds the programs and the read-me" \
        same_lines "$work/zip.expected" "$work/zip.actual"
    mkdir "$work/windows" && unzip -q "$archive" -d "$work/windows"
    check "a dialogue under wine from the unpacked zip" wine_dialogue "$work/windows/$top"
    check "a class graded by check.exe under wine" wine_grades "$work/windows/$top"
    check "the Windows read-me has CRLF line ends" crlf_only "$work/windows/$top/LEIA-ME.txt"
    check "the Windows read-me describes every program" \
        programs_described "$work/windows/$top/LEIA-ME.txt"
}

# Python's plain static server, on a free port, from the folder above the site's own;
# with a TYPE, one that serves .wasm as that, as hosts that do not know the type do.
site_opens() {
    local wasm_type=${1-}
    (cd "$work/host" && exec python3 -u -c '
import http.server, sys
handler = http.server.SimpleHTTPRequestHandler
if sys.argv[1]:
    handler.extensions_map = {**handler.extensions_map, ".wasm": sys.argv[1]}
http.server.test(handler, port=0, bind="127.0.0.1")' "$wasm_type") >"$work/http.log" 2>&1 &
    server=$!
    local port=""
    for _ in $(seq 50); do
        port=$(sed -n 's/^Serving HTTP on .* port \([0-9]*\) .*/\1/p' "$work/http.log")
        [[ -n $port ]] && break
        sleep 0.1
    done
    [[ -n $port ]] || { cat "$work/http.log" && return 1; }
    local address=http://127.0.0.1:$port/turma/ status=0 served
    served=$(python3 -c 'import sys, urllib.request
print(urllib.request.urlopen(sys.argv[1]).headers.get_content_type())' "${address}console.wasm")
    if [[ -n $wasm_type && $served != "$wasm_type" ]]; then
        echo "console.wasm served as $served, not $wasm_type"
        status=1
    fi
    ((status != 0)) || node "$root/packaging/site-check.js" "$address" || status=1
    kill "$server" && wait "$server" 2>/dev/null
    server=""
    return "$status"
}

site_archive() {
    local archive=$packages/console-programs-$version-web.zip
    zipinfo -1 "$archive" | grep -v '/$' >"$work/site.actual"
    {
        (cd "$build/web/site" && find . -type f) | sed 's|^\./||'
        echo LICENSE
        echo LICENSE-xterm
    } >"$work/site.expected"
    check "the site zip holds the whole site and its licences at its top" \
        same_lines "$work/site.expected" "$work/site.actual"
    mkdir -p "$work/host/turma" && unzip -q "$archive" -d "$work/host/turma"
    check "the unpacked site works from a plain static host, in a folder" site_opens
    check "the unpacked site works from a host that serves .wasm as any other file" \
        site_opens application/octet-stream
    check "the unpacked site works opened from the disk" \
        node "$root/packaging/site-check.js" "file://$work/host/turma/index.html"
}

for archive in $packages/console-programs-$version-linux-x86_64.tar.gz \
    $packages/console-programs_${version}_amd64.deb \
    $packages/console-programs-$version-windows-x86_64.zip \
    $packages/console-programs-$version-web.zip; do
    check "$(basename "$archive") is there" test -f "$archive"
done
# Only what is handed out: the four archives.
handed_out() {
    diff -u <(printf '%s\n' console-programs-$version-linux-x86_64.tar.gz \
        console-programs_${version}_amd64.deb console-programs-$version-windows-x86_64.zip \
        console-programs-$version-web.zip | sort) <(ls -A "$packages" | sort)
}
check "the packages folder holds the four archives and nothing else" handed_out
linux_archive
check "cmake --install puts the same tree into a prefix" plain_install
debian_package
windows_archive
site_archive

echo "release: $passed passed, $failed failed"
((failed == 0))
