#include "grade.hpp"

#include "cases.hpp"
#include "mended.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace checker {

namespace {

// The processor time of the checker's children that have ended, -1 where unknown.
double children_seconds() {
#ifdef _WIN32
    return -1;
#else
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0) {
        return -1;
    }
    const auto seconds = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

struct Grading {
    const Program &program;
    const Settings &settings;
    const std::vector<std::string> &command;
    const CaseSeen &each;
    Grade grade;

    // Runs the version on one case; false when it could not start.
    bool run(const Case &project) {
        const double busy_before = children_seconds();
        const process::Outcome received =
            process::run(command, project.input, settings.limit, settings.output_bound);
        if (!received.started) {
            grade.error = "o comando '" + command.front() +
                          "' nao pode ser iniciado: " + received.start_error;
            return false;
        }
        Verdict verdict = judge(project, received);
        const Case *expected = &project;
        // A version may give the exercise's own verdict where the project mends it: it
        // is held to that, and where it fails both, to the one it follows further.
        std::optional<Literal> literal;
        if (verdict.kind != Difference::none &&
            (literal = literal_case(program, project)).has_value()) {
            Verdict literal_verdict = judge(literal->expected, received);
            if (literal_verdict.kind == Difference::none ||
                (literal_verdict.line != 0 && literal_verdict.offset > verdict.offset)) {
                literal_verdict.rule = literal->rule;
                verdict = literal_verdict;
                expected = &literal->expected;
            }
        }
        if (received.timed_out && busy_before >= 0) {
            verdict.busy_seconds = children_seconds() - busy_before;
        }
        if (settings.screen_lines && verdict.line != 0) {
            verdict.screen_line = screen_line(*expected, verdict);
        }
        if (verdict.kind == Difference::none) {
            ++grade.passed;
        } else if (grade.first == Difference::none) {
            grade.first = verdict.kind;
        }
        grade.cases.push_back({expected->name, verdict});
        if (each) {
            each(*expected, received, verdict);
        }
        return true;
    }

    // The line of the first difference on a terminal, where every answer typed is
    // echoed with its line feed at the place its question waits: where the project's
    // own program stops, given only the answers before it. 0 when it cannot be told.
    std::size_t screen_line(const Case &expected, const Verdict &verdict) {
        std::vector<std::size_t> ends; // of each answer's line in the input
        for (std::size_t feed = expected.input.find('\n'); feed != std::string::npos;
             feed = expected.input.find('\n', feed + 1)) {
            ends.push_back(feed + 1);
        }
        if (ends.empty() || ends.back() != expected.input.size() || settings.own.empty()) {
            return 0;
        }
        const auto limit = std::max(settings.limit, std::chrono::milliseconds(5000));
        // How many answers are echoed before the first difference: answer k is, when
        // the program asks for it at or before that byte.
        std::size_t low = 0, high = ends.size();
        while (low < high) {
            const std::size_t given = low + (high - low) / 2;
            const process::Outcome asked = process::run(
                {settings.own}, expected.input.substr(0, given == 0 ? 0 : ends[given - 1]), limit,
                settings.output_bound, process::Author::project);
            if (!asked.started || asked.timed_out || asked.output_cut) {
                return 0;
            }
            // Where it asks, by line and column, which the exercise's own verdicts keep.
            const std::string_view before = asked.output;
            const auto line =
                static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
            const std::size_t column = before.size() - (before.rfind('\n') + 1) + 1;
            if (line < verdict.line || (line == verdict.line && column <= verdict.column)) {
                low = given + 1;
            } else {
                high = given;
            }
        }
        return verdict.line + low;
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
