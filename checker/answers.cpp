/*
 * Draws random input for a program and checks whether a given input fits the program's questions.
 * Both work from the list that cases::questions parses: next() writes one answer per line for each
 * question in turn, and well_formed() takes such lines off the front and holds each to the kind of
 * the current question. The draws go through between() and draw(), which advances state_, so an
 * input depends on the draws made before it.
 */
#include "answers.hpp"

#include "programs.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string>

namespace checker {

namespace {

// Held in 64 bits so that negating, adding and taking the width of the whole range cannot
// overflow.
constexpr std::int64_t smallest = -2147483648LL;
constexpr std::int64_t largest = 2147483647LL;

// A letter other than d counts as an integer, in line with the default branch of next().
bool integer_kind(char kind) { return kind != 'd'; }

bool is_integer(std::string_view text) {
    std::size_t at = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    if (at == text.size()) {
        return false;
    }
    for (std::size_t digit = at; digit < text.size(); ++digit) {
        if (!std::isdigit(static_cast<unsigned char>(text[digit]))) {
            return false;
        }
    }
    // Within the Integer range, leading zeros allowed.
    std::string_view digits = text.substr(at);
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    // The limits have ten digits; more are out of range, and the cut keeps the parse within 64
    // bits.
    if (digits.size() > 10) {
        return false;
    }
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // value is the magnitude, so -2147483648 passes while 2147483648 fails.
    return text.starts_with('-') ? -value >= smallest : value <= largest;
}

// Digits with an optional point and fraction, then an optional exponent.
bool is_number(std::string_view text) {
    std::size_t at = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    // Counts both sides of the point: 5. and .5 pass, a lone point does not.
    std::size_t digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        ++at, ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at, ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        at += at < text.size() && (text[at] == '+' || text[at] == '-') ? 1 : 0;
        const std::size_t exponent = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        if (at == exponent) {
            return false;
        }
    }
    return at == text.size();
}

} // namespace

const std::vector<Program> &programs() {
    // Built on the first call and kept unchanged, so pointers from find_program stay valid.
    static const std::vector<Program> all = [] {
        std::vector<Program> listed;
        for (const cases::Program &program : cases::programs()) {
            listed.push_back({program.name, program.answers});
        }
        return listed;
    }();
    return all;
}

const Program *find_program(std::string_view name) {
    for (const Program &program : programs()) {
        if (program.name == name) {
            return &program;
        }
    }
    return nullptr;
}

// Input may stop before all questions are answered, and empty input passes; what fails is a line
// of the wrong kind, a line too many or a missing last line feed.
bool well_formed(const Program &program, std::string_view input) {
    // Guarantees that the find below meets a line feed, so end + 1 never runs past the input.
    if (!input.empty() && !input.ends_with('\n')) {
        return false;
    }
    const std::vector<cases::Question> questions = cases::questions(program.questions);
    std::size_t question = 0;
    int asked = 0;
    while (!input.empty()) {
        if (question == questions.size()) {
            return false; // more answers than questions
        }
        const std::size_t end = input.find('\n');
        const std::string_view answer = input.substr(0, end);
        input.remove_prefix(end + 1);
        const cases::Question &now = questions[question];
        if (!(integer_kind(now.kind) ? is_integer(answer) : is_number(answer))) {
            return false;
        }
        // A question with a stop value stays current for the rest of the input. Otherwise, with
        // times 2, the second answer moves on and resets the count.
        if (!now.until_stop && ++asked == now.times) {
            ++question, asked = 0;
        }
    }
    return true;
}

// splitmix64: small, fast, and the same everywhere.
std::uint64_t Answers::draw() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Both ends are included, and low must not exceed high. The whole Integer range gives a width of
// 4294967296, which fits.
std::int64_t Answers::between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(draw() % static_cast<std::uint64_t>(high - low + 1));
}

// Small and negative numbers most often, zero, years, and both ends of the range.
std::string Answers::integer() {
    static constexpr std::int64_t notable[] = {
        0,    1,    -1,   2,        10,      11,           9,          100, 400, 1900,
        2000, 2024, 2023, smallest, largest, smallest + 1, largest - 1};
    // Of the six outcomes two go to the small numbers and two, 4 and 5, to the notable ones.
    switch (between(0, 5)) {
    case 0:
    case 1:
        return std::to_string(between(-20, 20));
    case 2:
        return std::to_string(between(-5000, 5000));
    case 3:
        return std::to_string(between(smallest, largest));
    default:
        return std::to_string(notable[between(0, std::size(notable) - 1)]);
    }
}

// Whole and fractional, negative, zero, near the ends of a range of 100 to 200, and a few
// that are written with an exponent.
std::string Answers::number() {
    static constexpr const char *notable[] = {"0",     "0.5",   "-0.5",  "100",     "200",
                                              "150.5", "99.9",  "200.1", "0.1",     "1234567",
                                              "0.001", "-7.25", "1e3",   "1000000", "2.5"};
    switch (between(0, 4)) {
    case 0:
        return std::to_string(between(-20, 20));
    case 1: {
        const std::int64_t hundredths = between(-100000, 100000);
        const std::int64_t whole = hundredths / 100, cents = std::abs(hundredths % 100);
        // Division drops the sign when the whole part is 0: -5 gives 0 and 5 cents, written -0.05,
        // while -725 gives -7 and 25, written -7.25.
        return (hundredths < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." +
               (cents < 10 ? "0" : "") + std::to_string(cents);
    }
    case 2:
        return std::to_string(between(0, 300));
    default:
        return notable[between(0, std::size(notable) - 1)];
    }
}

std::string Answers::next(const Program &program) {
    std::string input;
    std::int64_t previous = 0;
    for (const cases::Question &question : cases::questions(program.questions)) {
        const int times = question.until_stop ? static_cast<int>(between(0, 8)) : question.times;
        for (int time = 0; time < times; ++time) {
            std::string answer;
            // Draws again on a match; the two are compared as numbers, so 0.00 matches a stop
            // value of 0.
            do {
                switch (question.kind) {
                case 'n':
                    answer = std::to_string(between(-3, 40));
                    break;
                case 'r':
                    // Stays near the last integer answer, from 2 below to 12 above; the clamp
                    // holds a step past 2147483647 at that limit.
                    answer =
                        std::to_string(std::clamp(previous + between(-2, 12), smallest, largest));
                    break;
                case 'm':
                    answer = std::to_string(between(-1, 7));
                    break;
                case 'd':
                    answer = number();
                    break;
                default:
                    answer = integer();
                }
                // A stop value typed early ends the loop just the same: kept apart.
            } while (question.until_stop && std::stod(answer) == std::stod(question.stop));
            // previous carries over to later questions too; a d answer leaves it as it was.
            if (integer_kind(question.kind)) {
                std::from_chars(answer.data(), answer.data() + answer.size(), previous);
            }
            input += answer + "\n";
        }
        if (question.until_stop) {
            input += question.stop + "\n";
        }
    }
    return input;
}

} // namespace checker
