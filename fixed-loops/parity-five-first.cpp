// Reads five integers and says after each one whether it is even or odd, each
// verdict worded as if about the first number.
#include "console/console.hpp"

using namespace console;

int main() {
    for (Integer counter = 0; counter <= 4; ++counter) {
        const Integer number = read_integer("Insira cinco numeros: \n");
        write("\n");
        // The remainder of an odd negative number is -1, so only zero means even.
        if (number % 2 == 0) {
            write("O primeiro numero eh par.\n");
        } else {
            write("O primeiro numero eh impar.\n");
        }
    }
    final_pause();
    return 0;
}
