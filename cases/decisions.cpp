// The decision programs: one verdict for one or two integers, through pipes.
#include "cases.hpp"

namespace {

using cases::Dialogue;

// Has to stay above the texts built from it: objects at namespace scope in one file are
// initialized in the order of their definitions.
const std::string number = "Insira um numero: ";
const std::string greater = number + "\n Maior que 10.";
const std::string less = number + "\n Menor que 10.";
const std::string equal = number + "\n Igual a 10.";

// 9 and 11 sit on either side of 10, so a comparison off by one, or one that counts 10 as greater
// or less, fails a case. The last two are the ends of the 32-bit range.
const Dialogue compare_ten[] = {
    {"Eleven", "compare-ten", "11\n", greater},
    {"Nine", "compare-ten", "9\n", less},
    {"Ten", "compare-ten", "10\n", equal},
    {"Largest", "compare-ten", "2147483647\n", greater},
    {"Smallest", "compare-ten", "-2147483648\n", less},
};

const std::string even = number + "\n\n\n\n O numero eh par.\n";
const std::string odd = number + "\n\n\n\n O numero eh impar.\n";

// In C++ -3 % 2 is -1, so a parity test that looks for a remainder of 1 would call -3 even; a test
// against 0 works for both signs.
const Dialogue parity[] = {
    {"Zero", "parity", "0\n", even},
    {"Seven", "parity", "7\n", odd},
    {"NegativeOdd", "parity", "-3\n", odd},
    {"NegativeEven", "parity", "-4\n", even},
    {"Largest", "parity", "2147483647\n", odd},
    {"Smallest", "parity", "-2147483648\n", even},
};

const std::string year = "Insira um ano: ";
const std::string leap = year + "\n O ano eh bissexto.";
// No space after the line feed here, unlike the leap verdict: output is held to these texts byte
// for byte, so the two must not be made alike.
const std::string common = year + "\nO ano nao eh bissexto.";

// 1900 leaves 0 by 100 but 300 by 400, so it is common; -100 leaves -100 by 400 and is common too.
const Dialogue leap_year[] = {
    // The four branches: not by 4; by 4 but not 100; by 100 but not 400; by 400.
    {"NotByFour", "leap-year", "2023\n", common},
    {"ByFour", "leap-year", "2024\n", leap},
    {"ByHundred", "leap-year", "1900\n", common},
    {"ByFourHundred", "leap-year", "2000\n", leap},
    // Zero and negative years by the same rule, on truncating remainders.
    {"Zero", "leap-year", "0\n", leap},
    {"NegativeNotByFour", "leap-year", "-2023\n", common},
    {"NegativeByFour", "leap-year", "-4\n", leap},
    {"NegativeByHundred", "leap-year", "-100\n", common},
    {"NegativeByFourHundred", "leap-year", "-400\n", leap},
};

// Both prompts stand before any verdict, and they are the whole output when the salary is missing,
// because the second prompt is written before its read fails.
const std::string loan_prompts = "Insira o valor da prestacao: \nInsira o salario bruto: ";
// At the largest salary, 3 x 2147483647 is 6442450941: an installment of 644245094 gives
// 6442450940 and is granted, while 644245095 gives 6442450950 and is refused.
const std::string granted = loan_prompts + "\n\nO emprestimo pode ser concedido.";
const std::string refused = loan_prompts + "\n\nO emprestimo nao pode ser concedido.";

// Granted exactly when 10 x installment <= 3 x salary, exact thirty percent included.
const Dialogue loan_check[] = {
    {"Below30PercentOf100", "loan-check", "29\n100\n", granted},
    {"Exactly30PercentOf100", "loan-check", "30\n100\n", granted},
    {"Above30PercentOf100", "loan-check", "31\n100\n", refused},
    {"Exactly30PercentOf10", "loan-check", "3\n10\n", granted},
    {"Above30PercentOf10", "loan-check", "4\n10\n", refused},
    {"LimitNotWholeGrants", "loan-check", "30\n101\n", granted},
    {"LimitNotWholeRefuses", "loan-check", "31\n101\n", refused},
    {"ZeroOfZero", "loan-check", "0\n0\n", granted},
    {"OneOfZero", "loan-check", "1\n0\n", refused},
    {"MinusOneOfZero", "loan-check", "-1\n0\n", granted},
    {"ZeroOfNegative", "loan-check", "0\n-1\n", refused},
    {"Exactly30PercentOfNegative", "loan-check", "-3\n-10\n", granted},
    {"AboveNegativeLimit", "loan-check", "-2\n-10\n", refused},
    {"BelowNegativeLimit", "loan-check", "-4\n-10\n", granted},
    // The extremes: the products need 64 bits.
    {"LargestOfLargest", "loan-check", "2147483647\n2147483647\n", refused},
    {"AtLimitOfLargest", "loan-check", "644245094\n2147483647\n", granted},
    {"AboveLimitOfLargest", "loan-check", "644245095\n2147483647\n", refused},
    {"SmallestOfSmallest", "loan-check", "-2147483648\n-2147483648\n", granted},
    {"AtLimitOfSmallest", "loan-check", "-644245095\n-2147483648\n", granted},
    {"AboveLimitOfSmallest", "loan-check", "-644245094\n-2147483648\n", refused},
    {"LargestOfSmallest", "loan-check", "2147483647\n-2147483648\n", refused},
    {"SmallestOfLargest", "loan-check", "-2147483648\n2147483647\n", granted},
    // Only one product leaves the 32-bit range, so wrapping would flip the verdict.
    {"TenTimesInstallmentBeyond32Bits", "loan-check", "214748365\n1000\n", refused},
    {"ThreeTimesSalaryBeyond32Bits", "loan-check", "0\n715827883\n", granted},
    {"SalaryMissingFails", "loan-check", "30\n", loan_prompts, 1},
};

} // namespace

namespace cases {

// The cases above are reached only through a row here. Each row views an array that lives as long
// as the process, so the tables may be kept after the vector is gone.
std::vector<Table> decisions() {
    return {
        {"CompareTen", compare_ten},
        {"Parity", parity},
        {"LeapYear", leap_year},
        {"LoanCheck", loan_check},
    };
}

} // namespace cases
