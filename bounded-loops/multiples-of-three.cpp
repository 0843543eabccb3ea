// Reads n and writes, one per line, every multiple of 3 from 1 up to n.
#include "console/console.hpp"

using namespace console;

int main() {
    const Integer n = read_integer("Insira um numero: ");
    line_break();
    for (Integer counter = 1; counter <= n; ++counter) {
        if (counter % 3 == 0) {
            write(counter);
            line_break();
        }
        // Stops before the step that would wrap the counter around when n is the
        // largest Integer.
        if (counter == n) {
            break;
        }
    }
    final_pause();
    return 0;
}
