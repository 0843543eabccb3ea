// Reads an integer and writes the integer after it and the integer before it.
#include "console/console.hpp"

using namespace console;

int main() {
    const Integer number = read_integer("Digite um numero inteiro: ");
    // Both neighbours wrap at the ends of the 32-bit range.
    const Integer successor = number + 1;
    write("\n Sucessor: ");
    write(successor);
    const Integer predecessor = number - 1;
    write("\n Antecessor: ");
    write(predecessor);
    final_pause();
    return 0;
}
