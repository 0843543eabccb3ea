// The console frame: everything a program uses, declared first, the number types'
// definitions after. Texts and numbers written are buffered; everything written is
// visible before the program waits for an answer, at the pause and at every end.
#pragma once

#include <cassert>
#include <compare>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>

#include "console/soft-extended.hpp"

namespace console {

class Integer;         // a 32-bit whole number whose arithmetic wraps like a 32-bit register
using Single = float;  // a number with a point, 24-bit significand
using Double = double; // a number with a point, 53-bit significand

void write(std::string_view text); // the text, byte for byte
void write(Integer number);        // its decimal digits, sign first
void write(Single number);         // as the Double of the same value
void write(Double number);         // 6 significant digits, as %g
void write(int) = delete;          // a bare literal would print as a Double
void line_break();                 // ends the line; a terminal shows it at once

// Each writes the prompt, then reads one number. A read that fails never returns a
// value: at a terminal the prompt is asked again, otherwise the program ends with
// status 1 and one line on standard error.
Integer read_integer(std::string_view prompt);
Single read_single(std::string_view prompt);
Double read_double(std::string_view prompt);

// Waits for one new key press at the terminal, unechoed; at once when input is not one.
void final_pause();
// Ends the program at once with status 0, without the final pause.
[[noreturn]] void end_now();

// A formula of Integers, Singles and Doubles evaluated in extended precision, then
// rounded once: to nearest, an infinity beyond the narrower type's range.
class Extended;
Single to_single(Double value);
Single to_single(Extended value);
Double to_double(Extended value);

// Every prime up to 46341, the square root of the largest Integer rounded up, in
// increasing order: all the candidates that trial division of an Integer needs, since
// a composite number has a prime divisor no greater than its square root.
std::span<const Integer> trial_primes();

// What follows is how the number types work; a program needs only what is above.

// A 32-bit two's-complement integer whose arithmetic wraps like a 32-bit register,
// without the undefined behaviour of signed overflow.
class Integer {
  public:
    constexpr Integer() = default;
    constexpr Integer(std::int32_t value) : value_(value) {} // NOLINT: literals convert

    constexpr std::int32_t value() const { return value_; }
    explicit constexpr operator double() const { return value_; }

    friend constexpr Integer operator+(Integer a, Integer b) {
        return wrap(std::int64_t{a.value_} + b.value_);
    }
    friend constexpr Integer operator-(Integer a, Integer b) {
        return wrap(std::int64_t{a.value_} - b.value_);
    }
    friend constexpr Integer operator*(Integer a, Integer b) {
        return wrap(std::int64_t{a.value_} * b.value_);
    }
    // Truncates toward zero. The one quotient beyond 32 bits, the smallest value
    // divided by -1, wraps to itself. The divisor must not be zero.
    friend constexpr Integer operator/(Integer a, Integer b) {
        assert(b.value_ != 0 && "an Integer divided by zero");
        if constexpr (floating_division) {
            return floating_quotient(a, b);
        } else {
            return integer_quotient(a, b.value_);
        }
    }
    // Takes the sign of the dividend, so a / b * b + a % b == a.
    friend constexpr Integer operator%(Integer a, Integer b) {
        assert(b.value_ != 0 && "an Integer divided by zero");
        if constexpr (floating_division) {
            return a - floating_quotient(a, b) * b;
        } else {
            return integer_remainder(a, b.value_);
        }
    }
    // A divisor written as a number, a constant: divided as integers, which the compiler
    // turns into a multiplication and shifts.
    friend constexpr Integer operator/(Integer a, std::int32_t b) { return integer_quotient(a, b); }
    friend constexpr Integer operator%(Integer a, std::int32_t b) {
        return integer_remainder(a, b);
    }
    friend constexpr Integer operator-(Integer a) { return Integer{} - a; }

    constexpr Integer &operator+=(Integer b) { return *this = *this + b; }
    constexpr Integer &operator-=(Integer b) { return *this = *this - b; }
    constexpr Integer &operator*=(Integer b) { return *this = *this * b; }
    constexpr Integer &operator++() { return *this += 1; }
    constexpr Integer &operator--() { return *this -= 1; }
    constexpr Integer operator++(int) {
        Integer old = *this;
        ++*this;
        return old;
    }
    constexpr Integer operator--(int) {
        Integer old = *this;
        --*this;
        return old;
    }

