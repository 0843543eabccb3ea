// Through the first program, the frame's rules for reading a number: what it takes, what
// it refuses, and how a read that fails ends the dialogue.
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

} // namespace

namespace cases {

std::vector<Table> frame() {
    return {
        {"SumTwo", sum_two},
    };
}

} // namespace cases
