/*
 * Compares a program's run with the expected case, names the first difference and words it in
 * Portuguese for the terminal or as JSON for other tools. judge finds where the two outputs part
 * and turns that, with how the run ended, into a Verdict; report_block and json then read the
 * Verdict beside the same Case and Outcome, so all three must belong together. Offsets and columns
 * count bytes, from 0 and from 1, and a line of 0 means that the outputs did not differ. Nothing
 * here keeps state between calls.
 */
#include "report.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string_view>

namespace checker {

namespace {

// As a `marked` argument it means that no byte is marked; being npos, it can never equal a real
// index.
constexpr std::size_t same = std::string::npos;

// Plain range tests hold for any char: a byte above 0x7f, negative where char is signed, is simply
// not a digit, whereas std::isdigit would need a cast first.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_sign(char c) { return c == '-' || c == '+'; }

// Whether the text continues at `at` with the word, in capitals or not.
bool word_at(std::string_view text, std::size_t at, std::string_view word) {
    // `at` may equal the length but not pass it, or this unsigned subtraction would wrap and let
    // the loop read beyond the text.
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t letter = 0; letter < word.size(); ++letter) {
        // Setting bit 0x20 turns a capital into its small letter, 'N' (0x4e) into 'n' (0x6e), so
        // `word` has to be given in small letters.
        if ((text[at + letter] | 0x20) != word[letter]) {
            return false;
        }
    }
    return true;
}

// Not-a-number and the infinities, which each language spells its own way: `nan`,
// `-nan`, `NaN`, `nan(ind)`; `inf`, `-inf`, `Infinity`. The sign of a NaN means nothing.
enum class Special { none, nan, infinity, minus_infinity };

// `end` is one past the last byte of the spelling, its sign and any parenthesis included, and
// means something only when `value` is not none.
struct Spelling {
    Special value = Special::none;
    std::size_t end = 0;
};

// Reads an optional sign, then the word, then checks that the word stops there. "-inf" at 0 gives
// minus_infinity and end 4; "info" gives none, because a letter follows "inf".
Spelling special_at(std::string_view text, std::size_t at) {
    const std::size_t start = at;
    const bool minus = at < text.size() && text[at] == '-';
    at += at < text.size() && is_sign(text[at]) ? 1 : 0;
    // Only an unsigned word is tested against the byte before it: a sign already separates it, so
    // "x-inf" holds a -inf at 1 while the "nan" in "banana" is refused.
    if (at == start && start > 0 && (is_letter(text[start - 1]) || is_digit(text[start - 1]))) {
        return {}; // within a word
    }
    Spelling spelling;
    if (word_at(text, at, "nan")) {
        spelling = {Special::nan, at + 3};
        if (spelling.end < text.size() && text[spelling.end] == '(') {
            // For "nan(ind)" the parenthesis opens at 3 and closes at 7, so the end becomes 8.
            // With no close within 16 bytes the "(" is left as ordinary text and the spelling ends
            // before it.
            const std::size_t close = text.find(')', spelling.end);
            if (close != std::string_view::npos && close - spelling.end <= 16) {
                spelling.end = close + 1;
            }
        }
    } else if (word_at(text, at, "inf")) {
        // The long form is tried as well, so that "Infinity" ends after 8 letters; taken as 3, the
        // "i" that follows would make the check below reject it.
        spelling = {minus ? Special::minus_infinity : Special::infinity,
                    at + (word_at(text, at, "infinity") ? 8 : 3)};
    } else {
        return {};
    }
    if (spelling.end < text.size() &&
        (is_letter(text[spelling.end]) || is_digit(text[spelling.end]))) {
        return {}; // a word that starts so
    }
    return spelling;
}

// The end of the number that starts at `at`, digits with a point and an exponent or a
// spelling of a special value; `at` where none starts.
std::size_t number_end(std::string_view text, std::size_t at) {
    if (const Spelling spelling = special_at(text, at); spelling.value != Special::none) {
        return spelling.end;
    }
    // A sign, digits, then a point and more digits: "-2.50" runs to 5, and "5." and ".5" both
    // count. Digits are tallied on both sides of the point together.
    std::size_t end = at + (at < text.size() && is_sign(text[at]) ? 1 : 0);
    std::size_t digits = 0;
    while (end < text.size() && is_digit(text[end])) {
        ++end, ++digits;
    }
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && is_digit(text[end])) {
            ++end, ++digits;
        }
    }
    // A lone sign or point is no number, and neither is a letter, so the caller gets `at` back as
    // an empty result.
    if (digits == 0) {
        return at;
    }
    // The exponent is taken only when a digit follows it: "1e+3" ends at 4, but "1em" ends at 1
    // and leaves the "e" to the text.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        exponent += exponent < text.size() && is_sign(text[exponent]) ? 1 : 0;
        if (exponent < text.size() && is_digit(text[exponent])) {
            end = exponent;
            while (end < text.size() && is_digit(text[end])) {
                ++end;
            }
        }
    }
    return end;
}

