// The dialogue cases of every program as data: what is typed, what the program must
// write byte for byte, and its exit status. The tests run each case as a test of its
// own; the checker holds a learner's version of a program to the same cases.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace cases {

// A text of a case: written out in its table, or made when the case runs, so that a
// case of a million answers costs nothing to a run that never reaches it.
class Text {
  public:
    Text(const char *text) : text_(text) {}
    Text(std::string text) : text_(std::move(text)) {}
    // A function without arguments (a lambda without captures) that makes the text.
    template <typename Make>
    requires std::is_convertible_v<Make, std::string (*)()> Text(Make make) : make_(make) {}

    std::string str() const { return make_ != nullptr ? make_() : text_; }

  private:
    std::string text_;
    std::string (*make_)() = nullptr;
};

struct Dialogue {
    std::string name; // letters, digits and underscores: the test's name
    std::string program;
    Text input;
    Text output;
    int status = 0; // 1: a failed read, said in one line on standard error
};

// The cases of one program on one theme, named as the tests name their suite.
struct Table {
    std::string_view suite;
    std::span<const Dialogue> cases;
};

// One list per chapter, in the files named after them.
std::vector<Table> frame();
std::vector<Table> calculations();
std::vector<Table> decisions();
std::vector<Table> fixed_loops();
std::vector<Table> bounded_loops();
std::vector<Table> sentinel_loops();

// Every table of every chapter.
std::vector<Table> all();

// The cases of the suite, empty for a suite that no table names.
std::span<const Dialogue> suite(std::string_view name);

} // namespace cases
