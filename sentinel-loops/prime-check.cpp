// Reads integers until 0 and says after each one whether it is prime.
#include "console/console.hpp"

using namespace console;

int main() {
    for (;;) {
        line_break();
        const Integer number = read_integer("Insira um numero, 0 para sair: ");
        if (number == 0) {
            break;
        }
        // Trial division finds no divisor of 1 or of a negative number, yet neither is prime.
        bool prime = number >= 2;
        // A composite number has a prime divisor no greater than its square root, and the
        // first divisor settles it; comparing with number / candidate cannot overflow.
        for (const Integer candidate : trial_primes()) {
            if (!prime || candidate > number / candidate) {
                break;
            }
            prime = number % candidate != 0;
        }
        line_break();
        write(prime ? "O numero e primo." : "O numero nao e primo.");
        line_break();
    }
    final_pause();
    return 0;
}
