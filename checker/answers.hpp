// The answers each program asks for, and answers made up of that kind: what a learner's
// version must take, as a person would type them, one on a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace checker {

// A program and its questions, in order, in the letters of programs.txt (whose comments
// say what each stands for).
struct Program {
    std::string_view name;
    std::string_view questions;
};

// Every program, in the order of programs.txt; null for a name none has.
const std::vector<Program> &programs();
const Program *find_program(std::string_view name);

// Whether every answer of the input is one a person would type at these questions:
// one number of the asked kind on each line, each line ended.
bool well_formed(const Program &program, std::string_view input);

// Answers of the kinds asked, one on each line, from a generator of its own so that a
// seed gives the same answers on every system.
class Answers {
  public:
    explicit Answers(std::uint64_t seed) : state_(seed) {}
    std::string next(const Program &program);

  private:
    std::uint64_t draw();
    std::int64_t between(std::int64_t low, std::int64_t high);
    std::string integer();
    std::string number();
    std::uint64_t state_;
};

} // namespace checker