// What a number may be made of, letters too: a special value is spelled in them.
bool in_number(char c) {
    return is_digit(c) || c == '.' || is_sign(c) || c == 'e' || c == 'E' || is_letter(c) ||
           c == '(' || c == ')';
}

// A half-open range of bytes, from `start` up to but not including `end`.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    bool empty() const { return end == start; }
};

// The number of the text that holds the byte at `at`, or ends just before it; empty
// where there is none.
Span number_around(std::string_view text, std::size_t at) {
    // Walking back may overshoot into letters or an earlier number, so this only finds a place to
    // begin. The 64 bytes bound the walk over a long unbroken run.
    std::size_t from = at;
    while (from > 0 && at - from < 64 && in_number(text[from - 1])) {
        --from;
    }
    // Reads numbers forward from there until one reaches `at`. In "10-25" with `at` 4, "10" ends
    // at 2, too early, and reading resumes at 2, where "-25" ends at 5: the span is {2, 5}. A
    // place where no number starts is passed one byte at a time.
    for (std::size_t start = from; start <= at && start < text.size();) {
        const std::size_t end = number_end(text, start);
        if (end >= at && end > start) {
            return {start, end};
        }
        start = end > start ? end : start + 1;
    }
    return {at, at};
}

// Where the two dialogues first part, in each; the same spelling of a special value in
// both is no difference. Nothing where they are the same.
struct Parting {
    std::size_t expected;
    std::size_t received;
};

// Alternates between running to the next unequal byte and stepping over a special value spelled
// differently on each side. After such a step the two offsets may no longer be equal, which is why
// both are returned.
std::optional<Parting> first_difference(std::string_view expected, std::string_view received) {
    std::size_t resumed = 0, at = 0, received_at = 0;
    for (;;) {
        // The form with both ends is needed: the texts may differ in length, and the shorter one
        // must stop the comparison.
        const auto where = std::mismatch(
            expected.begin() + static_cast<std::ptrdiff_t>(at), expected.end(),
            received.begin() + static_cast<std::ptrdiff_t>(received_at), received.end());
        const std::size_t moved = static_cast<std::size_t>(where.first - expected.begin()) - at;
        at += moved, received_at += moved;
        if (at == expected.size() && received_at == received.size()) {
            return std::nullopt;
        }
        // Back to the start of the word, and its sign, that the two share so far.
        std::size_t back = 0;
        // The bytes may part inside or after a word: "inf" and "infinity" part at 3, and only from
        // 0 can either be recognised. Going no further back than `resumed` keeps to bytes that
        // both texts share, so the same `back` is valid in each.
        while (back < at - resumed && is_letter(expected[at - back - 1])) {
            ++back;
        }
        back += back < at - resumed && is_sign(expected[at - back - 1]) ? 1 : 0;
        // With "-nan(ind)" against "nan", the parting is at 0, both values are nan, and the
        // comparison resumes at 9 and 3. "inf" against "-inf" has two different values and is a
        // real parting.
        const Spelling wanted = special_at(expected, at - back);
        const Spelling got = special_at(received, received_at - back);
        // Skipped only forward, so that the comparison always ends.
        if (wanted.value == Special::none || wanted.value != got.value || wanted.end < at ||
            got.end < received_at || (wanted.end == at && got.end == received_at)) {
            return Parting{at, received_at};
        }
        at = wanted.end, received_at = got.end, resumed = at;
    }
}

