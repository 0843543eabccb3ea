// Reads n and draws a right triangle of asterisks with n rows, row i holding i asterisks.
#include "console/console.hpp"

using namespace console;

int main() {
    const Integer n = read_integer("Digite n:");
    // Each loop stops on reaching its bound before the step that would wrap the
    // counter around, so the largest Integer as n ends the triangle too.
    for (Integer row = 1; row <= n; ++row) {
        for (Integer column = 1; column <= row; ++column) {
            write("*");
            if (column == row) {
                break;
            }
        }
        line_break();
        if (row == n) {
            break;
        }
    }
    final_pause();
    return 0;
}
