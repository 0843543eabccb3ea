// Each operation unpacks its operands into sign, exponent and significand, settles the
// special values (NaN, infinities, zeros) first, then works on integers; one routine,
// round(), does every rounding, to the extended format and to Double and Single alike.
#include "console/soft-extended.hpp"

#include <bit>
#include <cstring>
#include <utility>

namespace console {

namespace {

// std::bit_cast, which some C++ libraries still lack (WebAssembly's among them).
template <class To, class From> To bits_as(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t quiet_bit = std::uint64_t{1} << 62;
constexpr int extended_bias = 16383;
constexpr std::uint16_t sign_bit = 0x8000;
constexpr std::uint16_t all_ones_exponent = 0x7FFF;

// A binary format as round() needs it: bits of precision and the range of exponents
// of normal values; the exponent field is exponent_bits wide.
struct Format {
    int precision;
    int min_exponent;
    int max_exponent;
    int exponent_bits;
};
constexpr Format extended_format{64, -16382, 16383, 15};
constexpr Format double_format{53, -1022, 1023, 11};
constexpr Format single_format{24, -126, 127, 8};

enum class Category { zero, finite, infinity, nan };

// A finite value is significand * 2^(exponent - 63). Unpacked, its significand has the
// top bit set; rounded to a format, that bit is clear for a subnormal, whose exponent
// is then the format's smallest.
struct Value {
    Category kind;
    bool sign;
    std::int32_t exponent;
    std::uint64_t significand;
};

Value unpack(SoftExtended value) {
    const bool sign = (value.sign_exponent() & sign_bit) != 0;
    const int biased = value.sign_exponent() & all_ones_exponent;
    const std::uint64_t significand = value.significand();
    if (biased == all_ones_exponent) {
        return {significand << 1 == 0 ? Category::infinity : Category::nan, sign, 0, significand};
    }
    if (significand == 0) {
        return {Category::zero, sign, 0, 0};
    }
    // A denormal (biased exponent 0) has the weight of the smallest normal exponent.
    const int shift = std::countl_zero(significand);
    const int exponent = (biased == 0 ? 1 : biased) - extended_bias - shift;
    return {Category::finite, sign, exponent, significand << shift};
}

SoftExtended pack(const Value &value) {
    const std::uint16_t sign = value.sign ? sign_bit : 0;
    switch (value.kind) {
    case Category::zero:
        return SoftExtended::from_bits(sign, 0);
    case Category::infinity:
        return SoftExtended::from_bits(sign | all_ones_exponent, integer_bit);
    case Category::nan:
        return SoftExtended::from_bits(sign | all_ones_exponent, value.significand | quiet_bit);
    case Category::finite:
        break;
    }
    const int biased = (value.significand & integer_bit) != 0 ? value.exponent + extended_bias : 0;
    return SoftExtended::from_bits(static_cast<std::uint16_t>(sign | biased), value.significand);
}

// The bits of a value rounded to Double or Single: sign, biased exponent, fraction.
std::uint64_t encode(const Format &format, const Value &value) {
    const int fraction_bits = format.precision - 1;
    const std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
    const std::uint64_t sign = std::uint64_t{value.sign} << (fraction_bits + format.exponent_bits);
    const std::uint64_t all_ones = ((std::uint64_t{1} << format.exponent_bits) - 1)
                                   << fraction_bits;
    const std::uint64_t fraction = value.significand >> (64 - format.precision) & fraction_mask;
    switch (value.kind) {
    case Category::zero:
        return sign;
    case Category::infinity:
        return sign | all_ones;
    case Category::nan: // quiet, keeping the top of the payload
        return sign | all_ones | fraction | std::uint64_t{1} << (fraction_bits - 1);
    case Category::finite:
        break;
    }
    const std::int32_t biased =
        (value.significand & integer_bit) != 0 ? value.exponent + format.max_exponent : 0;
    return sign | static_cast<std::uint64_t>(biased) << fraction_bits | fraction;
}

constexpr Value zero(bool sign) { return {Category::zero, sign, 0, 0}; }
constexpr Value infinity(bool sign) { return {Category::infinity, sign, 0, integer_bit}; }
// What an invalid operation gives on x86 when no operand is a NaN.
constexpr Value default_nan() { return {Category::nan, true, 0, integer_bit | quiet_bit}; }

// Shifts the 128-bit high:low right, keeping in the lowest bit whether any 1 was lost.
void shift_right_jam(std::uint64_t &high, std::uint64_t &low, std::int32_t count) {
    if (count <= 0) {
        return;
    }
    if (count < 64) {
        const bool lost = low << (64 - count) != 0;
        low = high << (64 - count) | low >> count | lost;
        high >>= count;
    } else if (count == 64) {
        low = high | (low != 0);
        high = 0;
    } else if (count < 128) {
        const bool lost = high << (128 - count) != 0 || low != 0;
        low = high >> (count - 64) | lost;
        high = 0;
    } else {
        low = (high | low) != 0;
        high = 0;
    }
}

// Rounds (significand + extra / 2^64) * 2^(exponent - 63), normalized or not, to the
// format: to nearest, ties to even, gradually underflowing, beyond the range infinite.
Value round(const Format &format, bool sign, std::int32_t exponent, std::uint64_t significand,
            std::uint64_t extra) {
    if (significand == 0) {
        if (extra == 0) {
            return zero(sign);
        }
        significand = extra;
        extra = 0;
        exponent -= 64;
    }
    if (const int shift = std::countl_zero(significand); shift != 0) {
        significand = significand << shift | extra >> (64 - shift);
        extra <<= shift;
        exponent -= shift;
    }
    if (exponent < format.min_exponent) {
        shift_right_jam(significand, extra, format.min_exponent - exponent);
        exponent = format.min_exponent;
    }
    // What lies below the last kept bit, against half of that bit.
    const int dropped = 64 - format.precision;
    const std::uint64_t unit = std::uint64_t{1} << dropped;
    const std::uint64_t below = dropped == 0 ? extra : (significand & (unit - 1)) | (extra != 0);
    const std::uint64_t half = dropped == 0 ? integer_bit : unit >> 1;
    significand -= significand & (unit - 1);
    if (below > half || (below == half && (significand & unit) != 0)) {
        significand += unit;
        if (significand == 0) { // carried out of the top: the next power of two
            significand = integer_bit;
            ++exponent;
        }
    }
    if (exponent > format.max_exponent) {
        return infinity(sign);
    }
    if (significand == 0) {
        return zero(sign);
    }
    return {Category::finite, sign, exponent, significand};
}

// Exactly magnitude * 2^exponent, for the widening conversions.
SoftExtended exactly(bool sign, std::uint64_t magnitude, std::int32_t exponent) {
    if (magnitude == 0) {
        return pack(zero(sign));
    }
    const int shift = std::countl_zero(magnitude);
    return pack({Category::finite, sign, exponent + 63 - shift, magnitude << shift});
}

// Exactly the Double or Single with these bits; a NaN keeps its payload.
SoftExtended decode(const Format &format, std::uint64_t bits) {
    const int fraction_bits = format.precision - 1;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << fraction_bits) - 1);
    const std::uint64_t all_ones = (std::uint64_t{1} << format.exponent_bits) - 1;
    const std::uint64_t biased = bits >> fraction_bits & all_ones;
    const bool sign = (bits >> (fraction_bits + format.exponent_bits) & 1) != 0;
    const std::int32_t smallest = format.min_exponent - fraction_bits; // of the last bit
    if (biased == all_ones) {
        const std::uint64_t payload = fraction << (64 - format.precision);
        return pack(fraction == 0 ? infinity(sign)
                                  : Value{Category::nan, sign, 0, integer_bit | payload});
    }
    if (biased == 0) {
        return exactly(sign, fraction, smallest);
    }
    return exactly(sign, fraction | std::uint64_t{1} << fraction_bits,
                   static_cast<std::int32_t>(biased) - 1 + smallest);
}

// A NaN operand comes out quiet; of two, the quiet one, else the larger significand.
SoftExtended propagate_nan(SoftExtended a, SoftExtended b) {
    const Value x = unpack(a), y = unpack(b);
    Value chosen = x;
    if (x.kind != Category::nan) {
        chosen = y;
    } else if (y.kind == Category::nan) {
        const bool x_quiet = (x.significand & quiet_bit) != 0;
        const bool y_quiet = (y.significand & quiet_bit) != 0;
        if (x_quiet != y_quiet ? y_quiet : y.significand > x.significand) {
            chosen = y;
        }
    }
    return pack(chosen);
}

SoftExtended add(SoftExtended a, SoftExtended b, bool negate_b) {
    Value x = unpack(a), y = unpack(b);
    y.sign ^= negate_b;
    if (x.kind == Category::nan || y.kind == Category::nan) {
        return propagate_nan(a, b);
    }
    if (x.kind == Category::infinity) {
        return pack(y.kind == Category::infinity && x.sign != y.sign ? default_nan() : x);
    }
    if (y.kind == Category::infinity) {
        return pack(y);
    }
    // A zero leaves the other operand as it is (unpacked, a denormal would not pack back).
    if (y.kind == Category::zero) {
        return x.kind == Category::zero ? pack(zero(x.sign && y.sign)) : a;
    }
    if (x.kind == Category::zero) {
        return negate_b ? -b : b;
    }
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
        std::swap(x, y); // x is the larger magnitude
    }
    std::uint64_t high = y.significand, low = 0;
    shift_right_jam(high, low, x.exponent - y.exponent);
    if (x.sign == y.sign) {
        std::uint64_t sum = x.significand + high;
        std::int32_t exponent = x.exponent;
        if (sum < high) { // carried out of the top
            low = sum << 63 | low >> 1 | (low & 1);
            sum = sum >> 1 | integer_bit;
            ++exponent;
        }
        return pack(round(extended_format, x.sign, exponent, sum, low));
    }
    if (x.exponent == y.exponent && x.significand == y.significand) {
        return pack(zero(false)); // an exact cancellation is +0 when rounding to nearest
    }
    const std::uint64_t difference_low = 0 - low;
    const std::uint64_t difference_high = x.significand - high - (low != 0);
    return pack(round(extended_format, x.sign, x.exponent, difference_high, difference_low));
}

