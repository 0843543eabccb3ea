/* A learner's right menu calculator in C, with printf's %g, which spells 0/0 as -nan.
   Each number is read as a double and then made a float, as the exercise says. */
#include <stdio.h>

int main(void) {
    double typed;
    float a, b;
    int choice;
    printf("\nDigite a: ");
    scanf("%lf", &typed);
    a = (float)typed;
    printf("\nDigite b: ");
    scanf("%lf", &typed);
    b = (float)typed;
    for (;;) {
        printf("\n1) Soma\n2) Subtrai\n3) Multiplica\n4) Divide\n\n");
        if (scanf("%d", &choice) != 1 || choice == 5) {
            break;
        }
        if (choice == 1) {
            printf("\n    a+b= %g", a + b);
        } else if (choice == 2) {
            printf("\n    a-b= %g", a - b);
        } else if (choice == 3) {
            printf("\n    a*b= %g", a * b);
        } else if (choice == 4) {
            printf("\n    a/b= %g", a / b);
        } else {
            printf("\n    Opcao invalida.");
        }
    }
    return 0;
}
