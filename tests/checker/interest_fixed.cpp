/* A learner's balance after interest in C, with two decimals always: 210.00 for 210. */
#include <stdio.h>

int main(void) {
    double balance, rate;
    printf("Entre com o saldo atual: ");
    scanf("%lf", &balance);
    printf("Entre com os juros: ");
    scanf("%lf", &rate);
    printf("\n\nNovo saldo: %.2f", balance + balance * rate / 100);
    return 0;
}