// The full 128-bit product, from four 32-bit partial products.
void multiply(std::uint64_t a, std::uint64_t b, std::uint64_t &high, std::uint64_t &low) {
    constexpr std::uint64_t half_mask = 0xFFFFFFFF;
    const std::uint64_t a_low = a & half_mask, a_high = a >> 32;
    const std::uint64_t b_low = b & half_mask, b_high = b >> 32;
    const std::uint64_t lowest = a_low * b_low;
    const std::uint64_t middle_a = a_high * b_low, middle_b = a_low * b_high;
    const std::uint64_t middle = (lowest >> 32) + (middle_a & half_mask) + (middle_b & half_mask);
    low = middle << 32 | (lowest & half_mask);
    high = a_high * b_high + (middle_a >> 32) + (middle_b >> 32) + (middle >> 32);
}

// The 64 bits of numerator * 2^64 / divisor, for a divisor with its top bit set and a
// numerator below it: long division in 32-bit digits, each guessed from the divisor's top
// digit and corrected at most twice.
std::uint64_t divide(std::uint64_t numerator, std::uint64_t divisor, std::uint64_t &remainder) {
    constexpr std::uint64_t digit = std::uint64_t{1} << 32;
    const std::uint64_t divisor_high = divisor >> 32, divisor_low = divisor & (digit - 1);
    const auto next_digit = [&](std::uint64_t partial) {
        std::uint64_t guess = partial / divisor_high;
        std::uint64_t rest = partial - guess * divisor_high;
        while (guess >= digit || guess * divisor_low > rest << 32) {
            --guess;
            rest += divisor_high;
            if (rest >= digit) {
                break;
            }
        }
        // Modulo 2^64 the new partial remainder is exact: it is below the divisor.
        return std::pair{guess, (partial << 32) - guess * divisor};
    };
    const auto [upper, partial] = next_digit(numerator);
    const auto [lower, rest] = next_digit(partial);
    remainder = rest;
    return upper << 32 | lower;
}

} // namespace

