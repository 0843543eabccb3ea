// Reads a loan installment and a gross salary and says whether the loan can be granted.
#include "console/console.hpp"

#include <cstdint>

using namespace console;

int main() {
    const Integer installment = read_integer("Insira o valor da prestacao: ");
    const Integer gross_salary = read_integer("\nInsira o salario bruto: ");
    // In integers: the constant 0.3 lies below three tenths and would refuse exactly 30 %.
    const bool granted =
        10 * std::int64_t{installment.value()} <= 3 * std::int64_t{gross_salary.value()};
    if (granted) {
        write("\n\nO emprestimo pode ser concedido.");
    } else {
        write("\n\nO emprestimo nao pode ser concedido.");
    }
    final_pause();
    return 0;
}
