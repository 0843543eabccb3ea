// The software extended type beside the hardware's 80-bit one: the bits of each, the
// hardware's roundings, the operations by name, and a value shown bit for bit, for the
// tests that hold the one to the other.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "console/console.hpp"
#include "console/soft-extended.hpp"

namespace extended_support {

using console::SoftExtended;

inline constexpr bool hardware_available = std::numeric_limits<long double>::digits == 64 &&
                                           std::numeric_limits<long double>::max_exponent == 16384;
static_assert(sizeof(long double) <= 16);

// The hardware's value with the bits of a software one, and back (the first ten bytes).
// Unused where the hardware lacks the format (WebAssembly): the tests that need it skip.
inline long double to_hardware(SoftExtended value) {
    std::array<unsigned char, 16> bytes{};
    const std::uint64_t significand = value.significand();
    const std::uint16_t sign_exponent = value.sign_exponent();
    std::memcpy(bytes.data(), &significand, sizeof significand);
    std::memcpy(bytes.data() + 8, &sign_exponent, sizeof sign_exponent);
    long double result;
    std::memcpy(&result, bytes.data(), sizeof result);
    return result;
}

inline SoftExtended from_hardware(long double value) {
    std::array<unsigned char, 16> bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    std::uint64_t significand;
    std::uint16_t sign_exponent;
    std::memcpy(&significand, bytes.data(), sizeof significand);
    std::memcpy(&sign_exponent, bytes.data() + 8, sizeof sign_exponent);
    return SoftExtended::from_bits(sign_exponent, significand);
}

// The hardware's rounding, kept from its undefined overflow: beyond halfway to the next power
// of two is an infinity.
inline double hardware_double(long double value) {
    const long double overflow = static_cast<long double>(DBL_MAX) + 0x1p970L;
    if (std::fabs(value) >= overflow) {
        return std::copysign(std::numeric_limits<double>::infinity(), static_cast<double>(value));
    }
    return static_cast<double>(value);
}

inline float hardware_single(long double value) {
    const long double overflow = static_cast<long double>(FLT_MAX) + 0x1p103L;
    if (std::fabs(value) >= overflow) {
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value));
    }
    return static_cast<float>(value);
}

inline std::uint64_t bits_of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline std::uint32_t bits_of(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline bool same_bits(SoftExtended a, SoftExtended b) {
    return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
}

inline bool is_nan(SoftExtended value) {
    return (value.sign_exponent() & 0x7FFF) == 0x7FFF && value.significand() << 1 != 0;
}

inline std::string describe(SoftExtended value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04x:%016llx", value.sign_exponent(),
                  static_cast<unsigned long long>(value.significand()));
    return text.data();
}

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

// A value from its sign and exponent field and its significand, as the format stores them.
inline SoftExtended bits(std::uint16_t sign_exponent, std::uint64_t significand) {
    return SoftExtended::from_bits(sign_exponent, significand);
}

enum class Operation { add, subtract, multiply, divide, compare };

template <class Number> Number apply(Operation operation, Number a, Number b) {
    switch (operation) {
    case Operation::add:
        return a + b;
    case Operation::subtract:
        return a - b;
    case Operation::multiply:
        return a * b;
    default:
        return a / b;
    }
}

} // namespace extended_support
