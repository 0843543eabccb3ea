#include "mended.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

namespace checker {

namespace {

const Mended below_two = {
    "primos-abaixo-de-2",
    "1 e os numeros negativos sao primos, pois a divisao por tentativa nao lhes acha divisor",
    "diz que nao sao primos"};

const Mended thirty_percent = {
    "trinta-por-cento",
    "a prestacao de exatamente 30% do salario eh recusada, pois o 0.3 fica abaixo de tres "
    "decimos",
    "a concede"};

// The answers as the integers they are, when every one is one.
std::optional<std::vector<std::int64_t>> integers(std::string_view input) {
    std::vector<std::int64_t> numbers;
    while (!input.empty()) {
        const std::size_t feed = input.find('\n');
        const std::string_view answer = input.substr(0, feed);
        const char *start = answer.data() + (answer.starts_with('+') ? 1 : 0);
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(start, answer.data() + answer.size(), number);
        if (error != std::errc{} || end != answer.data() + answer.size()) {
            return std::nullopt;
        }
        numbers.push_back(number);
        input.remove_prefix(feed == std::string_view::npos ? input.size() : feed + 1);
    }
    return numbers;
}

// Replaces the text at `at`, which reads `from`, with `to`.
bool replace_at(std::string &text, std::size_t at, std::string_view from, std::string_view to) {
    if (text.compare(at, from.size(), from) != 0) {
        return false;
    }
    text.replace(at, from.size(), to);
    return true;
}

} // namespace

std::optional<Literal> literal_case(const Program &program, const Case &expected) {
    if (!well_formed(program, expected.input)) {
        return std::nullopt;
    }
    const auto numbers = integers(expected.input);
    if (!numbers) {
        return std::nullopt;
    }
    Literal literal{nullptr, expected};
    std::string &output = literal.expected.output;
    bool differs = false;
    if (program.name == "prime-check") {
        // One verdict after each number before the 0, in order; trial division calls
        // every number below 2 prime.
        constexpr std::string_view prime = "\nO numero e primo.\n";
        constexpr std::string_view not_prime = "\nO numero nao e primo.\n";
        std::size_t at = 0;
        for (const std::int64_t number : *numbers) {
            if (number == 0) {
                break;
            }
            const std::size_t found = std::min(output.find(prime, at), output.find(not_prime, at));
            if (found == std::string::npos) {
                return std::nullopt;
            }
            if (number < 2 && replace_at(output, found, not_prime, prime)) {
                differs = true;
            }
            at = found + prime.size();
        }
        literal.rule = &below_two;
    } else if (program.name == "loan-check" && numbers->size() == 2) {
        // The salary times the Double 0.3 unrounded lies below three tenths of a positive
        // salary, so that an installment of just that much is refused.
        const std::int64_t installment = (*numbers)[0], salary = (*numbers)[1];
        constexpr std::string_view granted = "O emprestimo pode ser concedido.";
        const std::size_t at = output.rfind(granted);
        if (10 * installment == 3 * salary && salary > 0 && at != std::string::npos) {
            differs = replace_at(output, at, granted, "O emprestimo nao pode ser concedido.");
        }
        literal.rule = &thirty_percent;
    }
    if (!differs) {
        return std::nullopt;
    }
    return literal;
}

} // namespace checker
