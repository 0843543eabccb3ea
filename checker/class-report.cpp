/*
 * Turns the results of a class into text. On the way in, read_case makes a CaseResult of a line of
 * JSON, and unrun_case makes one for a case that did not run; on the way out, table, csv and junit
 * write the same list of versions in three forms. The order of the cases matters, since the first
 * one that failed supplies the difference shown. A version whose trouble is not empty is treated
 * as one that was not checked. The functions return their text and keep nothing between calls.
 */
#include "class-report.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

namespace checker::grading {

namespace {

// One value of a JSON object: a string, decoded, or any other value as its text.
struct Value {
    // Tells the string "12" from the number 12, which have the same text. read_case looks at it
    // for the case's name.
    bool is_string = false;
    std::string text;
};

// Splits the code point into groups of six bits from the right, with the leading byte holding the
// rest: U+20AC gives E2, 82, AC. The point must be at most 0x10FFFF; the caller has already
// replaced lone surrogates.
void append_utf8(std::string &text, unsigned long point) {
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (point >> 18));
        text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Reads the JSON of one line, an object whose values are strings, numbers, booleans or
// null; a value of another shape is kept as its text. A line that is not such an object
// reads as nothing.
class Reader {
  public:
    // Keeps a view, so the text must outlive the Reader. The position is not reset, so one Reader
    // reads one object.
    explicit Reader(std::string_view text) : text_(text) {}

    // When it fails, fields may already hold what came before the fault, so the caller must not
    // use them. A repeated key keeps its last value, and what follows the closing brace is not
    // looked at.
    bool object(std::map<std::string, Value> *fields) {
        blanks();
        if (!take('{')) {
            return false;
        }
        blanks();
        // The empty object is settled here because the loop demands a key on each round. That is
        // also why a comma before the closing brace is refused.
        if (take('}')) {
            return true;
        }
        do {
            blanks();
            std::string key;
            Value value;
            if (!string(&key)) {
                return false;
            }
            blanks();
            // The comma operator skips the blanks between the colon and the value inside the
            // condition. this-> is needed because the local variable hides the method of the same
            // name.
            if (!take(':') || !(blanks(), this->value(&value))) {
                return false;
            }
            (*fields)[key] = value;
            blanks();
        } while (take(','));
        return take('}');
    }

