// Counts the years until Zuvo, shorter but growing faster, is at least as tall as
// Brelo, and writes both heights at that moment.
#include "console/console.hpp"

using namespace console;

int main() {
    Double brelo_height = 150;
    Double zuvo_height = 110;
    Integer years = 0;
    while (brelo_height > zuvo_height) {
        brelo_height += 1;
        zuvo_height += 4;
        ++years;
    }
    write("Serao necessarios ");
    write(years);
    write(" anos para Zuvo ser maior que Brelo.");
    line_break();
    write("E quando isso acontecer, Brelo medira ");
    write(brelo_height);
    write(" cm e Zuvo medira ");
    write(zuvo_height);
    write(" cm.");
    final_pause();
    return 0;
}
