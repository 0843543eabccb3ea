// Reads four numbers and writes their arithmetic mean under a heading.
#include "console/console.hpp"

using namespace console;

int main() {
    write("Digite numeros abaixo: \n\n");
    const Double first = read_double("\nPrimeiro num.: ");
    const Double second = read_double("\nSegundo num.: ");
    const Double third = read_double("\nTerceiro num.: ");
    const Double fourth = read_double("\nQuarto num.: ");
    // The running sum is held in extended precision, so neither a cancellation nor a sum
    // beyond the Double range is lost; only the mean is rounded.
    const Extended sum = Extended{first} + second + third + fourth;
    const Double mean = to_double(sum / 4);
    write("\n\n\n==Media Aritmetica entre os numeros digitados==\n\n\n");
    write(mean);
    final_pause();
    return 0;
}
