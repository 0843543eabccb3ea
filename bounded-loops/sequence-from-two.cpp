// Reads the first two terms of an additive sequence and how many terms to show, and
// writes that many terms on one line; a count of 0 ends the program at once.
#include "console/console.hpp"

#include <cstdint>

using namespace console;

int main() {
    Integer older = read_integer("Insira o primeiro termo: ");
    line_break();
    Integer newer = read_integer("Insira o segundo termo: ");
    line_break();
    const Integer count = read_integer("Quanto termos decerao aparecer? ");
    if (count == 0) {
        end_now();
    } else if (count == 1) {
        line_break();
        write(older);
    } else if (count == 2) {
        line_break();
        write(older);
        write(" ");
        write(newer);
    } else {
        Integer next = newer + older;
        line_break();
        write(older);
        write(" ");
        write(newer);
        write(" ");
        write(next);
        write(" ");
        // The count minus 2 is taken in 64 bits: wrapped, the smallest counts would
        // become the largest and run two billion times.
        for (Integer counter = 1; std::int64_t{counter.value()} < std::int64_t{count.value()} - 2;
             ++counter) {
            older = newer;
            newer = next;
            next = newer + older;
            write(next);
            write(" ");
        }
    }
    final_pause();
    return 0;
}
