// check NAME -- COMMAND [ARGS...]: runs a version of the program NAME, in any language,
// on the project's dialogue cases and on generated answers, and says where its dialogue
// differs from the project's own.
#include "answers.hpp"
#include "class.hpp"
#include "detail/platform.hpp" // the system's error texts in Portuguese, as the frame says them
#include "grade.hpp"
#include "names.hpp"
#include "process.hpp"
#include "report.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace checker;

namespace {

// The bound is 64 * 1024 * 1024 = 67108864 bytes. main gives the same value to the settings of the
// run and to the style of the report, so both speak of one limit.
constexpr std::size_t output_bound = std::size_t{64} * 1024 * 1024;
// A million cases of a few answers each run for hours already; a day is the longest case.
constexpr std::uint64_t most_generated = 1000000;
// Bounds both --timeout and --budget. It also keeps the conversion in main small: 86400 seconds
// are 86400000 milliseconds, far inside a long long.
constexpr int longest_timeout = 86400;

// How a person starts the checker, for the examples its messages give: `check`, or what
// the script that started it says (`./run --check`).
std::string invoked_as() {
    // A variable that is set but empty counts as not set, so a message cannot begin with a blank
    // where the command should be. The null test has to come first, since the second test reads
    // through the pointer.
    const char *as = std::getenv("CHECK_INVOKED_AS");
    return as != nullptr && *as != '\0' ? as : "check";
}

// What parse hands to main. When grading holds a value, main reads nothing else here; when it is
// empty, parse has made sure that name is a known program and that command has at least one word.
struct Options {
    bool all = false;
    bool quiet = false;
    bool json = false;
    std::uint64_t seed = 1;
    int generated = 50;
    double timeout = 5;
    std::string name;
    std::vector<std::string> command;
    std::optional<ClassOptions> grading; // --class: a folder of versions
};

// Takes the stream as a parameter; --help sends it to stdout and then exits with 0. The parts that
// name the command go through fprintf and the fixed text through fputs, where a percent sign would
// need no escaping.
void usage(std::FILE *to) {
    const std::string as = invoked_as();
    std::fprintf(to,
                 "Uso: %s [OPCOES] NOME -- COMANDO [ARGUMENTOS...]\n"
                 "     %s --class PASTA [OPCOES] NOME [-- COMANDO {} ...]\n",
                 as.c_str(), as.c_str());
    std::fputs("Roda COMANDO, a sua versao do programa NOME, com as respostas de cada caso na\n"
               "entrada (sem terminal) e compara a saida, byte a byte, e o status de saida com\n"
               "os do programa do projeto. A saida de erro eh mostrada, nunca comparada.\n"
               "\n"
               "  --all            inclui os casos de respostas invalidas\n"
               "  --generated N    N casos de respostas geradas (50 se omitido)\n"
               "  --seed N         a semente das respostas geradas (1 se omitida)\n"
               "  --timeout S      segundos que cada caso pode durar (5 se omitido)\n"
               "  --quiet          so a linha do resumo\n"
               "  --json           um objeto JSON por caso, uma linha cada\n"
               "  --help           este texto\n"
               "\n"
               "Uma turma: cada arquivo ou subpasta de PASTA eh a versao de um aluno, rodada\n"
               "pelo tipo (.py, .js, .sh, .java, .c, .cpp, um executavel) ou por COMANDO, em\n"
               "que {} eh o caminho da versao. No fim, uma tabela: uma linha por aluno.\n"
               "  --jobs N         N versoes ao mesmo tempo (uma por nucleo se omitido)\n"
               "  --budget S       segundos para cada versao, compilar incluido (60 se omitido)\n"
               "  --csv ARQUIVO    a tabela tambem em CSV\n"
               "  --junit ARQUIVO  cada caso de cada aluno em JUnit XML\n"
               "\n",
               to);
    std::fprintf(to,
                 "Exemplos: %s sum-two -- python3 soma.py\n"
                 "          %s divisors -- ./a.out\n"
                 "          %s --class turma sum-two --csv notas.csv\n",
                 as.c_str(), as.c_str(), as.c_str());
    std::fputs("Status de saida: 0 todos os casos certos, 1 algum errado, 2 erro de uso.\n"
               "\n"
               "Programas:",
               to);
    for (const Program &program : programs()) {
        // A string_view need not end in a null byte, so the length goes along as the precision,
        // which printf takes as an int.
        std::fprintf(to, " %.*s", static_cast<int>(program.name.size()), program.name.data());
    }
    std::fputs("\n", to);
}

// Output that cannot be written ends the checker; a reader that has gone, quietly.
void flush_or_end() {
    // ferror stays set after an earlier printf has failed, so a lost line is noticed even when
    // this flush has nothing left to write. Both ways out end with status 2, so a broken output is
    // not taken for a wrong answer, which is 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        if (errno != EPIPE) {
            const std::string_view why = console::platform::error_text(errno);
            std::fprintf(stderr, "check: erro ao escrever: %.*s\n", static_cast<int>(why.size()),
                         why.data());
        }
        std::exit(2);
    }
}

