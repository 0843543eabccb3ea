// Fuzzes the frame's number scanner and formatter against the C library.
//
// The first bytes of an input set the Input's capacity, the sizes of the chunks its
// fill hands over, and which kind of number each read asks for; the rest is the text.
// Every read is checked against a reference built only from strtoll, strtod, strtof and
// snprintf, never from the scanner's own rules:
// - the run consumed is the longest prefix of what follows the white space that is a
//   number or can still become one (a prefix P can, when P or P followed by "0" is
//   wholly taken by strtoll or strtod, and holds only digits, signs, points and e);
// - a run that is not a whole number is refused as not a number, an Integer beyond 32
//   bits or a Double beyond its range as out of range; anything else, of any length,
//   gives exactly strtoll's or strtod's value;
// - a Single is the Double rounded once, as strtof rounds the Double's exact value;
// - every value written reads as snprintf's %.6g (NaN aside) or %d.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "detail/format.hpp"
#include "detail/scan.hpp"

namespace {

[[noreturn]] void fault(const char *what, std::string_view run, const std::string &detail) {
    std::fprintf(stderr, "number_fuzz: %s for the run \"%.*s\" (%zu bytes): %s\n", what,
                 static_cast<int>(run.size() > 200 ? 200 : run.size()), run.data(), run.size(),
                 detail.c_str());
    std::abort();
}

// A small deterministic generator, driven by the input's first bytes.
class Choices {
  public:
    explicit Choices(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ += 0x9e3779b97f4a7c15u;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

  private:
    std::uint64_t state_;
};

enum class Kind { integer, floating };

// The characters a decimal number of the kind can hold.
std::string_view characters_of(Kind kind) {
    return kind == Kind::integer ? "+-0123456789" : "+-.eE0123456789";
}

// A whole number, as the C library reads it, and nothing but a decimal one.
bool whole(const std::string &text, Kind kind) {
    if (text.empty() || text.find_first_not_of(characters_of(kind)) != std::string::npos) {
        return false;
    }
    char *end = nullptr;
    if (kind == Kind::integer) {
        std::strtoll(text.c_str(), &end, 10);
    } else {
        std::strtod(text.c_str(), &end);
    }
    return end == text.c_str() + text.size();
}

// A number, or the beginning of one: one more digit completes every such beginning
// (a sign, a point, an exponent letter or its sign).
bool can_become_whole(std::string_view prefix, Kind kind) {
    const std::string text(prefix);
    return text.empty() || whole(text, kind) || whole(text + "0", kind);
}

struct Expected {
    console::ScanError error = console::ScanError::none;
    std::size_t consumed = 0; // from the position of the read, white space included
    std::int32_t integer = 0;
    double floating = 0;
};

Expected expect(std::string_view rest, Kind kind) {
    using console::ScanError;
    Expected expected;
    std::size_t start = 0;
    while (start < rest.size() && std::strchr(" \t\n\v\f\r", rest[start]) != nullptr &&
           rest[start] != '\0') {
        ++start;
    }
    if (start == rest.size()) {
        expected.error = ScanError::end_of_input;
        expected.consumed = start;
        return expected;
    }
    // The prefixes that can become numbers are closed under shortening, so the longest
    // one is found by halving. Nothing past the first character a number cannot hold is
    // looked at.
    const std::string_view after = rest.substr(start);
    std::size_t good = 0;
    std::size_t bad = std::min(after.find_first_not_of(characters_of(kind)), after.size()) + 1;
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        (can_become_whole(after.substr(0, middle), kind) ? good : bad) = middle;
    }
    expected.consumed = start + good;
    const std::string run(after.substr(0, good));
    if (!whole(run, kind)) {
        expected.error = ScanError::not_a_number;
        return expected;
    }
    errno = 0;
    if (kind == Kind::integer) {
        const long long value = std::strtoll(run.c_str(), nullptr, 10);
        if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
            expected.error = ScanError::out_of_range;
        } else {
            expected.integer = static_cast<std::int32_t>(value);
        }
    } else {
        expected.floating = std::strtod(run.c_str(), nullptr);
        if (std::isinf(expected.floating)) {
            expected.error = ScanError::out_of_range; // an underflow is a value
        }
    }
    return expected;
}

std::string describe(console::ScanError error) {
    switch (error) {
    case console::ScanError::none:
        return "a value";
    case console::ScanError::not_a_number:
        return "not a number";
    case console::ScanError::out_of_range:
        return "out of range";
    case console::ScanError::end_of_input:
        return "end of input";
    }
    return "?";
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void check_written(double value, std::string_view run) {
    if (std::isnan(value)) {
        return;
    }
    std::array<char, console::longest_formatted> buffer;
    const std::string_view written = console::format_double(value, buffer);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.6g", value);
    if (written != expected) {
        fault("a Double written wrongly", run,
              "wrote " + std::string(written) + ", %.6g gives " + expected);
    }
}

void check_integer(std::string_view written, std::int32_t value, std::string_view run) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%" PRId32, value);
    if (written != expected) {
        fault("an Integer written wrongly", run,
              "wrote " + std::string(written) + ", %d gives " + expected);
    }
}

