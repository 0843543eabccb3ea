// Reads the heads and the feet in a pen of rabbits and ducks and writes how many of
// each there are.
#include "console/console.hpp"

using namespace console;

int main() {
    const Integer heads = read_integer("Insira o total de cabecas no cercado: ");
    const Integer feet = read_integer("\n\nInsira o total de pes no cercado: ");
    // Inconsistent counts are not refused: an odd remainder is dropped toward zero and
    // the counts may come out negative.
    const Integer rabbits = (feet - 2 * heads) / 2;
    const Integer ducks = heads - rabbits;
    write("\n\nTotal de coelhos: ");
    write(rabbits);
    write("\n\nTotal de patos: ");
    write(ducks);
    final_pause();
    return 0;
}
