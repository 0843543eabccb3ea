// The software extended type held to x86's 80-bit hardware: every operation on ten million
// seeded operands shaped to find rounding faults, and the programs' formulas on typed-looking
// inputs, bit for bit, and after rounding to Double and to Single.
// Where long double is another format there is no hardware to ask: the same seeded runs must
// then give the digests that the results give on x86, where they are checked against it.
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "detail/float_chars.hpp"
#include "extended.hpp"

namespace {

using namespace extended_support;
using extended_support::describe; // beside the describe of a Pair below

// splitmix64: the same numbers on every system, which the standard distributions are not.
// Each draw is a statement of its own: the order in which the operands of one expression are
// evaluated is the compiler's choice.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = state_ += 0x9E3779B97F4A7C15;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
    std::int32_t below(std::uint32_t count) { // 0 to count - 1
        return static_cast<std::int32_t>((next() >> 32) * count >> 32);
    }
    bool coin() { return (next() >> 63) != 0; }
    // Bits of a random length: small numbers as often as large ones.
    std::uint64_t any_length() {
        const std::int32_t shift = below(64);
        return next() >> shift;
    }

  private:
    std::uint64_t state_;
};

// A significand with its top bit set, of a shape where roundings go wrong.
std::uint64_t draw_significand(Random &random) {
    const std::uint64_t bits = random.next() | top_bit;
    const std::uint64_t below_double = 0x7FF, below_single = (std::uint64_t{1} << 40) - 1;
    switch (random.below(9)) {
    case 0:
        return bits;
    case 1: // a Double's or a Single's
        return bits & ~(random.coin() ? below_double : below_single);
    case 2: // halfway between two Doubles, or a unit beside it
        return (bits & ~below_double) | (0x3FF + random.below(3));
    case 3: // halfway between two Singles, or a unit beside it
        return (bits & ~below_single) | ((below_single >> 1) + random.below(3));
    case 4: // a run of ones from the top: sums carry
        return ~std::uint64_t{0} << random.below(64);
    case 5: // the top bit and a run of ones at the bottom
        return top_bit | ~std::uint64_t{0} >> (1 + random.below(63));
    case 6: { // two or three bits: products and sums land exactly on ties
        const std::uint64_t second = std::uint64_t{1} << random.below(63);
        const std::uint64_t third = random.coin() ? std::uint64_t{1} << random.below(63) : 0;
        return top_bit | second | third;
    }
    case 7: // a power of two
        return top_bit;
    default: // near a power of two
        return top_bit | random.any_length() >> 1;
    }
}

// Exponents where the formats end: overflow, the smallest normals and the subnormals, of the
// Double, the Single and the extended format itself.
struct Span {
    std::int32_t lowest;
    std::uint32_t width;
};
constexpr Span boundaries[] = {{1021, 4},  {-1077, 58}, {125, 4},
                               {-152, 29}, {16380, 4},  {-16448, 70}};

std::int32_t draw_exponent(Random &random) {
    switch (random.below(6)) {
    case 0: // anywhere in the range, denormals included
        return random.below(32830) - 16446;
    case 1: {
        const Span &span = boundaries[random.below(std::size(boundaries))];
        return span.lowest + random.below(span.width);
    }
    case 2: { // huge and tiny, still inside the Double range
        const std::int32_t sign = random.coin() ? -1 : 1;
        return sign * (900 + random.below(124));
    }
    default: // where the programs' values are
        return random.below(129) - 64;
    }
}

// Only canonical values: a normal's top bit set, beyond the range clamped, below it denormal.
SoftExtended make(bool sign, std::int32_t exponent, std::uint64_t significand) {
    std::int32_t biased = exponent + 16383;
    if (biased > 0x7FFE) {
        biased = 0x7FFE;
    }
    if (biased <= 0) {
        const std::int32_t shift = 1 - biased;
        significand = shift < 64 ? significand >> shift : 0;
        biased = 0;
    }
    return SoftExtended::from_bits(static_cast<std::uint16_t>((sign ? 0x8000 : 0) | biased),
                                   significand);
}

// Now and then a zero, an infinity or a quiet NaN instead.
SoftExtended special(Random &random, bool sign) {
    switch (random.below(3)) {
    case 0:
        return make(sign, -20000, 0);
    case 1:
        return SoftExtended::from_bits(sign ? 0xFFFF : 0x7FFF, top_bit);
    default:
        return SoftExtended::from_bits(sign ? 0xFFFF : 0x7FFF,
                                       top_bit | std::uint64_t{1} << 62 | random.next() >> 2);
    }
}

struct Pair {
    SoftExtended a, b;
};

