// Reads two numbers and writes the first divided by the second and the second divided
// by the first, each as an equation.
#include "console/console.hpp"

using namespace console;

int main() {
    const Single first = read_single("Digite um numero: ");
    const Single second = read_single("\nDigite outro numero: ");
    // Divided in single precision: a quotient beyond the Single range is an infinity, one
    // below it is zero. A zero divisor is not checked; IEEE division gives inf or nan.
    const Single first_quotient = first / second;
    write("\n\n ");
    write(first);
    write("/");
    write(second);
    write("=");
    write(first_quotient);
    const Single second_quotient = second / first;
    write("\n\n ");
    write(second);
    write("/");
    write(first);
    write("=");
    write(second_quotient);
    final_pause();
    return 0;
}
