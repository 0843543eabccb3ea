/*
 * Keeps the programs as a constant table, finds one by name and parses an answers string into
 * questions. Including programs.inc fills the table: each PROGRAM_LINE in it becomes one row
 * through the macro defined just before. The parser takes the string one comma-separated word at a
 * time.
 */
#include "programs.hpp"

#include <cctype>
#include <charconv>

namespace cases {

namespace {

constexpr Program listed[] = {
#define PROGRAM_LINE(suite, name, folder, answers, description, portuguese)                        \
    {#suite, name, folder, answers, description, portuguese},
#include "programs.inc"
#undef PROGRAM_LINE
};

} // namespace

std::span<const Program> programs() { return listed; }

const Program *find_program(std::string_view name) {
    for (const Program &program : listed) {
        if (program.name == name) {
            return &program;
        }
    }
    return nullptr;
}

std::vector<Question> questions(std::string_view answers) {
    std::vector<Question> found;
    std::string_view rest = answers;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view word = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
        Question question{};
        std::size_t at = 0;
        while (at < word.size() && std::isdigit(static_cast<unsigned char>(word[at]))) {
            ++at;
        }
        // Without digits, times stays 1; 20n gives 20 and leaves the index on the n.
        if (at > 0) {
            std::from_chars(word.data(), word.data() + at, question.times);
        }
        question.kind = word[at];
        // n..-999 has the stop value -999, kept as text.
        if (const std::size_t dots = word.find(".."); dots != std::string_view::npos) {
            question.until_stop = true;
            question.stop = word.substr(dots + 2);
        }
        found.push_back(question);
    }
    return found;
}

} // namespace cases
