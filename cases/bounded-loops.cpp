// The loops whose bounds are typed by the user, through pipes: their exact lines, their
// ends at the largest and smallest Integers, and the early end of the sequence.
#include "cases.hpp"

#include <cstdint>
#include <string>

namespace {

using cases::Dialogue;

// No newline follows the prompt: the input comes through a pipe, so no Enter is echoed, and the
// first asterisk lands right after the colon. Each prompt string must stay above the table built
// from it, because these objects are initialized in the order they are defined.
const std::string triangle_prompt = "Digite n:";

// The extra 1 at the end of a row marks input that cannot be read. The largest Integer has no row,
// as it would draw about 2.3e18 asterisks.
const Dialogue star_triangle[] = {
    {"Three", "star-triangle", "3\n", triangle_prompt + "*\n**\n***\n"},
    {"One", "star-triangle", "1\n", triangle_prompt + "*\n"},
    {"ZeroDrawsNothing", "star-triangle", "0\n", triangle_prompt},
    {"NegativeDrawsNothing", "star-triangle", "-4\n", triangle_prompt},
    {"SmallestDrawsNothing", "star-triangle", "-2147483648\n", triangle_prompt},
    {"JunkFails", "star-triangle", "tres\n", triangle_prompt, 1},
};

// Ends with the line break written after a successful read, so the rows with junk input spell the
// prompt out without it.
const std::string number_prompt = "Insira um numero: \n";

// For 12 the upward pass writes 1, 2 and 3, and the downward pass the partners 4 and 6, leaving
// out 12 as above the bound of 6. For 36 the root 6 is its own partner and is written by the
// upward pass alone. For 1 the bound is 0, which rules out even 1.
const Dialogue divisors[] = {
    {"Twelve", "divisors", "12\n", number_prompt + "1\n2\n3\n4\n6\n"},
    {"PrimeHasOnlyOne", "divisors", "7\n", number_prompt + "1\n"},
    {"TwoHasOnlyOne", "divisors", "2\n", number_prompt + "1\n"},
    {"ThreeHasOnlyOne", "divisors", "3\n", number_prompt + "1\n"},
    {"RootIsTheBound", "divisors", "4\n", number_prompt + "1\n2\n"},
    {"SquareWritesItsRootOnce", "divisors", "36\n", number_prompt + "1\n2\n3\n4\n6\n9\n12\n18\n"},
    {"OneHasNone", "divisors", "1\n", number_prompt},
    {"ZeroHasNone", "divisors", "0\n", number_prompt},
    {"NegativeHasNone", "divisors", "-12\n", number_prompt},
    {"SmallestHasNone", "divisors", "-2147483648\n", number_prompt},
    {"LargestIsPrime", "divisors", "2147483647\n", number_prompt + "1\n"},
    {"JunkFails", "divisors", "doze\n", "Insira um numero: ", 1},
};

// 9 and 10 give the same lines; with 9 the last multiple is also the bound, so it must be written
// before the loop stops.
const Dialogue multiples_of_three[] = {
    {"Ten", "multiples-of-three", "10\n", number_prompt + "3\n6\n9\n"},
    {"BoundIsInclusive", "multiples-of-three", "9\n", number_prompt + "3\n6\n9\n"},
    {"Three", "multiples-of-three", "3\n", number_prompt + "3\n"},
    {"TwoHasNone", "multiples-of-three", "2\n", number_prompt},
    {"ZeroHasNone", "multiples-of-three", "0\n", number_prompt},
    {"NegativeHasNone", "multiples-of-three", "-9\n", number_prompt},
    {"SmallestHasNone", "multiples-of-three", "-2147483648\n", number_prompt},
    {"JunkFails", "multiples-of-three", "x\n", "Insira um numero: ", 1},
};

// The list puts a line break before each number, not after it, so an empty range leaves exactly
// these prompts.
const std::string range_prompts =
    "Entre com o valor inicial da sequencia: \nEntre com o valor final: ";

// An end that is missing fails only after the second prompt has been written, so both prompts are
// expected there.
const Dialogue range_list[] = {
    {"ThreeToSix", "range-list", "3\n6\n", range_prompts + "\n3\n4\n5\n6"},
    {"StartIsEnd", "range-list", "5\n5\n", range_prompts + "\n5"},
    {"StartAboveEndWritesNothing", "range-list", "6\n3\n", range_prompts},
    {"NegativesAlike", "range-list", "-2\n1\n", range_prompts + "\n-2\n-1\n0\n1"},
    {"EndsAtLargest", "range-list", "2147483645\n2147483647\n",
     range_prompts + "\n2147483645\n2147483646\n2147483647"},
    {"LargestOnly", "range-list", "2147483647\n2147483647\n", range_prompts + "\n2147483647"},
    {"FromSmallest", "range-list", "-2147483648\n-2147483646\n",
     range_prompts + "\n-2147483648\n-2147483647\n-2147483646"},
    {"TwoOnOneLine", "range-list", "3 4\n", range_prompts + "\n3\n4"},
    {"MissingEndFails", "range-list", "3\n", range_prompts, 1},
};

// The last prompt has no line break because a count of 0 must add nothing after it; the other
// counts write their own.
const std::string sequence_prompts = "Insira o primeiro termo: \nInsira o segundo termo: \n"
                                     "Quanto termos decerao aparecer? ";

// From three terms up each term is followed by a blank, the last one too. Negative counts take
// that same branch, which writes three terms before it looks at the count again. In LaterSumsWrap
// the third term is 2971215073 - 4294967296 = -1323752223, and adding 1836311903 to it gives
// 512559680.
const Dialogue sequence_from_two[] = {
    {"TenFromOnes", "sequence-from-two", "1\n1\n10\n",
     sequence_prompts + "\n1 1 2 3 5 8 13 21 34 55 "},
    {"FourFromTwoAndFive", "sequence-from-two", "2\n5\n4\n", sequence_prompts + "\n2 5 7 12 "},
    {"ThreeIsTheSum", "sequence-from-two", "2\n5\n3\n", sequence_prompts + "\n2 5 7 "},
    {"OneWithoutBlank", "sequence-from-two", "2\n5\n1\n", sequence_prompts + "\n2"},
    {"TwoWithoutBlank", "sequence-from-two", "2\n5\n2\n", sequence_prompts + "\n2 5"},
    // Nothing after the count, not even what is left to read.
    {"ZeroEndsAtOnce", "sequence-from-two", "2\n5\n0\n7\n", sequence_prompts},
    {"NegativeWritesThree", "sequence-from-two", "2\n5\n-5\n", sequence_prompts + "\n2 5 7 "},
    // The count minus 2 would wrap to the largest counts here.
    {"SmallestWritesThree", "sequence-from-two", "2\n5\n-2147483648\n",
     sequence_prompts + "\n2 5 7 "},
    {"NextToSmallestWritesThree", "sequence-from-two", "2\n5\n-2147483647\n",
     sequence_prompts + "\n2 5 7 "},
    {"SumWraps", "sequence-from-two", "2147483647\n1\n3\n",
     sequence_prompts + "\n2147483647 1 -2147483648 "},
    {"LaterSumsWrap", "sequence-from-two", "1134903170\n1836311903\n4\n",
     sequence_prompts + "\n1134903170 1836311903 -1323752223 512559680 "},
    {"ThreeOnOneLine", "sequence-from-two", "2 5 4\n", sequence_prompts + "\n2 5 7 12 "},
    {"MissingCountFails", "sequence-from-two", "2\n5\n", sequence_prompts, 1},
    {"JunkSecondTermFails", "sequence-from-two", "2\ncinco\n",
     "Insira o primeiro termo: \nInsira o segundo termo: ", 1},
};

} // namespace

namespace cases {

// The arrays above are local to this file, so a new one reaches callers only once it is listed
// here.
std::vector<Table> bounded_loops() {
    return {
        {"StarTriangle", star_triangle},          {"Divisors", divisors},
        {"MultiplesOfThree", multiples_of_three}, {"RangeList", range_list},
        {"SequenceFromTwo", sequence_from_two},
    };
}

} // namespace cases