// The line of the text that holds the byte at `at`, with its line feed if it has one.
std::string_view line_at(std::string_view text, std::size_t at) {
    // The search starts one byte before `at`, so a line feed belongs to the line it ends. When
    // there is none before, npos + 1 wraps to 0, the start of the text. An `at` equal to the
    // length, just after a final line feed, gives an empty line.
    const std::size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
    const std::size_t feed = text.find('\n', start);
    return text.substr(start,
                       feed == std::string_view::npos ? std::string_view::npos : feed - start + 1);
}

// A long line is shown around the byte that differs, at most this many bytes each side.
constexpr std::size_t reach = 60;

std::string visible(std::string_view line, std::size_t marked, std::size_t *column);

// The start of a text, visible as below, and its length when it goes on.
std::string excerpt(std::string_view text, std::size_t limit) {
    // The limit counts bytes of the text before escaping, so what is shown can be longer. No byte
    // is marked, so the shortening around a mark in visible never applies.
    if (text.size() <= limit) {
        return visible(text, same, nullptr);
    }
    return visible(text.substr(0, limit), same, nullptr) + "... (" + std::to_string(text.size()) +
           " bytes)";
}

// A line as it would stand in a program's text, between quotes, so that blanks at its
// end and its line feed show; `marked` is the byte whose column is returned.
std::string visible(std::string_view line, std::size_t marked, std::size_t *column) {
    // The column returned is an index into the escaped text, opening quote included: for a, tab, b
    // with byte 2 marked it is 4. A caller that marks a byte of a long line must pass a column
    // pointer, since the shortened form adds to it.
    std::string text;
    if (marked != same && line.size() > 2 * reach) {
        // With a line of 300 bytes and byte 200 marked, bytes 140 to 259 are shown and the mark
        // becomes 60. That piece is at most 120 bytes long, so the inner call does not shorten
        // again.
        const std::size_t from = marked > reach ? marked - reach : 0;
        const std::string_view rest = line.substr(from, 2 * reach);
        std::string shown = visible(rest, marked - from, column);
        if (from > 0) {
            shown = "..." + shown;
            *column += 3;
        }
        return from + rest.size() < line.size() ? shown + "..." : shown;
    }
    text = "\"";
    // The loop goes one step past the last byte so that a mark at the very end, where one text
    // stops short, still gets its column.
    for (std::size_t at = 0; at <= line.size(); ++at) {
        if (at == marked && column != nullptr) {
            *column = text.size();
        }
        if (at == line.size()) {
            break;
        }
        const unsigned char c = static_cast<unsigned char>(line[at]);
        switch (c) {
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\r':
            text += "\\r";
            break;
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            // Bytes outside printable ASCII are written as \xNN, one escape for each byte even
            // within a UTF-8 letter. All that is shown is then one column wide, and the caret
            // under it stays aligned.
            if (c < 0x20 || c >= 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                text += escaped;
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text + "\"";
}

// The length of the well-formed UTF-8 sequence that starts the text, 0 for a byte that
// starts none: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8_length(std::string_view text) {
    // The text must hold at least one byte, as the lead is read unchecked.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms. The narrower
    // second-byte ranges below do the same for e0 and f0, keep out surrogates after ed, and stop
    // at U+10FFFF after f4.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    // The length is tested before the second byte is read, so a sequence cut off at the end of the
    // text counts as malformed and is not read past.
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t at = 2; at < length; ++at) {
        if (byte(at) < 0x80 || byte(at) > 0xbf) {
            return 0;
        }
    }
    return length;
}

// Valid UTF-8 stands as it is; a byte that is no part of it stands as \u00XX, which
// therefore always means that byte.
std::string json_string(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = utf8_length(text.substr(at));
            if (length > 0) {
                quoted += text.substr(at, length);
                at += length;
                continue;
            }
        }
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
        ++at;
    }
    return quoted + "\"";
}

