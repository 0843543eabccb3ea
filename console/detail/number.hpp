// Scanning numbers out of an input stream and formatting them, without locale or
// stream state: the value in, the characters out, and back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>

namespace console {

// A byte stream with one character of look-ahead over a refillable buffer. The fill
// function is called only when the buffer is empty; it returns how many bytes it
// stored, and 0 at the end of input, which then stays the end.
class Input {
  public:
    // The fill function, and what it captures kept by value in room of its own: a
    // function object of the C++ library would tie every program to the library's
    // exceptions, and with them its demangler and unwinder.
    class Fill {
      public:
        template <class Function>
        requires std::is_trivially_copyable_v<Function> &&
            std::is_invocable_r_v<std::size_t, Function &, std::span<char>>
            Fill(Function function) // NOLINT: a lambda converts, as to a function object
            : call_([](void *stored, std::span<char> buffer) -> std::size_t {
                  return (*std::launder(static_cast<Function *>(stored)))(buffer);
              }) {
            static_assert(sizeof(Function) <= sizeof(room_) &&
                              alignof(Function) <= alignof(std::max_align_t),
                          "a fill function captures a few references at most");
            ::new (static_cast<void *>(room_)) Function(function);
        }
        std::size_t operator()(std::span<char> buffer) { return call_(room_, buffer); }

      private:
        std::size_t (*call_)(void *stored, std::span<char> buffer);
        alignas(std::max_align_t) unsigned char room_[64];
    };
    static constexpr int end_of_input = -1;

    explicit Input(Fill fill, std::size_t capacity = 1 << 16);

    int peek(); // the next byte as unsigned char, or end_of_input
    void advance();
    // The bytes read ahead and not taken yet: at least one unless the input has ended.
    std::string_view buffered();
    void skip(std::size_t count); // takes that many bytes of buffered()
    // Discards the rest of the current line among the bytes already delivered: through
    // the next line feed, or all of them. Never waits for more input, because a terminal
    // delivers a line without its line feed when the person ends it with Ctrl-D.
    void drop_delivered_line();

  private:
    Fill fill_;
    // Left uninitialised, so that only the pages read into are ever touched. Taken from
    // the C library: the C++ library's allocation would throw, and bring its exceptions.
    struct Release {
        void operator()(char *buffer) const;
    };
    std::unique_ptr<char[], Release> buffer_;
    std::size_t capacity_;
    std::size_t position_ = 0;
    std::size_t size_ = 0;
    bool ended_ = false;
};

enum class ScanError {
    none,
    not_a_number, // nothing that can start a number, or a run that is not a whole one
    out_of_range, // an Integer beyond 32 bits, or a Double beyond the Double range
    too_long,     // a run longer than longest_number characters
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

// Longer runs of number characters are refused rather than held in memory.
inline constexpr std::size_t longest_number = 4096;

// Skip white space, then take the longest run that can continue a number of the
// kind asked; the first character that cannot continue it stays unread.
Scanned<std::int32_t> scan_integer(Input &input);
Scanned<double> scan_double(Input &input);

// General notation with 6 significant digits, as printf's %g writes it, except that
// NaN is always "nan". Both return the characters written at the start of buffer.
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
    std::size_t afresh(std::int32_t value, std::span<char, longest_formatted> buffer);

    // The numbers from hundred_ to hundred_ + 99 reuse the kept digits, written whole in
    // length_ characters. At first the hundred from 100, so that no state is empty; only
    // a hundred whole within the positive range is ever kept.
    std::uint32_t hundred_ = 100;
    std::size_t length_ = 3;
    std::array<char, 16> leading_{'1'}; // the digits before the last two
};

} // namespace console
