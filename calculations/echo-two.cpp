// Reads two integers and writes them back in the order typed, each on a line of its own.
#include "console/console.hpp"

using namespace console;

int main() {
    // The second prompt starts on a fresh line because the terminal echoes the first Enter.
    const Integer first = read_integer("Digite um numero inteiro: ");
    const Integer second = read_integer("Digite outro numero inteiro: ");
    write("\n ");
    write(first);
    write("\n\n ");
    write(second);
    final_pause();
    return 0;
}
