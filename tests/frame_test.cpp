// The frame's pieces on their own: number formatting, scanning, rounding and the
// wrapping Integer.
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
#include "detail/format.hpp"
#include "detail/input.hpp"
#include "detail/output.hpp"
#include "detail/platform.hpp"
#include "detail/scan.hpp"

namespace {

using console::Input;
using console::ScanError;

std::string format(double value) {
    std::array<char, console::longest_formatted> buffer;
    return std::string(console::format_double(value, buffer));
}

// References apart from the frame's own conversions: the C++ library's where the frame
// takes the C library's (as with glibc), the C library's where it takes the C++
// library's. Where the C++ library has none (the web build), both are the C library's.
#if defined(__cpp_lib_to_chars) && !CONSOLE_LIBRARY_FLOAT_CHARS
std::string reference_general6(double value) {
    char text[64];
    return {text,
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr};
}
double reference_decimal(const std::string &number) {
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}
#else
std::string reference_general6(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
double reference_decimal(const std::string &number) { return std::strtod(number.c_str(), nullptr); }
#endif

// strtof rounds a hexadecimal text exactly, and "%a" writes a Double exactly.
float single_of_exact(double value) {
    char exact[64];
    std::snprintf(exact, sizeof exact, "%a", value);
    return std::strtof(exact, nullptr);
}

struct Formatted {
    double value;
    const char *text;
};

class FormatTest : public testing::TestWithParam<Formatted> {};

TEST_P(FormatTest, WritesGeneralNotationWithSixDigits) {
    EXPECT_EQ(format(GetParam().value), GetParam().text);
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Values, FormatTest,
    testing::Values(Formatted{164, "164"}, Formatted{13.5, "13.5"}, Formatted{1.0 / 3, "0.333333"},
                    Formatted{2.0 / 3, "0.666667"}, Formatted{100000, "100000"},
                    Formatted{0.0001, "0.0001"}, Formatted{1234567, "1.23457e+06"},
                    Formatted{1000000, "1e+06"}, Formatted{999999.5, "1e+06"},
                    Formatted{999999.4, "999999"}, Formatted{0.00001, "1e-05"},
                    Formatted{0.000099999996, "0.0001"}, Formatted{0.1f, "0.1"},
                    Formatted{16777216.0f, "1.67772e+07"}, Formatted{-2147483648.0, "-2.14748e+09"},
                    Formatted{1234565, "1.23456e+06"}, // exact tie: to even
                    Formatted{1234575, "1.23458e+06"}, Formatted{0.0, "0"}, Formatted{-0.0, "-0"},
                    Formatted{1e308, "1e+308"}, Formatted{DBL_MAX, "1.79769e+308"},
                    Formatted{DBL_TRUE_MIN, "4.94066e-324"}, Formatted{infinity, "inf"},
                    Formatted{-infinity, "-inf"}, Formatted{nan, "nan"}, Formatted{-nan, "nan"}));

// General notation with 6 digits, from a library conversion the frame does not use, is
// the reference for every finite value and infinity.
TEST(FormatTest, AgreesWithALibraryOnAMillionRandomDoubles) {
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> ordinary(-1e7, 1e7);
    int disagreements = 0;
    for (int i = 0; i < 1'000'000 && disagreements < 10; ++i) {
        double value;
        if (i % 2 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value); // any bit pattern, any exponent
        } else {
            value = ordinary(random);
        }
        if (std::isnan(value)) {
            continue;
        }
        const std::string expected = reference_general6(value);
        if (format(value) != expected) {
            ADD_FAILURE() << "for " << expected << " the frame writes " << format(value);
            ++disagreements;
        }
    }
}

std::string format(std::int32_t value) {
    std::array<char, console::longest_formatted> buffer;
    return std::string(console::format_integer(value, buffer));
}

// Every length, both signs and the ends of the range, against the standard library.
TEST(FormatTest, WritesIntegersAsTheirDecimalDigits) {
    EXPECT_EQ(format(std::int32_t{-2147483647 - 1}), "-2147483648");
    EXPECT_EQ(format(std::int32_t{2147483647}), "2147483647");
    EXPECT_EQ(format(std::int32_t{0}), "0");
    std::mt19937 random(20261220);
    char expected[16];
    int disagreements = 0;
    for (int i = 0; i < 1'000'000 && disagreements < 10; ++i) {
        std::int32_t value = static_cast<std::int32_t>(random());
        value >>= random() % 32; // as many short numbers as long ones
        if (i < 200) {
            std::int32_t power = 1;
            for (int k = 0; k < i / 20; ++k) {
                power *= 10;
            }
            value = (i % 2 ? -1 : 1) * (power + (i % 20) / 2 - 5); // around each power of ten
        }
        const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
        if (format(value) != std::string(expected, end)) {
            ADD_FAILURE() << "for " << std::string(expected, end) << " the frame writes "
                          << format(value);
            ++disagreements;
        }
    }
}

// Numbers in the same hundred reuse the digits before the last two: through every carry,
// step either way, jump and change of sign, each number must still be written as its
// own digits.
TEST(FormatTest, IntegersInOrderAreWrittenAsTheirOwnDigits) {
    struct Run {
        std::int64_t first, step, count;
    };
    const Run runs[] = {
        {-25, 1, 150},  {0, 1, 100'500},         {2, 3, 40'000},         {95, 7, 2000},
        {990, 9, 300},  {9'999'990, 1, 20},      {99'999'900, 99, 5},    {5, 10, 20},
        {100, 100, 50}, {2'147'483'547, 1, 101}, {2'147'483'557, 3, 31}, {-2'147'483'648, 1, 3},
        {7, -1, 20},    {1'099, -1, 200},        {350, -1, 300},
    };
    console::IntegerFormatter formatter; // one for all, so each run starts with a jump
    std::array<char, console::longest_formatted> buffer;
    char expected[16];
    std::mt19937 random(20261221);
    std::int64_t walk = 0;
    int disagreements = 0;
    const auto check = [&](std::int64_t wide) {
        const auto value = static_cast<std::int32_t>(wide);
        const std::size_t length = formatter.format(value, buffer);
        const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
        if (std::string(buffer.data(), length) != std::string(expected, end) &&
            ++disagreements < 10) {
            ADD_FAILURE() << "for " << std::string(expected, end) << " the frame writes "
                          << std::string(buffer.data(), length);
        }
    };
    for (const Run &run : runs) {
        for (std::int64_t k = 0; k < run.count; ++k) {
            check(run.first + k * run.step);
        }
    }
    for (int i = 0; i < 200'000; ++i) { // a walk of small and large steps either way
        walk += static_cast<std::int64_t>(random() % 130) - 5;
        check(i % 1000 == 0 ? static_cast<std::int32_t>(random()) : walk);
    }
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

// The output buffer's edges, in a buffer small enough to reach them exactly: it holds
// the capacity's bytes; a number that starts before the end runs on into the room past
// it; a flush sends everything buffered, in one piece, and leaves the buffer empty.
using SmallOutput = console::Output<2 * console::longest_formatted + 8>;
constexpr std::size_t capacity = SmallOutput::capacity;

struct OutputStep {
    enum { put, text, line_feed, number } what;
    std::string bytes; // the byte put, the text, or the number's characters
};

struct OutputCase {
    const char *name;
    console::Lines lines;
    std::vector<OutputStep> steps;
    std::vector<std::string> flushes; // what the steps flushed, in order
    std::string left;                 // still buffered after them
};

void PrintTo(const OutputCase &output, std::ostream *out) { *out << output.name; }

class OutputTest : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputTest, FlushesAtTheEdgesOfItsCapacity) {
    const OutputCase &test = GetParam();
    std::vector<std::string> flushes;
    {
        SmallOutput output(
            [](void *context, std::string_view bytes) {
                static_cast<std::vector<std::string> *>(context)->emplace_back(bytes);
            },
            &flushes, test.lines);
        for (const OutputStep &step : test.steps) {
            switch (step.what) {
            case OutputStep::put:
                output.put(step.bytes.front());
                break;
            case OutputStep::text:
                output.append(step.bytes);
                break;
            case OutputStep::line_feed:
                output.line_feed();
                break;
            case OutputStep::number:
                output.format([&step](std::span<char, console::longest_formatted> room) {
                    return step.bytes.copy(room.data(), room.size());
                });
                break;
            }
        }
        EXPECT_EQ(flushes, test.flushes);
        EXPECT_EQ(output.buffered(), test.left.size());
    }
    // The end flushes what is left, and nothing when nothing is.
    const std::vector<std::string> at_end(flushes.begin() + test.flushes.size(), flushes.end());
    EXPECT_EQ(at_end,
              test.left.empty() ? std::vector<std::string>{} : std::vector<std::string>{test.left});
}

std::vector<OutputStep> puts(std::size_t count, char byte = 'a') {
    return std::vector<OutputStep>(count, {OutputStep::put, std::string(1, byte)});
}

std::vector<OutputStep> operator+(std::vector<OutputStep> steps, const OutputStep &step) {
    steps.push_back(step);
    return steps;
}

const std::string a_s(capacity, 'a');
const std::string longest_double = "-1.79769e+308";
using console::Lines;

const OutputCase output_cases[] = {
    {"PutsShortOfTheCapacityStay", Lines::buffered, puts(capacity - 1), {}, a_s.substr(1)},
    {"ThePutThatFillsItFlushes", Lines::buffered, puts(capacity), {a_s}, ""},
    {"TextThatFitsStays",
     Lines::buffered,
     {{OutputStep::text, a_s.substr(5)}, {OutputStep::text, "bbbb"}},
     {},
     a_s.substr(5) + "bbbb"},
    {"TextThatWouldFillItFlushesWhatCameBefore",
     Lines::buffered,
     {{OutputStep::text, a_s.substr(5)}, {OutputStep::text, "bbbbb"}},
     {a_s.substr(5)},
     "bbbbb"},
    {"TextOfTheCapacityGoesStraightOut",
     Lines::buffered,
     {{OutputStep::put, "x"}, {OutputStep::text, a_s}},
     {"x", a_s},
     ""},
    {"NumberShortOfTheEndStays",
     Lines::buffered,
     puts(capacity - 6) + OutputStep{OutputStep::number, "12345"},
     {},
     a_s.substr(6) + "12345"},
    {"NumberEndingAtTheEndFlushes",
     Lines::buffered,
     puts(capacity - 5) + OutputStep{OutputStep::number, "12345"},
     {a_s.substr(5) + "12345"},
     ""},
    {"NumberAcrossTheEndFlushesWhole",
     Lines::buffered,
     puts(capacity - 2) + OutputStep{OutputStep::number, "12345"},
     {a_s.substr(2) + "12345"},
     ""},
    {"LongestNumberFromTheLastByte",
     Lines::buffered,
     puts(capacity - 1) + OutputStep{OutputStep::number, longest_double},
     {a_s.substr(1) + longest_double},
     ""},
    {"LineFeedsStayUntilItIsFull",
     Lines::buffered,
     {{OutputStep::text, "ab"},
      {OutputStep::line_feed, ""},
      {OutputStep::put, "c"},
      {OutputStep::line_feed, ""}},
     {},
     "ab\nc\n"},
    {"LineFeedThatFillsItFlushes",
     Lines::buffered,
     puts(capacity - 1) + OutputStep{OutputStep::line_feed, ""},
     {a_s.substr(1) + "\n"},
     ""},
    {"LinesShownAtOnce",
     Lines::shown_at_once,
     {{OutputStep::text, "ab"},
      {OutputStep::line_feed, ""},
      {OutputStep::put, "c"},
      {OutputStep::line_feed, ""},
      {OutputStep::put, "d"}},
     {"ab\n", "c\n"},
     "d"},
};

INSTANTIATE_TEST_SUITE_P(Edges, OutputTest, testing::ValuesIn(output_cases),
                         [](const testing::TestParamInfo<OutputCase> &info) {
                             return info.param.name;
                         });

TEST(RoundingTest, SingleBeyondItsRangeIsInfinite) {
    EXPECT_EQ(console::to_single(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(console::to_single(-1e39), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(console::to_single(0x1.ffffffp127), std::numeric_limits<float>::infinity());
    EXPECT_EQ(console::to_single(0x1.fffffefffffffp127), FLT_MAX);
    EXPECT_EQ(console::to_single(0.1), 0.1f);
    EXPECT_TRUE(std::isnan(console::to_single(nan)));
}

TEST(RoundingTest, DoubleBeyondItsRangeIsInfinite) {
    using console::Extended;
    const Extended four_e308 = Extended{1e308} * 4;
    EXPECT_EQ(console::to_double(four_e308), infinity);
    EXPECT_EQ(console::to_double(-four_e308), -infinity);
    // Halfway between the largest Double and 2^1024, and the extended value just below.
    EXPECT_EQ(console::to_double(Extended{DBL_MAX} + 0x1p970), infinity);
    EXPECT_EQ(console::to_double(Extended{DBL_MAX} + (0x1p970 - 0x1p960)), DBL_MAX);
    EXPECT_EQ(console::to_double(four_e308 / 4), 1e308);
}

// Rounding an extended value to a Double first and then to a Single rounds twice.
TEST(RoundingTest, SingleRoundedOnceFromExtended) {
    using console::Extended;
    EXPECT_EQ(console::to_single(Extended{1.0} + 0x1p-24 + 0x1p-60), 1 + 0x1p-23f);
    EXPECT_EQ(console::to_single(Extended{1e308} * 10), std::numeric_limits<float>::infinity());
}

TEST(ExtendedTest, ComparesTheUnroundedValues) {
    using console::Extended;
    const Extended just_above_one = Extended{1.0} + 0x1p-60; // as a Double, 1
    EXPECT_GT(just_above_one, Extended{1.0});
    EXPECT_NE(just_above_one, Extended{1.0});
    EXPECT_LT(Extended{1e308} * 10, Extended{1e308} * 100);
    EXPECT_EQ(Extended{-0.0}, Extended{0});
    const Extended nan = Extended{0.0} / 0;
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ(nan <=> Extended{1}, std::partial_ordering::unordered);
}

TEST(IntegerTest, WrapsLikeA32BitRegister) {
    using console::Integer;
    const Integer largest = 2147483647, smallest = -2147483647 - 1;
    EXPECT_EQ(largest + 1, smallest);
    EXPECT_EQ(smallest - 1, largest);
    EXPECT_EQ(largest * 2, -2);
    EXPECT_EQ(-smallest, smallest);
    EXPECT_EQ(smallest / -1, smallest);
    EXPECT_EQ(smallest % -1, 0);
    EXPECT_EQ(Integer{-5} / 2, -2);
    EXPECT_EQ(Integer{-5} % 2, -1);
    Integer counter = largest;
    EXPECT_EQ(counter++, largest);
    EXPECT_EQ(counter, smallest);
    EXPECT_LT(smallest, largest);
}

// A divisor held in an Integer and one written as a number may be divided different ways
// (on x86-64 the first in floating point): both give the quotient truncated toward zero,
// wrapped, and the remainder with the dividend's sign.
TEST(IntegerTest, DividesAsTruncatingIntegersWhateverTheDivisor) {
    using console::Integer;
    const auto check = [](std::int32_t a, std::int32_t b) {
        const std::int64_t quotient = std::int64_t{a} / b; // 2^31 only for the smallest by -1
        const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(quotient));
        const auto remainder = static_cast<std::int32_t>(std::int64_t{a} % b);
        ASSERT_EQ((Integer{a} / Integer{b}).value(), wrapped) << a << " / " << b;
        ASSERT_EQ((Integer{a} % Integer{b}).value(), remainder) << a << " % " << b;
        ASSERT_EQ((Integer{a} / b).value(), wrapped) << a << " / " << b;
        ASSERT_EQ((Integer{a} % b).value(), remainder) << a << " % " << b;
    };
    constexpr std::int32_t smallest = -2147483647 - 1, largest = 2147483647;
    const std::int32_t ends[] = {smallest, smallest + 1, -46341,      -3,     -2, -1, 0, 1, 2,
                                 3,        46341,        largest - 1, largest};
    for (const std::int32_t a : ends) {
        for (const std::int32_t b : ends) {
            if (b != 0) {
                check(a, b);
            }
        }
    }
    // Quotients a hair below and above an integer, where a rounded quotient would tip over.
    for (std::int32_t b = 1; b <= 3000; ++b) {
        const std::int32_t multiple = largest - largest % b;
        for (const std::int32_t a : {multiple - 1, multiple, -multiple, 1 - multiple}) {
            check(a, b);
            check(a, -b);
        }
    }
    std::mt19937 random(19);
    std::uniform_int_distribution<std::int32_t> any(smallest, largest), small(1, 65536);
    for (int i = 0; i < 200'000; ++i) {
        const std::int32_t a = any(random), b = i % 2 == 0 ? any(random) : small(random);
        if (b != 0) {
            check(a, b);
        }
    }
}

// A zero divisor has no quotient; on x86-64 the floating path would give one silently.
// Release builds leave the check out, as they leave every assertion.
TEST(IntegerDeathTest, ADivisionByZeroStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are checked in debug builds only";
#else
    using console::Integer;
    volatile std::int32_t zero = 0; // not a constant: the divisor held in an Integer
    EXPECT_DEATH(static_cast<void>(Integer{7} / Integer{zero}), "divided by zero");
    EXPECT_DEATH(static_cast<void>(Integer{7} % Integer{zero}), "divided by zero");
#endif
}

TEST(ErrorTextTest, ErrorsWithoutAPortugueseNameKeepTheSystemsText) {
    EXPECT_EQ(console::platform::error_text(EDOM), std::strerror(EDOM));
    EXPECT_NE(console::platform::error_text(ENOSPC), std::strerror(ENOSPC));
}

} // namespace
