/* A learner's average of four numbers in C that divides integers: 2 for 2.5. */
#include <stdio.h>

int main(void) {
    int first, second, third, fourth;
    printf("Digite numeros abaixo: \n\n");
    printf("\nPrimeiro num.: ");
    scanf("%d", &first);
    printf("\nSegundo num.: ");
    scanf("%d", &second);
    printf("\nTerceiro num.: ");
    scanf("%d", &third);
    printf("\nQuarto num.: ");
    scanf("%d", &fourth);
    printf("\n\n\n==Media Aritmetica entre os numeros digitados==\n\n\n%d",
           (first + second + third + fourth) / 4);
    return 0;
}