// Returns a suffix to put after the signal's number, empty for a signal not listed. The guarded
// signals are not defined on every system.
std::string signal_name(int signal) {
    switch (signal) {
    case SIGSEGV:
        return " (SIGSEGV, acesso invalido a memoria)";
    case SIGABRT:
        return " (SIGABRT, abortado)";
    case SIGFPE:
        return " (SIGFPE, erro aritmetico, como divisao inteira por zero)";
    case SIGILL:
        return " (SIGILL, instrucao ilegal)";
#ifdef SIGBUS
    case SIGBUS:
        return " (SIGBUS)";
#endif
#ifdef SIGKILL
    case SIGKILL:
        return " (SIGKILL)";
#endif
#ifdef SIGXFSZ
    case SIGXFSZ:
        return " (SIGXFSZ, escreveu um arquivo maior que o limite)";
    case SIGXCPU:
        return " (SIGXCPU, usou o processador alem do limite)";
#endif
    case SIGTERM:
        return " (SIGTERM)";
    default:
        return "";
    }
}

// Whole MiB, rounded down: 1572864 bytes read as "1 MiB".
std::string megabytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

// False for an empty text, and a line feed is not a blank here.
bool only_blanks(std::string_view text) {
    return !text.empty() && text.find_first_not_of(" \t") == std::string_view::npos;
}

// These words are the "kind" values in the JSON, so changing one changes what its readers see.
const char *kind_name(Difference kind) {
    switch (kind) {
    case Difference::none:
        return "certo";
    case Difference::text:
        return "texto";
    case Difference::number:
        return "numero";
    case Difference::missing:
        return "falta-saida";
    case Difference::extra:
        return "saida-a-mais";
    case Difference::status:
        return "status";
    case Difference::not_ended:
        return "nao-terminou";
    case Difference::crashed:
        return "sinal";
    case Difference::endless:
        return "saida-sem-fim";
    }
    return "";
}

// Wraps text in a terminal colour sequence and resets it after, or returns it unchanged when off.
// Widths must be measured before painting, since the sequences add bytes that take no room on the
// screen.
struct Paint {
    bool on;
    std::string operator()(const char *code, const std::string &text) const {
        return on ? "\x1b[" + std::string(code) + "m" + text + "\x1b[0m" : text;
    }
};

// Whether the two differ in a number: the numbers at the parting, which start at the
// same place of the text the two share, are not the same.
bool number_differs(std::string_view expected, std::string_view received, const Parting &at) {
    // "12" against "13" part at 1, inside numbers that both start 1 byte earlier, so the number
    // differs. "12" before a line feed against "12" before a space part at 2: both spans are "12",
    // the comparison of spans finds them equal, and the difference is one of text.
    const Span wanted = number_around(expected, at.expected);
    const Span got = number_around(received, at.received);
    return !wanted.empty() && !got.empty() &&
           at.expected - wanted.start == at.received - got.start &&
           expected.substr(wanted.start, wanted.end - wanted.start) !=
               received.substr(got.start, got.end - got.start);
}

