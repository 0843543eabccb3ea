// Every program against input nobody would plan for: seeded random answers (numbers,
// junk, stray signs, points and exponents, NUL and bytes above 127, long runs, CR LF,
// no final line feed), and a full dialogue cut short at every byte. Whatever comes in,
// a program ends at once with status 0, or with status 1 and one line on standard
// error, and writes only plain ASCII.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process.hpp"
#include "programs.hpp"

namespace cases {
// Found by GoogleTest next to the type it prints.
void PrintTo(const Program &program, std::ostream *out) { *out << program.name; }
} // namespace cases

namespace {

using cases::Program;
using testing_support::Launch;
using testing_support::Outcome;
using testing_support::run;

std::string test_name(std::string_view program) {
    std::string name(program);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The hang guard: far beyond what any of these runs takes, even under the sanitizers.
constexpr std::chrono::milliseconds bound{20000};

// The outcome of any input: an end of its own, status 0 or 1, no sanitizer report,
// one line on standard error exactly when the status is 1, plain ASCII written.
void expect_clean_end(const std::string &program, const Outcome &outcome) {
    ASSERT_FALSE(outcome.timed_out) << "did not end within " << bound.count() << " ms";
    EXPECT_EQ(outcome.signal, 0) << "ended by a signal";
    EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << "status " << outcome.status;
    EXPECT_EQ(outcome.error.find("Sanitizer"), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.error.find("runtime error"), std::string::npos) << outcome.error;
    if (outcome.status == 0) {
        EXPECT_EQ(outcome.error, "");
    } else {
        EXPECT_EQ(outcome.error.rfind(program + ": ", 0), 0u) << outcome.error;
        EXPECT_EQ(std::count(outcome.error.begin(), outcome.error.end(), '\n'), 1) << outcome.error;
        EXPECT_TRUE(!outcome.error.empty() && outcome.error.back() == '\n') << outcome.error;
    }
    const auto stray = std::find_if(outcome.output.begin(), outcome.output.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != '\n' && (byte < 0x20 || byte > 0x7e);
    });
    EXPECT_EQ(stray, outcome.output.end())
        << "byte " << static_cast<int>(static_cast<unsigned char>(*stray)) << " written at "
        << (stray - outcome.output.begin());
}

Outcome run_bounded(const std::string &program, const std::string &input) {
    Launch launch{program, input};
    launch.limit = bound;
    return run(launch);
}

// Answers of every kind. The programs whose loops the user bounds get only short
// numbers, so that no answer asks for a billion lines.
class Answers {
  public:
    Answers(std::uint32_t seed, bool short_numbers) : random_(seed), short_(short_numbers) {}

