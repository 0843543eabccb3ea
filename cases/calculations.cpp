// The straight-line calculations through pipes: wrapping Integers, Singles divided in
// single precision, Double formulas evaluated in extended precision and rounded once.
#include "cases.hpp"

namespace {

using cases::Dialogue;

std::string echoed(const std::string &first, const std::string &second) {
    return "Digite um numero inteiro: Digite outro numero inteiro: \n " + first + "\n\n " + second;
}

const Dialogue echo_two[] = {
    {"InTheOrderTyped", "echo-two", "3\n8\n", echoed("3", "8")},
    {"SignsKept", "echo-two", "-7\n+4\n", echoed("-7", "4")},
    {"RangeEnds", "echo-two", "-2147483648 2147483647", echoed("-2147483648", "2147483647")},
};

std::string neighbours_of(const std::string &successor, const std::string &predecessor) {
    return "Digite um numero inteiro: \n Sucessor: " + successor + "\n Antecessor: " + predecessor;
}

const Dialogue neighbours[] = {
    {"Zero", "neighbours", "0\n", neighbours_of("1", "-1")},
    {"SuccessorWrapsAboveLargest", "neighbours", "2147483647\n",
     neighbours_of("-2147483648", "2147483646")},
    {"PredecessorWrapsBelowSmallest", "neighbours", "-2147483648\n",
     neighbours_of("-2147483647", "2147483647")},
    // A number is read whole, however many characters it has.
    {"ThousandsOfLeadingZeros", "neighbours", std::string(4096, '0') + "7\n",
     neighbours_of("8", "6")},
};

std::string quotients_of(const std::string &first_equation, const std::string &second_equation) {
    return "Digite um numero: \nDigite outro numero: \n\n " + first_equation + "\n\n " +
           second_equation;
}

const Dialogue quotients[] = {
    {"OneThird", "quotients", "1\n3\n", quotients_of("1/3=0.333333", "3/1=3")},
    {"Fractions", "quotients", "2.5\n0.5\n", quotients_of("2.5/0.5=5", "0.5/2.5=0.2")},
    {"SingleNearestTenth", "quotients", "0.1\n1\n", quotients_of("0.1/1=0.1", "1/0.1=10")},
    // A Double quotient would be 6e+38 and 1e-60.
    {"OverflowsSingleRange", "quotients", "3e38\n0.5\n",
     quotients_of("3e+38/0.5=inf", "0.5/3e+38=1.66667e-39")},
    {"UnderflowsSingleRange", "quotients", "1e-30\n1e30\n",
     quotients_of("1e-30/1e+30=0", "1e+30/1e-30=inf")},
    {"InputBeyondSingleRange", "quotients", "1e39\n1\n", quotients_of("inf/1=inf", "1/inf=0")},
    {"ZeroDivisor", "quotients", "1\n0\n", quotients_of("1/0=inf", "0/1=0")},
    {"ZeroDivisorNegative", "quotients", "-1\n0\n", quotients_of("-1/0=-inf", "0/-1=-0")},
    {"NegativeZeroDivisor", "quotients", "2\n-0\n", quotients_of("2/-0=-inf", "-0/2=-0")},
    {"BothZero", "quotients", "0\n0\n", quotients_of("0/0=nan", "0/0=nan")},
};

std::string mean_of(const std::string &mean) {
    return "Digite numeros abaixo: \n\n\nPrimeiro num.: \nSegundo num.: \nTerceiro num.: "
           "\nQuarto num.: \n\n\n==Media Aritmetica entre os numeros digitados==\n\n\n" +
           mean;
}

const Dialogue average_four[] = {
    {"Small", "average-four", "1\n2\n3\n4\n", mean_of("2.5")},
    {"Quarter", "average-four", "10\n20\n30\n41\n", mean_of("25.25")},
    {"Negative", "average-four", "-1\n-2\n-2\n-2\n", mean_of("-1.75")},
    // A Double running sum loses the 1 (giving 0) and rounds 628.033 down to 628.032.
    {"CancellationKeepsTheOne", "average-four", "1e16\n1\n-1e16\n0\n", mean_of("0.25")},
    {"SumRoundedOnce", "average-four", "58.49\n886.77\n1561.98\n4.89\n", mean_of("628.033")},
    // The sum is beyond the Double range, the mean is not.
    {"SumBeyondDoubleRange", "average-four", "1e308\n1e308\n1e308\n1e308\n", mean_of("1e+308")},
    {"NegativeSumBeyondDoubleRange", "average-four", "-1e308 -1e308 -1e308 -1e308",
     mean_of("-1e+308")},
    // The 64-bit significand's own rounding: a 53-bit or a 113-bit one gives 4627.72.
    {"SixtyFourBitSignificand", "average-four", "4.8\n10047.9\n8437\n21.2\n", mean_of("4627.73")},
    {"ThousandsOfDigits", "average-four", "0." + std::string(5000, '3') + "\n1\n2\n-3\n",
     mean_of("0.0833333")},
};

std::string rectangle_of(const std::string &perimeter, const std::string &area) {
    return "Entre com a base do retangulo: \nEntre com a altura do retangulo: \n\n\nPerimetro= " +
           perimeter + ".\nArea= " + area + ".";
}

const Dialogue rectangle[] = {
    {"Fractional", "rectangle", "3\n4.5\n", rectangle_of("15", "13.5")},
    {"Square", "rectangle", "2\n2\n", rectangle_of("8", "4")},
    {"NegativeSide", "rectangle", "-1\n3\n", rectangle_of("4", "-3")},
    {"ZeroAreaOfNegativeSide", "rectangle", "0\n-3\n", rectangle_of("-6", "-0")},
    {"AreaBeyondDoubleRange", "rectangle", "1e200\n1e200\n", rectangle_of("4e+200", "inf")},
    // The 64-bit significand's own rounding: a 53-bit or a 113-bit one gives the area
    // 53979.3, and 892339.
    {"AreaOfSixtyFourBitSignificand", "rectangle", "24.62\n2192.5\n",
     rectangle_of("4434.24", "53979.4")},
    {"LargeAreaOfSixtyFourBitSignificand", "rectangle", "87.1\n10245\n",
     rectangle_of("20664.2", "892340")},
};

std::string new_balance(const std::string &balance) {
    return "Entre com o saldo atual: Entre com os juros: \n\nNovo saldo: " + balance;
}

const Dialogue interest[] = {
    {"FivePercent", "interest", "200\n5\n", new_balance("210")},
    {"FractionalRate", "interest", "200\n2.5\n", new_balance("205")},
    {"NegativeRate", "interest", "200\n-10\n", new_balance("180")},
    {"ZeroBalance", "interest", "0\n7\n", new_balance("0")},
    // Rounding each step to a Double gives 147.959.
    {"RoundedOnce", "interest", "143.65\n3\n", new_balance("147.96")},
    // The interest alone is beyond the Double range; the new balance is not.
    {"InterestBeyondDoubleRange", "interest", "1.7e308\n-150\n", new_balance("-8.5e+307")},
    {"NewBalanceBeyondDoubleRange", "interest", "1.7e308\n10\n", new_balance("inf")},
};

std::string net_amount(const std::string &amount) {
    return "Insira o numero de dias trabalhados: Insira o valor de cada dia: \n\nA quantia liquida "
           "a ser paga eh: " +
           amount;
}

const Dialogue net_pay[] = {
    {"TenDays", "net-pay", "10\n50\n", net_amount("460")},
    {"OneDay", "net-pay", "1\n100\n", net_amount("92")},
    {"HalfDay", "net-pay", "0.5\n30\n", net_amount("13.8")},
    {"NoDays", "net-pay", "0\n50\n", net_amount("0")},
    {"NoDaysAtNegativeValue", "net-pay", "0\n-5\n", net_amount("-0")},
    // Rounding the gross amount to a Double first gives 10006.1, and so does the factor
    // taken as the extended value nearest 0.92 instead of the Double nearest it.
    {"RoundedOnce", "net-pay", "25\n435.05\n", net_amount("10006.2")},
    {"GrossBeyondDoubleRange", "net-pay", "1.1\n1.7e308\n", net_amount("1.7204e+308")},
    // The 64-bit significand's own rounding: a 53-bit or a 113-bit one gives 9202.18, and
    // 1962.94.
    {"SixtyFourBitSignificand", "net-pay", "25.5\n392.25\n", net_amount("9202.19")},
    {"SixtyFourBitSignificandRoundingDown", "net-pay", "12.5\n170.69\n", net_amount("1962.93")},
};

std::string pen(const std::string &rabbits, const std::string &ducks) {
    return "Insira o total de cabecas no cercado: \n\nInsira o total de pes no cercado: "
           "\n\nTotal de coelhos: " +
           rabbits + "\n\nTotal de patos: " + ducks;
}

const Dialogue heads_and_feet[] = {
    {"Even", "heads-and-feet", "10\n30\n", pen("5", "5")},
    {"OnlyDucks", "heads-and-feet", "10\n20\n", pen("0", "10")},
    {"OddFeetTruncated", "heads-and-feet", "10\n25\n", pen("2", "8")},
    // Toward zero, not down: -2.5 gives -2, not -3.
    {"TooFewFeetTruncatedTowardZero", "heads-and-feet", "10\n15\n", pen("-2", "12")},
    {"TooManyFeet", "heads-and-feet", "3\n20\n", pen("7", "-4")},
    // Twice the heads wraps to -2; without wrapping the counts would be -2147483647 and -2.
    {"TwiceTheHeadsWraps", "heads-and-feet", "2147483647\n0\n", pen("1", "2147483646")},
};

} // namespace

namespace cases {

std::vector<Table> calculations() {
    return {
        {"EchoTwo", echo_two},         {"Neighbours", neighbours},       {"Quotients", quotients},
        {"AverageFour", average_four}, {"Rectangle", rectangle},         {"Interest", interest},
        {"NetPay", net_pay},           {"HeadsAndFeet", heads_and_feet},
    };
}

} // namespace cases
