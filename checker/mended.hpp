// The two verdicts the project mends on purpose (docs/behaviour.md): a version that
// gives the exercise's own verdict instead is not wrong.
#pragma once

#include "answers.hpp"
#include "report.hpp"

#include <optional>

namespace checker {

// The case as the exercise's own rule has it, where that differs from the project's
// dialogue for these answers: the same answers, the other verdicts.
struct Literal {
    const Mended *rule;
    Case expected;
};

std::optional<Literal> literal_case(const Program &program, const Case &expected);

} // namespace checker
