// What each program is, as programs.txt says: the build makes it a table that every tool
// carries, so that an installed tool needs no source tree beside it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

struct Program {
    std::string_view suite; // the name of its dialogue table, as the tests name it
    std::string_view name;
    std::string_view folder;
    std::string_view answers; // the questions it asks, in the letters of programs.txt
    std::string_view description;
    std::string_view portuguese; // the description the page shows
};

// Every program, in the order of programs.txt; null for a name none has.
std::span<const Program> programs();
const Program *find_program(std::string_view name);

// One question of a program: its letter, how often it is asked, and its stop value if it
// is asked again until that value is typed.
struct Question {
    char kind;
    int times = 1;
    bool until_stop = false;
    std::string stop;
};

// The questions that a program's answers, as programs.txt writes them, stand for.
std::vector<Question> questions(std::string_view answers);

} // namespace cases
