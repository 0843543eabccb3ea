// Writes the squares of the integers 1 to 20, with an empty line between them.
#include "console/console.hpp"

using namespace console;

int main() {
    for (Integer counter = 1; counter <= 20; ++counter) {
        line_break();
        write(counter * counter);
        line_break();
    }
    final_pause();
    return 0;
}
