// Number scanning on its own: the longest run that can continue a number, read as the
// libraries read it, through buffers it straddles; and the byte stream beneath it.
#include <array>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "detail/float_chars.hpp"
#include "detail/input.hpp"
#include "detail/scan.hpp"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

using console::Input;
using console::ScanError;

// A reference apart from the frame's own reading: the C++ library's where the frame
// takes the C library's (as with glibc), the C library's where it takes the C++
// library's. Where the C++ library has none (the web build), it is the C library's.
#if defined(__cpp_lib_to_chars) && !CONSOLE_LIBRARY_FLOAT_CHARS
double reference_decimal(const std::string &number) {
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}
#else
double reference_decimal(const std::string &number) { return std::strtod(number.c_str(), nullptr); }
#endif

// strtof rounds a hexadecimal text exactly, and "%a" writes a Double exactly.
float single_of_exact(double value) {
    char exact[64];
    std::snprintf(exact, sizeof exact, "%a", value);
    return std::strtof(exact, nullptr);
}

// An input fed from a string through a buffer of the given size, so that numbers
// straddle refills.
struct StringInput {
    explicit StringInput(std::string text, std::size_t capacity = 3)
        : text(std::move(text)), input(fill, this, capacity) {}
    static std::size_t fill(void *context, std::span<char> buffer) {
        auto &source = *static_cast<StringInput *>(context);
        const std::size_t n = source.text.copy(buffer.data(), buffer.size(), source.offset);
        source.offset += n;
        return n;
    }
    std::string rest() {
        std::string left;
        for (int c = input.peek(); c != Input::end_of_input; c = input.peek()) {
            left.push_back(static_cast<char>(c));
            input.advance();
        }
        return left;
    }
    std::string text;
    std::size_t offset = 0;
    Input input;
};

enum class Kind { integer, floating };

struct Scan {
    const char *name;
    Kind kind;
    std::string input;
    ScanError error;
    double value; // compared when the scan succeeds
    std::string rest;
};

void PrintTo(const Scan &scan, std::ostream *out) {
    *out << testing::PrintToString(scan.input.substr(0, 24));
}

class ScanTest : public testing::TestWithParam<Scan> {};

// Through a tiny buffer every run straddles refills; through a large one a run that
// ends inside it is taken where it lies. Both must read alike.
TEST_P(ScanTest, TakesTheLongestRunAndLeavesTheRest) {
    const Scan &scan = GetParam();
    for (const std::size_t capacity : {std::size_t{3}, std::size_t{1} << 16}) {
        SCOPED_TRACE("buffer of " + std::to_string(capacity));
        StringInput source(scan.input, capacity);
        double value;
        ScanError error;
        if (scan.kind == Kind::integer) {
            const auto scanned = console::scan_integer(source.input);
            value = scanned.value;
            error = scanned.error;
        } else {
            const auto scanned = console::scan_double(source.input);
            value = scanned.value;
            error = scanned.error;
        }
        EXPECT_EQ(error, scan.error);
        if (scan.error == ScanError::none) {
            EXPECT_EQ(value, scan.value);
            EXPECT_EQ(std::signbit(value), std::signbit(scan.value));
        }
        EXPECT_EQ(source.rest(), scan.rest);
    }
}

// Runs of any length are read whole: far longer than strtod is ever given (the scanner
// then holds them condensed), or exactly as long, which fills that copy to the last byte.
const std::string long_run(5000, '7');
const std::string many_zeros(5000, '0');
const std::string longest_zeros(console::longest_strtod_run - 7, '0');
const std::string many_threes = "0." + std::string(5000, '3');

