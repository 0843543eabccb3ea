// The one module's entry: runs the program named by the host as argv[0]. Each program's
// own main is compiled under another name (console_main_NAME), untouched.
#include <cstdlib>
#include <string_view>

#include "console/web-module.hpp"

#include "programs.inc" // CONSOLE_PROGRAM(name, entry) for each program, made by CMake

#define CONSOLE_PROGRAM(name, entry) int entry();
CONSOLE_PROGRAMS
#undef CONSOLE_PROGRAM

namespace {

struct Program {
    std::string_view name;
    int (*main)();
};

#define CONSOLE_PROGRAM(name, entry) {name, entry},
constexpr Program programs[] = {CONSOLE_PROGRAMS};
#undef CONSOLE_PROGRAM

} // namespace

int main(int, char **argv) {
    const std::string_view name = argv[0];
    for (const Program &program : programs) {
        if (program.name == name) {
            // A main that waited for input has been suspended on the way, and its return
            // would go nowhere: exit says the status and flushes, as the end of main does.
            std::exit(program.main());
        }
    }
    console::refuse_unknown_program();
    return 2;
}
