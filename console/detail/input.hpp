// A byte stream with one character of look-ahead over a refillable buffer: standard
// input for the number scanner, or any source a test gives it.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace console {

class Input {
  public:
    // Stores the next bytes at the start of buffer and returns how many, 0 at the end of
    // input; context is the pointer the Input was made with. A plain function and a
    // pointer: a function object of the C++ library would tie every program to the
    // library's exceptions, and with them its demangler and unwinder.
    using Fill = std::size_t (*)(void *context, std::span<char> buffer);
    static constexpr int end_of_input = -1;

    // fill is called only when every byte it delivered has been taken; once it has
    // returned 0 the end stays the end.
    Input(Fill fill, void *context, std::size_t capacity = 1 << 16);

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
    void *context_;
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

} // namespace console
