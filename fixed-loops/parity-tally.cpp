// Reads twenty integers, then writes how many were even and how many odd.
#include "console/console.hpp"

using namespace console;

int main() {
    Integer even_count = 0;
    Integer odd_count = 0;
    for (Integer counter = 0; counter <= 19; ++counter) {
        const Integer number = read_integer("Insira um numero: ");
        line_break();
        // The remainder of an odd negative number is -1, so only zero means even.
        if (number % 2 == 0) {
            ++even_count;
        } else {
            ++odd_count;
        }
    }
    line_break();
    write(even_count);
    write(" eh/sao par(es).");
    line_break();
    write(odd_count);
    write(" eh/sao impar(es).");
    final_pause();
    return 0;
}
