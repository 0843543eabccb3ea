// Reads five integers and says after each one whether it is even or odd.
#include "console/console.hpp"

using namespace console;

int main() {
    for (Integer counter = 1; counter <= 5; ++counter) {
        const Integer number = read_integer("\nDigite um numero: ");
        // The remainder of an odd negative number is -1, so only zero means even.
        if (number % 2 == 0) {
            write("\nO numero eh par.\n");
        } else {
            write("\nO numero eh impar.\n");
        }
    }
    final_pause();
    return 0;
}