    std::string dialogue() {
        // A third of the dialogues are well-formed answers with at most one slip, so that
        // the long dialogues get to their end too.
        const bool careful = pick(0, 2) == 0;
        const int answers = pick(0, 30);
        const int slip = careful ? pick(0, 2 * answers) : -1;
        std::string input;
        for (int i = 0; i < answers; ++i) {
            input += careful && i != slip ? careful_answer() : answer();
            input += separator();
        }
        if (pick(0, 1) == 0) {
            while (!input.empty() && (input.back() == '\n' || input.back() == '\r')) {
                input.pop_back(); // no final line feed
            }
        }
        return input;
    }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::string digits(int low, int high) {
        std::string text;
        for (int count = pick(low, high); count > 0; --count) {
            text += static_cast<char>('0' + pick(0, 9));
        }
        return text;
    }
    std::string sign() {
        const int which = pick(0, 3);
        return which == 0 ? "-" : which == 1 ? "+" : "";
    }
    std::string integer() { return sign() + digits(1, short_ ? 3 : 10); }
    std::string decimal() {
        std::string text = sign() + digits(0, short_ ? 3 : 6);
        if (pick(0, 1) == 0) {
            text += "." + digits(0, 4);
        }
        if (pick(0, 3) == 0) {
            text += (pick(0, 1) ? "e" : "E") + sign() + digits(short_ ? 0 : 1, short_ ? 1 : 3);
        }
        return text;
    }
    std::string careful_answer() {
        static const char *const stops[] = {"0", "5", "-999"}; // the sentinels and the menu's end
        return pick(0, 9) == 0 ? stops[pick(0, 2)] : sign() + digits(1, short_ ? 2 : 4);
    }
    std::string answer() {
        static const char *const words[] = {
            "-",    "+",     "--5",    "+-1",    ".",          "..",          "1.2.3", "1e",  "1e+",
            "2E-",  "1e400", "-1e400", "1e-400", "2147483648", "-2147483649", "abc",   "inf", "nan",
            "0x1F", "3,5",   "1'000",  "e5",     "-999",       "0",           "5",     "\x7f"};
        // The ends of the range would run a user-bounded loop two billion times.
        static const char *const range_ends[] = {"2147483647", "-2147483648"};
        switch (pick(0, 15)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            return short_ ? sign() + digits(1, 2) : integer();
        case 6:
        case 7:
        case 8:
            return decimal();
        case 9:
            return short_ ? words[pick(0, std::size(words) - 1)] : range_ends[pick(0, 1)];
        case 10:
            return words[pick(0, std::size(words) - 1)];
        case 11: {
            std::string bytes;
            for (int count = pick(1, 4); count > 0; --count) {
                bytes += static_cast<char>(pick(0, 3) == 0 ? 0 : pick(0x80, 0xff));
            }
            return bytes;
        }
        case 12:
            return std::string(static_cast<std::size_t>(pick(4090, 5000)), '7'); // beyond any range
        case 13:
            return std::string(static_cast<std::size_t>(pick(4090, 5000)), '0') + "1";
        case 14:
            return std::string(static_cast<std::size_t>(pick(1, 20000)), pick(0, 1) ? ' ' : '\n');
        default:
            return integer() + "x"; // junk right after a number
        }
    }
    std::string separator() {
        switch (pick(0, 7)) {
        case 0:
            return "\r\n";
        case 1:
            return " ";
        case 2:
            return "\t";
        case 3:
            return short_ ? " " : ""; // glued to the next answer, unless it makes a long number
        default:
            return "\n";
        }
    }

    std::mt19937 random_;
    bool short_;
};

int from_environment(const char *name, int otherwise) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::atoi(value) : otherwise;
}

class RandomDialogueTest : public testing::TestWithParam<Program> {};

