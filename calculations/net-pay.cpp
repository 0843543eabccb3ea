// Reads the days worked and the pay for one day and writes the net amount to be paid,
// the gross amount less a deduction of 8 %.
#include "console/console.hpp"

using namespace console;

int main() {
    const Double days_worked = read_double("Insira o numero de dias trabalhados: ");
    const Double daily_value = read_double("Insira o valor de cada dia: ");
    // The factor is the Double nearest 0.92, not the closer extended value. The gross
    // amount stays in extended precision, where it cannot overflow.
    const Extended net_factor = 0.92;
    const Double net_amount = to_double(Extended{daily_value} * days_worked * net_factor);
    write("\n\nA quantia liquida a ser paga eh: ");
    write(net_amount);
    final_pause();
    return 0;
}
