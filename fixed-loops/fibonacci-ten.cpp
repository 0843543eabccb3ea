// Writes the first ten Fibonacci numbers, starting 1, 1, one per line.
#include "console/console.hpp"

using namespace console;

int main() {
    Integer older = 1;
    Integer newer = 1;
    Integer next = older + newer;
    write(older);
    line_break();
    write(newer);
    line_break();
    write(next);
    line_break();
    for (Integer counter = 0; counter <= 6; ++counter) {
        older = newer;
        newer = next;
        next = newer + older;
        write(next);
        line_break();
    }
    final_pause();
    return 0;
}
