// Reads the base and the height of a rectangle and writes its perimeter and its area.
#include "console/console.hpp"

using namespace console;

int main() {
    const Double base = read_double("Entre com a base do retangulo: ");
    const Double height = read_double("\nEntre com a altura do retangulo: ");
    // Sides are used as typed, negative or zero ones included.
    const Double perimeter = to_double((Extended{base} + height) * 2);
    write("\n\n\nPerimetro= ");
    write(perimeter);
    write(".");
    const Double area = to_double(Extended{base} * height);
    write("\nArea= ");
    write(area);
    write(".");
    final_pause();
    return 0;
}
