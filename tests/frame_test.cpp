// The frame's other pieces on their own: the output buffer's edges, rounding, the
// wrapping Integer and the error texts.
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
#include "detail/format.hpp"
#include "detail/output.hpp"
#include "detail/platform.hpp"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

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
