// Reads a number and writes, one per line and in increasing order, its divisors from
// 1 up to half of it.
#include "console/console.hpp"

using namespace console;

int main() {
    const Integer number = read_integer("Insira um numero: ");
    line_break();
    const Integer bound = number / 2;
    // Divisors come in pairs, candidate and number / candidate, one on each side of the
    // square root. Trying every candidate up to the bound takes a billion steps for the
    // largest numbers; trying them only up to the root finds every pair: the small
    // divisors upward first, then their partners downward from the root, which comes
    // out in increasing order too.
    Integer candidate = 1;
    for (; candidate <= number / candidate; ++candidate) {
        if (number % candidate == 0 && candidate <= bound) {
            write(candidate);
            line_break();
        }
    }
    for (--candidate; candidate >= 1; --candidate) {
        if (number % candidate == 0) {
            const Integer partner = number / candidate;
            // The root of a square is written once; the number itself is not written.
            if (partner != candidate && partner <= bound) {
                write(partner);
                line_break();
            }
        }
    }
    final_pause();
    return 0;
}
