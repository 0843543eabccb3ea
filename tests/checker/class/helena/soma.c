/*
 * Adds two ints as unsigned values, so overflow wraps around.
 */
#include <stdint.h>
#include "soma.h"

int soma(int first, int second) { return (int32_t)((uint32_t)first + (uint32_t)second); }