// Two operands, the second often tied to the first: aligned a given number of bits apart
// (the 63 to 66 beyond the significand included), nearly cancelling, equal, or with a result
// at a boundary of the formats.
Pair draw_pair(Random &random, Operation operation) {
    const bool sign_a = random.coin(), sign_b = random.coin();
    const std::int32_t exponent_a = draw_exponent(random);
    const std::uint64_t significand_a = draw_significand(random);
    const SoftExtended a =
        random.below(64) == 0 ? special(random, sign_a) : make(sign_a, exponent_a, significand_a);
    std::int32_t exponent_b = draw_exponent(random);
    std::uint64_t significand_b = draw_significand(random);
    switch (random.below(8)) {
    case 0:
        break;
    case 1:
        exponent_b = exponent_a + random.below(141) - 70;
        break;
    case 2:
        exponent_b = exponent_a - 63 - random.below(4);
        break;
    case 3: // nearly the same magnitude: cancellation
        exponent_b = exponent_a - random.below(2);
        significand_b = (significand_a ^ random.any_length()) | top_bit;
        break;
    case 4: // the same magnitude, or one unit beside it
        exponent_b = exponent_a;
        significand_b = significand_a ^ std::uint64_t{random.coin()};
        break;
    case 5: { // a result near the end of a format
        const Span &span = boundaries[random.below(std::size(boundaries))];
        const std::int32_t target = span.lowest + random.below(span.width);
        if (operation == Operation::multiply) {
            exponent_b = target - exponent_a + random.below(3) - 1;
        } else if (operation == Operation::divide) {
            exponent_b = exponent_a - target + random.below(3) - 1;
        } else {
            exponent_b = target;
        }
        break;
    }
    default:
        exponent_b = exponent_a + random.below(9) - 4;
        break;
    }
    const SoftExtended b =
        random.below(64) == 0 ? special(random, sign_b) : make(sign_b, exponent_b, significand_b);
    return random.coin() ? Pair{a, b} : Pair{b, a};
}

std::string describe(const Pair &operands) {
    return describe(operands.a) + " and " + describe(operands.b);
}

// FNV-1a over 64-bit words: a digest of many results, the same on every system.
class Digest {
  public:
    void add(std::uint64_t word) { value_ = (value_ ^ word) * 0x100000001B3; }
    std::uint64_t value() const { return value_; }

  private:
    std::uint64_t value_ = 0xCBF29CE484222325;
};

// Compares software results with the hardware's, keeps the first difference to show, and
// digests the software results with their roundings.
class Comparison {
  public:
    void software(SoftExtended result) {
        digest_.add(result.significand());
        digest_.add(result.sign_exponent());
        digest_.add(bits_of(console::round_to_double(result)));
        digest_.add(bits_of(console::round_to_single(result)));
    }

    // A NaN only has to be a NaN: its sign and payload are never written out.
    void against(SoftExtended result, long double expected, const Pair &operands) {
        const SoftExtended hardware = from_hardware(expected);
        bool same = is_nan(hardware) ? is_nan(result) : same_bits(hardware, result);
        if (!is_nan(hardware)) {
            same =
                same &&
                bits_of(hardware_double(expected)) == bits_of(console::round_to_double(result)) &&
                bits_of(hardware_single(expected)) == bits_of(console::round_to_single(result));
        }
        if (!same && differences_++ == 0) {
            first_difference_ = describe(operands) + ": hardware " + describe(hardware) +
                                ", software " + describe(result);
        }
    }

    void ordering(std::partial_ordering order) {
        digest_.add(order == std::partial_ordering::less         ? 1
                    : order == std::partial_ordering::greater    ? 2
                    : order == std::partial_ordering::equivalent ? 3
                                                                 : 4);
    }

    void against(std::partial_ordering order, std::partial_ordering expected,
                 const Pair &operands) {
        if (order != expected && differences_++ == 0) {
            first_difference_ = describe(operands) + ": the orders differ";
        }
    }

    std::uint64_t differences() const { return differences_; }
    const std::string &first_difference() const { return first_difference_; }
    std::uint64_t digest() const { return digest_.value(); }

  private:
    Digest digest_;
    std::uint64_t differences_ = 0;
    std::string first_difference_;
};

struct Case {
    const char *name;
    Operation operation;
    std::uint64_t digest; // of the x86 hardware's results
};

void PrintTo(const Case &tested, std::ostream *out) { *out << tested.name; }

class OperationTest : public testing::TestWithParam<Case> {};

constexpr std::uint64_t draws_per_operation = 10'000'000;

