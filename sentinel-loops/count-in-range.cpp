// Reads numbers until 0 and writes how many of them lay between 100 and 200, both included.
#include "console/console.hpp"

using namespace console;

int main() {
    Double count = 0;
    for (;;) {
        const Double number = read_double("Insira um numero, 0 para sair: ");
        if (number == 0) { // -0 compares equal to 0 and ends the loop too
            break;
        }
        if (number >= 100 && number <= 200) {
            count += 1;
        }
    }
    line_break();
    write("Foram digitados ");
    write(count);
    write(" numeros entre 100 e 200.");
    final_pause();
    return 0;
}
