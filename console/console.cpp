#include "console/console.hpp"
#include "console/web-module.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string> // std::char_traits, not the string class

#include "detail/format.hpp"
#include "detail/inlining.hpp"
#include "detail/input.hpp"
#include "detail/output.hpp"
#include "detail/platform.hpp"
#include "detail/scan.hpp"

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

// Standard output goes through this buffer, one system call per flush, flushed before
// a read would block, at every line break on a terminal, at the pause and at every end.
// Its sink ends the program at a write error: quietly when the reader has gone, as for
// any Unix tool, otherwise said once.
void write_to_standard_output(void *, std::string_view bytes) {
    const int error = platform::write_output(bytes);
    if (error == 0) {
        if (platform::output_is_terminal()) {
            at_line_start = bytes.back() == '\n';
        }
        return;
    }
    if (!platform::is_closed_reader(error)) {
        report("erro ao escrever a saida: ", platform::error_text(error));
    }
    std::_Exit(1);
}

// Whether standard output is a terminal, asked before the streams are prepared for the
// dialogue, which happens here, before any input or output.
Lines prepared_output_lines() {
    const bool terminal = platform::output_is_terminal();
    platform::prepare_streams();
    return terminal ? Lines::shown_at_once : Lines::buffered;
}

// A quarter of the widened pipe: few system calls.
Output<1 << 18> output{write_to_standard_output, nullptr, prepared_output_lines()};
IntegerFormatter integer_formatter;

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

std::size_t read_standard_input(void *, std::span<char> buffer) {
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
}

Input input{read_standard_input, nullptr};

// Each operation says, as it begins, what it is and how much of what was written before
// it the buffer still holds: the web page follows the run step by step (the statement
// it is called from tells the line). Elsewhere it says nothing.
#if defined(__EMSCRIPTEN__)
#define CONSOLE_STEP_BEGINS(step) platform::begin_step(step, output.buffered())
#else
#define CONSOLE_STEP_BEGINS(step) static_cast<void>(step)
#endif

// What a read asks for, which its messages name.
enum class Asked { integer, number };

std::string_view failure_message(ScanError error, Asked asked) {
    switch (error) {
    case ScanError::not_a_number:
        return asked == Asked::integer ? "entrada invalida: digite um numero inteiro"
                                       : "entrada invalida: digite um numero";
    case ScanError::out_of_range:
        return asked == Asked::integer ? "numero fora do intervalo de -2147483648 a 2147483647"
                                       : "numero grande demais";
    case ScanError::end_of_input:
    case ScanError::none:
        break;
    }
    return "fim da entrada: faltou um numero";
}

// A number glued to what follows it ("1000,50", "2o24", "12abc") is a mistyped answer
// at a terminal; taking its first digits would answer with a number nobody typed.
// Elsewhere the stream rule stands: what follows stays for the next read, and is not
// looked at, since looking could wait for more input. next gives the byte after the
// number, or Input::end_of_input.
template <class Next> bool glued_at_terminal(Next next) {
    if (!platform::input_is_terminal()) {
        return false;
    }
    // The end of input, a space, or one of tab, line feed, vertical tab, form feed and
    // carriage return, which lie together, end an answer.
    const int after = next();
    return !(after == Input::end_of_input || after == ' ' || (after >= '\t' && after <= '\r'));
}

std::string_view glued_message(int next, Asked asked) {
    if (next != ',') {
        return failure_message(ScanError::not_a_number, asked);
    }
    return asked == Asked::integer ? "entrada invalida: digite um numero inteiro, sem virgula"
                                   : "entrada invalida: use ponto, nao virgula, para os decimais";
}

// Reads by the whole rule, every failure included. At a terminal a person can correct a
// failed read: the prompt is asked again. Elsewhere nobody can, and the end of input
// cannot be corrected anywhere. Called with the prompt written once already.
template <class Scan>
CONSOLE_COLD auto read_asking_again(std::string_view prompt, Scan scan, Asked asked) {
    for (;;) {
        const auto scanned = scan(input);
        std::string_view message;
        if (scanned.error != ScanError::none) {
            message = failure_message(scanned.error, asked);
        } else if (glued_at_terminal([] { return input.peek(); })) {
            message = glued_message(input.peek(), asked);
        } else {
            return scanned.value;
        }
        output.flush();
        report(message);
        if (scanned.error == ScanError::end_of_input || !platform::input_is_terminal()) {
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
template <class ShortAhead, class Scan>
auto read_number(std::string_view prompt, ShortAhead short_ahead, Scan scan, Asked asked) {
    // On the web the prompt is part of the read's step, not a write of its own.
    output.append(prompt);
    const std::string_view ahead = input.buffered();
    if (const auto number = short_ahead(ahead);
        number.length != 0 &&
        // Within ahead: a short number is one that a byte follows there.
        !glued_at_terminal([&] { return static_cast<unsigned char>(ahead[number.length]); })) {
        input.skip(number.length);
        return number.value;
    }
    return read_asking_again(prompt, scan, asked);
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

void write(std::string_view text) {
    CONSOLE_STEP_BEGINS(platform::Step::write);
    if (text.size() == 1) {
        output.put(text.front());
    } else {
        output.append_rarely(text);
    }
}

void write(Integer number) {
    CONSOLE_STEP_BEGINS(platform::Step::write);
    output.format([number](std::span<char, longest_formatted> room) {
        return integer_formatter.format(number.value(), room);
    });
}

void write(Single number) { write(static_cast<Double>(number)); }

void write(Double number) {
    CONSOLE_STEP_BEGINS(platform::Step::write);
    output.format([number](std::span<char, longest_formatted> room) {
        return format_double(number, room).size();
    });
}

CONSOLE_INTO_CALLERS_BEGIN
CONSOLE_INTO_CALLERS void line_break() {
    CONSOLE_STEP_BEGINS(platform::Step::line_break);
    output.line_feed();
}
CONSOLE_INTO_CALLERS_END

// The reads run once per answer and are kept out of line: inlined into a program's main,
// their failure paths would make the compiler lay out the loops after them as cold code.
CONSOLE_OUT_OF_LINE Integer read_integer(std::string_view prompt) {
    CONSOLE_STEP_BEGINS(platform::Step::read);
    return read_number(prompt, short_integer_ahead, scan_integer, Asked::integer);
}

CONSOLE_OUT_OF_LINE Single read_single(std::string_view prompt) {
    return to_single(read_double(prompt));
}

CONSOLE_OUT_OF_LINE Double read_double(std::string_view prompt) {
    CONSOLE_STEP_BEGINS(platform::Step::read);
    return read_number(prompt, short_double_ahead, scan_double, Asked::number);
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

void final_pause() {
    CONSOLE_STEP_BEGINS(platform::Step::pause);
    output.flush();
    if (platform::input_is_terminal()) {
        platform::wait_for_key();
    }
}

void end_now() {
    CONSOLE_STEP_BEGINS(platform::Step::end);
    output.flush();
    std::exit(0);
}

#if defined(__EMSCRIPTEN__)
void refuse_unknown_program() { platform::write_error("programa desconhecido\n"); }
#endif

} // namespace console
