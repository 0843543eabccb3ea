#include "grade.hpp"

#include "cases.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

namespace checker {

namespace {

struct Grading {
    const Program &program;
    const Settings &settings;
    const std::vector<std::string> &command;
    const CaseSeen &each;
    Grade grade;

    // Runs the version on one case; false when it could not start.
    bool run(const Case &expected) {
        const process::Outcome received =
            process::run(command, expected.input, settings.limit, settings.output_bound);
        if (!received.started) {
            grade.error = "o comando '" + command.front() +
                          "' nao pode ser iniciado: " + received.start_error;
            return false;
        }
        const Verdict verdict = judge(expected, received);
        if (verdict.kind == Difference::none) {
            ++grade.passed;
        } else if (grade.first == Difference::none) {
            grade.first = verdict.kind;
        }
        grade.cases.push_back({expected.name, verdict});
        if (each) {
            each(expected, received, verdict);
        }
        return true;
    }

    // The dialogue the project's own program writes for the answers, or nothing
    // when it fails (and says why in the grade).
    bool own_dialogue(Case &made) {
        // The time limit asked for is the checked version's: the project's program is held
        // to the usual one at least, so that a short limit or a slow start never blames it.
        const auto limit = std::max(settings.limit, std::chrono::milliseconds(5000));
        const process::Outcome reference = process::run(
            {settings.own}, made.input, limit, settings.output_bound, process::Author::project);
        if (!reference.started) {
            grade.error = "o programa do projeto " + std::string(program.name) +
                          " nao pode ser iniciado (" + settings.own + "): " + reference.start_error;
            return false;
        }
        // Answers of the asked kind never make the project's program fail.
        if (reference.timed_out || reference.output_cut || reference.status != 0) {
            grade.error = "o programa do projeto " + std::string(program.name) + " (" +
                          settings.own + ") falhou com as respostas " + made.input;
            return false;
        }
        made.output = reference.output;
        made.status = reference.status;
        return true;
    }
};

} // namespace

Grade grade(const Program &program, const Settings &settings,
            const std::vector<std::string> &command, const CaseSeen &each) {
    Grading grading{program, settings, command, each, {}};

    // The table's cases first: the well-formed ones, or all of them.
    std::set<std::string> inputs;
    for (const cases::Table &table : cases::all()) {
        for (const cases::Dialogue &dialogue : table.cases) {
            if (dialogue.program != program.name) {
                continue;
            }
            Case expected{std::string(table.suite) + "/" + dialogue.name, dialogue.input.str(), "",
                          dialogue.status};
            if (!settings.all && (dialogue.status != 0 || !well_formed(program, expected.input))) {
                continue;
            }
            expected.output = dialogue.output.str();
            inputs.insert(expected.input);
            if (!grading.run(expected)) {
                return grading.grade;
            }
        }
    }

    // Then generated answers, each dialogue as the project's own program writes it.
    Answers answers(settings.seed);
    int made = 0;
    for (long long attempt = 0; made < settings.generated && attempt < 20LL * settings.generated;
         ++attempt) {
        Case expected{"", answers.next(program), "", 0};
        if (!inputs.insert(expected.input).second) {
            continue; // a program that asks little has few different answers
        }
        if (!grading.own_dialogue(expected)) {
            return grading.grade;
        }
        ++made;
        expected.name = "gerado/" + std::to_string(made);
        if (!grading.run(expected)) {
            return grading.grade;
        }
    }
    return grading.grade;
}

} // namespace checker