// CONSOLE_RANDOM_DIALOGUES and CONSOLE_RANDOM_SEED run more, or other, dialogues.
TEST_P(RandomDialogueTest, EndsCleanlyOnAnyInput) {
    const Program &program = GetParam();
    const int count = from_environment("CONSOLE_RANDOM_DIALOGUES", 150);
    std::uint32_t seed = static_cast<std::uint32_t>(from_environment("CONSOLE_RANDOM_SEED", 2026));
    for (const char c : program.name) {
        seed = seed * 31 + static_cast<unsigned char>(c);
    }
    Answers answers(seed, program.folder == "bounded-loops");
    const std::string name(program.name);
    for (int i = 0; i < count; ++i) {
        const std::string input = answers.dialogue();
        SCOPED_TRACE("dialogue " + std::to_string(i) + ", input " +
                     testing::PrintToString(input.substr(0, 300)));
        const Outcome outcome = run_bounded(name, input);
        expect_clean_end(name, outcome);
        if (outcome.status == 1) {
            // Junk after the end changes nothing before it: the program fails at the
            // same question, having written the same.
            const Outcome junk_after = run_bounded(name, input + "\nx");
            EXPECT_EQ(junk_after.status, 1);
            EXPECT_EQ(junk_after.output, outcome.output) << "with junk after the end";
        }
        if (HasFailure()) {
            return; // the first failing input says it all
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, RandomDialogueTest,
                         testing::ValuesIn(cases::programs().begin(), cases::programs().end()),
                         [](const testing::TestParamInfo<Program> &info) {
                             return test_name(info.param.name);
                         });

// One full dialogue per program, of the answers programs.txt says it asks for. The '|'
// marks where the dialogue becomes complete: a cut before it leaves a question
// unanswered, a cut after it still answers every one (a number cut short is still a
// number; a stop value cut short is another number, which the loop takes as one more).
struct FullDialogue {
    std::string program;
    std::string input;
};

void PrintTo(const FullDialogue &dialogue, std::ostream *out) { *out << dialogue.program; }

// The answers of each kind, taken in turn, in the spellings a person might use: signs,
// exponents, a point without a fraction. The first of each kind also ends a dialogue, as
// any cut after its first digit leaves a number of that kind. In a loop until a stop
// value, no answer starts as one of the stop values does.
struct Spellings {
    char kind;
    std::vector<std::string> alone;
    std::vector<std::string> until_stop;
};

const Spellings spellings[] = {
    {'i', {"-12", "34", "+7", "-0"}, {"5", "-3", "2147483647"}},
    {'n', {"12", "3"}, {"12", "3"}},
    {'r', {"4", "13"}, {"4", "13"}},
    {'d', {"-2.5", "2.5e1", "+3.", "1.5E+1", "-0.25"}, {"150", "99.5", "1e2"}},
    {'m', {"1"}, {"1", "2", "3", "4", "9"}},
};

const Spellings &spellings_of(char kind) {
    return *std::find_if(std::begin(spellings), std::end(spellings),
                         [&](const Spellings &spelled) { return spelled.kind == kind; });
}

FullDialogue full_dialogue(const Program &program) {
    static const char *const separators[] = {"\n", " ", "\r\n"};
    const std::vector<cases::Question> questions = cases::questions(program.answers);
    std::string input;
    std::size_t complete_from = 0;
    std::size_t turn = 0;
    for (const cases::Question &question : questions) {
        const Spellings &spelled = spellings_of(question.kind);
        if (question.until_stop) {
            for (const std::string &answer : spelled.until_stop) {
                input += answer + separators[turn++ % std::size(separators)];
            }
            input += question.stop;
            complete_from = input.size();
            continue;
        }
        for (int time = 0; time < question.times; ++time) {
            const bool last = &question == &questions.back() && time + 1 == question.times;
            const std::string &answer =
                last ? spelled.alone[0] : spelled.alone[(turn + 1) % spelled.alone.size()];
            complete_from = input.size() + answer.find_first_of("0123456789") + 1;
            input += answer;
            if (!last) {
                input += separators[turn++ % std::size(separators)];
            }
        }
    }
    input.insert(complete_from, "|");
    return {std::string(program.name), questions.empty() ? input : input + "\n"};
}

std::vector<FullDialogue> full_dialogues() {
    std::vector<FullDialogue> all;
    for (const Program &program : cases::programs()) {
        all.push_back(full_dialogue(program));
    }
    return all;
}

bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

class TruncationTest : public testing::TestWithParam<FullDialogue> {};

// Cut between two answers, the program fails at the same question as when junk is
// typed there, and writes what the full dialogue writes up to that question.
TEST_P(TruncationTest, EndsAtOnceWhereverCut) {
    const std::string &program = GetParam().program;
    std::string input = GetParam().input;
    const std::size_t complete_from = input.find('|');
    input.erase(complete_from, 1);
    const Outcome full = run_bounded(program, input);
    ASSERT_EQ(full.status, 0) << full.error;
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        const std::string part = input.substr(0, cut);
        SCOPED_TRACE("input cut to " + testing::PrintToString(part));
        const Outcome outcome = run_bounded(program, part);
        expect_clean_end(program, outcome);
        EXPECT_EQ(outcome.status, cut < complete_from ? 1 : 0);
        const bool between_answers = cut == 0 || blank(input[cut - 1]) || blank(input[cut]);
        if (cut < complete_from && between_answers) {
            EXPECT_EQ(full.output.rfind(outcome.output, 0), 0u)
                << "not what the full dialogue writes: " << outcome.output;
            EXPECT_EQ(run_bounded(program, part + "x").output, outcome.output);
        }
        if (HasFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, TruncationTest, testing::ValuesIn(full_dialogues()),
                         [](const testing::TestParamInfo<FullDialogue> &info) {
                             return test_name(info.param.program);
                         });

} // namespace