const Scan scans[] = {
    {"Plain", Kind::integer, "42", ScanError::none, 42, ""},
    {"WhiteSpaceFirst", Kind::integer, " \t\r\n\v\f42\n", ScanError::none, 42, "\n"},
    {"PlusSign", Kind::integer, "+42 ", ScanError::none, 42, " "},
    {"Negative", Kind::integer, "-42x", ScanError::none, -42, "x"},
    {"Smallest", Kind::integer, "-2147483648", ScanError::none, -2147483648.0, ""},
    {"Largest", Kind::integer, "2147483647", ScanError::none, 2147483647, ""},
    {"SmallestOnALine", Kind::integer, "-2147483648\n", ScanError::none, -2147483648.0, "\n"},
    {"LargestOnALine", Kind::integer, "2147483647\n", ScanError::none, 2147483647, "\n"},
    {"TenDigitsAboveLargest", Kind::integer, "9999999999\n", ScanError::out_of_range, 0, "\n"},
    {"LeadingZeros", Kind::integer, "-000000000000000012", ScanError::none, -12, ""},
    {"IntegerLeavesPoint", Kind::integer, "12.5", ScanError::none, 12, ".5"},
    {"IntegerLeavesExponent", Kind::integer, "12e3", ScanError::none, 12, "e3"},
    {"TwoNumbers", Kind::integer, "3 4\n", ScanError::none, 3, " 4\n"},
    {"AboveLargest", Kind::integer, "2147483648\n", ScanError::out_of_range, 0, "\n"},
    {"BelowSmallest", Kind::integer, "-2147483649", ScanError::out_of_range, 0, ""},
    {"Letter", Kind::integer, "abc", ScanError::not_a_number, 0, "abc"},
    {"PointStartsNoInteger", Kind::integer, ".5", ScanError::not_a_number, 0, ".5"},
    {"LoneSign", Kind::integer, "-\n", ScanError::not_a_number, 0, "\n"},
    {"DoubleSign", Kind::integer, "--5", ScanError::not_a_number, 0, "-5"},
    {"Empty", Kind::integer, "", ScanError::end_of_input, 0, ""},
    {"OnlySpace", Kind::integer, " \n ", ScanError::end_of_input, 0, ""},
    {"ManyDigits", Kind::integer, long_run + "\n", ScanError::out_of_range, 0, "\n"},
    {"ManyZerosThenSeven", Kind::integer, many_zeros + "7\n", ScanError::none, 7, "\n"},
    {"ManyZerosThenSmallest", Kind::integer, "-" + many_zeros + "2147483648,", ScanError::none,
     -2147483648.0, ","},
    {"Longest", Kind::integer, std::string(console::longest_strtod_run - 2, '0') + "12\n",
     ScanError::none, 12, "\n"},
    {"Fraction", Kind::floating, "2.5 ", ScanError::none, 2.5, " "},
    {"NoIntegerPart", Kind::floating, "-.5", ScanError::none, -0.5, ""},
    {"NoFractionDigits", Kind::floating, "1.", ScanError::none, 1, ""},
    {"Exponent", Kind::floating, "1.5e3,", ScanError::none, 1500, ","},
    {"SignedExponent", Kind::floating, "+25E-1", ScanError::none, 2.5, ""},
    {"SecondPointStays", Kind::floating, "1.2.3", ScanError::none, 1.2, ".3"},
    {"NegativeZero", Kind::floating, "-0", ScanError::none, -0.0, ""},
    {"LargestDouble", Kind::floating, "1.7976931348623157e308", ScanError::none, DBL_MAX, ""},
    {"UnderflowToSubnormal", Kind::floating, "4e-320", ScanError::none, 4e-320, ""},
    {"UnderflowToZero", Kind::floating, "1e-400", ScanError::none, 0, ""},
    {"UnderflowToNegativeZero", Kind::floating, "-1e-400", ScanError::none, -0.0, ""},
    {"Overflow", Kind::floating, "1e400 ", ScanError::out_of_range, 0, " "},
    {"NegativeOverflow", Kind::floating, "-2e308", ScanError::out_of_range, 0, ""},
    {"IncompleteExponent", Kind::floating, "1e\n", ScanError::not_a_number, 0, "\n"},
    {"ExponentSignOnly", Kind::floating, "1e+x", ScanError::not_a_number, 0, "x"},
    {"LonePoint", Kind::floating, ".", ScanError::not_a_number, 0, ""},
    {"PointThenExponent", Kind::floating, ".e5", ScanError::not_a_number, 0, "e5"},
    {"NoInfinityWord", Kind::floating, "inf", ScanError::not_a_number, 0, "inf"},
    {"NoHexadecimal", Kind::floating, "0x10", ScanError::none, 0, "x10"},
    {"DoubleEnd", Kind::floating, "\n", ScanError::end_of_input, 0, ""},
    {"ManyFractionDigits", Kind::floating, many_threes + "\n", ScanError::none,
     std::strtod(many_threes.c_str(), nullptr), "\n"},
    {"ManyZerosOfNegativeZero", Kind::floating, "-0." + many_zeros + "e9", ScanError::none, -0.0,
     ""},
    {"ZerosTakenBackByTheExponent", Kind::floating, "0." + many_zeros + "25e5002", ScanError::none,
     25, ""},
    {"DigitsTakenBackByTheExponent", Kind::floating, "25" + many_zeros + "e-5001", ScanError::none,
     2.5, ""},
    {"ExponentOfManyDigits", Kind::floating, "1e+" + many_zeros + "5", ScanError::none, 1e5, ""},
    {"HugeExponent", Kind::floating, "0.1e" + long_run, ScanError::out_of_range, 0, ""},
    {"HugeNegativeExponent", Kind::floating, "-9e-" + long_run, ScanError::none, -0.0, ""},
    {"LongestDouble", Kind::floating, "1" + longest_zeros + "e-4089\n", ScanError::none, 1, "\n"},
    {"LongestUnderflow", Kind::floating, "1" + longest_zeros + "e-4500\n", ScanError::none, 0,
     "\n"},
};