// What differs in the dialogue, in words.
std::string difference_text(const Case &expected, std::string_view received,
                            const Verdict &verdict) {
    std::string where =
        "linha " + std::to_string(verdict.line) + ", coluna " + std::to_string(verdict.column);
    if (verdict.screen_line != 0 && verdict.screen_line != verdict.line) {
        where += " (na tela, com as respostas: linha " + std::to_string(verdict.screen_line) + ")";
    }
    const std::string_view wanted = expected.output;
    const std::size_t at = verdict.offset;
    const std::size_t got_at = verdict.received_offset;
    // Depends on the kind, not on the bytes: for a run that timed out, was cut or crashed, a wrong
    // number is worded by the cases below.
    if (verdict.kind == Difference::number) {
        return "numero diferente na " + where;
    }
    // The two ends cannot both be reached at a parting, so this is surplus output and the next
    // case is missing output. Past both cases there is a byte to read on each side.
    if (at == wanted.size()) {
        const std::string_view more = received.substr(got_at);
        if (more == "\n") {
            return "uma quebra de linha (\\n) a mais no fim, " + where;
        }
        if (only_blanks(more)) {
            return "espacos em branco a mais no fim, " + where;
        }
        return "saida a mais depois do fim, a partir da " + where;
    }
    if (got_at == received.size()) {
        if (wanted.substr(at) == "\n") {
            return "falta a quebra de linha (\\n) do fim, " + where;
        }
        return "falta saida: a saida acaba antes, na " + where;
    }
    std::string text = "texto diferente na " + where;
    // Looks one byte past the space: with "a:5" expected and "a: 5" received, the byte after the
    // extra space is the "5" that was due. The second test is the same with the sides exchanged.
    if (received[got_at] == ' ' && wanted.substr(at).starts_with(received.substr(got_at + 1, 1))) {
        text += " (um espaco em branco a mais)";
    } else if (wanted[at] == ' ' && received.substr(got_at).starts_with(wanted.substr(at + 1, 1))) {
        text += " (falta um espaco em branco)";
    }
    return text;
}

// The start of the line that holds the byte at `at`.
std::size_t line_start(std::string_view text, std::size_t at) {
    return at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
}

} // namespace

// A parting is recorded however the run ended, so that the report can show how far the dialogue
// was right. It does not set screen_line, rule or busy_seconds, which the report also reads.
Verdict judge(const Case &expected, const process::Outcome &received) {
    Verdict verdict;
    const std::optional<Parting> parting = first_difference(expected.output, received.output);
    if (parting) {
        verdict.offset = parting->expected;
        verdict.received_offset = parting->received;
        const std::string_view before = std::string_view(expected.output).substr(0, verdict.offset);
        verdict.line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
        verdict.column = verdict.offset - line_start(expected.output, verdict.offset) + 1;
    }
    // How the run ended outranks the text, because output that was interrupted will often look
    // merely incomplete. The exit status is judged last, and only when the outputs agree.
    if (received.timed_out) {
        verdict.kind = Difference::not_ended;
    } else if (received.output_cut) {
        verdict.kind = Difference::endless;
    } else if (received.signal != 0 || received.exception != 0) {
        verdict.kind = Difference::crashed;
    } else if (parting) {
        // The number test goes first: "3.14" against "3.1" also ends early, but is told as a wrong
        // number and not as missing output.
        verdict.kind = number_differs(expected.output, received.output, *parting)
                           ? Difference::number
                       : parting->expected == expected.output.size() ? Difference::extra
                       : parting->received == received.output.size() ? Difference::missing
                                                                     : Difference::text;
    } else if (received.status != expected.status) {
        verdict.kind = Difference::status;
    }
    return verdict;
}

// Joins the parts in the order they are printed; a case that passed gives an empty string.
std::string report(const Case &expected, const process::Outcome &received, const Verdict &verdict,
                   const Style &style) {
    const Block block = report_block(expected, received, verdict, style);
    return block.title + block.headline + block.answers + block.details;
}

