// Reads one integer and says whether it is greater than, less than or equal to 10.
#include "console/console.hpp"

using namespace console;

int main() {
    const Integer number = read_integer("Insira um numero: ");
    if (number > 10) {
        write("\n Maior que 10.");
    }
    if (number < 10) {
        write("\n Menor que 10.");
    }
    if (number == 10) {
        write("\n Igual a 10.");
    }
    final_pause();
    return 0;
}