INSTANTIATE_TEST_SUITE_P(Runs, ScanTest, testing::ValuesIn(scans),
                         [](const testing::TestParamInfo<Scan> &info) { return info.param.name; });

// Short decimals, the usual answers, have a path of their own; the standard library's
// correctly rounded reading is the reference, at every length and point position.
TEST(ScanTest, DecimalsReadAsTheStandardLibraryReadsThem) {
    std::mt19937_64 random(20261221);
    std::string text;
    for (int i = 0; i < 300'000; ++i) {
        std::string number = (random() % 2 == 0) ? "-" : "";
        const std::size_t digits = 1 + random() % 18;
        const std::size_t point = random() % (digits + 2); // beyond the digits: no point
        for (std::size_t k = 0; k < digits; ++k) {
            if (k == point) {
                number += '.';
            }
            number += static_cast<char>('0' + random() % 10);
        }
        text += number + "\n";
    }
    StringInput source(text, 1 << 16);
    std::size_t start = 0;
    int disagreements = 0;
    while (start < text.size() && disagreements < 10) {
        const std::size_t end = text.find('\n', start);
        const std::string number = text.substr(start, end - start);
        start = end + 1;
        const double expected = reference_decimal(number);
        const auto scanned = console::scan_double(source.input);
        if (scanned.error != ScanError::none || scanned.value != expected ||
            std::signbit(scanned.value) != std::signbit(expected)) {
            ADD_FAILURE() << number << " is read as " << scanned.value;
            ++disagreements;
        }
    }
}

// Runs of thousands of characters read as the C library reads them, through a buffer
// they straddle and one they fit in. The hardest are halfway points between neighbouring
// Doubles, written out exactly: as they are (a tie, to even), or nudged up or down by a
// digit thousands of places further on, which only a digit kept for the rest can show.
// The Single is that Double rounded once, as strtof rounds the Double's exact value.
TEST(ScanTest, LongRunsReadAsTheCLibraryReadsThem) {
    std::mt19937_64 random(20261222);
    const auto digits = [&random](std::size_t count) {
        std::string text;
        for (std::size_t k = 0; k < count; ++k) {
            text += static_cast<char>('0' + random() % 10);
        }
        return text;
    };
    int disagreements = 0;
    for (int i = 0; i < 600 && disagreements < 10; ++i) {
        std::string number;
        if (i % 4 == 0) {
            // Leading zeros, digits, a point among them and an exponent, all of any length.
            number = std::string(random() % 3000, '0') + digits(1 + random() % 6000);
            number.insert(random() % number.size(), ".");
            number += "e" + std::to_string(static_cast<int>(random() % 12000) - 6000);
        } else {
            double low;
            do {
                const std::uint64_t bits = random() >> 1; // positive, any exponent
                std::memcpy(&low, &bits, sizeof low);
            } while (!std::isfinite(std::nextafter(low, infinity)));
            // One bit more than a Double: exact in an extended or a quadruple long double.
            const long double middle = (static_cast<long double>(low) +
                                        static_cast<long double>(std::nextafter(low, infinity))) /
                                       2;
            char exact[1100];
            std::snprintf(exact, sizeof exact, "%.1000Le", middle);
            std::string mantissa(exact, std::strchr(exact, 'e'));
            const std::string exponent = std::strchr(exact, 'e');
            mantissa.erase(mantissa.find_last_not_of('0') + 1);
            if (i % 4 == 2) {
                mantissa += std::string(random() % 5000, '0') + "1";
            } else if (i % 4 == 3) {
                --mantissa.back(); // the last digit is not 0
                mantissa += std::string(random() % 5000, '9');
            }
            number = mantissa + exponent;
        }
        const double expected = std::strtod(number.c_str(), nullptr);
        for (const std::size_t capacity : {std::size_t{3}, std::size_t{1} << 16}) {
            StringInput source(number + "\n", capacity);
            const auto scanned = console::scan_double(source.input);
            if (scanned.error !=
                    (std::isinf(expected) ? ScanError::out_of_range : ScanError::none) ||
                (scanned.error == ScanError::none &&
                 (std::memcmp(&scanned.value, &expected, sizeof expected) != 0 ||
                  console::to_single(scanned.value) != single_of_exact(expected))) ||
                source.rest() != "\n") {
                ADD_FAILURE() << number.substr(0, 60) << "... (" << number.size()
                              << " characters) is read as " << scanned.value << ", strtod gives "
                              << expected;
                ++disagreements;
            }
        }
    }
}

