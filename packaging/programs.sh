# What a command that starts the programs by name needs: the listing, the lookup of a
# name, the names nearest to a slip, and the refusals. Sourced by bash (./run, and the
# installed launcher, which has it inlined); the caller sets
#   program_lines  the lines of programs.txt ("name folder answers description | its
#                  Portuguese", # comments)
#   self_name      the name its messages start with
#   self_call      how a person calls it, for the hint after a refusal
#   self_language  en for a developer's command (./run), pt for the learners' launcher:
#                  the language of its listing and its refusals

# Of the same words in English and in Portuguese, those of the caller's language.
in_language() {
    if [[ $self_language == pt ]]; then
        printf '%s\n' "$2"
    else
        printf '%s\n' "$1"
    fi
}

# A program's name: what programs.txt starts its lines with, never its comments.
is_name() { [[ $1 =~ ^[a-z0-9][a-z0-9-]*$ ]]; }

# One line per program, marked "*" when the folder BIN_DIR has no such program.
list_programs() {
    local name folder answers description mark
    while read -r name folder answers description; do
        is_name "$name" || continue
        if [[ $self_language == pt ]]; then
            description=${description#* | }
        else
            description=${description%% | *}
        fi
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

# The program names nearest to a word that is none of them, at most four of those
# equally near: one word of a longer name, the first letters of a name or of one of its
# words, then a slip of a key or two, two letters swapped, capitals. Nothing when none
# is near.
nearest_names() {
    awk -v typed="$1" '
        # Edits that turn a into b (insert, delete, change, swap two neighbours).
        function distance(a, b,    i, j, n, m, cost, best, d) {
            n = length(a); m = length(b)
            for (i = 0; i <= n; i++) d[i, 0] = i
            for (j = 0; j <= m; j++) d[0, j] = j
            for (i = 1; i <= n; i++) {
                for (j = 1; j <= m; j++) {
                    cost = substr(a, i, 1) != substr(b, j, 1)
                    best = d[i - 1, j] + 1
                    if (d[i, j - 1] + 1 < best) best = d[i, j - 1] + 1
                    if (d[i - 1, j - 1] + cost < best) best = d[i - 1, j - 1] + cost
                    if (i > 1 && j > 1 && substr(a, i, 1) == substr(b, j - 1, 1) &&
                        substr(a, i - 1, 1) == substr(b, j, 1) && d[i - 2, j - 2] + 1 < best)
                        best = d[i - 2, j - 2] + 1
                    d[i, j] = best
                }
            }
            return d[n, m]
        }
        /^[a-z0-9]/ { names[++count] = $1 }
        END {
            word = tolower(typed)
            gsub(/[_ ]/, "-", word)
            if (word == "") exit
            # In halves of an edit: the first letters of a name rank just before a slip.
            allowed = 2 * (1 + int(length(word) / 5))
            for (k = 1; k <= count; k++) {
                score[k] = 2 * distance(word, names[k])
                if (length(word) >= 3 && index(names[k], word) == 1 && score[k] > 1) score[k] = 1
                parts = split(names[k], part, "-")
                for (p = 1; p <= parts; p++) {
                    d = 2 * distance(word, part[p])
                    if (length(word) >= 3 && index(part[p], word) == 1 && d > 1) d = 1
                    if (d < score[k]) score[k] = d
                }
            }
            shown = 0
            for (limit = 0; limit <= allowed && shown == 0; limit++)
                for (k = 1; k <= count && shown < 4; k++)
                    if (score[k] == limit) { printf "%s%s", shown ? " " : "", names[k]; shown++ }
        }' <<<"$program_lines"
}

# What follows an option is refused, with status 2, before anything is done.
no_more_arguments() {
    if (($# > 1)); then
        echo "$self_name: $1 $(in_language "takes no arguments" "nao recebe argumentos")" >&2
        exit 2
    fi
}

# An option the caller does not take, refused with status 2.
refuse_option() {
    in_language "$self_name: unknown option '$1'; $self_call --help lists the options and the programs" \
        "$self_name: opcao desconhecida '$1'; $self_call --help lista as opcoes e os programas" >&2
    exit 2
}

# The length of the longest program name.
longest_name() {
    local name rest longest=0
    while read -r name rest; do
        is_name "$name" && ((${#name} > longest)) && longest=${#name}
    done <<<"$program_lines"
    echo "$longest"
}

# Refuses what cannot be run, with status 2: a name that is not a program (with the
# nearest names, if any), or arguments after it. Says nothing and returns when
# NAME ARGS... can run.
refuse_unrunnable() {
    local nearest="" word="'$1'" most
    if [[ -z $(folder_of "$1") ]]; then
        # No program is near a word of more than twice the longest name's length (an
        # edit per five letters at most): it is refused at once, and shown cut.
        most=$((2 * $(longest_name)))
        if ((${#1} > most)); then
            word="'${1:0:most}...' (${#1} $(in_language "characters" "caracteres"))"
        else
            nearest=$(nearest_names "$1")
        fi
        if [[ -n $nearest ]]; then
            in_language "$self_name: unknown program $word; did you mean: ${nearest// /, }?" \
                "$self_name: programa desconhecido $word; voce quis dizer: ${nearest// /, }?" >&2
        else
            in_language "$self_name: unknown program $word; $self_call --help lists the programs" \
                "$self_name: programa desconhecido $word; $self_call --help lista os programas" >&2
        fi
        exit 2
    fi
    if (($# > 1)); then
        in_language "$self_name: the programs take no arguments" \
            "$self_name: os programas nao recebem argumentos" >&2
        exit 2
    fi
}