// Both ways of writing an Integer: on its own, and as the next line of a listing,
// which keeps digits of the number written before.
void check_written(std::int32_t value, console::IntegerFormatter &listing, std::string_view run) {
    std::array<char, console::longest_formatted> buffer;
    check_integer(console::format_integer(value, buffer), value, run);
    check_integer({buffer.data(), listing.format(value, buffer)}, value, run);
}

// strtof rounds a hexadecimal text exactly, and "%a" writes a Double exactly.
float single_reference(double value) {
    char exact[64];
    std::snprintf(exact, sizeof exact, "%a", value);
    return std::strtof(exact, nullptr);
}

void check_single(double value, std::string_view run) {
    const float single = console::to_single(value);
    const float expected = single_reference(value);
    if (std::memcmp(&single, &expected, sizeof single) != 0) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "rounded to %a, strtof gives %a", double{single},
                      double{expected});
        fault("a Single rounded wrongly", run, detail);
    }
    check_written(static_cast<double>(single), run);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    constexpr std::size_t header = 8;
    std::uint64_t seed = 0;
    std::memcpy(&seed, data, std::min(size, header));
    const std::string_view text(reinterpret_cast<const char *>(data) + std::min(size, header),
                                size - std::min(size, header));

    // The header's bits as a Double: any bit pattern is written as %.6g writes it.
    double pattern;
    std::memcpy(&pattern, &seed, sizeof pattern);
    check_written(pattern, "(the header's bits)");
    console::IntegerFormatter listing;
    check_written(static_cast<std::int32_t>(seed), listing, "(the header's bits)");

    Choices choices(seed);
    const std::size_t capacity = choices.below(4) == 0 ? 1 << 16 : 1 + choices.below(16);
    // The text in chunks of random sizes.
    struct Source {
        std::string_view text;
        Choices &choices;
        std::size_t delivered = 0;
        bool ended = false;
    } source{text, choices};
    console::Input input(
        [](void *context, std::span<char> buffer) -> std::size_t {
            Source &from = *static_cast<Source *>(context);
            if (from.ended) {
                fault("a fill after the end", from.text.substr(from.delivered), "");
            }
            const std::size_t chunk = 1 + from.choices.below(buffer.size());
            const std::size_t n = from.text.substr(from.delivered).copy(buffer.data(), chunk);
            from.delivered += n;
            from.ended = n == 0;
            return n;
        },
        &source, capacity);
    const std::size_t &delivered = source.delivered;

    // Reads until the end of input, as a person at a terminal would, whose failed
    // answer loses the rest of its line as far as it was delivered; now and then the
    // rest is checked byte for byte.
    std::size_t position = 0;
    for (;;) {
        const std::string_view rest = text.substr(position);
        if (choices.below(16) == 0) {
            std::string left;
            for (int c = input.peek(); c != console::Input::end_of_input; c = input.peek()) {
                left.push_back(static_cast<char>(c));
                input.advance();
            }
            if (left != rest) {
                fault("the wrong characters left unread", rest, "left " + left);
            }
            return 0;
        }
        const Kind kind = choices.below(2) == 0 ? Kind::integer : Kind::floating;
        const Expected expected = expect(rest, kind);
        console::ScanError error;
        if (kind == Kind::integer) {
            const auto scanned = console::scan_integer(input);
            error = scanned.error;
            if (error == console::ScanError::none && scanned.value != expected.integer) {
                fault("the wrong Integer", rest,
                      std::to_string(scanned.value) + ", strtoll gives " +
                          std::to_string(expected.integer));
            }
            if (error == console::ScanError::none) {
                // A listing counting up from the value, now and then past the
                // hundred or the end of the range.
                const std::size_t successors = choices.below(4) == 0 ? choices.below(120) : 0;
                for (std::size_t step = 0; step <= successors; ++step) {
                    const auto next =
                        static_cast<std::int32_t>(static_cast<std::uint32_t>(scanned.value) + step);
                    check_written(next, listing, rest);
                }
            }
        } else {
            const auto scanned = console::scan_double(input);
            error = scanned.error;
            if (error == console::ScanError::none && !same_bits(scanned.value, expected.floating)) {
                char detail[128];
                std::snprintf(detail, sizeof detail, "%a, strtod gives %a", scanned.value,
                              expected.floating);
                fault("the wrong Double", rest, detail);
            }
            if (error == console::ScanError::none) {
                check_written(scanned.value, rest);
                check_single(scanned.value, rest);
            }
        }
        if (error != expected.error) {
            fault(kind == Kind::integer ? "the wrong Integer read" : "the wrong Double read", rest,
                  describe(error) + " where the reference gives " + describe(expected.error));
        }
        position += expected.consumed;
        const int next = position < text.size() ? static_cast<unsigned char>(text[position])
                                                : console::Input::end_of_input;
        if (input.peek() != next) {
            fault("the read stopped at the wrong character", rest,
                  "the reference consumed " + std::to_string(expected.consumed));
        }
        if (error == console::ScanError::end_of_input) {
            return 0;
        }
        if (error != console::ScanError::none) {
            input.drop_delivered_line();
            const std::size_t line_feed = text.substr(0, delivered).find('\n', position);
            position = line_feed == std::string_view::npos ? delivered : line_feed + 1;
        }
    }
}
