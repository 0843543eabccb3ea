// Reads integers until -999 and writes the largest of those typed before it.
#include "console/console.hpp"

using namespace console;

int main() {
    constexpr std::string_view prompt = "Insira um numero, -999 para sair: ";
    const Integer stop = -999;
    Integer number = read_integer(prompt);
    Integer largest = number;
    while (number != stop) {
        line_break();
        number = read_integer(prompt);
        if (number == stop) {
            break;
        }
        if (number > largest) {
            largest = number;
        }
    }
    // The stop value is never a candidate, so this means it came first: nothing to say.
    if (largest == stop) {
        return 0;
    }
    line_break();
    write("O maior numero e: ");
    write(largest);
    final_pause();
    return 0;
}
