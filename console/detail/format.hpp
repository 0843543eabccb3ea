// Formatting numbers into a caller's room, without locale or stream state: the
// characters are a function of the value alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace console {

// General notation with 6 significant digits, as printf's %g writes it, except that
// NaN is always "nan". Both return the characters written at the start of buffer, whose
// room is more than the longest number takes ("-1.79769e+308", "-2147483648"): the
// integer formatter copies its kept digits whole.
inline constexpr std::size_t longest_formatted = 32;
std::string_view format_double(double value, std::span<char, longest_formatted> buffer);
std::string_view format_integer(std::int32_t value, std::span<char, longest_formatted> buffer);

// Writes what format_integer writes, but keeps the digits before the last two of the
// hundred it wrote last: a number in the same hundred (a listing counting) reuses them,
// which is cheaper than dividing every digit out afresh. Returns how many characters
// it wrote.
class IntegerFormatter {
  public:
    std::size_t format(std::int32_t value, std::span<char, longest_formatted> buffer);

  private:
    std::size_t format_outside_hundred(std::int32_t value,
                                       std::span<char, longest_formatted> buffer);

    // The numbers from hundred_ to hundred_ + 99 reuse the kept digits, written whole in
    // length_ characters. At first the hundred from 100, so that no state is empty; only
    // a hundred whole within the positive range is ever kept.
    std::uint32_t hundred_ = 100;
    std::size_t length_ = 3;
    std::array<char, 16> leading_{'1'}; // the digits before the last two
    static_assert(sizeof leading_ <= longest_formatted, "the kept digits are copied whole");
};

} // namespace console
