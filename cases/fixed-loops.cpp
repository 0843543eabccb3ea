// The fixed-count loop programs through pipes: their exact lines, the number of
// prompts, negative numbers and reads that fail partway.
#include "cases.hpp"

#include <initializer_list>
#include <string>

namespace {

using cases::Dialogue;

// Zero or negative times give an empty text.
std::string repeat(const std::string &text, int times) {
    std::string repeated;
    for (int time = 0; time < times; ++time) {
        repeated += text;
    }
    return repeated;
}

// The numbers from `from` to `to`, either way, each on a line of its own.
std::string numbered_lines(int from, int to) {
    std::string lines;
    const int step = from <= to ? 1 : -1;
    // Stops one step past the end, so both ends are included: 99 down to 2 stops when number
    // reaches 1. A plain < or > would serve one direction only.
    for (int number = from; number != to + step; number += step) {
        lines += std::to_string(number) + "\n";
    }
    return lines;
}

// The first line feed after 100 ends its line and the next two are the empty lines; 100 is then
// written again as the start of the way down.
const Dialogue up_and_down[] = {
    {"UpThenTwoEmptyLinesThenDown", "up-and-down", "",
     numbered_lines(1, 99) + "100\n\n\n100\n" + numbered_lines(99, 2) + "1\n"},
};

// Squares of `from` to `to`, each after an empty line and ended by a line feed.
std::string square_lines(int from, int to) {
    std::string lines;
    // Gives nothing when the first number is above the last; the product is an int, so number must
    // not pass 46340.
    for (int number = from; number <= to; ++number) {
        lines += "\n";
        lines += std::to_string(number * number) + "\n";
    }
    return lines;
}

// The helper supplies only 16 to 324; the first three and last two squares are literals.
const Dialogue squares[] = {
    {"OneToFourHundred", "squares", "", "\n1\n\n4\n\n9\n" + square_lines(4, 18) + "\n361\n\n400\n"},
};

const Dialogue fibonacci_ten[] = {
    {"TenTermsFromOneOne", "fibonacci-ten", "", "1\n1\n2\n3\n5\n8\n13\n21\n34\n55\n"},
};

// One prompt and verdict per word of `verdicts` ("par" or "impar").
std::string parity_rounds(std::initializer_list<std::string> verdicts) {
    std::string text;
    for (const std::string &verdict : verdicts) {
        // The prompt opens with a line feed and the verdict closes with one, so an empty line
        // parts two rounds.
        text += "\nDigite um numero: \nO numero eh " + verdict + ".\n";
    }
    return text;
}
// Follows the finished rounds in the cases where a read fails; it must match the prompt inside
// parity_rounds.
const std::string parity_prompt = "\nDigite um numero: ";

const Dialogue parity_five[] = {
    {"OneToFourAndZero", "parity-five", "1\n2\n3\n4\n0\n",
     parity_rounds({"impar", "par", "impar", "par", "par"})},
    {"NegativesAndExtremes", "parity-five", "-7\n-8\n-2147483648\n2147483647\n-1\n",
     parity_rounds({"impar", "par", "par", "impar", "impar"})},
    {"AllOnOneLine", "parity-five", "10 11 12 13 14",
     parity_rounds({"par", "impar", "par", "impar", "par"})},
    {"JunkAtThirdFails", "parity-five", "1\n2\nsete\n",
     parity_rounds({"impar", "par"}) + parity_prompt, 1},
    {"EndAtFifthFails", "parity-five", "1\n2\n3\n4\n",
     parity_rounds({"impar", "par", "impar", "par"}) + parity_prompt, 1},
};

// The line feed belongs to the prompt and is written before the read, so it is there even when the
// read fails.
const std::string five_numbers_prompt = "Insira cinco numeros: \n";
// Each round names the first number, whichever of the five it judges.
std::string first_number_rounds(std::initializer_list<std::string> verdicts) {
    std::string text;
    for (const std::string &verdict : verdicts) {
        text += five_numbers_prompt + "\nO primeiro numero eh " + verdict + ".\n";
    }
    return text;
}

// In the fraction case the second read takes the 3 of 3.5 and judges it odd; the third then meets
// .5 and fails, hence two verdicts and a third prompt.
const Dialogue parity_five_first[] = {
    {"TwoToSix", "parity-five-first", "2\n3\n4\n5\n6\n",
     "Insira cinco numeros: \n\nO primeiro numero eh par.\n" +
         first_number_rounds({"impar", "par", "impar", "par"})},
    {"AllFiveOnTheFirstLine", "parity-five-first", "2 3 4 5 6\n",
     first_number_rounds({"par", "impar", "par", "impar", "par"})},
    {"NegativesAndExtremes", "parity-five-first", "-7\n-8\n-2147483648\n2147483647\n0\n",
     first_number_rounds({"impar", "par", "par", "impar", "par"})},
    {"FractionFailsAtTheNextPrompt", "parity-five-first", "2\n3.5\n",
     first_number_rounds({"par", "impar"}) + five_numbers_prompt, 1},
    {"EndAtThirdFails", "parity-five-first", "2 3",
     first_number_rounds({"par", "impar"}) + five_numbers_prompt, 1},
};

// Here the line feed comes only after a successful read, so failing cases end in the prompt
// without it.
const std::string number_prompt_line = "Insira um numero: \n";
// The two counts must add up to 20, one per prompt: in the extremes case -8, -2147483648, -2 and 0
// are the 4 even ones, the other 16 are odd.
std::string tally(int even_count, int odd_count) {
    return repeat(number_prompt_line, 20) + "\n" + std::to_string(even_count) +
           " eh/sao par(es).\n" + std::to_string(odd_count) + " eh/sao impar(es).";
}

const Dialogue parity_tally[] = {
    {"OneToTwenty", "parity-tally", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n",
     repeat(number_prompt_line, 19) +
         "Insira um numero: \n\n10 eh/sao par(es).\n10 eh/sao impar(es)."},
    {"TwentyZeros", "parity-tally", repeat("0\n", 20), tally(20, 0)},
    {"TwentyOddNegatives", "parity-tally", repeat("-7\n", 20), tally(0, 20)},
    {"NegativesAndExtremes", "parity-tally",
     "-7 -8 -2147483648 2147483647 -1 -2 0 1 3 5 7 9 11 13 15 17 19 21 23 25\n", tally(4, 16)},
    {"JunkAtFifthFails", "parity-tally", "1\n2\n3\n4\npar\n",
     repeat(number_prompt_line, 4) + "Insira um numero: ", 1},
    {"EndAtTwentiethFails", "parity-tally", repeat("1\n", 19),
     repeat(number_prompt_line, 19) + "Insira um numero: ", 1},
};

std::string largest(const std::string &answer) {
    return repeat(number_prompt_line, 11) + "O maior numero eh: " + answer;
}

// A maximum that started at 0 would be wrong for the eleven negatives, whose largest is -3, and
// one that skipped the first or last number would miss 99.
const Dialogue largest_of_eleven[] = {
    {"LargestFirst", "largest-of-eleven", "99 1 2 3 4 5 6 7 8 9 10\n", largest("99")},
    {"LargestEleventh", "largest-of-eleven", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n99\n", largest("99")},
    {"ElevenNegatives", "largest-of-eleven", "-50 -40 -30 -20 -10 -3 -20 -30 -40 -50 -60\n",
     largest("-3")},
    {"ElevenSmallest", "largest-of-eleven", repeat("-2147483648\n", 11), largest("-2147483648")},
    {"LargestInteger", "largest-of-eleven", "0 0 0 0 0 2147483647 0 0 0 0 -1\n",
     largest("2147483647")},
    {"JunkFirstFails", "largest-of-eleven", "um\n", "Insira um numero: ", 1},
    {"EndAtEleventhFails", "largest-of-eleven", repeat("8\n", 10),
     repeat(number_prompt_line, 10) + "Insira um numero: ", 1},
};

// Nothing is typed, so one case covers the program; the two literals join into one text without a
// final line feed.
const Dialogue growth_race[] = {
    {"FourteenYears", "growth-race", "",
     "Serao necessarios 14 anos para Zuvo ser maior que Brelo.\n"
     "E quando isso acontecer, Brelo medira 164 cm e Zuvo medira 166 cm."},
};

} // namespace

namespace cases {

// suite() returns the first table with a matching name, so a name used here must not occur in
// another chapter.
std::vector<Table> fixed_loops() {
    return {
        {"UpAndDown", up_and_down},
        {"Squares", squares},
        {"FibonacciTen", fibonacci_ten},
        {"ParityFive", parity_five},
        {"ParityFiveFirst", parity_five_first},
        {"ParityTally", parity_tally},
        {"LargestOfEleven", largest_of_eleven},
        {"GrowthRace", growth_race},
    };
}

} // namespace cases
