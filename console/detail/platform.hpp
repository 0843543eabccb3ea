// What the frame needs from the operating system. One implementation per system.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace console::platform {

// Called once before the first input or output (sets binary mode where text mode
// would translate line feeds, widens an output pipe where the system allows it).
void prepare_streams();

bool input_is_terminal();
bool output_is_terminal();
// Standard error is a terminal, and the dialogue shows on a terminal too (standard
// output or input is one): only there does an error line need a line of its own.
bool error_shows_dialogue();

struct Transfer {
    std::size_t count = 0; // bytes read; 0 with error 0 is the end of input
    int error = 0;         // 0, or the system's error number
    // The typed line ended with an Enter that the terminal echoed, though the bytes
    // stop short of it (cut at the key that ends the input): the cursor is at a line's
    // start.
    bool line_ended = false;
};
Transfer read_input(std::span<char> buffer);

// Writes all bytes, retrying short writes; returns 0 or the system's error number.
int write_output(std::string_view bytes);
// Standard error, unbuffered; failures there cannot be reported anywhere.
void write_error(std::string_view bytes);

// The reader of standard output has gone away.
bool is_closed_reader(int error);
// The text lies in static storage: a literal, or the C library's, which stays until the
// next call.
std::string_view error_text(int error);

// The name the program was started under, for messages.
std::string_view program_name();

// Waits for one new key press at the terminal on standard input, unechoed, and
// restores the terminal on every way out.
void wait_for_key();

// The web page follows a run step by step: each frame operation says, as it begins,
// which it is and how many bytes written before it still wait in the output buffer.
// Only the web platform has it.
enum class Step { write, line_break, read, pause, end };
void begin_step(Step step, std::size_t buffered);

} // namespace console::platform
