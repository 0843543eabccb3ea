// A learner's loan check as the exercise words it: the salary times the Double 0.3, in
// extended precision, which refuses an installment of exactly thirty percent.
#include <iostream>

int main() {
    int installment, salary;
    std::cout << "Insira o valor da prestacao: ";
    std::cin >> installment;
    std::cout << "\nInsira o salario bruto: ";
    std::cin >> salary;
    if (installment <= static_cast<long double>(salary) * 0.3) {
        std::cout << "\n\nO emprestimo pode ser concedido.";
    } else {
        std::cout << "\n\nO emprestimo nao pode ser concedido.";
    }
    return 0;
}