// Builds the headline and any advice from the kind first, then adds the details that apply. The
// parts come back separately, each ending its own line except the title, which the headline
// continues.
Block report_block(const Case &expected, const process::Outcome &received, const Verdict &verdict,
                   const Style &style) {
    const Paint paint{style.colour};
    const bool differs = verdict.line != 0;
    std::string headline;
    std::string advice;
    switch (verdict.kind) {
    case Difference::none:
        return {};
    case Difference::text:
    case Difference::number:
    case Difference::missing:
    case Difference::extra:
        headline = difference_text(expected, received.output, verdict);
        break;
    case Difference::status:
        headline = "status de saida " + std::to_string(received.status) + ", esperado " +
                   std::to_string(expected.status) + " (o dialogo esta certo)";
        break;
    case Difference::not_ended: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", style.timeout_seconds);
        headline = std::string("nao terminou em ") + seconds +
                   " s e foi encerrado, com tudo o que iniciou";
        const std::string slow = "--timeout S da S segundos a cada caso (ate 86400)";
        // A version that used most of its time computing is slow or loops; one that
        // used little of it waits.
        if (verdict.busy_seconds >= 0.25 * style.timeout_seconds) {
            char used[32];
            std::snprintf(used, sizeof used, "%.1f", verdict.busy_seconds);
            advice = std::string("estava ocupado (") + used +
                     " s de processador): talvez so seja lento demais, e\n    " + slow +
                     "; ou repete sem fim.";
        } else {
            advice = "causa comum: espera uma tecla no fim, ou repete sem fim quando uma leitura "
                     "falha.\n"
                     "    Aqui nao ha terminal: as respostas chegam por um cano e a entrada acaba\n"
                     "    depois da ultima; no fim o programa deve terminar sem esperar tecla.\n"
                     "    Se so for lento demais: " +
                     slow + ".";
        }
        break;
    }
    case Difference::crashed:
        if (received.exception != 0) {
            char code[32];
            std::snprintf(code, sizeof code, "0x%08lX", received.exception);
            headline = std::string("terminou com a excecao ") + code;
        } else {
            headline = "terminou pelo sinal " + std::to_string(received.signal) +
                       signal_name(received.signal);
        }
        break;
    case Difference::endless:
        // The figure comes from the style and not from the outcome, so it is true only if the run
        // was given the same bound.
        headline = "escreveu mais de " + megabytes(style.output_bound) +
                   " sem terminar: a saida foi cortada e o processo encerrado";
        break;
    }

    Block block;
    block.title = paint("1;31", "x " + expected.name) + ": ";
    block.headline = paint("1", headline) + "\n";
    std::string &text = block.details;
    block.answers = "    respostas: " + excerpt(expected.input, 2 * reach) + "\n";
    if (!advice.empty()) {
        text += "    " + advice + "\n";
    }
    if (verdict.rule != nullptr) {
        text += std::string("    comparado com a regra do enunciado: ") + verdict.rule->followed +
                "; o projeto: " + verdict.rule->instead + " (docs/behaviour.md)\n";
    }
    const bool output_kind =
        verdict.kind == Difference::text || verdict.kind == Difference::number ||
        verdict.kind == Difference::missing || verdict.kind == Difference::extra;
    // judge names only the output when both are wrong, so the status is added here. A negative
    // status means that the program did not end by itself and there is nothing to compare.
    if (output_kind && received.status >= 0 && received.status != expected.status) {
        text += "    e o status de saida " + std::to_string(received.status) + ", esperado " +
                std::to_string(expected.status) + "\n";
    }
    if (differs) {
        // For a run that was ended or crashed, the headline told only that; this line adds where
        // the dialogue had already parted.
        if (!output_kind) {
            text += "    " + difference_text(expected, received.output, verdict) + ", ate ali:\n";
        }
        const std::string_view wanted = expected.output;
        const std::string_view got = received.output;
        // Undoes the column made by judge: offset 12 at column 3 means the line starts at 10. The
        // received line is searched for separately, because a special value spelled at another
        // length shifts its offsets.
        const std::size_t wanted_start = verdict.offset - (verdict.column - 1);
        const std::size_t got_start = line_start(got, verdict.received_offset);
        // The byte before the start is the line feed of the previous line, so line_at gives that
        // whole line as context.
        if (wanted_start > 0) {
            text += "    linha " + std::to_string(verdict.line - 1) + ":   " +
                    excerpt(line_at(wanted, wanted_start - 1), 2 * reach) + "\n";
        }
        // Stays 0 when there is no such line and "(nada)" is shown instead.
        std::size_t column = 0;
        const std::string shown_wanted =
            wanted.size() > wanted_start
                ? visible(line_at(wanted, wanted_start), verdict.column - 1, &column)
                : "(nada)";
        std::size_t received_column = 0;
        const std::string shown_got =
            got.size() > got_start ? visible(line_at(got, got_start),
                                             verdict.received_offset - got_start, &received_column)
                                   : "(nada)";
        text += "    esperado:  " + paint("32", shown_wanted) + "\n";
        text += "    recebido:  " + paint("31", shown_got) + "\n";
        // The two columns can differ, as when only one line was shortened or one side is "(nada)".
        // There is a single caret, and it goes under the further one. The 15 spaces before it
        // match the width of the labels above.
        const std::size_t mark = std::max(column, received_column);
        text += "               " + std::string(mark, ' ') + "^ coluna " +
                std::to_string(verdict.column) + "\n";
        // A lone extra line feed is already spelled out by the headline, so it is not repeated.
        if (verdict.kind == Difference::extra && got.substr(verdict.received_offset) != "\n") {
            text +=
                "    a mais:    " + excerpt(got.substr(verdict.received_offset), 2 * reach) + "\n";
        } else if (verdict.kind == Difference::missing) {
            text += "    falta:     " + excerpt(wanted.substr(verdict.offset), 2 * reach) + "\n";
        }
    }
    // Standard error plays no part in judge; it is shown only to help find the cause.
    if (!received.error.empty()) {
        text += "    saida de erro (nao comparada): " + excerpt(received.error, 400) + "\n";
    }
    return block;
}