SoftExtended::SoftExtended(double value)
    : SoftExtended(decode(double_format, bits_as<std::uint64_t>(value))) {}

SoftExtended::SoftExtended(float value)
    : SoftExtended(decode(single_format, bits_as<std::uint32_t>(value))) {}

SoftExtended::SoftExtended(std::int32_t value) {
    // The magnitude in 64 bits, so the smallest Integer has one too.
    const std::int64_t wide = value;
    *this = exactly(value < 0, static_cast<std::uint64_t>(wide < 0 ? -wide : wide), 0);
}

SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(a, b, false); }

SoftExtended operator-(SoftExtended a, SoftExtended b) { return add(a, b, true); }

SoftExtended operator*(SoftExtended a, SoftExtended b) {
    const Value x = unpack(a), y = unpack(b);
    const bool sign = x.sign != y.sign;
    if (x.kind == Category::nan || y.kind == Category::nan) {
        return propagate_nan(a, b);
    }
    if (x.kind == Category::infinity || y.kind == Category::infinity) {
        return pack(x.kind == Category::zero || y.kind == Category::zero ? default_nan()
                                                                         : infinity(sign));
    }
    if (x.kind == Category::zero || y.kind == Category::zero) {
        return pack(zero(sign));
    }
    std::uint64_t high = 0, low = 0;
    multiply(x.significand, y.significand, high, low);
    return pack(round(extended_format, sign, x.exponent + y.exponent + 1, high, low));
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
    const Value x = unpack(a), y = unpack(b);
    const bool sign = x.sign != y.sign;
    if (x.kind == Category::nan || y.kind == Category::nan) {
        return propagate_nan(a, b);
    }
    if (x.kind == Category::infinity) {
        return pack(y.kind == Category::infinity ? default_nan() : infinity(sign));
    }
    if (y.kind == Category::infinity) {
        return pack(zero(sign));
    }
    if (y.kind == Category::zero) {
        return pack(x.kind == Category::zero ? default_nan() : infinity(sign));
    }
    if (x.kind == Category::zero) {
        return pack(zero(sign));
    }
    // The dividend brought to [divisor, 2 * divisor): the quotient's integer bit is 1, and
    // what is left, below the divisor, gives the 64 bits after it and one to round on.
    std::int32_t exponent = x.exponent - y.exponent;
    std::uint64_t remainder = x.significand - y.significand;
    if (x.significand < y.significand) {
        remainder = (x.significand << 1) - y.significand; // 2x - y, modulo 2^64, is below y
        --exponent;
    }
    const std::uint64_t fraction = divide(remainder, y.significand, remainder);
    const std::uint64_t extra = fraction << 63 | (remainder != 0);
    const std::uint64_t quotient = integer_bit | fraction >> 1;
    return pack(round(extended_format, sign, exponent, quotient, extra));
}

