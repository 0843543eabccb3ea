#include "report.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string_view>

namespace checker {

namespace {

constexpr std::size_t same = std::string::npos;

std::size_t first_difference(std::string_view expected, std::string_view received) {
    const auto where =
        std::mismatch(expected.begin(), expected.end(), received.begin(), received.end());
    if (where.first == expected.end() && where.second == received.end()) {
        return same;
    }
    return static_cast<std::size_t>(where.first - expected.begin());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool in_number(char c) { return is_digit(c) || c == '.' || c == '-' || c == '+' || c == 'e'; }

// Whether the byte at `at` continues or starts a number of the text: the run of number
// characters around it holds a digit.
bool number_at(std::string_view text, std::size_t at) {
    std::size_t start = at;
    while (start > 0 && in_number(text[start - 1])) {
        --start;
    }
    std::size_t end = at;
    while (end < text.size() && in_number(text[end])) {
        ++end;
    }
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(start),
                       text.begin() + static_cast<std::ptrdiff_t>(end), is_digit);
}

// The line of the text that holds the byte at `at`, with its line feed if it has one.
std::string_view line_at(std::string_view text, std::size_t at) {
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
    if (text.size() <= limit) {
        return visible(text, same, nullptr);
    }
    return visible(text.substr(0, limit), same, nullptr) + "... (" + std::to_string(text.size()) +
           " bytes)";
}

// A line as it would stand in a program's text, between quotes, so that blanks at its
// end and its line feed show; `marked` is the byte whose column is returned.
std::string visible(std::string_view line, std::size_t marked, std::size_t *column) {
    std::string text;
    if (marked != same && line.size() > 2 * reach) {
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
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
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
    case SIGTERM:
        return " (SIGTERM)";
    default:
        return "";
    }
}

std::string megabytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

bool only_blanks(std::string_view text) {
    return !text.empty() && text.find_first_not_of(" \t") == std::string_view::npos;
}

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

struct Paint {
    bool on;
    std::string operator()(const char *code, const std::string &text) const {
        return on ? "\x1b[" + std::string(code) + "m" + text + "\x1b[0m" : text;
    }
};

// What differs in the dialogue, in words.
std::string difference_text(const Case &expected, const std::string &received,
                            const Verdict &verdict) {
    const std::string where =
        "linha " + std::to_string(verdict.line) + ", coluna " + std::to_string(verdict.column);
    const std::string_view wanted = expected.output;
    const std::size_t at = verdict.offset;
    if (at == wanted.size()) {
        const std::string_view more = std::string_view(received).substr(at);
        if (more == "\n") {
            return "uma quebra de linha (\\n) a mais no fim, " + where;
        }
        if (only_blanks(more)) {
            return "espacos em branco a mais no fim, " + where;
        }
        return "saida a mais depois do fim, a partir da " + where;
    }
    if (at == received.size()) {
        const std::string_view lacking = wanted.substr(at);
        if (lacking == "\n") {
            return "falta a quebra de linha (\\n) do fim, " + where;
        }
        return "falta saida: a saida acaba antes, na " + where;
    }
    std::string text = (number_at(wanted, at) && number_at(received, at) &&
                        (in_number(wanted[at]) || in_number(received[at])))
                           ? "numero diferente na " + where
                           : "texto diferente na " + where;
    if (received[at] == ' ' &&
        wanted.substr(at + 1).starts_with(std::string_view(received).substr(at + 1, 1))) {
        text += " (um espaco em branco a mais)";
    } else if (wanted[at] == ' ' &&
               std::string_view(received).substr(at).starts_with(wanted.substr(at + 1, 1))) {
        text += " (falta um espaco em branco)";
    }
    return text;
}

} // namespace

Verdict judge(const Case &expected, const process::Outcome &received) {
    Verdict verdict;
    const std::size_t at = first_difference(expected.output, received.output);
    if (at != same) {
        verdict.offset = at;
        const std::string_view before = std::string_view(expected.output).substr(0, at);
        verdict.line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
        const std::size_t feed = before.rfind('\n');
        verdict.column = feed == std::string_view::npos ? at + 1 : at - feed;
    }
    if (received.timed_out) {
        verdict.kind = Difference::not_ended;
    } else if (received.output_cut) {
        verdict.kind = Difference::endless;
    } else if (received.signal != 0 || received.exception != 0) {
        verdict.kind = Difference::crashed;
    } else if (at != same) {
        verdict.kind = at == expected.output.size()   ? Difference::extra
                       : at == received.output.size() ? Difference::missing
                       : number_at(expected.output, at) && number_at(received.output, at) &&
                               (in_number(expected.output[at]) || in_number(received.output[at]))
                           ? Difference::number
                           : Difference::text;
    } else if (received.status != expected.status) {
        verdict.kind = Difference::status;
    }
    return verdict;
}

std::string report(const Case &expected, const process::Outcome &received, const Verdict &verdict,
                   const Style &style) {
    const Paint paint{style.colour};
    const bool differs = verdict.line != 0;
    std::string headline;
    std::string advice;
    switch (verdict.kind) {
    case Difference::none:
        return "";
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
        advice =
            "causa comum: espera uma tecla no fim, ou repete sem fim quando uma leitura falha.\n"
            "    Aqui nao ha terminal: as respostas chegam por um cano e a entrada acaba\n"
            "    depois da ultima; no fim o programa deve terminar sem esperar tecla.";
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
        headline = "escreveu mais de " + megabytes(style.output_bound) +
                   " sem terminar: a saida foi cortada e o processo encerrado";
        break;
    }

    std::string text = paint("1;31", "x " + expected.name) + ": " + paint("1", headline) + "\n";
    text += "    respostas: " + excerpt(expected.input, 2 * reach) + "\n";
    if (!advice.empty()) {
        text += "    " + advice + "\n";
    }
    const bool output_kind =
        verdict.kind == Difference::text || verdict.kind == Difference::number ||
        verdict.kind == Difference::missing || verdict.kind == Difference::extra;
    if (output_kind && received.status >= 0 && received.status != expected.status) {
        text += "    e o status de saida " + std::to_string(received.status) + ", esperado " +
                std::to_string(expected.status) + "\n";
    }
    if (differs) {
        if (!output_kind) {
            text += "    " + difference_text(expected, received.output, verdict) + ", ate ali:\n";
        }
        const std::string_view wanted = expected.output;
        const std::string_view got = received.output;
        const std::size_t line_start = verdict.offset - (verdict.column - 1);
        if (line_start > 0) {
            text += "    linha " + std::to_string(verdict.line - 1) + ":   " +
                    excerpt(line_at(wanted, line_start - 1), 2 * reach) + "\n";
        }
        std::size_t column = 0;
        const std::string shown_wanted =
            wanted.size() > line_start
                ? visible(line_at(wanted, line_start), verdict.column - 1, &column)
                : "(nada)";
        std::size_t received_column = 0;
        const std::string shown_got =
            got.size() > line_start
                ? visible(line_at(got, line_start), verdict.column - 1, &received_column)
                : "(nada)";
        text += "    esperado:  " + paint("32", shown_wanted) + "\n";
        text += "    recebido:  " + paint("31", shown_got) + "\n";
        const std::size_t mark = std::max(column, received_column);
        text += "               " + std::string(mark, ' ') + "^ coluna " +
                std::to_string(verdict.column) + "\n";
    }
    if (!received.error.empty()) {
        text += "    saida de erro (nao comparada): " + excerpt(received.error, 400) + "\n";
    }
    return text;
}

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
    }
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
