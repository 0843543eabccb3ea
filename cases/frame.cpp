// The first two programs, and the frame's rules for a read that fails, through pipes.
#include "cases.hpp"

namespace {

using cases::Dialogue;

const std::string prompts = "Digite um numero: \nDigite outro numero: ";
std::string sum(const std::string &equation) { return prompts + "\n \n \n " + equation; }

const Dialogue sum_two[] = {
    {"Sevens", "sum-two", "7\n5\n", sum("7+5=12")},
    {"NegativeKeepsItsSign", "sum-two", "4\n-6\n", sum("4+-6=-2")},
    {"WrapsAboveLargest", "sum-two", "2147483647\n1\n", sum("2147483647+1=-2147483648")},
    {"WrapsBelowSmallest", "sum-two", "-2147483648\n-1\n", sum("-2147483648+-1=2147483647")},
    {"TwoOnOneLine", "sum-two", "3 4\n", sum("3+4=7")},
    {"SignsAndWhiteSpace", "sum-two", " \t\n+7\r\n\n  -0", sum("7+0=7")},
    {"LeadingZeros", "sum-two", "007\n-0005\n", sum("7+-5=2")},
    {"StopsAtTheFirstNonDigit", "sum-two", "12+3\n", sum("12+3=15")},
    // Failed reads: the prompts so far, one line on standard error, status 1.
    {"JunkFails", "sum-two", "abc\n", "Digite um numero: ", 1},
    {"EmptyInputFails", "sum-two", "", "Digite um numero: ", 1},
    {"OnlyBlanksFail", "sum-two", " \n\t\n", "Digite um numero: ", 1},
    {"AboveLargestFails", "sum-two", "2147483648\n", "Digite um numero: ", 1},
    {"BelowSmallestFails", "sum-two", "-2147483649\n", "Digite um numero: ", 1},
    {"HugeFails", "sum-two", "99999999999999999999999\n", "Digite um numero: ", 1},
    {"LoneSignFails", "sum-two", "-\n5\n", "Digite um numero: ", 1},
    {"EndAtSecondFails", "sum-two", "7\n", prompts, 1},
    {"JunkAtSecondFails", "sum-two", "7\nx\n", prompts, 1},
    {"FractionLeftForSecondFails", "sum-two", "7.5\n", prompts, 1},
    {"EndWithoutLineFeedIsANumber", "sum-two", "7\n5", sum("7+5=12")},
    {"OverlongNumberFails", "sum-two", std::string(5000, '1'), "Digite um numero: ", 1},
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

std::vector<Table> frame() {
    return {
        {"SumTwo", sum_two},
        {"Calculator", calculator},
    };
}

} // namespace cases
