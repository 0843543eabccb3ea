// check NAME -- COMMAND [ARGS...]: runs a version of the program NAME, in any language,
// on the project's dialogue cases and on generated answers, and says where its dialogue
// differs from the project's own.
#include "answers.hpp"
#include "cases.hpp"
#include "process.hpp"
#include "report.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace checker;

namespace {

constexpr std::size_t output_bound = std::size_t{64} * 1024 * 1024;

// How a person starts the checker, for the examples its messages give: `check`, or what
// the script that started it says (`./run --check`).
std::string invoked_as() {
    const char *as = std::getenv("CHECK_INVOKED_AS");
    return as != nullptr && *as != '\0' ? as : "check";
}

struct Options {
    bool all = false;
    bool quiet = false;
    bool json = false;
    std::uint64_t seed = 1;
    int generated = 50;
    double timeout = 5;
    std::string name;
    std::vector<std::string> command;
};

void usage(std::FILE *to) {
    const std::string as = invoked_as();
    std::fprintf(to, "Uso: %s [OPCOES] NOME -- COMANDO [ARGUMENTOS...]\n", as.c_str());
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
               "\n",
               to);
    std::fprintf(to,
                 "Exemplos: %s sum-two -- python3 soma.py\n"
                 "          %s divisors -- ./a.out\n",
                 as.c_str(), as.c_str());
    std::fputs("Status de saida: 0 todos os casos certos, 1 algum errado, 2 erro de uso.\n"
               "\n"
               "Programas:",
               to);
    for (const Program &program : programs()) {
        std::fprintf(to, " %.*s", static_cast<int>(program.name.size()), program.name.data());
    }
    std::fputs("\n", to);
}

// Output that cannot be written ends the checker; a reader that has gone, quietly.
void flush_or_end() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        if (errno != EPIPE) {
            std::fprintf(stderr, "check: erro ao escrever: %s\n", std::strerror(errno));
        }
        std::exit(2);
    }
}

[[noreturn]] void usage_error(const std::string &message) {
    std::fprintf(stderr, "check: %s; %s --help diz como usar\n", message.c_str(),
                 invoked_as().c_str());
    std::exit(2);
}

template <typename Number> Number number_option(std::string_view option, const char *text) {
    Number value{};
    const std::string_view word = text == nullptr ? "" : text;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc{} || end != word.data() + word.size()) {
        usage_error(std::string(option) + " pede um numero");
    }
    return value;
}

Options parse(int argc, char **argv) {
    Options options;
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
        } else if (word == "--quiet") {
            options.quiet = true;
        } else if (word == "--json") {
            options.json = true;
        } else if (word == "--seed") {
            options.seed = number_option<std::uint64_t>(word, at + 1 < argc ? argv[++at] : nullptr);
        } else if (word == "--generated") {
            options.generated = number_option<int>(word, at + 1 < argc ? argv[++at] : nullptr);
            if (options.generated < 0) {
                usage_error("--generated pede um numero de zero para cima");
            }
        } else if (word == "--timeout") {
            options.timeout = number_option<double>(word, at + 1 < argc ? argv[++at] : nullptr);
            if (!(options.timeout > 0 && options.timeout <= 86400)) {
                usage_error("--timeout pede segundos acima de zero");
            }
        } else if (word.starts_with("-")) {
            usage_error("opcao desconhecida '" + std::string(word) + "'");
        } else if (options.name.empty()) {
            options.name = word;
        } else {
            usage_error("o comando vem depois de --, como em: " + invoked_as() + " " +
                        options.name + " -- ./a.out");
        }
    }
    if (options.name.empty()) {
        usage_error("falta o nome do programa");
    }
    if (find_program(options.name) == nullptr) {
        usage_error("programa desconhecido '" + options.name + "'");
    }
    if (at == argc) {
        usage_error("falta --, e depois dele o comando, como em: " + invoked_as() + " " +
                    options.name + " -- ./a.out");
    }
    for (++at; at < argc; ++at) {
        options.command.push_back(argv[at]);
    }
    if (options.command.empty()) {
        usage_error("falta o comando depois de --");
    }
    return options;
}

} // namespace

