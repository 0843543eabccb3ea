// Writes the integers from 1 up to 100 and then from 100 down to 1, one per line.
#include "console/console.hpp"

using namespace console;

int main() {
    for (Integer counter = 1; counter <= 100; ++counter) {
        write(counter);
        line_break();
    }
    line_break();
    line_break();
    for (Integer counter = 100; counter > 0; --counter) {
        write(counter);
        line_break();
    }
    final_pause();
    return 0;
}
