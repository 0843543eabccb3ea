// Reads two numbers, then applies the operation chosen from a menu until choice 5,
// which the menu does not show.
#include "console/console.hpp"

using namespace console;

int main() {
    const Single a = read_single("\nDigite a: ");
    const Single b = read_single("\nDigite b: ");
    for (;;) {
        line_break();
        const Integer choice = read_integer("1) Soma\n2) Subtrai\n3) Multiplica\n4) Divide\n\n");
        if (choice == 1) {
            write("\n    a+b= ");
            write(Single{a + b});
        } else if (choice == 2) {
            write("\n    a-b= ");
            write(Single{a - b});
        } else if (choice == 3) {
            write("\n    a*b= ");
            write(Single{a * b});
        } else if (choice == 4) {
            write("\n    a/b= ");
            write(Single{a / b});
        } else if (choice == 5) {
            break;
        } else {
            write("\n    Opcao invalida.");
        }
    }
    final_pause();
    return 0;
}
