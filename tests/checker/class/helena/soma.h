/* Declares the sum; including it twice is harmless, as prototypes may repeat. */
int soma(int first, int second);
