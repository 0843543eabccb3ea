#include "console/console.hpp"
#include "console/web-module.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string> // std::char_traits, not the string class

#include "detail/inlining.hpp"
#include "detail/number.hpp"
#include "detail/platform.hpp"

namespace console {

namespace {

// Says one line on standard error, after all output so far, as "name: message", the
// message given as what failed and, where the system says it, why.
void report(std::string_view message, std::string_view reason = {});

// Whether the terminal's cursor stands at the start of a line: after output to the
// terminal that ended with a line feed, or after a typed line whose Enter the terminal
// echoed. An error line then begins on a line of its own, never stuck to a prompt, when
// it shows on that terminal; a file or pipe gets the line alone.
bool at_line_start = true;

// Standard output goes through this buffer, one system call per flush. It is
// flushed before a read would block, at every line break on a terminal, at the
// pause and at every end.
class Output {
  public:
    Output()
        : terminal_(platform::output_is_terminal()), line_limit_(terminal_ ? 1 - capacity : 0) {
        platform::prepare_streams();
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output() { flush(); }

    // The buffer is never left full, and each operation reads the fill level once and
    // stores it last, with a value the compiler knows on every path, the flushes' too:
    // then a loop of writes holds it in a register.
    void append(std::string_view bytes) {
        std::ptrdiff_t fill = fill_;
        if (bytes.size() >= static_cast<std::size_t>(-fill)) {
            flush();
            fill = -capacity;
            if (bytes.size() >= static_cast<std::size_t>(capacity)) {
                send(bytes);
                fill_ = -capacity;
                return;
            }
        }
        std::char_traits<char>::copy(end() + fill, bytes.data(), bytes.size());
        fill_ = fill + static_cast<std::ptrdiff_t>(bytes.size());
    }

    // A text written among single bytes goes through a call that counts as rarely run:
    // otherwise GCC, once the frame is inlined into a loop of single bytes, reloads the
    // fill level from memory for every byte again. The copy itself stays optimised for
    // speed, out of line.
    CONSOLE_COLD void append_among_bytes(std::string_view bytes) { append_out_of_line(bytes); }
    CONSOLE_OUT_OF_LINE void append_out_of_line(std::string_view bytes) { append(bytes); }

    // One byte costs a store and an increment whose result tests for a full buffer: a
    // triangle of asterisks is written one asterisk at a time.
    void put(char byte) {
        std::ptrdiff_t fill = fill_;
        end()[fill] = byte;
        if (++fill == 0) {
            fill_ = fill;
            flush();
            fill = -capacity;
        }
        fill_ = fill;
    }

    // A line feed, shown at once on a terminal: one comparison for both, since on a
    // terminal every fill level reaches the line limit.
    void line_feed() {
        std::ptrdiff_t fill = fill_;
        end()[fill] = '\n';
        if (++fill >= line_limit_) {
            fill_ = fill;
            flush();
            fill = -capacity;
        }
        fill_ = fill;
    }

    // Formats a number straight into the buffer: format takes room for the longest
    // number and returns how many characters it wrote. The room past the end holds the
    // longest, so the sum that moves the fill level is all the test a number needs.
    template <class Format> void format(Format format) {
        std::ptrdiff_t fill = fill_;
        fill += static_cast<std::ptrdiff_t>(
            format(std::span<char, longest_formatted>(end() + fill, longest_formatted)));
        if (fill >= 0) {
            fill_ = fill;
            flush();
            fill = -capacity;
        }
        fill_ = fill;
    }

    std::size_t buffered() const { return static_cast<std::size_t>(capacity + fill_); }

    // Out of line: inlined, its write-error path would cost every line break a call
    // frame of saved registers.
    CONSOLE_COLD void flush() {
        const std::size_t pending = buffered();
        fill_ = -capacity;
        send({buffer_.data(), pending});
    }

  private:
    // A write error ends the program: quietly when the reader has gone, as for any
    // Unix tool, otherwise said once.
    void send(std::string_view bytes) const {
        if (bytes.empty()) {
            return;
        }
        const int error = platform::write_output(bytes);
        if (error == 0) {
            if (terminal_) {
                at_line_start = bytes.back() == '\n';
            }
            return;
        }
        if (!platform::is_closed_reader(error)) {
            report("erro ao escrever a saida: ", platform::error_text(error));
        }
        std::_Exit(1);
    }

    static char *end() { return buffer_.data() + capacity; }

    // A quarter of the widened pipe: few system calls. Only the pages written to are
    // ever touched. An object of its own: a byte stored into it then cannot alias the
    // fill level, which the compiler would otherwise reload after every byte once the
    // frame is inlined into a program's loop.
    static std::array<char, 1 << 18> buffer_;
    // The buffer up to its end, past which lies room for the longest number.
    static constexpr auto capacity = std::ptrdiff_t{(1 << 18) - longest_formatted};

    const bool terminal_;
    // The fill level at which a line feed flushes: a full buffer, or on a terminal any.
    const std::ptrdiff_t line_limit_;
    // Counted from minus the capacity up to 0, full: the increment after a byte then
    // tells whether the buffer is full, with no comparison of its own.
    std::ptrdiff_t fill_ = -capacity;
};

std::array<char, 1 << 18> Output::buffer_;

Output output;
IntegerFormatter integers;

void report(std::string_view message, std::string_view reason) {
    // Made up in room of its own and written at once, so that the line comes whole; a
    // program's name is a file's, far shorter than the room.
    std::array<char, 1024> line;
    std::size_t length = 0;
    const auto add = [&line, &length](std::string_view part) {
        const std::size_t taken = std::min(part.size(), line.size() - 1 - length);
        std::char_traits<char>::copy(line.data() + length, part.data(), taken);
        length += taken;
    };
    if (!at_line_start && platform::error_shows_dialogue()) {
        add("\n");
    }
    at_line_start = true;
    add(platform::program_name());
    add(": ");
    add(message);
    add(reason);
    line[length++] = '\n';
    platform::write_error({line.data(), length});
}

Input input{[](std::span<char> buffer) {
    output.flush(); // every prompt is visible before the program waits
    const platform::Transfer transfer = platform::read_input(buffer);
    if (transfer.error != 0) {
        report("erro ao ler a entrada: ", platform::error_text(transfer.error));
        std::exit(1);
    }
    if (platform::input_is_terminal()) {
        if (transfer.count > 0) {
            at_line_start = buffer[transfer.count - 1] == '\n';
        }
        at_line_start = at_line_start || transfer.line_ended;
    }
    return transfer.count;
}};

// Each operation says where the program stands as it begins: the web page follows the
// run step by step. Elsewhere the operations have no caller to pass on.
#if defined(__EMSCRIPTEN__)
#define CONSOLE_WITH_CALLED(...) __VA_ARGS__ __VA_OPT__(, ) Caller caller
#define CONSOLE_BEGIN(step) platform::begin_step(step, caller.line(), output.buffered())
#define CONSOLE_PASS(...) __VA_ARGS__, caller
#else
#define CONSOLE_WITH_CALLED(...) __VA_ARGS__
#define CONSOLE_BEGIN(step) static_cast<void>(step)
#define CONSOLE_PASS(...) __VA_ARGS__
#endif

enum class Kind { integer, floating };

std::string_view failure_message(ScanError error, Kind kind) {
    switch (error) {
    case ScanError::not_a_number:
        return kind == Kind::integer ? "entrada invalida: digite um numero inteiro"
                                     : "entrada invalida: digite um numero";
    case ScanError::out_of_range:
        return kind == Kind::integer ? "numero fora do intervalo de -2147483648 a 2147483647"
                                     : "numero grande demais";
    case ScanError::too_long:
        return "numero longo demais";
    case ScanError::end_of_input:
    case ScanError::none:
        break;
    }
    return "fim da entrada: faltou um numero";
}

// A number glued to what follows it ("1000,50", "2o24", "12abc") is a mistyped answer
// at a terminal; taking its first digits would answer with a number nobody typed.
// Elsewhere the stream rule stands: what follows stays for the next read.
bool ends_answer(int next) {
    // The end of input, a space, or one of tab, line feed, vertical tab, form feed and
    // carriage return, which lie together.
    return next == Input::end_of_input || next == ' ' || (next >= '\t' && next <= '\r');
}

std::string_view glued_message(int next, Kind kind) {
    if (next != ',') {
        return failure_message(ScanError::not_a_number, kind);
    }
    return kind == Kind::integer ? "entrada invalida: digite um numero inteiro, sem virgula"
                                 : "entrada invalida: use ponto, nao virgula, para os decimais";
}

// At a terminal a person can correct a failed read: the prompt is asked again.
// Elsewhere nobody can, and the end of input cannot be corrected anywhere. Called with
// the prompt written once already.
template <class Scan> CONSOLE_COLD auto read_slowly(std::string_view prompt, Scan scan, Kind kind) {
    const bool terminal = platform::input_is_terminal();
    for (;;) {
        const auto scanned = scan(input);
        std::string_view message;
        if (scanned.error != ScanError::none) {
            message = failure_message(scanned.error, kind);
        } else if (!terminal) {
            return scanned.value;
        } else if (const int next = input.peek(); !ends_answer(next)) {
            message = glued_message(next, kind);
        } else {
            return scanned.value;
        }
        output.flush();
        report(message);
        if (scanned.error == ScanError::end_of_input || !terminal) {
            std::exit(1);
        }
        // Only what the terminal has delivered: after Ctrl-D there is no line feed to
        // wait for, and the next line typed is the next answer.
        input.drop_delivered_line();
        output.append(prompt);
    }
}

// The usual answer, a short number among the bytes read ahead, is taken where it lies,
// with nothing else around it; anything else, every failure included, goes the slow way.
template <class Quick, class Scan>
auto read_number(std::string_view prompt, Quick quick, Scan scan, Kind kind) {
    // On the web the prompt is part of the read's step, not a write of its own.
    output.append(prompt);
    const std::string_view ahead = input.buffered();
    if (const auto number = quick(ahead);
        number.length != 0 && (!platform::input_is_terminal() ||
                               ends_answer(static_cast<unsigned char>(ahead[number.length])))) {
        input.skip(number.length);
        return number.value;
    }
    return read_slowly(prompt, scan, kind);
}

} // namespace

namespace {

// The hardware's conversions round once; only the overflow needs care. For a long double
// with the 64-bit significand and for a Double, the thresholds below are exact: halfway
// between the largest finite value and the next power of two rounds up.
template <class Native> Double round_to_double(Native value) {
    constexpr Native overflow = Native{std::numeric_limits<Double>::max()} + Native{0x1p970};
    if (std::fabs(value) >= overflow) {
        constexpr Double infinity = std::numeric_limits<Double>::infinity();
        return value > 0 ? infinity : -infinity;
    }
    return static_cast<Double>(value);
}

template <class Native> Single round_to_single(Native value) {
    constexpr Native overflow = Native{std::numeric_limits<Single>::max()} + Native{0x1p103};
    if (std::fabs(value) >= overflow) {
        constexpr Single infinity = std::numeric_limits<Single>::infinity();
        return value > 0 ? infinity : -infinity;
    }
    return static_cast<Single>(value);
}

} // namespace

Single to_single(Double value) { return round_to_single(value); }

Single to_single(Extended value) { return round_to_single(value.value_); }

Double to_double(Extended value) { return round_to_double(value.value_); }

void write(CONSOLE_WITH_CALLED(std::string_view text)) {
    CONSOLE_BEGIN(platform::Step::write);
    if (text.size() == 1) {
        output.put(text.front());
    } else {
        output.append_among_bytes(text);
    }
}

void write(CONSOLE_WITH_CALLED(Integer number)) {
    CONSOLE_BEGIN(platform::Step::write);
    output.format([number](std::span<char, longest_formatted> room) {
        return integers.format(number.value(), room);
    });
}

void write(CONSOLE_WITH_CALLED(Single number)) { write(CONSOLE_PASS(static_cast<Double>(number))); }

void write(CONSOLE_WITH_CALLED(Double number)) {
    CONSOLE_BEGIN(platform::Step::write);
    output.format([number](std::span<char, longest_formatted> room) {
        return format_double(number, room).size();
    });
}

CONSOLE_INTO_CALLERS_BEGIN
CONSOLE_INTO_CALLERS void line_break(CONSOLE_WITH_CALLED()) {
    CONSOLE_BEGIN(platform::Step::line_break);
    output.line_feed();
}
CONSOLE_INTO_CALLERS_END

// The reads run once per answer and are kept out of line: inlined into a program's main,
// their failure paths would make the compiler lay out the loops after them as cold code.
CONSOLE_OUT_OF_LINE Integer read_integer(CONSOLE_WITH_CALLED(std::string_view prompt)) {
    CONSOLE_BEGIN(platform::Step::read);
    return read_number(prompt, short_integer_ahead, scan_integer, Kind::integer);
}

CONSOLE_OUT_OF_LINE Single read_single(CONSOLE_WITH_CALLED(std::string_view prompt)) {
    return to_single(read_double(CONSOLE_PASS(prompt)));
}

CONSOLE_OUT_OF_LINE Double read_double(CONSOLE_WITH_CALLED(std::string_view prompt)) {
    CONSOLE_BEGIN(platform::Step::read);
    return read_number(prompt, short_double_ahead, scan_double, Kind::floating);
}

namespace {

constexpr std::int32_t largest_trial_prime_bound = 46341;

// The primes up to the square root of the largest Integer, stored from the start of
// room; returns how many. A plain function, not a lambda: the compiler would try a
// lambda as a constant expression first, running the whole sieve at every build of the
// frame before giving up.
std::size_t sieve_trial_primes(std::span<Integer> room) {
    constexpr std::int32_t limit = largest_trial_prime_bound;
    std::array<std::uint64_t, limit / 64 + 1> composite{}; // a bit for each number
    std::size_t found = 0;
    for (std::int32_t n = 2; n <= limit; ++n) {
        if ((composite[n / 64] >> (n % 64) & 1) == 0) {
            room[found++] = n;
            for (std::int64_t multiple = std::int64_t{n} * n; multiple <= limit; multiple += n) {
                composite[multiple / 64] |= std::uint64_t{1} << (multiple % 64);
            }
        }
    }
    return found;
}

} // namespace

std::span<const Integer> trial_primes() {
    // Sieved once, on first use: only the prime test needs them. Room for 2 and every odd
    // number at once, zeroed storage that becomes resident only where written: grown by
    // doubling, the copies left behind would touch twice the pages the primes need.
    static std::array<Integer, largest_trial_prime_bound / 2 + 1> primes;
    static std::size_t count = 0;
    if (count == 0) {
        count = sieve_trial_primes(primes);
    }
    return {primes.data(), count};
}

void final_pause(CONSOLE_WITH_CALLED()) {
    CONSOLE_BEGIN(platform::Step::pause);
    output.flush();
    if (platform::input_is_terminal()) {
        platform::wait_for_key();
    }
}

void end_now(CONSOLE_WITH_CALLED()) {
    CONSOLE_BEGIN(platform::Step::end);
    output.flush();
    std::exit(0);
}

#if defined(__EMSCRIPTEN__)
void refuse_unknown_program() { platform::write_error("programa desconhecido\n"); }
#endif

} // namespace console