// The line that stands for the cases that failed as the first did: their names, the
// first few.
std::string same_as(const std::string &first, const std::vector<std::string> &others) {
    // At most eight names are written and the rest are counted: with ten others, the line lists
    // eight and ends in " e mais 2". The caller passes a list that is not empty; the singular
    // wording is chosen for exactly one.
    constexpr std::size_t named = 8;
    std::string text = "o mesmo que " + first + " em " + std::to_string(others.size()) +
                       (others.size() == 1 ? " outro caso: " : " outros casos: ");
    for (std::size_t at = 0; at < others.size() && at < named; ++at) {
        text += (at == 0 ? "" : ", ") + others[at];
    }
    if (others.size() > named) {
        text += " e mais " + std::to_string(others.size() - named);
    }
    return text;
}

// Does not return, and parse depends on that: after a failed check it goes straight on as if the
// value were good, with no return of its own.
[[noreturn]] void usage_error(const std::string &message) {
    std::fprintf(stderr, "check: %s; %s --help diz como usar\n", message.c_str(),
                 invoked_as().c_str());
    std::exit(2);
}

// The whole word must be the number. from_chars stops at the first character that does not fit, so
// "5x" leaves end short of the word's end and is refused; so are an empty word, a missing one
// (null), a value too large for Number, and "-1" for an unsigned type. It ignores the locale, so
// the decimal sign is a point everywhere.
template <typename Number> Number number_option(std::string_view option, const char *text) {
    Number value{};
    const std::string_view word = text == nullptr ? "" : text;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc{} || end != word.data() + word.size()) {
        usage_error(std::string(option) + " pede um numero");
    }
    return value;
}

// The word after an option, which it needs.
const char *option_value(std::string_view option, int argc, char **argv, int *at) {
    if (*at + 1 >= argc) {
        usage_error(std::string(option) + " pede um valor");
    }
    // Moves the caller's index onto the value, so that the loop's own ++at then steps past it. The
    // value is taken as it stands, even if it begins with a dash.
    return argv[++*at];
}

