#include "dialogue.hpp"

#include "process.hpp"

namespace cases {

void PrintTo(const Dialogue &dialogue, std::ostream *out) {
    *out << dialogue.program << " with input " << testing::PrintToString(dialogue.input);
}

} // namespace cases

namespace testing_support {

std::string dialogue_name(const testing::TestParamInfo<Dialogue> &info) { return info.param.name; }

} // namespace testing_support

using namespace testing_support;

TEST_P(DialogueTest, WritesExactlyTheDialogue) {
    const Dialogue &dialogue = GetParam();
    const Outcome outcome = run(dialogue.program, dialogue.input);
    ASSERT_FALSE(outcome.timed_out) << "the program did not end";
    EXPECT_EQ(outcome.output, dialogue.output);
    EXPECT_EQ(outcome.status, dialogue.status);
    if (dialogue.status == 0) {
        EXPECT_EQ(outcome.error, "");
    } else {
        // One line, named after the program.
        EXPECT_EQ(outcome.error.rfind(dialogue.program + ": ", 0), 0u) << outcome.error;
        EXPECT_EQ(outcome.error.find('\n'), outcome.error.size() - 1) << outcome.error;
    }
}
