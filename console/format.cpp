#include "detail/format.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <string> // std::char_traits, not the string class

#include "detail/float_chars.hpp"
#include "detail/inlining.hpp"

namespace console {

std::string_view format_double(double value, std::span<char, longest_formatted> buffer) {
    if (std::isnan(value)) {
        constexpr std::string_view nan = "nan"; // whatever its sign bit
        std::char_traits<char>::copy(buffer.data(), nan.data(), nan.size());
        return {buffer.data(), nan.size()};
    }
    const char *end = to_chars_general6(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

namespace {

// Integers are written in bulk (a listing of ten million lines), so their digits are
// made two at a time, and a long number is cut into groups of four whose digits do
// not wait on one another.
constexpr char digit_pairs[] = "00010203040506070809101112131415161718192021222324"
                               "25262728293031323334353637383940414243444546474849"
                               "50515253545556575859606162636465666768697071727374"
                               "75767778798081828384858687888990919293949596979899";

char *put_pair(char *at, std::size_t pair) {
    std::memcpy(at, digit_pairs + 2 * pair, 2);
    return at + 2;
}

// Exactly four digits, leading zeros included.
char *put_four(char *at, std::uint32_t group) {
    return put_pair(put_pair(at, group / 100), group % 100);
}

// One to four digits, no leading zeros.
char *put_up_to_four(char *at, std::uint32_t group) {
    if (group < 10) {
        *at = static_cast<char>('0' + group);
        return at + 1;
    }
    if (group < 100) {
        return put_pair(at, group);
    }
    if (group < 1000) {
        *at = static_cast<char>('0' + group / 100);
        return put_pair(at + 1, group % 100);
    }
    return put_four(at, group);
}

} // namespace

std::string_view format_integer(std::int32_t value, std::span<char, longest_formatted> buffer) {
    char *at = buffer.data();
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *at++ = '-';
        magnitude = 0u - magnitude; // modular, so the smallest value has its magnitude too
    }
    if (magnitude < 10'000) {
        at = put_up_to_four(at, magnitude);
    } else if (magnitude < 100'000'000) {
        at = put_four(put_up_to_four(at, magnitude / 10'000), magnitude % 10'000);
    } else {
        const std::uint32_t low = magnitude % 100'000'000;
        at = put_up_to_four(at, magnitude / 100'000'000);
        at = put_four(put_four(at, low / 10'000), low % 10'000);
    }
    return {buffer.data(), static_cast<std::size_t>(at - buffer.data())};
}

std::size_t IntegerFormatter::format(std::int32_t value,
                                     std::span<char, longest_formatted> buffer) {
    // One comparison, modular: a number below the hundred lies far beyond it.
    const std::uint32_t last_two = static_cast<std::uint32_t>(value) - hundred_;
    if (last_two > 99) [[unlikely]] {
        return format_outside_hundred(value, buffer);
    }
    // Copied whole: a fixed size is cheaper, and no Integer has more leading digits.
    std::memcpy(buffer.data(), leading_.data(), leading_.size());
    put_pair(buffer.data() + length_ - 2, last_two);
    return length_;
}

// Once a hundred numbers in a listing: out of line, so that the loop it is called from
// keeps its registers, and divided unsigned, which a multiplication does.
CONSOLE_OUT_OF_LINE std::size_t
IntegerFormatter::format_outside_hundred(std::int32_t value,
                                         std::span<char, longest_formatted> buffer) {
    // A single digit, a negative number, the two-digit numbers, or the last hundred,
    // which ends at the largest Integer: kept, it would take the smallest ones after it.
    constexpr std::int32_t last_hundred = std::numeric_limits<std::int32_t>::max() / 100 * 100;
    if (value < 100 || value >= last_hundred) {
        return format_integer(value, buffer).size();
    }
    const auto magnitude = static_cast<std::uint32_t>(value);
    // The next hundred, where a listing goes: one more in the last kept digit, unless
    // that carries.
    if (char &last_kept = leading_[length_ - 3]; magnitude - hundred_ < 200 && last_kept != '9') {
        hundred_ += 100;
        ++last_kept;
        return format(value, buffer);
    }
    hundred_ = magnitude - magnitude % 100;
    std::array<char, longest_formatted> leading{};
    length_ = format_integer(static_cast<std::int32_t>(magnitude / 100), leading).size() + 2;
    std::memcpy(leading_.data(), leading.data(), leading_.size());
    return format(value, buffer);
}

} // namespace console
