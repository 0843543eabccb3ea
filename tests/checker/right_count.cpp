// A learner's right count of numbers between 100 and 200, with the standard streams.
#include <iostream>

int main() {
    double count = 0;
    for (;;) {
        double number = 0;
        std::cout << "Insira um numero, 0 para sair: ";
        if (!(std::cin >> number) || number == 0) {
            break;
        }
        if (number >= 100 && number <= 200) {
            count += 1;
        }
    }
    std::cout << "\nForam digitados " << count << " numeros entre 100 e 200.";
    return 0;
}
