#include "console/console.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/inlining.hpp"
#include "console/number.hpp"
#include "console/platform.hpp"

namespace console {

namespace {

// Says one line on standard error, after all output so far, as "name: message".
void report(std::string_view message);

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
    Output() : terminal_(platform::output_is_terminal()) { platform::prepare_streams(); }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output() { flush(); }

    // The buffer is never left full, and each operation reads the fill level once and
    // stores it last, with a value the compiler knows on every path, the flushes' too:
    // then a loop of writes holds it in a register.
    void append(std::string_view bytes) {
        std::size_t size = size_;
        if (bytes.size() >= buffer_.size() - size) {
            flush();
            size = 0;
            if (bytes.size() >= buffer_.size()) {
                send(bytes);
                size_ = 0;
                return;
            }
        }
        bytes.copy(buffer_.data() + size, bytes.size());
        size_ = size + bytes.size();
    }

    // A text written among single bytes goes through a call that counts as rarely run:
    // otherwise GCC, once the frame is inlined into a loop of single bytes, reloads the
    // fill level from memory for every byte again. The copy itself stays optimised for
    // speed, out of line.
    CONSOLE_COLD void append_among_bytes(std::string_view bytes) { append_out_of_line(bytes); }
    CONSOLE_OUT_OF_LINE void append_out_of_line(std::string_view bytes) { append(bytes); }

    // One byte costs a store and an increment: a triangle of asterisks is written one
    // asterisk at a time.
    void put(char byte) {
        std::size_t size = size_;
        buffer_[size] = byte;
        if (++size == buffer_.size()) {
            size_ = size;
            flush();
            size = 0;
        }
        size_ = size;
    }

    // A line feed, shown at once on a terminal.
    void line_feed() {
        put('\n');
        if (terminal_) {
            flush();
            size_ = 0;
        }
    }

    // Formats a number straight into the buffer: format takes room for the longest
    // number and returns how many characters it wrote.
    template <class Format> void format(Format format) {
        std::size_t size = size_;
        if (buffer_.size() - size <= longest_formatted) {
            flush();
            size = 0;
        }
        size_ = size + format(std::span<char, longest_formatted>(buffer_.data() + size,
                                                                 longest_formatted));
    }

    std::size_t buffered() const { return size_; }

    // Out of line: inlined, its write-error path would cost every line break a call
    // frame of saved registers.
    CONSOLE_COLD void flush() {
        const std::size_t pending = size_;
        size_ = 0;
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
            report("erro ao escrever a saida: " + platform::error_text(error));
        }
        std::_Exit(1);
    }

    const bool terminal_;
    // A quarter of the widened pipe: few system calls. Only the pages written to are
    // ever touched. An object of its own: a byte stored into it then cannot alias the
    // fill level, which the compiler would otherwise reload after every byte once the
    // frame is inlined into a program's loop.
    static std::array<char, 1 << 18> buffer_;
    std::size_t size_ = 0;
};

std::array<char, 1 << 18> Output::buffer_;

Output output;
IntegerFormatter integers;

void report(std::string_view message) {
    std::string line = at_line_start || !platform::error_shows_dialogue() ? "" : "\n";
    at_line_start = true;
    line += platform::program_name();
    line += ": ";
    line += message;
    line += '\n';
    platform::write_error(line);
}

Input input{[](std::span<char> buffer) {
    output.flush(); // every prompt is visible before the program waits
    const platform::Transfer transfer = platform::read_input(buffer);
    if (transfer.error != 0) {
        report("erro ao ler a entrada: " + platform::error_text(transfer.error));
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

void line_break(CONSOLE_WITH_CALLED()) {
    CONSOLE_BEGIN(platform::Step::line_break);
    output.line_feed();
}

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

// The primes up to the square root of the largest Integer. A plain function, not a
// lambda: the compiler would try a lambda as a constant expression first, running the
// whole sieve at every build of the frame before giving up.
std::vector<Integer> sieve_trial_primes() {
    constexpr std::int64_t limit = 46341;
    std::vector<bool> composite(limit + 1);
    std::vector<Integer> found;
    // Room for 2 and every odd number at once: grown by doubling, the copies left behind
    // would touch twice the pages the primes need. Only the pages written become resident.
    found.reserve(limit / 2 + 1);
    for (std::int64_t n = 2; n <= limit; ++n) {
        if (!composite[n]) {
            found.push_back(static_cast<std::int32_t>(n));
            for (std::int64_t multiple = n * n; multiple <= limit; multiple += n) {
                composite[multiple] = true;
            }
        }
    }
    return found;
}

} // namespace

std::span<const Integer> trial_primes() {
    // Sieved once, on first use: only the prime test needs them.
    static const std::vector<Integer> primes = sieve_trial_primes();
    return primes;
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

} // namespace console
