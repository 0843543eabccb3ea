/* Right, in two files and a header: the folder is one version. */
#include <stdio.h>
#include "soma.h"

int main(void) {
    int first, second;
    printf("Digite um numero: ");
    scanf("%d", &first);
    printf("\nDigite outro numero: ");
    scanf("%d", &second);
    printf("\n \n \n %d+%d=%d", first, second, soma(first, second));
    return 0;
}
