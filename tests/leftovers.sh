# Sourced by the checker's tests: finds the processes that a checked version left
# behind. Each run of the checker gets a mark in its environment, which all it starts
# inherit, in a namespace of its own or not; the mark's processes still alive once the
# checker has ended are leftovers. Zombies are not: a killed process stays one until its
# new parent waits for it, and some first processes of a container never do.

# A new mark, unique to this test's run.
new_mark() { echo "CHECK_TEST_MARK=$$-$RANDOM$RANDOM"; }

# The processes alive now that carry the mark.
marked() {
    local environ pid
    for environ in $(grep -l -z -x -F -e "$1" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [[ $(awk '/^State:/ {print $2}' "/proc/$pid/status" 2>/dev/null) == [RSDTt] ]] &&
            echo "$pid"
    done
}

# The mark's processes still alive after a while (killed ones take a moment to go, and
# longer on a busy machine of few cores), as "PID NAME" words; nothing when all are gone.
left_behind() {
    local round pids pid
    for round in $(seq 100); do
        pids=$(marked "$1")
        [[ -n $pids ]] || return 0
        sleep 0.1
    done
    for pid in $pids; do
        echo -n "$pid $(cat "/proc/$pid/comm" 2>/dev/null); "
    done
}
