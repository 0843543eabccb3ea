// What a class's check found, version by version and case by case, and its reports: a
// table for the teacher, CSV for a spreadsheet, JUnit XML for the tools that read tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace checker::grading {

struct CaseResult {
    std::string name;    // the table's suite and case, or gerado/N
    std::string answers; // the answers typed
    bool passed = false;
    std::string kind;    // the checker's kind, or one of the class's below
    std::string message; // what differs, in words
    std::string error;   // the version's standard error in that case
};

// The kinds a case gets when the version did not run it.
inline constexpr std::string_view not_run = "nao-rodou";              // its budget ran out
inline constexpr std::string_view not_compiled = "nao-compilou";      // a compile error
inline constexpr std::string_view not_started = "nao-iniciou";        // it cannot start
inline constexpr std::string_view unknown_kind = "tipo-desconhecido"; // no way to run it

struct VersionResult {
    std::string name;    // its file's or its folder's name in the class's folder
    std::string trouble; // why it was not checked, with the compiler's words if any
    bool out_of_budget = false;
    double seconds = 0;            // its time, compiling included
    std::vector<CaseResult> cases; // every case, those not run included

    int passed() const;
    // The first case that did not pass, or null.
    const CaseResult *first_failure() const;
};

// A case as the checker writes it with --json, one object on a line; false when the line
// holds no case.
bool read_case(std::string_view line, CaseResult *result);

// A case that the version never ran, of one of the kinds above.
CaseResult unrun_case(const CaseResult &reference, std::string_view kind, double budget);

// One row a version, then one summary line.
std::string table(const std::string &program, const std::vector<VersionResult> &versions,
                  double budget);
std::string csv(const std::vector<VersionResult> &versions, double budget);
std::string junit(const std::string &program, const std::vector<VersionResult> &versions);

} // namespace checker::grading
