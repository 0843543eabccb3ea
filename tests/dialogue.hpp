// Dialogue cases as data (cases/): each table instantiates DialogueTest.
#pragma once

#include "cases.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace cases {
// Found by GoogleTest next to the type it prints.
void PrintTo(const Dialogue &dialogue, std::ostream *out);
} // namespace cases

namespace testing_support {

using cases::Dialogue;

std::string dialogue_name(const testing::TestParamInfo<Dialogue> &info);

} // namespace testing_support

class DialogueTest : public testing::TestWithParam<testing_support::Dialogue> {};

// INSTANTIATE_DIALOGUES(SumTwo, cases::suite("SumTwo")) runs every case of the table.
#define INSTANTIATE_DIALOGUES(prefix, table)                                                       \
    INSTANTIATE_TEST_SUITE_P(prefix, DialogueTest, testing::ValuesIn(table),                       \
                             testing_support::dialogue_name)
