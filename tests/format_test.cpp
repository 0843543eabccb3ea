// Number formatting on its own: general notation with six digits and Integers' digits,
// against library references.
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

namespace {


std::string format(double value) {
    std::array<char, console::longest_formatted> buffer;
    return std::string(console::format_double(value, buffer));
}

// A reference apart from the frame's own formatting: the C++ library's where the frame
// takes the C library's (as with glibc), the C library's where it takes the C++
// library's. Where the C++ library has none (the web build), it is the C library's.
#if defined(__cpp_lib_to_chars) && !CONSOLE_LIBRARY_FLOAT_CHARS
std::string reference_general6(double value) {
    char text[64];
    return {text,
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr};
}
#else
std::string reference_general6(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
#endif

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

} // namespace
