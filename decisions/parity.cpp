// Reads one integer and says whether it is even or odd.
#include "console/console.hpp"

using namespace console;

int main() {
    const Integer number = read_integer("Insira um numero: ");
    write("\n\n\n\n ");
    if (number % 2 == 0) {
        write("O numero eh par.\n");
    } else {
        write("O numero eh impar.\n");
    }
    final_pause();
    return 0;
}
