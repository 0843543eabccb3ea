/* Right: compiled by the checker, with C's own 32-bit int. */
#include <stdio.h>
#include <stdint.h>

int main(void) {
    int32_t first, second;
    printf("Digite um numero: ");
    fflush(stdout);
    if (scanf("%d", &first) != 1) return 1;
    printf("\nDigite outro numero: ");
    fflush(stdout);
    if (scanf("%d", &second) != 1) return 1;
    printf("\n \n \n %d+%d=%d", first, second, (int32_t)((uint32_t)first + (uint32_t)second));
    return 0;
}
