#!/bin/sh
# The native programs hold nothing of the web page's statement steps: no symbol of the
# trace runtime, nor of the instrumented copies' watches. Each program's own symbols are
# there (the frame's), so a stripped binary cannot pass for a clean one.
#   no_trace_test.sh PROGRAM...
status=0
for program in "$@"; do
    symbols=$(nm -C "$program") || exit 1
    if ! printf '%s\n' "$symbols" | grep -q 'console::'; then
        echo "$program: no symbols of the frame to look among"
        status=1
    elif printf '%s\n' "$symbols" | grep -E 'console::trace|console_trace'; then
        echo "$program: holds the page's trace runtime"
        status=1
    fi
done
exit $status