  private:
    // Moves on only when the character is there, so after a false the caller can try another one
    // at the same place.
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void blanks() {
        while (at_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
    }
    // Makes sure of all four characters before reading, so the loop needs no bound of its own. The
    // digits shift in from the left, so 20AC gives 0x20AC.
    bool hex4(unsigned long *point) {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        *point = 0;
        for (int digit = 0; digit < 4; ++digit) {
            const char c = text_[at_++];
            const int value = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (value < 0) {
                return false;
            }
            *point = *point * 16 + static_cast<unsigned long>(value);
        }
        return true;
    }
    // Appends the decoded text to out and stops just past the closing quote. Text that ends before
    // that quote is a failure.
    bool string(std::string *out) {
        if (!take('"')) {
            return false;
        }
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (at_ == text_.size()) {
                return false;
            }
            const char escaped = text_[at_++];
            // The two lists go together by position: b is at index 3 of the first, and index 3 of
            // the second is the backspace. An escape added to one needs its partner at the same
            // place in the other.
            const std::string_view plain = "\"\\/bfnrt";
            const std::string_view meant = "\"\\/\b\f\n\r\t";
            if (const std::size_t which = plain.find(escaped); which != std::string_view::npos) {
                *out += meant[which];
            } else if (escaped == 'u') {
                unsigned long point = 0;
                if (!hex4(&point)) {
                    return false;
                }
                // A byte that the checker found in no valid UTF-8 comes as \u0080 to
                // \u00ff, since valid UTF-8 stands as it is: the byte itself.
                if (point >= 0x80 && point <= 0xFF) {
                    *out += static_cast<char>(point);
                    continue;
                }
                // A surrogate pair is one character; a lone surrogate is none.
                unsigned long low = 0;
                if (point >= 0xD800 && point < 0xDC00 && text_.substr(at_, 2) == "\\u" &&
                    (at_ += 2, hex4(&low)) && low >= 0xDC00 && low < 0xE000) {
                    point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                } else if (point >= 0xD800 && point < 0xE000) {
                    // U+FFFD, the replacement character, stands in for it, because UTF-8 has no
                    // form for a surrogate.
                    point = 0xFFFD;
                }
                append_utf8(*out, point);
            } else {
                return false;
            }
        }
        return false;
    }
    bool value(Value *value) {
        if (at_ < text_.size() && text_[at_] == '"') {
            value->is_string = true;
            return string(&value->text);
        }
        // Any other value runs to the comma or brace that ends it, past those inside it.
        const std::size_t start = at_;
        // Counts the open braces and brackets, so that in [1,2] the inner comma does not end the
        // value. Only a comma or closing brace at depth 0 does, and it is left for object to take.
        int depth = 0;
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '"') {
                // A string inside the value is read whole and its decoded text dropped, so that a
                // brace or comma within it is not counted. The raw text is copied below, escapes
                // included.
                std::string inner;
                if (!string(&inner)) {
                    return false;
                }
                // string stops after the closing quote, and the loop is about to add one; without
                // this step the character after the string would be skipped.
                --at_;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && depth > 0) {
                --depth;
            } else if ((c == ',' || c == '}') && depth == 0) {
                break;
            }
        }
        value->text = std::string(text_.substr(start, at_ - start));
        while (!value->text.empty() && value->text.back() == ' ') {
            value->text.pop_back();
        }
        // Nothing between the colon and the comma or brace, as in {"a":}, is not a value.
        return !value->text.empty();
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// A time taken, to a tenth of a second; a time allowed, as it was given.
std::string seconds_text(double seconds, const char *format = "%.1f") {
    // The format must take exactly one double. 60 comes out as 60.0 by default and as 60 with %g.
    // snprintf cuts off what does not fit.
    char text[32];
    std::snprintf(text, sizeof text, format, seconds);
    return text;
}

std::string budget_text(double budget) {
    // Both unrun_case and first_difference take the wording from here, so a spent budget reads the
    // same wherever it appears.
    return "orcamento de " + seconds_text(budget, "%g") + " s esgotado";
}

// What the case's kind is, in the words of the table.
std::string kind_words(const std::string &kind, const std::map<std::string, Value> &fields) {
    // A field that is absent reads as empty text, so the sentences below can be put together
    // without testing for it.
    const auto field = [&](const char *name) {
        const auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second.text;
    };
    if (kind == "texto") {
        return "texto diferente";
    }
    if (kind == "numero") {
        return "numero diferente";
    }
    if (kind == "falta-saida") {
        return "falta saida";
    }
    if (kind == "saida-a-mais") {
        return "saida a mais";
    }
    if (kind == "status") {
        return "status de saida " + field("status") + ", esperado " + field("expected_status");
    }
    if (kind == "nao-terminou") {
        return "nao terminou no tempo do caso";
    }
    if (kind == "sinal") {
        // An exception code goes before a signal. It arrives as a decimal number and is shown in
        // hexadecimal: 3221225477 becomes 0xC0000005. It has to be a number, since std::stoul
        // throws on other text.
        if (!field("exception").empty()) {
            char code[32];
            std::snprintf(code, sizeof code, "0x%08lX", std::stoul(field("exception")));
            return std::string("terminou com a excecao ") + code;
        }
        return "terminou pelo sinal " + field("signal");
    }
    if (kind == "saida-sem-fim") {
        return "saida sem fim";
    }
    // A kind without words of its own is shown as it came.
    return kind;
}

// A text on one line, its line feeds shown as \n, at most a few hundred bytes of it.
std::string one_line(std::string_view text) {
    std::string shown;
    // The 300 bytes are counted before line feeds become two characters, so the result can be
    // longer. The cut may fall inside a UTF-8 character; xml then writes the bytes left over as
    // \xNN.
    for (const char c : text.substr(0, 300)) {
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return text.size() > 300 ? shown + "..." : shown;
}

// Text as XML 1.0 takes it, in an attribute or an element: its markup escaped, valid
// UTF-8 kept, and each byte XML cannot hold (a control, an invalid sequence) shown as
// \xNN.
std::string xml(std::string_view text) {
    std::string escaped;
    // The loop has no step of its own: a valid character moves on by its length and continues, and
    // everything else reaches the ++at at the bottom.
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        switch (byte) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        case '\n':
            // Line feeds, tabs and carriage returns are written as references because an XML
            // parser turns them into spaces when they stand bare in an attribute.
            escaped += "&#10;";
            break;
        case '\t':
            escaped += "&#9;";
            break;
        case '\r':
            escaped += "&#13;";
            break;
        default: {
            // The length of the character this byte starts, and its code point.
            const std::size_t length = byte < 0x80                   ? 1
                                       : byte >= 0xC2 && byte < 0xE0 ? 2
                                       : byte >= 0xE0 && byte < 0xF0 ? 3
                                       : byte >= 0xF0 && byte < 0xF5 ? 4
                                                                     : 0;
            // The mask drops the length marks of the first byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four. E2 82 AC thus goes from 2 to 0x82 to 0x20AC.
            unsigned long point = length == 1 ? byte : byte & (0x7F >> length);
            // The length is held against the end of the text first, so the loop below does not
            // read past a character that was cut short.
            bool valid = length > 0 && at + length <= text.size();
            for (std::size_t next = 1; valid && next < length; ++next) {
                const auto continued = static_cast<unsigned char>(text[at + next]);
                valid = (continued & 0xC0) == 0x80;
                point = (point << 6) | (continued & 0x3F);
            }
            // The smallest code point that needs each length, indexed by it. It refuses overlong
            // forms: E0 80 AF comes to 0x2F, below the 0x800 that three bytes start at.
            const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
            // Beyond length and shape, this leaves out surrogates, FFFE, FFFF and the controls
            // below 0x20. The three controls that XML allows have been dealt with in the cases
            // above.
            valid = valid && point >= least[length] && point <= 0x10FFFF &&
                    !(point >= 0xD800 && point < 0xE000) && point != 0xFFFE && point != 0xFFFF &&
                    point >= 0x20;
            if (valid) {
                escaped.append(text.substr(at, length));
                at += length;
                continue;
            }
            char shown[8];
            // Only this one byte is used up. The next is judged afresh, so a good character right
            // after a stray byte is kept.
            std::snprintf(shown, sizeof shown, "\\x%02x", byte);
            escaped += shown;
        }
        }
        ++at;
    }
    return escaped;
}

// A field of CSV (RFC 4180): quoted when it holds a comma, a quote or a line end. A
// learner's name that a spreadsheet would take for a formula gets a ' before it.
std::string csv_field(std::string text) {
    // Comes before the quoting so that the apostrophe lands inside the quotes: =1,2 becomes
    // "'=1,2".
    if (!text.empty() &&
        std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
        text = "'" + text;
    }
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is written twice, so that it does not end the field.
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// The words of the table for what went wrong first: the first case's difference, the
// budget's end, or why the version was not checked.
std::string first_difference(const VersionResult &version, double budget) {
    const CaseResult *failure = version.first_failure();
    if (failure == nullptr) {
        return "";
    }
    // Cuts the place that read_case adds, so "numero diferente na linha 3, coluna 5" leaves
    // "numero diferente". Without that phrase find gives npos and the whole message stays. The
    // words here and in read_case must change together.
    std::string words = failure->message.substr(0, failure->message.find(" na linha "));
    // A case of kind not_run already has the budget's words as its message, and would otherwise
    // say them twice.
    if (version.out_of_budget && failure->kind != not_run) {
        words += "; " + budget_text(budget);
    }
    return words;
}

} // namespace

int VersionResult::passed() const {
    return static_cast<int>(std::count_if(cases.begin(), cases.end(),
                                          [](const CaseResult &result) { return result.passed; }));
}

// Points into cases, so it holds only until that vector changes. Null means that no case failed.
const CaseResult *VersionResult::first_failure() const {
    const auto failure = std::find_if(cases.begin(), cases.end(),
                                      [](const CaseResult &result) { return !result.passed; });
    return failure == cases.end() ? nullptr : &*failure;
}

// Needs an object with a string under "case"; for anything else it returns false before touching
// result. Other fields may be missing: operator[] then adds an empty Value, which reads as empty
// text.
bool read_case(std::string_view line, CaseResult *result) {
    std::map<std::string, Value> fields;
    if (!Reader(line).object(&fields) || !fields["case"].is_string) {
        return false;
    }
    result->name = fields["case"].text;
    result->answers = fields["answers"].text;
    // Anything but true, a missing field included, counts as failed.
    result->passed = fields["passed"].text == "true";
    result->kind = fields["kind"].text;
    result->error = fields["stderr"].text;
    result->message = kind_words(result->kind, fields);
    // The place is added only to a failure that has a line.
    if (!fields["line"].text.empty() && !result->passed) {
        result->message += " na linha " + fields["line"].text + ", coluna " + fields["column"].text;
    }
    return true;
}

// Takes name and answers from a case of the reference, so that a version which did not run still
// lists its cases, all failed, and the totals can be compared. The kind picks the message; one
// that is none of the three named here falls to the last.
CaseResult unrun_case(const CaseResult &reference, std::string_view kind, double budget) {
    CaseResult unrun{reference.name, reference.answers, false, std::string(kind), "", ""};
    if (kind == not_run) {
        unrun.message = budget_text(budget);
    } else if (kind == not_compiled) {
        unrun.message = "nao compilou";
    } else if (kind == not_started) {
        unrun.message = "nao iniciou";
    } else {
        unrun.message = "nao sei como rodar";
    }
    return unrun;
}

// Collects all the rows before writing any, since a column's width depends on its longest cell.
// The heading is a row like the others, so it counts towards the widths.
std::string table(const std::string &program, const std::vector<VersionResult> &versions,
                  double budget) {
    std::vector<std::vector<std::string>> rows{
        {"versao", "resultado", "primeira diferenca", "tempo"}};
    int all_right = 0;
    for (const VersionResult &version : versions) {
        all_right += version.first_failure() == nullptr ? 1 : 0;
        rows.push_back({version.name,
                        std::to_string(version.passed()) + " de " +
                            std::to_string(version.cases.size()) + " casos certos",
                        first_difference(version, budget), seconds_text(version.seconds) + " s"});
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto &row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    std::string text;
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            // The time stands to the right, under its heading.
            if (column + 1 == row.size()) {
                line += std::string(widths[column] - row[column].size(), ' ') + row[column];
            } else {
                // Pads to the column's width and two spaces more: "ana" in a column six wide gets
                // five. The width is the largest of its column, so the subtraction does not go
                // below zero.
                line += row[column] + std::string(widths[column] - row[column].size() + 2, ' ');
            }
        }
        text += line + "\n";
    }
    text += "\n" + program + ": " + std::to_string(all_right) + " de " +
            std::to_string(versions.size()) + " versoes com todos os casos certos\n";
    // Why a version was not checked, in the compiler's or the system's words.
    for (const VersionResult &version : versions) {
        if (version.trouble.empty()) {
            continue;
        }
        // Dereferences without a test, so a version that has trouble must also have at least one
        // failed case.
        text += "\n" + version.name + ": " + version.first_failure()->message + "\n";
        std::size_t start = 0;
        // Shows at most twenty lines. On the last one find may give npos: substr then takes the
        // rest, and start becomes npos, which ends the loop. A line feed at the very end adds no
        // empty line.
        for (int shown = 0; start < version.trouble.size() && shown < 20; ++shown) {
            const std::size_t feed = version.trouble.find('\n', start);
            text += "    " + version.trouble.substr(start, feed - start) + "\n";
            start = feed == std::string::npos ? feed : feed + 1;
        }
    }
    return text;
}

