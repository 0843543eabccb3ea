// Reads two integers and writes their sum as an equation.
#include "console/console.hpp"

using namespace console;

int main() {
    const Integer first = read_integer("Digite um numero: ");
    const Integer second = read_integer("\nDigite outro numero: ");
    const Integer sum = second + first;
    write("\n \n \n ");
    write(first);
    write("+");
    write(second);
    write("=");
    write(sum);
    final_pause();
    return 0;
}
