# What a command that starts the programs by name needs: the listing, the lookup of a
# name and the refusals. Sourced by bash; the caller sets
#   program_lines  the lines of programs.txt ("name folder description", # comments)
#   self_name      the name its messages start with
#   self_call      how a person calls it, for the hint after a refusal

# A program's name: what programs.txt starts its lines with, never its comments.
is_name() { [[ $1 =~ ^[a-z0-9][a-z0-9-]*$ ]]; }

# One line per program, marked "*" when the folder BIN_DIR has no such program.
list_programs() {
    local name folder description mark
    while read -r name folder description; do
        is_name "$name" || continue
        mark=" "
        [[ -x $1/$name ]] || mark="*"
        printf '  %s %-22s  %.50s\n' "$mark" "$name" "$description"
    done <<<"$program_lines"
}

# The folder of a known program, or nothing.
folder_of() {
    local name folder description
    is_name "$1" || return 0
    while read -r name folder description; do
        if [[ $name == "$1" ]]; then
            echo "$folder"
            return 0
        fi
    done <<<"$program_lines"
}

# Refuses what cannot be run, with status 2: a name that is not a program, or arguments
# after it. Says nothing and returns when NAME ARGS... can run.
refuse_unrunnable() {
    if [[ -z $(folder_of "$1") ]]; then
        echo "$self_name: unknown program '$1'; $self_call --help lists the programs" >&2
        exit 2
    fi
    if (($# > 1)); then
        echo "$self_name: the programs take no arguments" >&2
        exit 2
    fi
}