// Reads the words up to --, then checks the name, then the command, and last what depends on the
// mode. Failures leave through usage_error, so Options that come back have passed the checks and
// main does not repeat them.
Options parse(int argc, char **argv) {
    Options options;
    ClassOptions grading;
    bool in_class = false;
    std::vector<std::string_view> class_only; // the options that need --class
    // Declared outside the loop because where it stops is used afterwards: below argc means that
    // -- was found there.
    int at = 1;
    for (; at < argc; ++at) {
        const std::string_view word = argv[at];
        if (word == "--") {
            break;
        }
        if (word == "-h" || word == "--help") {
            usage(stdout);
            std::exit(0);
        } else if (word == "--all") {
            options.all = true;
            // Options that also matter to the run of one version are kept as typed in passed_on,
            // which reaches check_class with the rest of grading. --quiet and --json are not kept,
            // since they are refused together with --class.
            grading.passed_on.emplace_back(word);
        } else if (word == "--quiet") {
            options.quiet = true;
        } else if (word == "--json") {
            options.json = true;
        } else if (word == "--seed") {
            // A missing value goes in as null, which number_option refuses. Once it has returned,
            // argv[at] is therefore the value itself, and the next line can copy it.
            options.seed = number_option<std::uint64_t>(word, at + 1 < argc ? argv[++at] : nullptr);
            grading.passed_on.insert(grading.passed_on.end(), {std::string(word), argv[at]});
        } else if (word == "--generated") {
            const std::uint64_t generated =
                number_option<std::uint64_t>(word, at + 1 < argc ? argv[++at] : nullptr);
            // Compared while still 64 bits wide, before the cast to int: 4294967297 would
            // otherwise typically narrow to 1 and pass as a small count.
            if (generated > most_generated) {
                usage_error("--generated pede de 0 a " + std::to_string(most_generated) + " casos");
            }
            options.generated = static_cast<int>(generated);
            grading.passed_on.insert(grading.passed_on.end(), {std::string(word), argv[at]});
        } else if (word == "--timeout") {
            options.timeout = number_option<double>(word, at + 1 < argc ? argv[++at] : nullptr);
            // Written as a negated range so that NaN is refused too: from_chars reads "nan" as a
            // double, and both comparisons are then false.
            if (!(options.timeout > 0 && options.timeout <= longest_timeout)) {
                usage_error("--timeout pede segundos acima de zero, ate " +
                            std::to_string(longest_timeout) + " (um dia)");
            }
            grading.passed_on.insert(grading.passed_on.end(), {std::string(word), argv[at]});
        } else if (word == "--class") {
            grading.folder = option_value(word, argc, argv, &at);
            // Kept apart from the folder's text, so that --class with an empty argument still
            // selects this mode.
            in_class = true;
        } else if (word == "--jobs") {
            grading.jobs = number_option<int>(word, at + 1 < argc ? argv[++at] : nullptr);
            // Read as a signed int, so that 0 and -1 both get this message and not the one for a
            // word that is no number.
            if (grading.jobs < 1) {
                usage_error("--jobs pede um numero de 1 para cima");
            }
            // The views point into argv, which lasts as long as the program. The order is that of
            // typing, so the message further down names the first such option.
            class_only.push_back(word);
        } else if (word == "--budget") {
            grading.budget = number_option<double>(word, at + 1 < argc ? argv[++at] : nullptr);
            if (!(grading.budget > 0 && grading.budget <= longest_timeout)) {
                usage_error("--budget pede segundos acima de zero, ate " +
                            std::to_string(longest_timeout) + " (um dia)");
            }
            class_only.push_back(word);
        } else if (word == "--csv") {
            grading.csv = option_value(word, argc, argv, &at);
            class_only.push_back(word);
        } else if (word == "--junit") {
            grading.junit = option_value(word, argc, argv, &at);
            class_only.push_back(word);
        } else if (word.starts_with("-")) {
            // Must stay after the known options, since it takes every other word that begins with
            // a dash. A program's name can therefore not begin with one.
            usage_error("opcao desconhecida '" + std::string(word) + "'");
        } else if (options.name.empty()) {
            // The first plain word is the name; a second one usually means a command typed without
            // --, which is what the next message explains.
            options.name = word;
        } else {
            usage_error("o comando vem depois de --, como em: " + invoked_as() + " " +
                        options.name + " -- ./a.out");
        }
    }
    if (options.name.empty()) {
        usage_error("falta o nome do programa");
    }
    // This check is what lets main dereference the result of find_program without testing it.
    if (find_program(options.name) == nullptr) {
        std::string nearest;
        for (const std::string &name : nearest_names(options.name)) {
            nearest += (nearest.empty() ? "" : ", ") + name;
        }
        usage_error("programa desconhecido '" + options.name + "'" +
                    (nearest.empty() ? "" : " (voce quis dizer " + nearest + "?)"));
    }
    // The loop above stops short of argc only at its break on --.
    const bool dashes = at < argc;
    // The first ++at steps over -- itself. Without one, at is already argc, goes one beyond it,
    // and the loop does not run.
    for (++at; at < argc; ++at) {
        options.command.push_back(argv[at]);
    }
    // A -- with nothing after it is wrong in both modes, so it is refused here. No -- at all is
    // accepted with --class, and is refused at the end for a single version.
    if (dashes && options.command.empty()) {
        usage_error("falta o comando depois de --");
    }
    if (in_class) {
        grading.name = options.name;
        grading.command = options.command;
        if (options.json || options.quiet) {
            usage_error(
                std::string(options.json ? "--json" : "--quiet") +
                " nao vale com --class, que escreve uma tabela; para outro programa ler, use "
                "--csv ou --junit");
        }
        // A command, when given, needs {} somewhere in at least one word; it may be part of a
        // longer word, as in --file={}. An empty command skips the check.
        if (!grading.command.empty() && std::none_of(grading.command.begin(), grading.command.end(),
                                                     [](const std::string &word) {
                                                         return word.find("{}") !=
                                                                std::string::npos;
                                                     })) {
            usage_error(
                "o comando de uma turma leva {} no lugar de cada versao, como em: " + invoked_as() +
                " --class " + grading.folder + " " + options.name + " -- python3 {}");
        }
        // Copied last, when name and command are in place. The return comes before the test of
        // class_only, which would refuse the very options this mode allows.
        options.grading = grading;
        return options;
    }
    if (!class_only.empty()) {
        usage_error(std::string(class_only.front()) + " vale so com --class PASTA");
    }
    if (!dashes) {
        usage_error("falta --, e depois dele o comando, como em: " + invoked_as() + " " +
                    options.name + " -- ./a.out");
    }
    return options;
}

} // namespace

