/* Wrong: subtracts. */
#include <stdio.h>

int main(void) {
    int first, second;
    printf("Digite um numero: ");
    scanf("%d", &first);
    printf("\nDigite outro numero: ");
    /* The %d skips leading white space, so the newline after the first number is harmless. */
    scanf("%d", &second);
    printf("\n \n \n %d+%d=%d", first, second, first - second);
    return 0;
}