// Digits are taken several at a time: the run must still end at the first byte that
// cannot continue it, whichever byte that is, the neighbours of the digits ('/', ':')
// and bytes above 127 among them, and Integers must keep their range.
TEST(ScanTest, NumbersEndAtTheFirstByteThatCannotContinueThem) {
    const std::string ends = " \n/:,x.e\x80\xb0\xb9\xff";
    std::mt19937_64 random(1221);
    for (const Kind kind : {Kind::integer, Kind::floating}) {
        SCOPED_TRACE(kind == Kind::integer ? "integers" : "decimals");
        std::vector<std::string> numbers;
        std::string text;
        for (int i = 0; i < 100'000; ++i) {
            std::string number = random() % 3 == 0 ? "-" : random() % 5 == 0 ? "+" : "";
            const std::size_t digits = 1 + random() % 12;
            const std::size_t point = kind == Kind::floating ? random() % (digits + 2) : digits;
            for (std::size_t k = 0; k < digits; ++k) {
                if (k == point) {
                    number += '.';
                }
                number += static_cast<char>('0' + random() % 10);
            }
            // A point or an exponent would continue a decimal.
            char end = ends[random() % ends.size()];
            while (kind == Kind::floating && (end == '.' || end == 'e')) {
                end = ends[random() % ends.size()];
            }
            numbers.push_back(number);
            text += number + end + "\n";
        }
        StringInput source(text, 1 << 16);
        std::size_t start = 0;
        for (const std::string &number : numbers) {
            const char end = text[start + number.size()];
            start += number.size() + 2;
            const std::string digits = number[0] == '+' ? number.substr(1) : number;
            if (kind == Kind::integer) {
                std::int64_t expected = 0;
                std::from_chars(digits.data(), digits.data() + digits.size(), expected);
                const bool in_range = expected >= -2147483647 - 1 && expected <= 2147483647;
                const auto scanned = console::scan_integer(source.input);
                ASSERT_EQ(scanned.error, in_range ? ScanError::none : ScanError::out_of_range)
                    << number;
                if (in_range) {
                    ASSERT_EQ(scanned.value, expected) << number;
                }
            } else {
                const auto scanned = console::scan_double(source.input);
                ASSERT_EQ(scanned.error, ScanError::none) << number;
                ASSERT_EQ(scanned.value, reference_decimal(digits)) << number;
            }
            ASSERT_EQ(source.input.peek(), static_cast<unsigned char>(end)) << number;
            source.input.advance();
            source.input.advance();
        }
    }
}

TEST(InputTest, DroppingALineTakesOnlyWhatWasDelivered) {
    // Through the line feed when one was delivered...
    StringInput lines("ab\n12\n", 16);
    EXPECT_EQ(lines.input.peek(), 'a');
    lines.input.drop_delivered_line();
    EXPECT_EQ(lines.rest(), "12\n");
    // ...and without asking for more when none was, as after Ctrl-D at a terminal.
    StringInput partial("abc7\n", 3);
    EXPECT_EQ(partial.input.peek(), 'a');
    partial.input.drop_delivered_line();
    EXPECT_EQ(partial.offset, 3u) << "waited for the rest of the line";
    EXPECT_EQ(partial.rest(), "7\n");
}

TEST(InputTest, EndOfInputStaysTheEnd) {
    int fills = 0;
    Input input(
        [](void *context, std::span<char>) -> std::size_t {
            ++*static_cast<int *>(context);
            return 0;
        },
        &fills);
    EXPECT_EQ(input.peek(), Input::end_of_input);
    EXPECT_EQ(input.peek(), Input::end_of_input);
    EXPECT_EQ(fills, 1);
}

} // namespace
