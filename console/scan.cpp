#include "detail/scan.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string> // std::char_traits, not the string class
#include <utility>

#include "detail/float_chars.hpp"
#include "detail/inlining.hpp"

namespace console {

namespace {

// A space, or one of tab, line feed, vertical tab, form feed and carriage return, which
// lie together.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }
// The value of a digit; above 9 for any other byte, so one comparison tests and converts.
unsigned digit_value(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// As many significant digits as a correctly rounded Double can need: the exact decimal
// value of a point halfway between two neighbouring Doubles has at most 767. Beyond the
// kept ones only whether any is not zero matters, kept as one more digit, 1 or none: the
// value then lies strictly between the same two halfway points as the whole run's.
constexpr std::size_t kept_digits = 800;
// A written exponent is held up to this; with kept_digits digits, any exponent of the
// value beyond exponent_bound either way gives an infinity or zero.
constexpr std::int64_t exponent_cap = 1'000'000'000'000;
constexpr std::int64_t exponent_bound = 100'000'000;

// A run taken from the input character by character, so that it may straddle refills,
// and held in bounded room whatever its length: its sign, its significant digits with
// a sticky digit past the kept ones, and the power of ten that scales them. text() writes
// it again as a short number of the same value, parsed as the run would be.
class CondensedRun {
  public:
    explicit CondensedRun(Input &input) : input_(input) {}

    // Takes the next character when it passes the test.
    template <class Test> bool take_if(Test test) {
        const int c = input_.peek();
        if (c == Input::end_of_input || !test(c)) {
            return false;
        }
        take(static_cast<char>(c));
        input_.advance();
        return true;
    }

    // Leading zeros are gone, and an exponent comes only after other digits: as a run of an
    // Integer's characters, the text keeps its value, and its range.
    std::string_view text() {
        char *at = text_.data();
        if (negative_) {
            *at++ = '-';
        }
        if (count_ == 0) {
            *at++ = '0';
            return {text_.data(), static_cast<std::size_t>(at - text_.data())};
        }
        at = std::copy_n(digits_.data(), count_, at);
        std::int64_t exponent = scale_ + (exponent_negative_ ? -exponent_ : exponent_);
        if (sticky_) {
            *at++ = '1';
            --exponent;
        }
        if (exponent != 0) {
            *at++ = 'e';
            exponent = std::clamp(exponent, -exponent_bound, exponent_bound);
            at = std::to_chars(at, text_.data() + text_.size(), exponent).ptr;
        }
        return {text_.data(), static_cast<std::size_t>(at - text_.data())};
    }

  private:
    // A character of a run that take_run takes, in its place: the sign, digits, a point,
    // the exponent's letter, its sign and digits.
    void take(char c) {
        if (c == '.') {
            in_fraction_ = true;
        } else if (c == 'e' || c == 'E') {
            in_exponent_ = true;
        } else if (is_sign(static_cast<unsigned char>(c))) {
            (in_exponent_ ? exponent_negative_ : negative_) = c == '-';
        } else if (in_exponent_) {
            exponent_ = std::min(exponent_ * 10 + (c - '0'), exponent_cap);
        } else if (count_ == 0 && c == '0') {
            scale_ -= in_fraction_ ? 1 : 0; // a leading zero
        } else if (count_ < kept_digits) {
            digits_[count_++] = c;
            scale_ -= in_fraction_ ? 1 : 0;
        } else {
            // One step per character read: the scale cannot reach the ends of its range.
            sticky_ = sticky_ || c != '0';
            scale_ += in_fraction_ ? 0 : 1;
        }
    }

    Input &input_;
    std::array<char, kept_digits> digits_;
    std::size_t count_ = 0;
    bool sticky_ = false;
    bool negative_ = false;
    bool in_fraction_ = false;
    bool in_exponent_ = false;
    bool exponent_negative_ = false;
    std::int64_t exponent_ = 0;
    std::int64_t scale_ = 0; // the power of ten of the last kept digit
    // The sign, the digits, the sticky digit, "e" and the exponent.
    std::array<char, kept_digits + 24> text_;
};

static_assert(kept_digits + 24 <= longest_strtod_run);

// Takes a run from the bytes read ahead where they lie, taking nothing from the input;
// the run is whole only when a byte after it shows that it ends there.
class BufferedRunReader {
  public:
    explicit BufferedRunReader(std::string_view buffered) : buffered_(buffered) {}

    template <class Test> bool take_if(Test test) {
        if (length_ == buffered_.size()) {
            reached_end_ = true;
            return false;
        }
        if (!test(static_cast<unsigned char>(buffered_[length_]))) {
            return false;
        }
        ++length_;
        return true;
    }
    std::string_view text() const {
        return {buffered_.data(), std::min(length_, buffered_.size())};
    }
    bool reached_end() const { return reached_end_; }

  private:
    std::string_view buffered_;
    std::size_t length_ = 0;
    bool reached_end_ = false;
};

template <class Reader> int take_digits(Reader &reader) {
    int count = 0;
    while (reader.take_if(is_digit)) {
        ++count;
    }
    return count;
}

// Takes the longest run that can continue a number of the kind asked; true when it is
// a whole number.
template <class Reader> bool take_run(Reader &reader, bool floating) {
    reader.take_if(is_sign);
    int digits = take_digits(reader);
    bool complete = true;
    if (floating) {
        if (reader.take_if([](int c) { return c == '.'; })) {
            digits += take_digits(reader);
        }
        if (digits > 0 && reader.take_if([](int c) { return c == 'e' || c == 'E'; })) {
            reader.take_if(is_sign);
            complete = take_digits(reader) > 0;
        }
    }
    return complete && digits > 0;
}

// Returns false at the end of input.
bool skip_space(Input &input) {
    while (is_space(input.peek())) {
        input.advance();
    }
    return input.peek() != Input::end_of_input;
}

// from_chars takes no plus sign.
std::string_view unsigned_form(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return text;
}

template <class T> Scanned<T> failed(ScanError error) { return {T{}, error}; }

} // namespace

namespace {

// The value of a whole run.
Scanned<std::int32_t> parse_integer(std::string_view run) {
    const std::string_view digits = unsigned_form(run);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        return failed<std::int32_t>(ScanError::out_of_range);
    }
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return failed<std::int32_t>(ScanError::not_a_number);
    }
    return {value};
}

Scanned<double> parse_double(std::string_view run) {
    const std::string_view number = unsigned_form(run);
    double value = 0;
    const auto [end, error] =
        from_chars_double(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // from_chars refuses underflow and overflow alike; only overflow is a failure.
        // strtod rounds an underflow to the nearest subnormal or a signed zero.
        value = strtod_of(run.data(), run.size()).value;
        if (std::isinf(value)) {
            return failed<double>(ScanError::out_of_range);
        }
        return {value};
    }
    if (error != std::errc{} || end != number.data() + number.size()) {
        return failed<double>(ScanError::not_a_number);
    }
    return {value};
}

// An Integer's first digits are taken eight at a time where eight bytes lie ahead: loaded
// as one word, the digits that lead it found and their value made with three
// multiplications, instead of a comparison and a branch for each digit.
constexpr bool words_of_bytes = std::endian::native == std::endian::little;

constexpr std::uint64_t every_byte(std::uint8_t byte) { return 0x0101010101010101u * byte; }

struct LeadingDigits {
    std::uint64_t value;
    std::size_t count; // 0 to 8
};

// The digits that lead the eight bytes at text (the first byte the lowest of the word).
CONSOLE_INLINE LeadingDigits leading_digits(const char *text) {
    std::uint64_t word;
    std::memcpy(&word, text, 8);
    // A digit's byte becomes its value; any other byte becomes above 9, and its top bit
    // then shows: added to 0x76 below its own top bit, or set already.
    const std::uint64_t values = word ^ every_byte('0');
    const std::uint64_t not_digits =
        (((values & every_byte(0x7f)) + every_byte(0x76)) | values) & every_byte(0x80);
    const auto count = static_cast<std::size_t>(std::countr_zero(not_digits)) / 8;
    if (count == 0) {
        return {0, 0};
    }
    // Shifted up, the bytes after the digits fall off and zeros come before them, which
    // add nothing; then each pair of neighbours, the earlier times its weight, into one.
    std::uint64_t lanes = values << (8 * (8 - count));
    lanes = (lanes * 10 + (lanes >> 8)) & 0x00ff00ff00ff00ffu;
    lanes = (lanes * 100 + (lanes >> 16)) & 0x0000ffff0000ffffu;
    lanes = (lanes * 10'000 + (lanes >> 32)) & 0xffffffffu;
    return {lanes, count};
}

// An Integer of at most ten digits.
CONSOLE_INLINE ShortNumber<std::int32_t> short_integer(std::string_view buffered) {
    const char *const text = buffered.data();
    const bool negative = text[0] == '-';
    const std::size_t first_digit = is_sign(static_cast<unsigned char>(text[0])) ? 1 : 0;
    std::size_t at = first_digit;
    std::uint64_t magnitude = 0;
    if (words_of_bytes && buffered.size() - at >= 8) {
        const LeadingDigits lead = leading_digits(text + at);
        magnitude = lead.value;
        at += lead.count;
    }
    // The rest one at a time, with one bound: the end of the bytes or the tenth digit.
    const std::size_t stop = std::min(buffered.size(), first_digit + 10);
    for (unsigned digit; at < stop && (digit = digit_value(text[at])) <= 9; ++at) {
        magnitude = magnitude * 10 + digit;
    }
    if (at == first_digit || at == buffered.size() ||
        is_digit(static_cast<unsigned char>(text[at])) ||
        magnitude > (negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1)) {
        return {};
    }
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    return ShortNumber<std::int32_t>{static_cast<std::int32_t>(bits), at};
}

// A decimal of at most 15 digits and no exponent: its digits, exact in a double, divided
// by a power of ten that a double holds exactly. That one correctly rounded division
// gives the very value of from_chars.
CONSOLE_INLINE ShortNumber<double> short_decimal(std::string_view buffered) {
#if FLT_EVAL_METHOD == 0                    // a division rounded once, straight to a double
    constexpr std::size_t most_digits = 15; // below 2^53
    static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char *const text = buffered.data();
    const std::size_t size = buffered.size();
    const bool negative = text[0] == '-';
    std::size_t at = is_sign(static_cast<unsigned char>(text[0])) ? 1 : 0;
    std::uint64_t digits = 0;
    std::size_t count = 0;
    // The digits before the point, then those after it, each in a loop of its own: no
    // state to carry from one character to the next. Eight at a time would cost more
    // here, where each part is usually a few digits long.
    const auto take_digits = [&] {
        for (unsigned digit;
             at < size && count < most_digits && (digit = digit_value(text[at])) <= 9;
             ++at, ++count) {
            digits = digits * 10 + digit;
        }
    };
    take_digits();
    std::size_t after_point = 0;
    if (at < size && text[at] == '.') {
        ++at;
        const std::size_t before_point = count;
        take_digits();
        after_point = count - before_point;
    }
    // Nothing after the run to show its end, no digit, too many, or an exponent next.
    if (at == buffered.size() || count == 0 || is_digit(static_cast<unsigned char>(buffered[at])) ||
        buffered[at] == 'e' || buffered[at] == 'E') {
        return {};
    }
    const double value = static_cast<double>(digits) / powers_of_ten[after_point];
    return ShortNumber<double>{negative ? -value : value, at};
#else
    (void)buffered;
    return {};
#endif
}

// Out of line: the room for the condensed run, inlined, would make every scan's frame
// that large, and the compiler would then keep the usual, short path out of the reads.
template <class T>
CONSOLE_OUT_OF_LINE Scanned<T> scan_by_character(Input &input, bool floating,
                                                 Scanned<T> (*parse)(std::string_view run)) {
    CondensedRun run(input);
    if (!take_run(run, floating)) {
        return failed<T>(ScanError::not_a_number);
    }
    return parse(run.text());
}

// Where the white space in text that goes on at from ends.
CONSOLE_OUT_OF_LINE std::size_t count_spaces(std::string_view text, std::size_t from) {
    while (from < text.size() && is_space(static_cast<unsigned char>(text[from]))) {
        ++from;
    }
    return from;
}

// The white space before a short number, counted where it lies, then the number.
template <class T>
ShortNumber<T> after_space(std::string_view ahead,
                           ShortNumber<T> (*read_short)(std::string_view buffered)) {
    // Usually nothing or one line feed, the end of the answer before: more is counted out
    // of line, so that no loop (unrolled) stands before the usual answer.
    std::size_t spaces = 0;
    if (!ahead.empty() && is_space(static_cast<unsigned char>(ahead[0]))) {
        spaces = 1;
        if (ahead.size() > 1 && is_space(static_cast<unsigned char>(ahead[1]))) {
            spaces = count_spaces(ahead, 2);
        }
    }
    if (spaces == ahead.size()) {
        return {};
    }
    const ShortNumber<T> number = read_short({ahead.data() + spaces, ahead.size() - spaces});
    return number.length == 0 ? number : ShortNumber<T>{number.value, spaces + number.length};
}

template <class T>
Scanned<T> scan(Input &input, bool floating,
                ShortNumber<T> (*read_short)(std::string_view buffered),
                Scanned<T> (*parse)(std::string_view run)) {
    if (const ShortNumber<T> number = after_space(input.buffered(), read_short);
        number.length != 0) {
        input.skip(number.length);
        return {number.value};
    }
    if (!skip_space(input)) {
        return failed<T>(ScanError::end_of_input);
    }
    // Any other whole run that ends inside the bytes read ahead, and is short enough for
    // strtod's copy, is parsed where it lies; the rest are taken character by character.
    BufferedRunReader in_place(input.buffered());
    if (take_run(in_place, floating) && !in_place.reached_end() &&
        in_place.text().size() <= longest_strtod_run) {
        const Scanned<T> scanned = parse(in_place.text());
        input.skip(in_place.text().size());
        return scanned;
    }
    return scan_by_character(input, floating, parse);
}

} // namespace

Scanned<std::int32_t> scan_integer(Input &input) {
    return scan(input, false, short_integer, parse_integer);
}

Scanned<double> scan_double(Input &input) { return scan(input, true, short_decimal, parse_double); }

ShortNumber<std::int32_t> short_integer_ahead(std::string_view ahead) {
    return after_space(ahead, short_integer);
}

ShortNumber<double> short_double_ahead(std::string_view ahead) {
    return after_space(ahead, short_decimal);
}

} // namespace console
