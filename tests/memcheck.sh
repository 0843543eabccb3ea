#!/bin/sh
# A launcher for the dialogue runner: "memcheck.sh EXEMPT PATH" runs the program at PATH
# under valgrind's memcheck, which fails it with status 99 and its report on standard
# error at the first memory error or leak. The programs named in EXEMPT (separated by
# commas) run directly: valgrind computes the 80-bit extended format in 64 bits, so
# their results would not be the programs' own.
exempt=$1
shift
case ",$exempt," in
*",${1##*/},"*) exec "$@" ;;
esac
exec valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect "$@"
