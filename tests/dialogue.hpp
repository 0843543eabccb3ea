// Dialogue cases as data: a program, what is typed, what it must write byte for
// byte, and its exit status. Each table instantiates DialogueTest.
#pragma once

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct Dialogue {
    std::string name; // letters, digits and underscores: the test's name
    std::string program;
    std::string input;
    std::string output;
    int status = 0; // 1: a failed read, said in one line on standard error
};

// The cases of a table by address: GoogleTest copies a parameter for every test it
// makes, and a case can hold megabytes that every start of the runner would copy.
template <std::size_t size> std::vector<const Dialogue *> each(const Dialogue (&cases)[size]) {
    std::vector<const Dialogue *> addresses;
    for (const Dialogue &dialogue : cases) {
        addresses.push_back(&dialogue);
    }
    return addresses;
}

void PrintTo(const Dialogue *dialogue, std::ostream *out);
std::string dialogue_name(const testing::TestParamInfo<const Dialogue *> &info);

} // namespace testing_support

class DialogueTest : public testing::TestWithParam<const testing_support::Dialogue *> {};

// INSTANTIATE_DIALOGUES(SumTwo, cases) runs every case of the table.
#define INSTANTIATE_DIALOGUES(prefix, cases)                                                       \
    INSTANTIATE_TEST_SUITE_P(prefix, DialogueTest,                                                 \
                             testing::ValuesIn(testing_support::each(cases)),                      \
                             testing_support::dialogue_name)
