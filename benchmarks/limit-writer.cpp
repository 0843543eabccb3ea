// The machine's limit for a bulk row: BYTES bytes written from a prefilled buffer as
// large as the frame's, into an output pipe widened as the frame widens it, and nothing
// else. A program that writes the same number of bytes can go no faster.
//
//     limit-writer BYTES
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::array<char, 1 << 18> buffer;
} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        return 2;
    }
    long long remaining = std::atoll(argv[1]);
#if defined(F_SETPIPE_SZ)
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
    buffer.fill('*');
    while (remaining > 0) {
        const auto size = static_cast<std::size_t>(
            remaining < static_cast<long long>(buffer.size()) ? remaining : buffer.size());
        std::size_t written = 0;
        while (written < size) {
            const ssize_t count = write(STDOUT_FILENO, buffer.data() + written, size - written);
            if (count < 0 && errno != EINTR) {
                return 1;
            }
            written += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
        remaining -= static_cast<long long>(size);
    }
    return 0;
}
