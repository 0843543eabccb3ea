// The programs that repeat until a stop value, the menu calculator among them, through
// pipes.
#include "cases.hpp"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using cases::Dialogue;

const std::string largest_prompt = "Insira um numero, -999 para sair: ";
// The dialogue of `prompts` answers, the last one -999: every prompt but the first
// follows a line break, and the result line has no line feed of its own.
std::string largest(int prompts, const std::string &result) {
    std::string text = largest_prompt;
    for (int prompt = 1; prompt < prompts; ++prompt) {
        text += "\n" + largest_prompt;
    }
    return text + "\nO maior numero e: " + result;
}

const Dialogue largest_until_sentinel[] = {
    {"Mixed", "largest-until-sentinel", "5\n12\n-3\n-999\n", largest(4, "12")},
    {"OneNumber", "largest-until-sentinel", "7\n-999\n", largest(2, "7")},
    {"FirstIsLargest", "largest-until-sentinel", "9\n3\n9\n-999\n", largest(4, "9")},
    // A largest that started at 0 or at the stop value would win here.
    {"AllNegative", "largest-until-sentinel", "-1000\n-998\n-1001\n-999\n", largest(4, "-998")},
    {"BelowTheStopIsAValue", "largest-until-sentinel", "-2000\n-999\n", largest(2, "-2000")},
    {"Extremes", "largest-until-sentinel", "-2147483648\n2147483647\n-999\n",
     largest(3, "2147483647")},
    {"SmallestAlone", "largest-until-sentinel", "-2147483648\n-999\n", largest(2, "-2147483648")},
    {"AllOnOneLine", "largest-until-sentinel", "4 8 -999", largest(3, "8")},
    // The stop value first: status 0 at once, nothing more written or read.
    {"StopFirstEndsAtOnce", "largest-until-sentinel", "-999\n5\n-999\n", largest_prompt},
    {"EndBeforeTheStopFails", "largest-until-sentinel", "5\n12\n",
     largest_prompt + "\n" + largest_prompt + "\n" + largest_prompt, 1},
    {"JunkFails", "largest-until-sentinel", "5\nfim\n", largest_prompt + "\n" + largest_prompt, 1},
};

const std::string range_prompt = "Insira um numero, 0 para sair: ";
// The dialogue of `prompts` answers, the last one 0: the prompts follow one another
// with no line break of the program's own.
std::string counted(int prompts, const std::string &count) {
    std::string text;
    for (int prompt = 0; prompt < prompts; ++prompt) {
        text += range_prompt;
    }
    return text + "\nForam digitados " + count + " numeros entre 100 e 200.";
}

// A million numbers in range, then the stop value: the count is a Double.
std::string million_in_range() {
    std::string input;
    for (int number = 0; number < 1000000; ++number) {
        input += "150\n";
    }
    return input + "0\n";
}

const Dialogue count_in_range[] = {
    {"BothEndsCount", "count-in-range", "100\n200\n150.5\n99.99\n200.01\n0\n", counted(6, "3")},
    {"ZeroFirst", "count-in-range", "0\n", counted(1, "0")},
    {"OutsideOnBothSides", "count-in-range", "-150\n-100\n1e300\n50\n250\n0\n", counted(6, "0")},
    {"NegativeZeroEnds", "count-in-range", "150\n-0\n150\n0\n", counted(2, "1")},
    {"TinyIsNotZero", "count-in-range", "1e-300\n150\n0\n", counted(3, "1")},
    {"AMillionInScientificNotation", "count-in-range", million_in_range,
     [] { return counted(1000001, "1e+06"); }},
    {"EndBeforeTheZeroFails", "count-in-range", "150\n", range_prompt + range_prompt, 1},
    {"JunkFails", "count-in-range", "150\nzero\n", range_prompt + range_prompt, 1},
};

const std::string prime_prompt = "\nInsira um numero, 0 para sair: ";
// The dialogue of one verdict per number, true for prime, then the prompt answered by 0.
std::string judged(std::initializer_list<bool> verdicts) {
    std::string text;
    for (const bool prime : verdicts) {
        text += prime_prompt + (prime ? "\nO numero e primo.\n" : "\nO numero nao e primo.\n");
    }
    return text + prime_prompt;
}

