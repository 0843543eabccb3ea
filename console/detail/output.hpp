// The output buffer in front of standard output, or of any sink a test gives it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string> // std::char_traits, not the string class
#include <string_view>

#include "detail/format.hpp"
#include "detail/inlining.hpp"

namespace console {

// When a line feed flushes: only with a full buffer, or at once, as a terminal shows
// every line as it is written.
enum class Lines { buffered, shown_at_once };

// The buffer holds Size bytes: the capacity, which is what it buffers, then room for
// the longest formatted number, so that a number starting before the end of the
// capacity is written whole and tested once, after it is written. The fill level is
// kept as the offset of the next byte from the end of the capacity: between operations
// it lies from -capacity (empty) to -1, never 0, and an operation that brings it to 0
// or past it flushes before it returns, the bytes past the capacity included. Counted
// so, the increment after a byte tells by itself whether the buffer is full.
//
// Each operation reads the fill level once and stores it last, with a value the
// compiler knows on every path, the flushes' too: a loop of writes then holds it in
// a register.
template <std::size_t Size> class Output {
  public:
    // Takes the bytes of a flush, never none; context is the pointer the Output was
    // made with.
    using Sink = void (*)(void *context, std::string_view bytes);
    Output(Sink sink, void *context, Lines lines)
        : sink_(sink), context_(context), line_feed_flushes_at_(flush_level(lines)) {}
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output() { flush(); }

    void append(std::string_view bytes) {
        std::ptrdiff_t from_end = from_end_;
        if (bytes.size() >= static_cast<std::size_t>(-from_end)) {
            flush();
            from_end = -capacity;
            if (bytes.size() >= static_cast<std::size_t>(capacity)) {
                send(bytes);
                from_end_ = -capacity;
                return;
            }
        }
        std::char_traits<char>::copy(end() + from_end, bytes.data(), bytes.size());
        from_end_ = from_end + static_cast<std::ptrdiff_t>(bytes.size());
    }

    // A text called among single bytes, marked as rarely run: otherwise GCC, once the
    // frame is inlined into a loop of single bytes, reloads the fill level from memory
    // for every byte again. The copy itself, append_out_of_line, stays optimised for
    // speed.
    CONSOLE_COLD void append_rarely(std::string_view bytes) { append_out_of_line(bytes); }

    // One byte costs a store and an increment whose result tests for a full buffer: a
    // triangle of asterisks is written one asterisk at a time.
    void put(char byte) {
        std::ptrdiff_t from_end = from_end_;
        end()[from_end] = byte;
        if (++from_end == 0) {
            from_end_ = from_end;
            flush();
            from_end = -capacity;
        }
        from_end_ = from_end;
    }

    void line_feed() {
        std::ptrdiff_t from_end = from_end_;
        end()[from_end] = '\n';
        if (++from_end >= line_feed_flushes_at_) {
            from_end_ = from_end;
            flush();
            from_end = -capacity;
        }
        from_end_ = from_end;
    }

    // Formats a number straight into the buffer: format takes room for the longest
    // number and returns how many characters it wrote. The fill level is at most -1, so
    // the room reaches no further than the bytes past the capacity.
    template <class Format> void format(Format format) {
        std::ptrdiff_t from_end = from_end_;
        from_end += static_cast<std::ptrdiff_t>(
            format(std::span<char, longest_formatted>(end() + from_end, longest_formatted)));
        if (from_end >= 0) {
            from_end_ = from_end;
            flush();
            from_end = -capacity;
        }
        from_end_ = from_end;
    }

    std::size_t buffered() const { return static_cast<std::size_t>(capacity + from_end_); }

    // Out of line: inlined, its sink's error path would cost every line break a call
    // frame of saved registers.
    CONSOLE_COLD void flush() {
        const std::size_t pending = buffered();
        from_end_ = -capacity;
        send({buffer_.data(), pending});
    }

    static constexpr auto capacity = static_cast<std::ptrdiff_t>(Size - longest_formatted);

  private:
    static_assert(Size > 2 * longest_formatted, "room for more than one number");

    CONSOLE_OUT_OF_LINE void append_out_of_line(std::string_view bytes) { append(bytes); }

    void send(std::string_view bytes) const {
        if (!bytes.empty()) {
            sink_(context_, bytes);
        }
    }

    static char *end() { return buffer_.data() + capacity; }

    // The fill level at which a line feed flushes: a full buffer's, or, when every line
    // is shown at once, the lowest one after a byte, which every line feed reaches. One
    // comparison then serves both: a test of the mode itself at each line feed made a
    // listing of numbers take a tenth more instructions.
    static constexpr std::ptrdiff_t flush_level(Lines lines) {
        return lines == Lines::shown_at_once ? 1 - capacity : 0;
    }

    // An object of its own: a byte stored into it then cannot alias the fill level, which
    // the compiler would otherwise reload after every byte once the frame is inlined into
    // a program's loop. Only the pages written to are ever touched. Every Output of
    // one Size has this one buffer: one of them at a time.
    static inline std::array<char, Size> buffer_;

    const Sink sink_;
    void *const context_;
    const std::ptrdiff_t line_feed_flushes_at_;
    std::ptrdiff_t from_end_ = -capacity;
};

} // namespace console
