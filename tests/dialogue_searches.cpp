// Whole searches that a table of cases cannot hold: every candidate divisor, and the
// prime test's verdicts over long stretches of numbers.
#include "process.hpp"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

const std::string number_prompt = "Insira um numero: \n";
const std::string prime_prompt = "\nInsira um numero, 0 para sair: ";

// What trying every candidate from 1 up to half the number writes.
std::string divisor_lines(std::int32_t number) {
    std::string lines;
    for (std::int32_t candidate = 1; candidate <= number / 2; ++candidate) {
        if (number % candidate == 0) {
            lines += std::to_string(candidate) + "\n";
        }
    }
    return lines;
}

class DivisorsFullSearch : public testing::TestWithParam<std::int32_t> {};

TEST_P(DivisorsFullSearch, WritesWhatTryingEachCandidateWrites) {
    const std::int32_t number = GetParam();
    const testing_support::Outcome outcome =
        testing_support::run("divisors", std::to_string(number) + "\n");
    ASSERT_FALSE(outcome.timed_out) << "the program did not end";
    EXPECT_EQ(outcome.output, number_prompt + divisor_lines(number));
    EXPECT_EQ(outcome.status, 0);
}

// Many divisors, many divisors near the top of the range, and the largest square.
INSTANTIATE_TEST_SUITE_P(Divisors, DivisorsFullSearch,
                         testing::Values(720720, 2147483646, 2147395600),
                         [](const testing::TestParamInfo<std::int32_t> &info) {
                             return "Of" + std::to_string(info.param);
                         });

// Plain trial division, every candidate up to the square root; below 2 nothing is prime.
bool plainly_prime(std::int64_t number) {
    if (number < 2) {
        return false;
    }
    for (std::int64_t candidate = 2; candidate * candidate <= number; ++candidate) {
        if (number % candidate == 0) {
            return false;
        }
    }
    return true;
}

// The program tries fewer candidates than plain trial division: its verdicts must be the
// same over a long stretch from below 2, at the top of the range, and at every square of
// a prime up to the root and the products of neighbouring primes, where a bound that is
// one off shows.
TEST(PrimeCheckVerdicts, AgreeWithPlainTrialDivision) {
    std::vector<std::int64_t> numbers = {-2147483648, -2147483647};
    for (std::int64_t number = -1000; number <= 300'000; ++number) {
        numbers.push_back(number == 0 ? 1 : number);
    }
    for (std::int64_t number = 2147483647 - 30'000; number <= 2147483647; ++number) {
        numbers.push_back(number);
    }
    // Each prime's square and its product with the next prime: the loop goes past the
    // root so that the last prime below it has a next one too.
    std::int64_t previous_prime = 2;
    for (std::int64_t prime = 3; prime <= 46'400; ++prime) {
        if (!plainly_prime(prime)) {
            continue;
        }
        for (const std::int64_t near :
             {previous_prime * previous_prime - 1, previous_prime * previous_prime,
              previous_prime * previous_prime + 1, previous_prime * prime}) {
            if (near <= 2147483647) {
                numbers.push_back(near);
            }
        }
        previous_prime = prime;
    }
    std::string input;
    for (const std::int64_t number : numbers) {
        input += std::to_string(number) + "\n";
    }
    input += "0\n";
    const auto outcome = testing_support::run(
        testing_support::Launch{"prime-check", input, -1, std::chrono::seconds(120)});
    ASSERT_EQ(outcome.status, 0) << outcome.error;
    std::size_t at = 0;
    for (const std::int64_t number : numbers) {
        const std::string expected =
            prime_prompt +
            (plainly_prime(number) ? "\nO numero e primo.\n" : "\nO numero nao e primo.\n");
        if (outcome.output.compare(at, expected.size(), expected) != 0) {
            FAIL() << "the verdict on " << number << " differs from plain trial division";
        }
        at += expected.size();
    }
    EXPECT_EQ(outcome.output.substr(at), prime_prompt);
}

} // namespace