std::string csv(const std::vector<VersionResult> &versions, double budget) {
    // The order of these names must match the fields joined below.
    std::string text = "versao,certos,casos,primeira_diferenca,caso,segundos\r\n";
    for (const VersionResult &version : versions) {
        // The case where it went wrong, when it ran one.
        const CaseResult *failure = version.trouble.empty() ? version.first_failure() : nullptr;
        // With trouble, the case column stays empty while the difference still says why. Name,
        // difference and case go through csv_field; the others are numbers, written with no comma
        // as long as the C locale is in force.
        text += csv_field(version.name) + "," + std::to_string(version.passed()) + "," +
                std::to_string(version.cases.size()) + "," +
                csv_field(first_difference(version, budget)) + "," +
                csv_field(failure == nullptr ? "" : failure->name) + "," +
                seconds_text(version.seconds) + "\r\n";
    }
    return text;
}

// The suites are built first, in a string of their own, because the opening element carries totals
// that are known only after the last version.
std::string junit(const std::string &program, const std::vector<VersionResult> &versions) {
    std::size_t tests = 0;
    std::size_t failures = 0;
    std::size_t errors = 0;
    double seconds = 0;
    std::string suites;
    for (const VersionResult &version : versions) {
        // A version that was never run has errors; one that ran and differs, failures.
        const bool errored = !version.trouble.empty();
        // All the failed cases of a version go to one side, errors or failures, according to its
        // trouble. The totals, the suite's attributes and the element of each case follow that
        // same choice, so they agree.
        const std::size_t wrong = version.cases.size() - static_cast<std::size_t>(version.passed());
        tests += version.cases.size();
        (errored ? errors : failures) += wrong;
        seconds += version.seconds;
        suites += "  <testsuite name=\"" + xml(version.name) + "\" tests=\"" +
                  std::to_string(version.cases.size()) + "\" failures=\"" +
                  std::to_string(errored ? 0 : wrong) + "\" errors=\"" +
                  std::to_string(errored ? wrong : 0) + "\" time=\"" +
                  seconds_text(version.seconds) + "\">\n";
        for (const CaseResult &result : version.cases) {
            suites += "    <testcase name=\"" + xml(result.name) + "\" classname=\"" +
                      xml(version.name) + "\"";
            if (result.passed) {
                suites += "/>\n";
                continue;
            }
            std::string detail = "respostas: " + one_line(result.answers);
            if (!result.error.empty()) {
                // xml writes this line feed as a reference, which a parser gives back as a line
                // break between the two parts. one_line has already taken the breaks out of each
                // part.
                detail += "\nsaida de erro (nao comparada): " + one_line(result.error);
            }
            const char *element = errored ? "error" : "failure";
            suites += ">\n      <" + std::string(element) + " message=\"" + xml(result.message) +
                      "\" type=\"" + xml(result.kind) + "\">" + xml(detail) + "</" + element +
                      ">\n    </testcase>\n";
        }
        if (errored) {
            // The text goes in whole here, while the table stops after twenty lines.
            suites += "    <system-err>" + xml(version.trouble) + "</system-err>\n";
        }
        suites += "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + xml(program) +
           "\" tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
           "\" errors=\"" + std::to_string(errors) + "\" time=\"" + seconds_text(seconds) +
           "\">\n" + suites + "</testsuites>\n";
}

} // namespace checker::grading
