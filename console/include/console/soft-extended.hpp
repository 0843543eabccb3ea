// IEEE double-extended arithmetic in standard C++, for systems whose long double is
// another format: 64-bit significand with an explicit integer bit, 15-bit exponent,
// every result rounded to nearest, ties to even.
#pragma once

#include <compare>
#include <cstdint>

namespace console {

// Held in the layout of x86's 80-bit registers (sign and biased exponent, significand),
// so its bits can be compared with the hardware's.
class SoftExtended {
  public:
    constexpr SoftExtended() = default; // +0
    // Exact: every Double, Single and 32-bit integer is an extended value.
    SoftExtended(double value);       // NOLINT: widens like the hardware does
    SoftExtended(float value);        // NOLINT
    SoftExtended(std::int32_t value); // NOLINT

    static constexpr SoftExtended from_bits(std::uint16_t sign_exponent,
                                            std::uint64_t significand) {
        SoftExtended value;
        value.sign_exponent_ = sign_exponent;
        value.significand_ = significand;
        return value;
    }
    constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
    constexpr std::uint64_t significand() const { return significand_; }

    friend SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend SoftExtended operator-(SoftExtended a, SoftExtended b);
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    friend constexpr SoftExtended operator-(SoftExtended a) {
        a.sign_exponent_ ^= 0x8000;
        return a;
    }

    // NaN is unordered, and -0 equals +0.
    friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b);
    friend bool operator==(SoftExtended a, SoftExtended b) {
        return (a <=> b) == std::partial_ordering::equivalent;
    }

  private:
    std::uint64_t significand_ = 0;
    std::uint16_t sign_exponent_ = 0;
};

// Rounded once from the extended value, to nearest, ties to even, results in the
// subnormal range included; beyond the narrower range an infinity of the same sign.
double round_to_double(SoftExtended value);
float round_to_single(SoftExtended value);

} // namespace console
