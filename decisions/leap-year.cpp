// Reads a year and says whether it is a leap year by the Gregorian rule.
#include "console/console.hpp"

using namespace console;

int main() {
    const Integer year = read_integer("Insira um ano: ");
    // Truncating remainders: a year zero or below is divisible exactly when its magnitude is.
    if ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) {
        write("\n O ano eh bissexto.");
    } else {
        write("\nO ano nao eh bissexto.");
    }
    final_pause();
    return 0;
}
