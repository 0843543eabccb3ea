// Reads eleven integers and writes the largest of them.
#include "console/console.hpp"

using namespace console;

int main() {
    Integer number = read_integer("Insira um numero: ");
    line_break();
    // Starts from the first number, not from zero, so all-negative input works.
    Integer largest = number;
    for (Integer counter = 0; counter <= 9; ++counter) {
        number = read_integer("Insira um numero: ");
        line_break();
        if (number > largest) {
            largest = number;
        }
    }
    write("O maior numero eh: ");
    write(largest);
    final_pause();
    return 0;
}
