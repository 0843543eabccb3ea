// Every dialogue table of cases/, one per program of programs.txt, each case a test of its
// own, named after the case.
#include "dialogue.hpp"
#include "programs.hpp"

#define PROGRAM_LINE(table, ...) INSTANTIATE_DIALOGUES(table, cases::suite(#table));
#include "programs.inc"
#undef PROGRAM_LINE

// A program without cases would pass unseen, and a table no program owns would never run.
TEST(DialogueTables, OnePerProgram) {
    for (const cases::Program &program : cases::programs()) {
        EXPECT_FALSE(cases::suite(program.suite).empty())
            << program.name << " has no table " << program.suite << " in cases/";
    }
    for (const cases::Table &table : cases::all()) {
        for (const cases::Dialogue &dialogue : table.cases) {
            const cases::Program *program = cases::find_program(dialogue.program);
            ASSERT_NE(program, nullptr) << table.suite << "/" << dialogue.name << " runs "
                                        << dialogue.program << ", which programs.txt lacks";
            EXPECT_EQ(program->suite, table.suite) << dialogue.name << " runs " << dialogue.program;
        }
    }
}
