/*
 * Serves input bytes from one buffer, calling the supplied fill function again only when all held
 * bytes are consumed.
 */
#include "detail/input.hpp"

#include <cstdlib>

namespace console {

Input::Input(Fill fill, void *context, std::size_t capacity)
    : fill_(fill), context_(context), buffer_(static_cast<char *>(std::malloc(capacity))),
      capacity_(capacity) {
    if (!buffer_) {
        std::abort(); // before any dialogue: nothing to read into
    }
}

void Input::Release::operator()(char *buffer) const { std::free(buffer); }

int Input::peek() {
    if (position_ == size_ && !ended_) {
        position_ = 0;
        size_ = fill_(context_, {buffer_.get(), capacity_});
        // An empty fill is final: fill_ is not called again.
        ended_ = size_ == 0;
    }
    if (position_ == size_) {
        return end_of_input;
    }
    return static_cast<unsigned char>(buffer_[position_]);
}

void Input::advance() {
    if (peek() != end_of_input) {
        ++position_;
    }
}

// The view lasts until the next refill, which overwrites the buffer from its start.
std::string_view Input::buffered() {
    peek();
    return {buffer_.get() + position_, size_ - position_};
}

// The count must not exceed the size of the view from buffered().
void Input::skip(std::size_t count) { position_ += count; }

// Never refills, so it cannot wait for input: of a held "ab\ncd", "cd" remains.
void Input::drop_delivered_line() {
    while (position_ < size_) {
        if (buffer_[position_++] == '\n') {
            return;
        }
    }
}

} // namespace console
