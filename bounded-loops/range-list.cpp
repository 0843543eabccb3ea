// Reads a start and an end value and writes every Integer from the start up to the end,
// each on a new line.
#include "console/console.hpp"

using namespace console;

int main() {
    Integer start = read_integer("Entre com o valor inicial da sequencia: ");
    line_break();
    const Integer end = read_integer("Entre com o valor final: ");
    while (start <= end) {
        line_break();
        write(start);
        // Stops before the step that would wrap the start around when the end is the
        // largest Integer.
        if (start == end) {
            break;
        }
        ++start;
    }
    final_pause();
    return 0;
}
