// Floating-point to_chars and from_chars, for the number formatting and scanning.
// Where the C++ library lacks them (older libc++, as in some WebAssembly toolchains),
// the C library stands in with the same results: %.6g is general notation with 6
// significant digits, and strtod rounds correctly like from_chars. It stands in with
// glibc too: every static program holds its printf already, and the C++ library's own
// conversions would add about 250 KB of code and tables to each, and objects of theirs
// torn down at the exit of every program. The usual answers never reach strtod: the
// scanner reads short decimals itself.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdio> // says which C library this is
#include <cstdlib>
#include <string> // std::char_traits, not the string class
#include <system_error>

#include "detail/inlining.hpp"

#if defined(__cpp_lib_to_chars) && !defined(__GLIBC__)
#define CONSOLE_LIBRARY_FLOAT_CHARS 1
#else
#define CONSOLE_LIBRARY_FLOAT_CHARS 0
#endif

#if !CONSOLE_LIBRARY_FLOAT_CHARS
#include <cerrno>
#include <cmath>
#endif

namespace console {

// The longest run strtod is given here: the scanner hands a longer one over condensed.
inline constexpr std::size_t longest_strtod_run = 4096;

struct Strtod {
    double value;
    std::size_t taken; // how many characters strtod took
};

// strtod of a run of at most longest_strtod_run characters, copied to be ended by the
// zero it needs. Out of line: the room for the longest run, inlined, would make its
// callers' frames as large.
CONSOLE_OUT_OF_LINE inline Strtod strtod_of(const char *first, std::size_t length) {
    std::array<char, longest_strtod_run + 1> text;
    std::char_traits<char>::copy(text.data(), first, length); // nothing, when length is 0
    text[length] = '\0';
    char *end = nullptr;
    const double value = std::strtod(text.data(), &end);
    return {value, static_cast<std::size_t>(end - text.data())};
}

#if CONSOLE_LIBRARY_FLOAT_CHARS

inline char *to_chars_general6(char *first, char *last, double value) {
    return std::to_chars(first, last, value, std::chars_format::general, 6).ptr;
}

inline std::from_chars_result from_chars_double(const char *first, const char *last,
                                                double &value) {
    return std::from_chars(first, last, value);
}

#else

// The buffer has room for the longest result; value is finite or infinite, not NaN.
inline char *to_chars_general6(char *first, char *last, double value) {
    const int length = std::snprintf(first, static_cast<std::size_t>(last - first), "%.6g", value);
    return first + length;
}

// Only for runs already checked to be decimal numbers, of at most longest_strtod_run
// characters: strtod would also take hex floats, "inf" and "nan". Like from_chars,
// leaves value alone when out of range.
inline std::from_chars_result from_chars_double(const char *first, const char *last,
                                                double &value) {
    const auto length = static_cast<std::size_t>(last - first);
    if (length > longest_strtod_run) {
        return {first, std::errc::invalid_argument};
    }
    errno = 0;
    const auto [parsed, taken] = strtod_of(first, length);
    const char *stop = first + taken;
    if (stop == first) {
        return {first, std::errc::invalid_argument};
    }
    // strtod also says ERANGE for a subnormal result, which from_chars gives as a value:
    // out of range is only what became zero or an infinity.
    if (errno == ERANGE && (parsed == 0 || std::isinf(parsed))) {
        return {stop, std::errc::result_out_of_range};
    }
    value = parsed;
    return {stop, std::errc{}};
}

#endif

} // namespace console