TEST_P(OperationTest, MatchesTheHardwareBitForBit) {
    const Case &tested = GetParam();
    Random random(0x5EED0000 + static_cast<std::uint64_t>(tested.operation));
    Comparison comparison;
    for (std::uint64_t draw = 0; draw < draws_per_operation; ++draw) {
        const Pair operands = draw_pair(random, tested.operation);
        const auto [a, b] = operands;
        if (tested.operation == Operation::compare) {
            const std::partial_ordering order = a <=> b;
            comparison.ordering(order);
            if constexpr (hardware_available) {
                comparison.against(order, to_hardware(a) <=> to_hardware(b), operands);
            }
            continue;
        }
        const SoftExtended result = apply(tested.operation, a, b);
        comparison.software(result);
        if constexpr (hardware_available) {
            comparison.against(result, apply(tested.operation, to_hardware(a), to_hardware(b)),
                               operands);
        }
    }
    EXPECT_EQ(comparison.differences(), 0u) << "first: " << comparison.first_difference();
    EXPECT_EQ(comparison.digest(), tested.digest)
        << std::hex << "digest 0x" << comparison.digest()
        << (hardware_available && comparison.differences() == 0
                ? ": the hardware agrees, so the draws have changed; this is the new digest"
                : "");
}

// The digests come from x86, where every result was the hardware's.
const Case operations[] = {
    {"Add", Operation::add, 0x98b711c6c036687a},
    {"Subtract", Operation::subtract, 0x4f2f6a3151be1565},
    {"Multiply", Operation::multiply, 0x9506662762a3c6af},
    {"Divide", Operation::divide, 0xb48c8e3bf9f0a6fe},
    {"Compare", Operation::compare, 0xe3a682010567de89},
};

INSTANTIATE_TEST_SUITE_P(Extended, OperationTest, testing::ValuesIn(operations),
                         [](const auto &info) { return std::string(info.param.name); });

// A number as a person types it: a few digits, most often with a fraction, now and then
// negative or with an exponent.
double typed_number(Random &random) {
    std::string text;
    if (random.below(8) == 0) {
        text += '-';
    }
    const std::int32_t digits = 1 + random.below(6);
    for (std::int32_t place = 0; place < digits; ++place) {
        text += static_cast<char>(
            '0' + (place == 0 && digits > 1 ? 1 + random.below(9) : random.below(10)));
    }
    if (random.below(4) != 0) {
        text += '.';
        for (std::int32_t place = 1 + random.below(4); place > 0; --place) {
            text += static_cast<char>('0' + random.below(10));
        }
    }
    if (random.below(16) == 0) {
        const char *mark = random.coin() ? "e" : "e-";
        text += mark + std::to_string(random.below(309));
    }
    double value = 0;
    console::from_chars_double(text.data(), text.data() + text.size(), value);
    return value;
}

// The programs' formulas, as they write them, for any of the three representations.
template <class Number> Number mean_of_four(const double *typed) {
    return (Number{typed[0]} + typed[1] + typed[2] + typed[3]) / 4;
}
template <class Number> Number perimeter(const double *typed) {
    return (Number{typed[0]} + typed[1]) * 2;
}
template <class Number> Number area(const double *typed) { return Number{typed[0]} * typed[1]; }
template <class Number> Number new_balance(const double *typed) {
    return Number{typed[1]} / 100 * typed[0] + typed[0];
}
template <class Number> Number net_amount(const double *typed) {
    const Number net_factor = 0.92;
    return Number{typed[1]} * typed[0] * net_factor;
}

struct Formula {
    const char *name;
    int inputs;
    SoftExtended (*software)(const double *);
    long double (*hardware)(const double *);
    console::Extended (*frame)(const double *);
    std::uint64_t digest; // of the x86 hardware's results
};

void PrintTo(const Formula &formula, std::ostream *out) { *out << formula.name; }

class FormulaTest : public testing::TestWithParam<Formula> {};

constexpr std::uint64_t inputs_per_formula = 1'000'000;