    friend constexpr bool operator==(Integer, Integer) = default;
    friend constexpr std::strong_ordering operator<=>(Integer, Integer) = default;

  private:
    // A divisor held in an Integer, as a loop's candidate, is divided in floating point
    // on x86-64, where a double division has a shorter latency than a 32-bit integer
    // one; a divisor of zero would give an infinity there, whose conversion back has no
    // defined value, hence the check above. Elsewhere the division stays integer, the
    // faster of the two in the web module (docs/performance.md has the measurements).
#if defined(__x86_64__) || defined(_M_X64)
    static constexpr bool floating_division = true;
#else
    static constexpr bool floating_division = false;
#endif
    // Exact for every pair: the correctly rounded quotient of two 32-bit numbers lies
    // nearer to it than any integer it is not, so truncating it gives the integer
    // quotient; the smallest value divided by -1 gives 2^31, which wraps to itself. A
    // build with fast-math's approximate reciprocals would lose that; this one has none.
    static constexpr Integer floating_quotient(Integer a, Integer b) {
        return wrap(static_cast<std::int64_t>(static_cast<double>(a.value_) / b.value_));
    }
    static constexpr Integer integer_quotient(Integer a, std::int32_t b) {
        return b == -1 ? -a : Integer{a.value_ / b};
    }
    static constexpr Integer integer_remainder(Integer a, std::int32_t b) {
        return b == -1 ? Integer{} : Integer{a.value_ % b};
    }

    static constexpr Integer wrap(std::int64_t wide) {
        // Conversions to unsigned and back are modular, so this keeps the low 32 bits.
        return Integer{static_cast<std::int32_t>(static_cast<std::uint32_t>(wide))};
    }

    std::int32_t value_ = 0;
};

namespace detail {
// Where long double is the 80-bit format (x86 with GCC, Clang or MinGW) the hardware
// does the arithmetic; everywhere else, or when the build asks for it, the software.
#ifdef CONSOLE_SOFT_EXTENDED
inline constexpr bool native_extended = false;
#else
inline constexpr bool native_extended = std::numeric_limits<long double>::digits == 64 &&
                                        std::numeric_limits<long double>::max_exponent == 16384;
#endif
using ExtendedRepresentation = std::conditional_t<native_extended, long double, SoftExtended>;
} // namespace detail

// 64-bit significand and 15-bit exponent, rounded to nearest: formulas are evaluated in
// it and rounded once. Integers, Singles and Doubles convert to it exactly.
class Extended {
  public:
    constexpr Extended() = default;
    Extended(Double value) : value_(value) {}          // NOLINT: exact, so implicit
    Extended(Single value) : value_(value) {}          // NOLINT
    Extended(std::int32_t value) : value_(value) {}    // NOLINT: literals convert
    Extended(Integer value) : value_(value.value()) {} // NOLINT

    friend Extended operator+(Extended a, Extended b) { return Extended{a.value_ + b.value_}; }
    friend Extended operator-(Extended a, Extended b) { return Extended{a.value_ - b.value_}; }
    friend Extended operator*(Extended a, Extended b) { return Extended{a.value_ * b.value_}; }
    friend Extended operator/(Extended a, Extended b) { return Extended{a.value_ / b.value_}; }
    friend Extended operator-(Extended a) { return Extended{-a.value_}; }

    Extended &operator+=(Extended b) { return *this = *this + b; }
    Extended &operator-=(Extended b) { return *this = *this - b; }
    Extended &operator*=(Extended b) { return *this = *this * b; }
    Extended &operator/=(Extended b) { return *this = *this / b; }

    // On the unrounded values: NaN is unordered, and -0 equals +0.
    friend bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
    friend std::partial_ordering operator<=>(Extended a, Extended b) {
        return a.value_ <=> b.value_;
    }

    friend Single to_single(Extended value);
    friend Double to_double(Extended value);

  private:
    explicit Extended(detail::ExtendedRepresentation value) : value_(value) {}

    detail::ExtendedRepresentation value_{};
};

} // namespace console