// Gives one object with no line feed after it, for passed cases too, and with the texts whole
// where the report shortens them.
std::string json(const std::string &program, const Case &expected, const process::Outcome &received,
                 const Verdict &verdict) {
    std::string text = "{\"program\":" + json_string(program) +
                       ",\"case\":" + json_string(expected.name) +
                       ",\"answers\":" + json_string(expected.input) +
                       ",\"passed\":" + (verdict.kind == Difference::none ? "true" : "false") +
                       ",\"kind\":\"" + kind_name(verdict.kind) + "\"";
    if (verdict.line != 0) {
        text += ",\"line\":" + std::to_string(verdict.line) +
                ",\"column\":" + std::to_string(verdict.column);
        if (verdict.screen_line != 0) {
            text += ",\"screen_line\":" + std::to_string(verdict.screen_line);
        }
    }
    if (verdict.rule != nullptr) {
        // The rule's name goes in as it is, without json_string, so it must hold no quote,
        // backslash or control byte.
        text += std::string(",\"rule\":\"") + verdict.rule->name + "\"";
    }
    // A status of -1, as left by a signal, an exception or the time limit, is written as null so
    // that it is not taken for a real exit status.
    text += ",\"expected_status\":" + std::to_string(expected.status) +
            ",\"status\":" + (received.status >= 0 ? std::to_string(received.status) : "null");
    if (received.signal != 0) {
        text += ",\"signal\":" + std::to_string(received.signal);
    }
    if (received.exception != 0) {
        text += ",\"exception\":" + std::to_string(received.exception);
    }
    text += ",\"stderr\":" + json_string(received.error) + "}";
    return text;
}

} // namespace checker
