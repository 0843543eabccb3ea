/*
 * Runs a program on the input of one dialogue case and compares its output, exit status and
 * standard error with what the case expects. The test collects the differences in a list and joins
 * them into a single failure, so one run can show several at once. The helpers cut long texts down
 * for that message, while the functions outside the unnamed namespace tell GoogleTest how to print
 * and name a case.
 */
#include "dialogue.hpp"

#include "process.hpp"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

namespace cases {

void PrintTo(const Dialogue *dialogue, std::ostream *out) { *out << dialogue->program; }

} // namespace cases

namespace testing_support {

// GoogleTest needs these names to be unique within a table and valid as part of a test name.
std::string dialogue_name(const testing::TestParamInfo<const Dialogue *> &info) {
    return info.param->name;
}

namespace {

// Text as a C string literal, cut after a few bytes: a report stays one readable line.
std::string excerpt(std::string_view text) {
    constexpr std::size_t shown = 40;
    if (text.size() <= shown) {
        return testing::PrintToString(std::string(text));
    }
    return testing::PrintToString(std::string(text.substr(0, shown))) + "... (" +
           std::to_string(text.size()) + " bytes)";
}

// Where two outputs first part, with a few bytes of each from there on.
std::string first_difference(std::string_view expected, std::string_view actual) {
    // With both ends given, the search stops at the shorter text, so a missing tail shows up as
    // "the end".
    const auto [expected_end, actual_end] =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const std::size_t at = static_cast<std::size_t>(expected_end - expected.begin());
    const std::string_view before = expected.substr(0, at);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.find_last_of('\n') + 1; // 0 on the first line
    constexpr std::size_t shown = 24;
    std::ostringstream said;
    said << "output differs after " << at << " bytes (line " << line << ", column "
         << at - line_start + 1 << "): expected "
         << (expected_end == expected.end()
                 ? "the end"
                 : testing::PrintToString(std::string(expected.substr(at, shown))))
         << ", got "
         << (actual_end == actual.end()
                 ? "the end"
                 : testing::PrintToString(std::string(actual.substr(at, shown))));
    return said.str();
}

} // namespace

} // namespace testing_support

using namespace testing_support;

// Everything that differed, said in one line with the input that made it.
TEST_P(DialogueTest, WritesTheDialogue) {
    // The parameter points into the case table, which must outlive the tests.
    const Dialogue &dialogue = *GetParam();
    const std::string input = dialogue.input.str();
    const Outcome outcome = run(dialogue.program, input);
    std::vector<std::string> differences;
    // A timeout is reported alone, without the other comparisons.
    if (outcome.timed_out) {
        differences.emplace_back("the program did not end");
    } else {
        if (const std::string output = dialogue.output.str(); outcome.output != output) {
            differences.push_back(first_difference(output, outcome.output));
        }
        if (outcome.status != dialogue.status) {
            differences.push_back("status " + std::to_string(outcome.status) + ", expected " +
                                  std::to_string(dialogue.status));
        }
        // On a failed read, one line on standard error, named after the program.
        const bool error_as_expected =
            dialogue.status == 0 ? outcome.error.empty()
                                 : outcome.error.rfind(dialogue.program + ": ", 0) == 0 &&
                                       outcome.error.find('\n') == outcome.error.size() - 1;
        // The first newline must also be the last byte, so a second line or a missing newline
        // fails. The prefix test is needed for empty text too: there npos would equal size() - 1.
        if (!error_as_expected) {
            differences.push_back("standard error " + excerpt(outcome.error) +
                                  (dialogue.status == 0 ? ", expected nothing"
                                                        : ", expected one line starting " +
                                                              excerpt(dialogue.program + ": ")));
        }
    }
    if (!differences.empty()) {
        std::string said;
        for (const std::string &difference : differences) {
            said += (said.empty() ? "" : "; ") + difference;
        }
        ADD_FAILURE() << dialogue.program << " with input " << excerpt(input) << ": " << said;
    }
}