// The frame's own type is whichever representation this build has: it must round as the
// software does.
TEST_P(FormulaTest, MatchesTheHardwareOnTypedInputs) {
    const Formula &formula = GetParam();
    Random random(0xF0F0 + static_cast<std::uint64_t>(formula.inputs) * 7 +
                  static_cast<std::uint64_t>(formula.name[0]));
    Comparison comparison;
    std::uint64_t frame_differences = 0;
    std::string first_frame_difference;
    for (std::uint64_t draw = 0; draw < inputs_per_formula; ++draw) {
        std::array<double, 4> typed{};
        for (int input = 0; input < formula.inputs; ++input) {
            typed[input] = typed_number(random);
        }
        const SoftExtended result = formula.software(typed.data());
        comparison.software(result);
        if constexpr (hardware_available) {
            comparison.against(result, formula.hardware(typed.data()),
                               Pair{SoftExtended{typed[0]}, SoftExtended{typed[1]}});
        }
        const console::Extended frame = formula.frame(typed.data());
        const bool same =
            bits_of(console::to_double(frame)) == bits_of(console::round_to_double(result)) &&
            bits_of(console::to_single(frame)) == bits_of(console::round_to_single(result));
        if (!same && frame_differences++ == 0) {
            first_frame_difference =
                describe(SoftExtended{typed[0]}) + " and " + describe(SoftExtended{typed[1]});
        }
    }
    EXPECT_EQ(comparison.differences(), 0u) << "first: " << comparison.first_difference();
    EXPECT_EQ(frame_differences, 0u) << "the frame's type, first: " << first_frame_difference;
    EXPECT_EQ(comparison.digest(), formula.digest)
        << std::hex << "digest 0x" << comparison.digest()
        << (hardware_available && comparison.differences() == 0
                ? ": the hardware agrees, so the draws have changed; this is the new digest"
                : "");
}

// The digests come from x86, where every result was the hardware's.
const Formula formulas[] = {
    {"MeanOfFour", 4, mean_of_four<SoftExtended>, mean_of_four<long double>,
     mean_of_four<console::Extended>, 0x9d916d0c64b35e33},
    {"Perimeter", 2, perimeter<SoftExtended>, perimeter<long double>, perimeter<console::Extended>,
     0x71d91b8b193a67a3},
    {"Area", 2, area<SoftExtended>, area<long double>, area<console::Extended>, 0xa55b2f0e82ed732e},
    {"NewBalance", 2, new_balance<SoftExtended>, new_balance<long double>,
     new_balance<console::Extended>, 0x687ff841ba964f49},
    {"NetAmount", 2, net_amount<SoftExtended>, net_amount<long double>,
     net_amount<console::Extended>, 0x6df91ad2253c4f8},
};

INSTANTIATE_TEST_SUITE_P(Programs, FormulaTest, testing::ValuesIn(formulas),
                         [](const auto &info) { return std::string(info.param.name); });

// Widening is exact, so rounding back gives every Double, Single and Integer unchanged;
// on x86 the bits are the hardware's too.
TEST(WideningTest, IsExactAndMatchesTheHardware) {
    Random random(0x71DE);
    std::uint64_t differences = 0;
    std::string first_difference;
    const auto differ = [&](const std::string &what) {
        if (differences++ == 0) {
            first_difference = what;
        }
    };
    for (std::uint64_t draw = 0; draw < draws_per_operation; ++draw) {
        // Any exponent field, subnormals, infinities and NaN included, and any fraction.
        const std::uint64_t exponent_field =
            random.coin() ? random.below(0x800) : (random.coin() ? 0 : 0x7FF);
        const std::uint64_t fraction = random.any_length() >> 12;
        const std::uint64_t double_bits =
            std::uint64_t{random.coin()} << 63 | exponent_field << 52 | fraction;
        double number;
        std::memcpy(&number, &double_bits, sizeof number);
        const auto single_bits = static_cast<std::uint32_t>(random.next());
        float single;
        std::memcpy(&single, &single_bits, sizeof single);
        const auto magnitude = static_cast<std::int32_t>(random.any_length() >> 33);
        const std::int32_t integer = random.coin() ? -magnitude - 1 : magnitude;
        const SoftExtended widened[] = {SoftExtended{number}, SoftExtended{single},
                                        SoftExtended{integer}};
        if (!std::isnan(number) && bits_of(console::round_to_double(widened[0])) != double_bits) {
            differ("the Double " + describe(widened[0]));
        }
        if (!std::isnan(single) && bits_of(console::round_to_single(widened[1])) != single_bits) {
            differ("the Single " + describe(widened[1]));
        }
        if (console::round_to_double(widened[2]) != integer) {
            differ("the Integer " + std::to_string(integer));
        }
        if constexpr (hardware_available) {
            const long double expected[] = {number, single, static_cast<long double>(integer)};
            for (int kind = 0; kind < 3; ++kind) {
                const SoftExtended hardware = from_hardware(expected[kind]);
                if (is_nan(hardware) ? !is_nan(widened[kind])
                                     : !same_bits(hardware, widened[kind])) {
                    differ("hardware " + describe(hardware) + ", software " +
                           describe(widened[kind]));
                }
            }
        }
    }
    EXPECT_EQ(differences, 0u) << "first: " << first_difference;
}

} // namespace
