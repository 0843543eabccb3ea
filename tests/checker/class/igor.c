/* Does not compile: a semicolon is missing. */
#include <stdio.h>

int main(void) {
    int first
    scanf("%d", &first);
    return 0;
}
