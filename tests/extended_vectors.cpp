// The software extended type on values worked out by hand: operations at the ties and the
// ends of the format, and the one rounding to Double and to Single; on x86 the hardware is
// asked as well.
#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "extended.hpp"

namespace {

using namespace extended_support;

// One arithmetic case: apply(operation, a, b) must give expected, bit for bit. bits takes sign and
// biased exponent in one 16-bit word, then the 64-bit significand with its leading bit written
// out, so a normal value is significand / 2^63 times 2^(exponent - 0x3FFF).
struct Vector {
    const char *name;
    SoftExtended a;
    Operation operation;
    SoftExtended b;
    SoftExtended expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// dumping the struct's bytes.
void PrintTo(const Vector &vector, std::ostream *out) { *out << vector.name; }

class VectorTest : public testing::TestWithParam<Vector> {};

TEST_P(VectorTest, GivesTheWorkedOutBits) {
    const Vector &vector = GetParam();
    const SoftExtended result = apply(vector.operation, vector.a, vector.b);
    // Descriptions are compared, not numbers: a NaN is unequal to itself, so the default_nan cases
    // could not pass under a floating-point comparison.
    EXPECT_EQ(describe(result), describe(vector.expected));
    // The enclosing function is not a template, so this branch is checked even where it is
    // discarded: the hardware helpers must be declared on every platform.
    if constexpr (hardware_available) {
        const long double hardware =
            apply(vector.operation, to_hardware(vector.a), to_hardware(vector.b));
        EXPECT_EQ(describe(from_hardware(hardware)), describe(vector.expected));
    }
}

const SoftExtended one = bits(0x3FFF, top_bit);
// A quiet NaN with its sign set: exponent all ones, the two highest significand bits on. The
// invalid operations below (0 / 0, infinity less infinity, 0 times infinity) expect these bits,
// sign included.
const SoftExtended default_nan = bits(0xFFFF, 0xC000000000000000);

// OneThird: 2^65 / 3 is 0xAAAAAAAAAAAAAAAA and two thirds, so the last digit rounds up to B, with
// exponent 0x3FFF - 2. SumCarriesIntoTheNextPowerOfTwo: adding half a unit to an all-ones, odd
// significand ties upward to 2^64, which is stored as the top bit with the exponent one higher.
// Exponent fields 0 and 1 share one scale, so two denormals of 2^62 add up to 2^63 in field 1.
const Vector vectors[] = {
    // 2^-65 is half a unit below 1: a tie, to the even 1; a little more is not.
    {"SixtyFiveBitsApartTiesToEven", one, Operation::subtract, bits(0x3FBE, top_bit), one},
    {"SixtyFiveBitsApartBeyondTheTie", one, Operation::subtract, bits(0x3FBE, top_bit | 1),
     bits(0x3FFE, ~std::uint64_t{0})},
    {"SumTiesToEven", bits(0x3FFF, top_bit | 1), Operation::add, bits(0x3FBF, top_bit),
     bits(0x3FFF, top_bit | 2)},
    {"SumCarriesIntoTheNextPowerOfTwo", bits(0x3FFF, ~std::uint64_t{0}), Operation::add,
     bits(0x3FBF, top_bit), bits(0x4000, top_bit)},
    {"ExactCancellationIsPositiveZero", SoftExtended{-2.5}, Operation::add, SoftExtended{2.5},
     bits(0, 0)},
    {"NegativeZerosAdd", SoftExtended{-0.0}, Operation::add, SoftExtended{-0.0}, bits(0x8000, 0)},
    // (2^33 + 1)(2^32 - 1) = 2^65 - 2^32 - 1 needs 65 bits: a tie, to even.
    {"ProductTiesToEven", SoftExtended{8589934593.0}, Operation::multiply,
     SoftExtended{4294967295.0}, bits(0x403F, 0xFFFFFFFF80000000)},
    {"NegativeZeroProduct", SoftExtended{-0.0}, Operation::multiply, SoftExtended{5.0},
     bits(0x8000, 0)},
    {"OneThird", one, Operation::divide, SoftExtended{3.0}, bits(0x3FFD, 0xAAAAAAAAAAAAAAAB)},
    {"DivisionByNegativeZero", one, Operation::divide, SoftExtended{-0.0}, bits(0xFFFF, top_bit)},
    {"ZeroOverZero", SoftExtended{0.0}, Operation::divide, SoftExtended{0.0}, default_nan},
    {"InfinityLessInfinity", bits(0x7FFF, top_bit), Operation::subtract, bits(0x7FFF, top_bit),
     default_nan},
    {"ZeroTimesInfinity", SoftExtended{0.0}, Operation::multiply, bits(0xFFFF, top_bit),
     default_nan},
    {"Overflow", bits(0x7FFE, ~std::uint64_t{0}), Operation::multiply, SoftExtended{2.0},
     bits(0x7FFF, top_bit)},
    {"GradualUnderflow", bits(0x0001, top_bit), Operation::divide, SoftExtended{2.0},
     bits(0, top_bit >> 1)},
    // Half the smallest denormal ties to 0; one and a half of it ties to two.
    {"DenormalTiesToZero", bits(0, 1), Operation::divide, SoftExtended{2.0}, bits(0, 0)},
    {"DenormalTiesToEven", bits(0, 3), Operation::divide, SoftExtended{2.0}, bits(0, 2)},
    // (2^63 + 1)(2^64 - 1) = 2^127 + 2^63 - 1: a hair above half the smallest denormal.
    {"JustAboveHalfTheSmallestDenormal", bits(0x3FFF - 100, top_bit | 1), Operation::multiply,
     bits(36, ~std::uint64_t{0}), bits(0, 1)},
    {"DenormalBackToNormal", bits(0, top_bit >> 1), Operation::add, bits(0, top_bit >> 1),
     bits(0x0001, top_bit)},
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Extended, VectorTest, testing::ValuesIn(vectors),
                         [](const auto &info) { return std::string(info.param.name); });

// Roundings from the extended value, once: in the subnormal ranges a rounding to 53 or 24
// bits first would move some of these.
struct Narrowing {
    const char *name;
    SoftExtended value;
    double to_double;
    // Rounded from value itself, not from to_double. In NoDoubleRoundingBelowTheSingleRange the
    // value is 2^-150 (1 + 2^-59): as a Double it is exactly 2^-150, which would then tie to 0,
    // while directly it lies above the half and gives 2^-149.
    float to_single;
};

void PrintTo(const Narrowing &narrowing, std::ostream *out) { *out << narrowing.name; }

class NarrowingTest : public testing::TestWithParam<Narrowing> {};

TEST_P(NarrowingTest, RoundsOnceToEven) {
    const Narrowing &narrowing = GetParam();
    // Bits are compared because -0.0 == 0.0 holds: a lost sign in NegativeTinyKeepsItsSign would
    // otherwise pass.
    EXPECT_EQ(bits_of(console::round_to_double(narrowing.value)), bits_of(narrowing.to_double))
        << console::round_to_double(narrowing.value);
    EXPECT_EQ(bits_of(console::round_to_single(narrowing.value)), bits_of(narrowing.to_single))
        << console::round_to_single(narrowing.value);
    if constexpr (hardware_available) {
        const long double hardware = to_hardware(narrowing.value);
        EXPECT_EQ(bits_of(hardware_double(hardware)), bits_of(narrowing.to_double));
        EXPECT_EQ(bits_of(hardware_single(hardware)), bits_of(narrowing.to_single));
    }
}

constexpr double smallest_double = 0x1p-1074;
constexpr float smallest_single = 0x1p-149f;
constexpr float single_infinity = std::numeric_limits<float>::infinity();

// FLT_MAX is 2^128 - 2^104 with an odd significand, so adding 2^103 lands halfway to 2^128 and
// ties up to infinity, while adding 2^102 falls back to FLT_MAX. UpToTheSmallestNormalDouble is
// 2^-1022 - 2^-1086, far closer to DBL_MIN than to the subnormal 2^-1074 below it.
const Narrowing narrowings[] = {
    {"HalfTheSmallestDoubleTiesToZero", bits(0x3FFF - 1075, top_bit), 0.0, 0.0f},
    {"JustAboveHalfTheSmallestDouble", bits(0x3FFF - 1075, top_bit | 1), smallest_double, 0.0f},
    // 53 bits first would give exactly the half, and then 0.
    {"NoDoubleRoundingBelowTheDoubleRange", bits(0x3FFF - 1075, top_bit | 0x10), smallest_double,
     0.0f},
    {"OneAndAHalfSmallestDoublesTieToTwo", bits(0x3FFF - 1074, 0xC000000000000000),
     2 * smallest_double, 0.0f},
    {"UpToTheSmallestNormalDouble", bits(0x3FFF - 1023, ~std::uint64_t{0}), DBL_MIN, 0.0f},
    {"NegativeTinyKeepsItsSign", bits(0x8000 | (0x3FFF - 1076), top_bit), -0.0, -0.0f},
    {"HalfTheSmallestSingleTiesToZero", bits(0x3FFF - 150, top_bit), 0x1p-150, 0.0f},
    {"NoDoubleRoundingBelowTheSingleRange", bits(0x3FFF - 150, top_bit | 0x10), 0x1p-150,
     smallest_single},
    {"SingleOverflowAtHalfway", SoftExtended{static_cast<double>(FLT_MAX) + 0x1p103},
     static_cast<double>(FLT_MAX) + 0x1p103, single_infinity},
    {"JustBelowSingleOverflow", SoftExtended{static_cast<double>(FLT_MAX) + 0x1p102},
     static_cast<double>(FLT_MAX) + 0x1p102, FLT_MAX},
    {"DoubleOverflow", bits(0x3FFF + 1024, top_bit), std::numeric_limits<double>::infinity(),
     single_infinity},
    {"NegativeInfinity", bits(0xFFFF, top_bit), -std::numeric_limits<double>::infinity(),
     -single_infinity},
};

INSTANTIATE_TEST_SUITE_P(Extended, NarrowingTest, testing::ValuesIn(narrowings),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
