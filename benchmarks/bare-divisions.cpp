// The machine's limit for the worst-case rows: nothing but the divisions that divisors or
// prime-check makes for a number, TIMES times over, in a program linked as they are.
//
//     bare-divisions divisors|prime-check integer|floating NUMBER TIMES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The same divisions in the same order, in integer or in floating arithmetic. Both are
// exact on 32-bit operands: truncated, the correctly rounded double quotient is the
// integer one. The floating one converts its operands at each division, which costs less
// than keeping them as doubles and comparing doubles.
struct IntegerDivision {
    using Number = std::int32_t;
    static Number quotient(Number a, Number b) { return a / b; }
    static bool divides(Number candidate, Number number, Number) { return number % candidate == 0; }
};
struct FloatingDivision {
    using Number = std::int32_t;
    static Number quotient(Number a, Number b) {
        return static_cast<Number>(static_cast<std::int64_t>(static_cast<double>(a) / b));
    }
    static bool divides(Number candidate, Number number, Number quotient) {
        return quotient * candidate == number;
    }
};

// Trial division by primes until a divisor or the square root: prime-check's loop.
template <class Division>
bool bare_prime(typename Division::Number number,
                const std::vector<typename Division::Number> &primes) {
    for (const auto candidate : primes) {
        const auto quotient = Division::quotient(number, candidate);
        if (candidate > quotient) {
            break;
        }
        if (Division::divides(candidate, number, quotient)) {
            return false;
        }
    }
    return true;
}

// Candidates up to the root and back down: divisors' two loops.
template <class Division> std::int64_t bare_divisors(typename Division::Number number) {
    using Number = typename Division::Number;
    const Number bound = Division::quotient(number, 2);
    std::int64_t sum = 0;
    Number candidate = 1;
    for (;; candidate += 1) {
        const Number quotient = Division::quotient(number, candidate);
        if (candidate > quotient) {
            break;
        }
        if (Division::divides(candidate, number, quotient) && candidate <= bound) {
            sum += static_cast<std::int64_t>(candidate);
        }
    }
    for (candidate -= 1; candidate >= 1; candidate -= 1) {
        const Number partner = Division::quotient(number, candidate);
        if (Division::divides(candidate, number, partner) && partner != candidate &&
            partner <= bound) {
            sum += static_cast<std::int64_t>(partner);
        }
    }
    return sum;
}

// Every prime up to 46341, the square root of the largest Integer rounded up.
template <class Number> std::vector<Number> trial_primes() {
    constexpr std::int32_t largest = 46341;
    std::vector<bool> composite(largest + 1);
    std::vector<Number> primes;
    for (std::int32_t n = 2; n <= largest; ++n) {
        if (!composite[n]) {
            primes.push_back(static_cast<Number>(n));
            for (std::int64_t multiple = std::int64_t{n} * n; multiple <= largest; multiple += n) {
                composite[multiple] = true;
            }
        }
    }
    return primes;
}

volatile std::int32_t source; // read afresh each time, so that nothing is hoisted
volatile std::int64_t sink;

template <class Division> void repeat(bool prime, int times) {
    using Number = typename Division::Number;
    const std::vector<Number> primes = prime ? trial_primes<Number>() : std::vector<Number>{};
    for (int i = 0; i < times; ++i) {
        const auto number = static_cast<Number>(source);
        sink = prime ? bare_prime<Division>(number, primes) : bare_divisors<Division>(number);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bare-divisions divisors|prime-check integer|floating "
                             "NUMBER TIMES\n");
        return 2;
    }
    const bool prime = std::strcmp(argv[1], "prime-check") == 0;
    source = static_cast<std::int32_t>(std::atol(argv[3]));
    const int times = std::atoi(argv[4]);
    if (std::strcmp(argv[2], "floating") == 0) {
        repeat<FloatingDivision>(prime, times);
    } else {
        repeat<IntegerDivision>(prime, times);
    }
    return 0;
}
