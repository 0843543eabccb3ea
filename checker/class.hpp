// check --class FOLDER NAME [-- COMMAND]: every learner's version in a folder, each
// checked by the checker itself as one version alone would be, several at once and each
// within a budget of time; then a table of the class, and the same for other tools as
// CSV or as JUnit XML.
#pragma once

#include <string>
#include <vector>

namespace checker {

struct ClassOptions {
    std::string folder;
    std::string name;                   // the program the versions are of
    std::vector<std::string> command;   // `{}` for each version's path; empty: by its kind
    std::vector<std::string> passed_on; // the options each version's check is given
    int jobs = 0;                       // versions checked at once; 0: one per core
    double budget = 60;                 // seconds for one version, its compiling included
    std::string csv;
    std::string junit;
};

// Checks the class; says why it cannot on standard error. Its exit status: 0 when every
// version passes every case, 1 when any fails, 2 when the class cannot be checked.
int check_class(const ClassOptions &options, const char *argv0);

} // namespace checker
