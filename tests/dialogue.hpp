// Dialogue cases as data (cases/): each table instantiates DialogueTest.
#pragma once

#include "cases.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace cases {
// Found by GoogleTest next to the type it prints: the program's name only, so that a
// test's name never holds its input.
void PrintTo(const Dialogue *dialogue, std::ostream *out);
} // namespace cases

namespace testing_support {

using cases::Dialogue;

// The cases of a table by address: GoogleTest copies a parameter for every test it
// makes, and a case can hold megabytes that every start of the runner would copy.
inline std::vector<const Dialogue *> each(std::span<const Dialogue> table) {
    std::vector<const Dialogue *> addresses;
    for (const Dialogue &dialogue : table) {
        addresses.push_back(&dialogue);
    }
    return addresses;
}

std::string dialogue_name(const testing::TestParamInfo<const Dialogue *> &info);

} // namespace testing_support

class DialogueTest : public testing::TestWithParam<const testing_support::Dialogue *> {};

// INSTANTIATE_DIALOGUES(SumTwo, cases::suite("SumTwo")) runs every case of the table.
#define INSTANTIATE_DIALOGUES(prefix, table)                                                       \
    INSTANTIATE_TEST_SUITE_P(prefix, DialogueTest,                                                 \
                             testing::ValuesIn(testing_support::each(table)),                      \
                             testing_support::dialogue_name)