std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
    const Value x = unpack(a), y = unpack(b);
    if (x.kind == Category::nan || y.kind == Category::nan) {
        return std::partial_ordering::unordered;
    }
    if (x.kind == Category::zero && y.kind == Category::zero) {
        return std::partial_ordering::equivalent;
    }
    if (x.sign != y.sign) {
        return x.sign ? std::partial_ordering::less : std::partial_ordering::greater;
    }
    // Biased exponent, then significand, orders magnitudes, denormals and zero included.
    const int exponent_a = a.sign_exponent() & all_ones_exponent;
    const int exponent_b = b.sign_exponent() & all_ones_exponent;
    const std::strong_ordering order =
        exponent_a != exponent_b ? exponent_a <=> exponent_b : a.significand() <=> b.significand();
    return x.sign ? 0 <=> order : order;
}

double round_to_double(SoftExtended value) {
    const Value x = unpack(value);
    const Value rounded =
        x.kind == Category::finite ? round(double_format, x.sign, x.exponent, x.significand, 0) : x;
    return bits_as<double>(encode(double_format, rounded));
}

float round_to_single(SoftExtended value) {
    const Value x = unpack(value);
    const Value rounded =
        x.kind == Category::finite ? round(single_format, x.sign, x.exponent, x.significand, 0) : x;
    return bits_as<float>(static_cast<std::uint32_t>(encode(single_format, rounded)));
}

} // namespace console