const Dialogue prime_check[] = {
    {"SmallPrimes", "prime-check", "2\n3\n5\n7\n13\n0\n", judged({true, true, true, true, true})},
    {"SmallComposites", "prime-check", "4\n9\n15\n25\n0\n", judged({false, false, false, false})},
    {"EachNumberOnItsOwn", "prime-check", "9\n7\n0\n", judged({false, true})},
    {"OnOneLine", "prime-check", "9 7 0", judged({false, true})},
    {"ZeroFirst", "prime-check", "0\n", prime_prompt},
    // Below 2 nothing is prime, though no candidate divides these numbers.
    {"BelowTwoIsNotPrime", "prime-check", "1\n-1\n-2\n-7\n-2147483648\n0\n",
     judged({false, false, false, false, false})},
    // The largest primes, an even neighbour, and squares that test the bound itself:
    // 46340 squared, and 46337 squared, the square of the largest prime below 46341.
    {"TopOfTheRange", "prime-check",
     "2147483647\n2147483646\n2147483629\n2147395600\n2147117569\n0\n",
     judged({true, false, true, false, false})},
    {"ProductOfTwoLargePrimes", "prime-check", "2146654199\n2147483587\n0\n",
     judged({false, true})},
    {"EndBeforeTheZeroFails", "prime-check", "7\n", judged({true}), 1},
    {"JunkFails", "prime-check", "7\nsete\n", judged({true}), 1},
};

const std::string operands = "\nDigite a: \nDigite b: ";
const std::string menu = "\n1) Soma\n2) Subtrai\n3) Multiplica\n4) Divide\n\n";
// The dialogue for operands a and b: each result is followed by the menu again.
std::string calculation(std::initializer_list<std::string> results) {
    std::string text = operands + menu;
    for (const std::string &result : results) {
        text += "\n    " + result + menu;
    }
    return text;
}

const Dialogue calculator[] = {
    {"AllFour", "calculator", "7\n2\n1\n2\n3\n4\n5\n",
     calculation({"a+b= 9", "a-b= 5", "a*b= 14", "a/b= 3.5"})},
    {"OneThird", "calculator", "1\n3\n4\n5\n", calculation({"a/b= 0.333333"})},
    {"SingleSumStaysPut", "calculator", "16777216\n1\n1\n5\n", calculation({"a+b= 1.67772e+07"})},
    {"SingleNearestTenth", "calculator", "0.1\n0\n1\n5\n", calculation({"a+b= 0.1"})},
    // A Single is the typed number rounded to a Double, then that rounded to Single: just
    // above the tie between 16777216 and 16777218, the Double is the tie itself.
    {"SingleRoundedThroughDouble", "calculator", "16777217.000000001\n16777216\n2\n5\n",
     calculation({"a-b= 0"})},
    {"SingleAboveTheTie", "calculator", "16777217.0000001\n16777216\n2\n5\n",
     calculation({"a-b= 2"})},
    {"SingleOverflowsToInfinity", "calculator", "3e38\n3e38\n1\n3\n2\n5\n",
     calculation({"a+b= inf", "a*b= inf", "a-b= 0"})},
    {"BeyondSingleRangeIsInfinite", "calculator", "1e39\n-1e39\n1\n2\n5\n",
     calculation({"a+b= nan", "a-b= inf"})},
    {"DivisionByZero", "calculator", "1\n0\n4\n5\n", calculation({"a/b= inf"})},
    {"NegativeByZero", "calculator", "-1\n0\n4\n5\n", calculation({"a/b= -inf"})},
    {"ZeroByZero", "calculator", "0\n0\n4\n5\n", calculation({"a/b= nan"})},
    {"ZeroByNegativeZero", "calculator", "1\n-0\n3\n5\n", calculation({"a*b= -0"})},
    {"InvalidChoices", "calculator", "7\n2\n0\n6\n-1\n5\n",
     calculation({"Opcao invalida.", "Opcao invalida.", "Opcao invalida."})},
    {"FiveFirst", "calculator", "7 2 5", calculation({})},
    {"UnderflowIsNotAFailure", "calculator", "1e-400\n1\n1\n5\n", calculation({"a+b= 1"})},
    // Failed reads end the menu loop instead of repeating it.
    {"EndInsideMenuFails", "calculator", "7\n2\n1\n", calculation({"a+b= 9"}), 1},
    {"JunkChoiceFails", "calculator", "7\n2\nsoma\n", calculation({}), 1},
    {"FractionalChoiceFails", "calculator", "7\n2\n1.5\n", calculation({"a+b= 9"}), 1},
    {"BeyondDoubleRangeFails", "calculator", "1e400\n", "\nDigite a: ", 1},
    {"IncompleteExponentFails", "calculator", "1e\n2\n", "\nDigite a: ", 1},
    {"LonePointFails", "calculator", ".\n2\n", "\nDigite a: ", 1},
};

} // namespace

namespace cases {

std::vector<Table> sentinel_loops() {
    return {
        {"LargestUntilSentinel", largest_until_sentinel},
        {"CountInRange", count_in_range},
        {"PrimeCheck", prime_check},
        {"Calculator", calculator},
    };
}

} // namespace cases
