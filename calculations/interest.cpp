// Reads a balance and an interest rate in percent and writes the balance after the
// interest has been added once.
#include "console/console.hpp"

using namespace console;

int main() {
    const Double balance = read_double("Entre com o saldo atual: ");
    const Double rate = read_double("Entre com os juros: ");
    // Evaluated in extended precision and rounded once: a Double rounding after each step
    // can be off in the sixth digit (143.65 at 3 gives 147.96, not 147.959).
    const Double new_balance = to_double(Extended{rate} / 100 * balance + balance);
    write("\n\nNovo saldo: ");
    write(new_balance);
    final_pause();
    return 0;
}
