// Scanning numbers out of an input stream, without locale or stream state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "detail/input.hpp"

namespace console {

enum class ScanError {
    none,
    not_a_number, // nothing that can start a number, or a run that is not a whole one
    out_of_range, // an Integer beyond 32 bits, or a Double beyond the Double range
    end_of_input, // the input ended before a number began
};

template <class T> struct Scanned {
    T value{};
    ScanError error = ScanError::none;
};

// The usual answer, a short number (an Integer, or a decimal of at most 15 digits and no
// exponent) after white space, wholly among the bytes read ahead and followed there by a
// byte: its value and how many bytes it takes with the white space, or a length of 0 for
// anything else, which the scans read. Takes nothing from the input. Small enough to come
// back in two registers.
template <class T> struct ShortNumber {
    T value{};
    std::size_t length = 0;
};
ShortNumber<std::int32_t> short_integer_ahead(std::string_view ahead);
ShortNumber<double> short_double_ahead(std::string_view ahead);

// Skip white space, then take the longest run that can continue a number of the
// kind asked, however long, in bounded memory; the first character that cannot continue
// it stays unread.
Scanned<std::int32_t> scan_integer(Input &input);
Scanned<double> scan_double(Input &input);

} // namespace console