int main(int argc, char **argv) {
    Options options = parse(argc, argv);
    const Program &program = *find_program(options.name);
    const auto limit = std::chrono::milliseconds(static_cast<long long>(options.timeout * 1000));

    // The table's cases first: the well-formed ones, or all of them.
    std::vector<Case> cases;
    std::set<std::string> inputs;
    for (const cases::Table &table : cases::all()) {
        for (const cases::Dialogue &dialogue : table.cases) {
            if (dialogue.program != program.name) {
                continue;
            }
            if (!options.all && (dialogue.status != 0 || !well_formed(program, dialogue.input))) {
                continue;
            }
            cases.push_back({std::string(table.suite) + "/" + dialogue.name, dialogue.input,
                             dialogue.output, dialogue.status});
            inputs.insert(dialogue.input);
        }
    }

    // Then generated answers, each dialogue as the project's own program writes it. The
    // time limit asked for is the checked version's: the project's program is held to the
    // usual one at least, so that a short limit or a slow start never blames it.
    const auto own_limit = std::max(limit, std::chrono::milliseconds(5000));
    const std::string own = process::program_file(process::own_folder(argv[0]), options.name);
    Answers answers(options.seed);
    int made = 0;
    for (int attempt = 0; made < options.generated && attempt < options.generated * 20; ++attempt) {
        std::string input = answers.next(program);
        if (!inputs.insert(input).second) {
            continue; // a program that asks little has few different answers
        }
        const process::Outcome reference =
            process::run({own}, input, own_limit, output_bound, process::Author::project);
        if (!reference.started) {
            std::fprintf(stderr, "check: o programa do projeto %s nao pode ser iniciado (%s): %s\n",
                         options.name.c_str(), own.c_str(), reference.start_error.c_str());
            return 2;
        }
        // Answers of the asked kind never make the project's program fail.
        if (reference.timed_out || reference.output_cut || reference.status != 0) {
            std::fprintf(stderr,
                         "check: o programa do projeto %s (%s) falhou com as respostas %s\n",
                         options.name.c_str(), own.c_str(), input.c_str());
            return 2;
        }
        ++made;
        char name[32];
        std::snprintf(name, sizeof name, "gerado/%d", made);
        cases.push_back({name, input, reference.output, reference.status});
    }

    Style style{!options.json && process::colour_terminal() &&
                    (std::getenv("NO_COLOR") == nullptr || *std::getenv("NO_COLOR") == '\0'),
                options.timeout, output_bound};
    int passed = 0;
    for (const Case &expected : cases) {
        const process::Outcome received =
            process::run(options.command, expected.input, limit, output_bound);
        if (!received.started) {
            std::fprintf(stderr, "check: o comando '%s' nao pode ser iniciado: %s\n",
                         options.command.front().c_str(), received.start_error.c_str());
            return 2;
        }
        const Verdict verdict = judge(expected, received);
        passed += verdict.kind == Kind::passed ? 1 : 0;
        if (options.json) {
            std::printf("%s\n", json(options.name, expected, received, verdict).c_str());
        } else if (!options.quiet && verdict.kind != Kind::passed) {
            std::printf("%s\n", report(expected, received, verdict, style).c_str());
        }
        flush_or_end();
    }
    if (!options.json) {
        const std::string summary = options.name + ": " + std::to_string(passed) + " de " +
                                    std::to_string(cases.size()) + " casos certos";
        const bool all_passed = passed == static_cast<int>(cases.size());
        if (style.colour) {
            std::printf("\x1b[1;%sm%s\x1b[0m\n", all_passed ? "32" : "31", summary.c_str());
        } else {
            std::printf("%s\n", summary.c_str());
        }
    }
    flush_or_end();
    return passed == static_cast<int>(cases.size()) ? 0 : 1;
}
