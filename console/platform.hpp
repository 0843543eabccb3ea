// What the frame needs from the operating system. One implementation per system.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace console::platform {

// Called once before the first input or output (sets binary mode where text mode
// would translate line feeds, widens an output pipe where the system allows it).
void prepare_streams();

bool input_is_terminal();
bool output_is_terminal();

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
std::string error_text(int error);

// The name the program was started under, for messages.
std::string_view program_name();

// Waits for one new key press at the terminal on standard input, unechoed, and
// restores the terminal on every way out.
void wait_for_key();

} // namespace console::platform