// A class is handed over whole to check_class. For one version, grade calls back with the cases,
// which are printed or counted as they come; the repeats, the notes and the summary follow. The
// status is 0 or 1 by the result, 2 when the check itself could not be done.
int main(int argc, char **argv) {
    const Options options = parse(argc, argv);
    if (options.grading) {
        return check_class(*options.grading, argv[0]);
    }
    const Program &program = *find_program(options.name);
    Settings settings;
    settings.all = options.all;
    settings.generated = options.generated;
    settings.seed = options.seed;
    // Seconds become whole milliseconds, the rest being cut off: 0.25 gives 250.
    settings.limit = std::chrono::milliseconds(static_cast<long long>(options.timeout * 1000));
    settings.output_bound = output_bound;
    settings.own = process::program_file(process::own_folder(argv[0]), options.name);

    // Colour needs a terminal that shows it, no --json, and NO_COLOR unset or empty.
    const Style style{!options.json && process::colour_terminal() &&
                          (std::getenv("NO_COLOR") == nullptr || *std::getenv("NO_COLOR") == '\0'),
                      options.timeout, output_bound};
    settings.screen_lines = !options.quiet;
    // A difference seen before is not reported again: its first case names the others.
    struct Group {
        std::string first;
        std::vector<std::string> others;
    };
    // Maps the text of a difference to its place in groups. An index is kept, not a pointer,
    // because groups moves its elements as it grows; groups itself keeps the order in which
    // differences first appeared.
    std::map<std::string, std::size_t> group_of;
    std::vector<Group> groups;
    // Keyed by the rule's address, so cases are counted together when their verdicts point to the
    // same object.
    std::map<const Mended *, std::size_t> by_rule;
    // The callback works on the locals above by reference, so it must not be kept beyond this
    // call.
    const Grade grade = checker::grade(
        program, settings, options.command,
        [&](const Case &expected, const process::Outcome &received, const Verdict &verdict) {
            // The case passes and still names a rule: it is counted for the note at the end and
            // not reported as a difference.
            if (verdict.kind == Difference::none && verdict.rule != nullptr) {
                ++by_rule[verdict.rule];
            }
            if (options.json) {
                // With --json every case that arrives is written, the right ones too.
                std::printf("%s\n", json(options.name, expected, received, verdict).c_str());
            } else if (!options.quiet && verdict.kind != Difference::none) {
                const Block block = report_block(expected, received, verdict, style);
                // The key leaves out the title and the answers, so cases that fail alike on
                // different answers fall together. groups.size() is the index that push_back is
                // about to fill; for a key already there, emplace changes nothing and gives back
                // the old index.
                const auto [group, fresh] =
                    group_of.emplace(block.headline + block.details, groups.size());
                if (fresh) {
                    groups.push_back({expected.name, {}});
                    std::printf("%s%s%s%s\n", block.title.c_str(), block.headline.c_str(),
                                block.answers.c_str(), block.details.c_str());
                } else {
                    groups[group->second].others.push_back(expected.name);
                }
            }
            // Flushed after each case, so that a reader sees the progress, and a reader that has
            // gone ends the run here and not after all the cases.
            flush_or_end();
        });
    // Cases may have been printed by now; the summary is left out, since its counts would not
    // cover the whole run.
    if (!grade.error.empty()) {
        std::fprintf(stderr, "check: %s\n", grade.error.c_str());
        return 2;
    }
    if (!options.json && !options.quiet) {
        for (const Group &group : groups) {
            if (!group.others.empty()) {
                std::printf("%s\n", same_as(group.first, group.others).c_str());
            }
        }
        for (const auto &[rule, count] : by_rule) {
            std::printf("nota: em %zu %s a versao seguiu a regra do enunciado, %s; o projeto %s "
                        "(veja docs/behaviour.md). Contados como certos.\n",
                        count, count == 1 ? "caso" : "casos", rule->followed, rule->instead);
        }
    }
    const bool all_passed = grade.passed == grade.cases.size();
    if (!options.json) {
        const std::string summary = options.name + ": " + std::to_string(grade.passed) + " de " +
                                    std::to_string(grade.cases.size()) + " casos certos";
        if (style.colour) {
            // Bold, with 32 for green and 31 for red; the closing sequence resets the terminal for
            // whatever is written next.
            std::printf("\x1b[1;%sm%s\x1b[0m\n", all_passed ? "32" : "31", summary.c_str());
        } else {
            std::printf("%s\n", summary.c_str());
        }
    }
    // Has to come before the return: a summary that could not be written then ends with 2 and not
    // with the status of the result.
    flush_or_end();
    return all_passed ? 0 : 1;
}
