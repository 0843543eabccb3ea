/*
 * Checks a folder of learners' versions by running the checker itself as a helper process for one
 * version at a time per slot, several slots at once, and reports on the whole class. Each entry of
 * the folder first becomes a Plan, holding a compile command, a run command or the trouble that
 * rules both out. One polling loop then starts helpers, ends those past their budget and reads
 * their output files, moving a compiled version on to its check. The project's own program goes
 * through the same loop as an extra, last index, and its cases fill in whatever a version did not
 * reach. Signal handlers share a single flag with that loop, so stopping, clean-up and removal of
 * the work folder all happen in ordinary code.
 */
#include "class.hpp"

#include "class-report.hpp"
#include "jobs.hpp"
#include "process.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <system_error>
#include <thread>

namespace checker {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using grading::CaseResult;
using grading::VersionResult;

// How a version is checked: compiled first or not, then the command that starts it.
struct Plan {
    // The entry's name in the class's folder, extension included; it becomes the name of the
    // version's result.
    std::string name;
    std::vector<std::string> compile; // the compiler's command, when it needs one
    std::vector<std::string> command; // what the checker runs for each case
    // Empty means the version can run: check_class queues a plan on that test alone, so a plan
    // with no command must set this.
    std::string trouble;              // why it cannot be run, when it cannot
};

enum class Language { python, node, shell, java, c, cpp };

struct Source {
    std::string_view extension;
    Language language;
};

// Extensions are written in lower case with their dot, since language_of lowers the file's
// extension before comparing and the path library keeps the dot. An extension added here also
// makes plan_version count such files as sources in a folder.
constexpr Source sources[] = {
    {".py", Language::python}, {".js", Language::node}, {".sh", Language::shell},
    {".java", Language::java}, {".c", Language::c},     {".cpp", Language::cpp},
    {".cc", Language::cpp},    {".cxx", Language::cpp},
};

std::string lowered(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values, which plain
    // char can give for accented letters.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Goes by the last extension alone, whatever its capitals: "Soma.PY" gives ".py" and so python,
// while "soma.py.txt" gives ".txt" and nothing. An empty result means the file is not a source,
// and callers then ask whether it runs by itself.
std::optional<Language> language_of(const fs::path &file) {
    const std::string extension = lowered(file.extension().string());
    for (const Source &source : sources) {
        if (source.extension == extension) {
            return source.language;
        }
    }
    return std::nullopt;
}

// A compiler as the environment names it (CC="gcc -std=c99"), else the system's own.
std::vector<std::string> compiler(const char *variable, const char *usual) {
    const char *named = std::getenv(variable);
    // A variable that is set but empty counts as unset, so the command does not come out with no
    // words.
    std::istringstream words(named != nullptr && *named != '\0' ? named : usual);
    std::vector<std::string> command;
    for (std::string word; words >> word;) {
        command.push_back(word);
    }
    return command;
}

// A file that is missing or cannot be opened reads as empty text, with no error. Callers lean on
// this: output a helper never wrote simply yields no lines and no message. Binary mode keeps the
// bytes as they are, so lines_of has to drop the CR itself.
std::string read_file(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The class a Java source is run by: its public class, which javac wants in a file of
// that name, else its first class.
std::string java_class(const fs::path &source) {
    const std::string text = read_file(source);
    std::smatch found;
    // The public class is searched for over the whole text before the plain pattern is tried, so a
    // helper class declared above it does not win. With "class No" followed by "public class
    // Lista", the name is Lista. Group 1 is the bare name in both patterns.
    if (std::regex_search(
            text, found,
            std::regex(R"(\bpublic\s+(?:final\s+|abstract\s+)*class\s+([A-Za-z_$][\w$]*))")) ||
        std::regex_search(text, found, std::regex(R"(\bclass\s+([A-Za-z_$][\w$]*))"))) {
        return found[1];
    }
    // With no class found, the file's own name is used, so there is still a command to run and
    // javac can explain what is wrong.
    return source.stem().string();
}

// A version of one language, built in its own folder when it needs building.
void plan_language(Plan &plan, Language language, const std::vector<fs::path> &files,
                   const fs::path &build) {
    // The list must not be empty. Python, Node, shell and Java use its first file alone, while C
    // and C++ compile the whole list.
    const std::string first = files.front().string();
    const std::string program = (build / jobs::executable_name("versao")).string();
    switch (language) {
    case Language::python:
        plan.command = {jobs::python(), first};
        return;
    case Language::node:
        plan.command = {"node", first};
        return;
    case Language::shell:
        plan.command = {"sh", first};
        return;
    case Language::c:
    case Language::cpp:
        plan.compile = language == Language::c ? compiler("CC", jobs::c_compiler())
                                               : compiler("CXX", jobs::cpp_compiler());
        for (const fs::path &file : files) {
            plan.compile.push_back(file.string());
        }
        // The output goes in the version's own build folder, so versions compiled at the same time
        // cannot overwrite one another, and the learner's folder stays as it was.
        plan.compile.insert(plan.compile.end(), {"-o", program});
        if (language == Language::c) {
            // It comes after the sources because a linker that reads its arguments in order takes
            // from a library only what earlier files have already asked for.
            plan.compile.push_back("-lm"); // math.h, which Linux keeps apart
        }
        plan.command = {program};
        return;
    case Language::java: {
        // A copy named after its class, which javac asks for; the classes it uses from
        // the same folder are found there.
        const std::string name = java_class(files.front());
        // For a file "ex1.java" holding "public class Lista", the copy is src/Lista.java under the
        // build folder. The learner's file is not renamed.
        const fs::path copy = build / "src" / (name + ".java");
        std::error_code error;
        fs::create_directories(copy.parent_path(), error);
        // Errors of the folder and of the copy are not handled here: without the copy javac fails,
        // and its words become the version's trouble.
        fs::copy_file(files.front(), copy, fs::copy_options::overwrite_existing, error);
        plan.compile = {"javac",
                        "-encoding",
                        "UTF-8",
                        "-d",
                        (build / "classes").string(),
                        "-sourcepath",
                        files.front().parent_path().string(),
                        copy.string()};
        plan.command = {"java", "-cp", (build / "classes").string(), name};
        return;
    }
    }
}

// How a file or a folder of the class is checked. A folder holds one learner's version:
// its sources, all compiled together when they are C or C++, else its one source or its
// main.*; a folder of only programs, its one program.
Plan plan_version(const fs::path &entry, const fs::path &build) {
    // Starts with the name alone. The branches below fill in either the commands or the trouble,
    // which is how the caller tells the two apart.
    Plan plan{entry.filename().string(), {}, {}, {}};
    std::error_code error;
    // A single file needs no choosing. Its extension is tried before asking whether it runs by
    // itself, so a script marked executable is still run through its interpreter.
    if (!fs::is_directory(entry, error)) {
        if (const auto language = language_of(entry)) {
            plan_language(plan, *language, {entry}, build);
        } else if (jobs::runs_by_itself(entry.string())) {
            plan.command = {entry.string()};
        } else {
            plan.trouble = "nao eh de um tipo que o verificador rode (.py, .js, .sh, .java, .c, "
                           ".cpp, um executavel); um comando roda qualquer um: -- COMANDO {}";
        }
        return plan;
    }
    std::vector<fs::path> source_files;
    std::vector<fs::path> programs;
    for (const fs::directory_entry &file : fs::directory_iterator(entry, error)) {
        const std::string name = file.path().filename().string();
        // Hidden files and subfolders are passed over, so what an editor or a system leaves beside
        // the sources does not count as a second source.
        if (name.starts_with(".") || !file.is_regular_file(error)) {
            continue;
        }
        if (language_of(file.path())) {
            source_files.push_back(file.path());
        } else if (jobs::runs_by_itself(file.path().string())) {
            programs.push_back(file.path());
        }
    }
    // Directory order is unspecified; sorting gives the compiler the same order of files on every
    // run.
    std::sort(source_files.begin(), source_files.end());
    std::sort(programs.begin(), programs.end());
    const bool all_compiled =
        !source_files.empty() &&
        std::all_of(source_files.begin(), source_files.end(), [](const fs::path &file) {
            // The dereference holds because source_files takes in only files for which language_of
            // found a language.
            const Language language = *language_of(file);
            return language == Language::c || language == Language::cpp;
        });
    // One C++ file turns the whole folder to the C++ compiler: a.c with b.cpp is built by CXX, and
    // two .c files by CC. A folder that mixes C with, say, Python does not come here and needs a
    // main.* below.
    if (all_compiled) {
        const bool any_cpp =
            std::any_of(source_files.begin(), source_files.end(),
                        [](const fs::path &file) { return *language_of(file) == Language::cpp; });
        plan_language(plan, any_cpp ? Language::cpp : Language::c, source_files, build);
        return plan;
    }
    // Programs count only when there is no source at all, so an executable left beside its source
    // is not taken for the version.
    const std::vector<fs::path> &candidates = source_files.empty() ? programs : source_files;
    std::vector<fs::path> mains;
    for (const fs::path &file : candidates) {
        if (lowered(file.stem().string()) == "main") {
            mains.push_back(file);
        }
    }
    // A lone candidate is taken whatever its name. Otherwise exactly one must be named main:
    // main.py with util.py runs main.py, while main.py with main.js leaves two and the folder is
    // refused.
    const std::vector<fs::path> &chosen = candidates.size() == 1 ? candidates : mains;
    if (chosen.size() != 1) {
        plan.trouble =
            candidates.empty()
                ? "a pasta nao tem fonte nem programa que o verificador rode"
                : "a pasta tem mais de um fonte e nenhum main.*: deixe um so, ou um main";
    } else if (const auto language = language_of(chosen.front())) {
        plan_language(plan, *language, {chosen.front()}, build);
    } else {
        plan.command = {chosen.front().string()};
    }
    return plan;
}

// `{}` in each word of the teacher's command stands for the version's path.
std::vector<std::string> with_path(std::vector<std::string> command, const std::string &path) {
    for (std::string &word : command) {
        // The search goes on after the path just put in, not at its start, so a path that itself
        // contains "{}" is not expanded again without end. A word may hold the mark more than
        // once, or inside other text, as in "--file={}".
        for (std::size_t at = word.find("{}"); at != std::string::npos;
             at = word.find("{}", at + path.size())) {
            word.replace(at, 2, path);
        }
    }
    return command;
}

// The signal's number, or 0 while none has come. This type, volatile, is what a handler may write
// safely; the loop in check_class reads it on each pass.
volatile std::sig_atomic_t stopped_by = 0;

// Only records the signal. Ending helpers and deleting files are not allowed inside a handler, so
// check_class does both once it sees the flag.
extern "C" void stop(int signal) { stopped_by = signal; }

// A helper running for a version, or for the project's own program (which gives the
// list of cases): compiling it first, then checking it.
struct Running {
    std::size_t version; // its index, or the reference's
    bool compiling = false;
    jobs::Job job;
    // The start of the version's first step, carried over from compiling to checking so that both
    // count in its time.
    Clock::time_point started;
    // The start plus the budget, or the clock's greatest time for the reference, which therefore
    // has no limit.
    Clock::time_point deadline;
    std::optional<Clock::time_point> ending; // when it was asked to end
};

// The work folder of a class's check: each version's outputs and build, removed at the
// end.
struct WorkFolder {
    fs::path path;
    WorkFolder() {
        std::random_device random;
        std::error_code error;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path = fs::temp_directory_path(error) / ("check-class-" + std::to_string(random()));
            // create_directory returns true only when it made the folder, so a name already taken
            // leads to another attempt rather than to sharing someone else's folder.
            if (fs::create_directory(path, error)) {
                return;
            }
        }
        // An empty path marks the failure; check_class tests for it, and remove then deletes
        // nothing.
        path.clear();
    }
    ~WorkFolder() { remove(); }
    // Can be called more than once: the path is cleared, so the destructor does nothing after an
    // explicit call.
    void remove() {
        std::error_code error;
        if (!path.empty()) {
            fs::remove_all(path, error);
        }
        path.clear();
    }
};

bool write_file(const std::string &file, const std::string &text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    // Closed before the test because buffered text may reach the disk only now, and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out) {
        std::fprintf(stderr, "check: nao foi possivel escrever '%s'\n", file.c_str());
        return false;
    }
    return true;
}

// The lines of a file, without their line ends (CR LF, where Windows wrote them).
std::vector<std::string> lines_of(const fs::path &file) {
    std::vector<std::string> lines;
    std::istringstream text(read_file(file));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Drops line ends from the end only, so a message of several lines keeps its shape, and one made
// of nothing but line ends becomes empty and gets the caller's own wording.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

} // namespace

// Works in a fixed order: list and plan the versions, run everything in the loop, fill in the
// cases not run, then print the table and write the files. The steps before the loop return 2
// without having started a helper.
int check_class(const ClassOptions &options, const char *argv0) {
    std::error_code error;
    if (!fs::is_directory(options.folder, error)) {
        std::fprintf(stderr, "check: a pasta '%s' nao existe\n", options.folder.c_str());
        return 2;
    }
    std::vector<fs::path> entries;
    for (const fs::directory_entry &entry : fs::directory_iterator(options.folder, error)) {
        if (!entry.path().filename().string().starts_with(".")) {
            // Made absolute so that the commands built from these paths do not depend on a current
            // folder.
            entries.push_back(fs::absolute(entry.path(), error));
        }
    }
    // In the order of a class list, whatever the capitals.
    std::sort(entries.begin(), entries.end(), [](const fs::path &one, const fs::path &other) {
        // The path itself settles ties, so "Ana.py" and "ana.py" still have one definite order.
        return std::pair(lowered(one.filename().string()), one) <
               std::pair(lowered(other.filename().string()), other);
    });
    if (entries.empty()) {
        std::fprintf(stderr, "check: a pasta '%s' nao tem versoes\n", options.folder.c_str());
        return 2;
    }
    WorkFolder work;
    if (work.path.empty()) {
        std::fprintf(stderr, "check: nao foi possivel criar uma pasta temporaria\n");
        return 2;
    }

    std::vector<Plan> plans;
    for (std::size_t at = 0; at < entries.size(); ++at) {
        // Named by index, not by the version's name, so odd characters or names that clash do not
        // matter. The outputs lie beside it: folder 0, then 0.out and 0.err.
        const fs::path build = work.path / std::to_string(at);
        fs::create_directory(build, error);
        Plan plan = options.command.empty() ? plan_version(entries[at], build)
                                            : Plan{entries[at].filename().string(),
                                                   {},
                                                   with_path(options.command, entries[at].string()),
                                                   {}};
        plans.push_back(std::move(plan));
    }
    const std::string self = process::program_file(process::own_folder(argv0), "check");
    const std::string own = process::program_file(process::own_folder(argv0), options.name);
    if (!fs::exists(own, error)) {
        std::fprintf(stderr, "check: falta o programa do projeto, %s, ao lado do verificador\n",
                     own.c_str());
        return 2;
    }
    // Builds the checker's command line for one version, giving words such as: check --json, the
    // options passed on, the program's name, --, python, the file. All that follows "--" is the
    // version's own command.
    const auto checker_of = [&](const std::vector<std::string> &command) {
        std::vector<std::string> words{self, "--json"};
        words.insert(words.end(), options.passed_on.begin(), options.passed_on.end());
        words.insert(words.end(), {options.name, "--"});
        words.insert(words.end(), command.begin(), command.end());
        return words;
    };

    // The project's own program goes first: its cases are every version's, those a
    // version never reached included.
    const std::size_t reference = plans.size();
    const auto output_of = [&](std::size_t index, const char *what) {
        return (work.path / (std::to_string(index) + what)).string();
    };
    // One result a version, and the reference's last; and for a version that is not
    // checked, the kind its cases get.
    std::vector<VersionResult> results(plans.size() + 1);
    // The default holds for a version stopped by its budget; the other ways of not running replace
    // it where they are found.
    std::vector<std::string_view> unrun_kind(plans.size() + 1, grading::not_run);
    std::vector<std::size_t> waiting;
    for (std::size_t at = 0; at < plans.size(); ++at) {
        results[at].name = plans[at].name;
        if (plans[at].trouble.empty()) {
            waiting.push_back(at);
        } else {
            results[at].trouble = plans[at].trouble;
            unrun_kind[at] = grading::unknown_kind;
        }
    }
    // Work is taken from the back. With three versions, 0 1 2 becomes 2 1 0 and then 2 1 0 3, so
    // the reference, 3, starts first and the versions follow in table order.
    std::reverse(waiting.begin(), waiting.end());
    waiting.push_back(reference);
    std::vector<std::string> notes; // what the checkers said on standard error, once each

    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t parallel = options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores;
    // Whole milliseconds, the rest cut off: a budget of 1.5 seconds becomes 1500.
    const auto budget = std::chrono::milliseconds(static_cast<long long>(options.budget * 1000));
    const bool progress = jobs::error_terminal();
    for (const int signal : {SIGINT, SIGTERM}) {
        std::signal(signal, stop);
    }
#ifdef SIGHUP
    std::signal(SIGHUP, stop);
#endif

    // A list, because start adds to it while the loop below is walking through it, and a list's
    // iterators stay valid then.
    std::list<Running> running;
    // Versions done: those that cannot run are, from the start.
    std::size_t done = plans.size() + 1 - waiting.size();
    std::string shown_progress;
    int failure = 0; // the status to end with when the class cannot be checked
    // Starts one step of a version and records it in running. When the process cannot start, the
    // version is finished on the spot with its trouble and its kind; for the reference this ends
    // the whole check, as there would be no list of cases.
    const auto start = [&](std::size_t index, bool compiling, Clock::time_point started) {
        const std::vector<std::string> command = compiling ? plans[index].compile
                                                 : index == reference
                                                     ? checker_of({own})
                                                     : checker_of(plans[index].command);
        jobs::Job job(command, output_of(index, compiling ? ".compile.out" : ".out"),
                      output_of(index, compiling ? ".compile.err" : ".err"));
        if (!job.start_error().empty()) {
            if (index == reference) {
                std::fprintf(stderr, "check: '%s' nao pode ser iniciado: %s\n", self.c_str(),
                             job.start_error().c_str());
                failure = 2;
            }
            results[index].trouble =
                "'" + command.front() + "' nao pode ser iniciado: " + job.start_error();
            unrun_kind[index] = compiling ? grading::not_compiled : grading::not_started;
            results[index].seconds = std::chrono::duration<double>(Clock::now() - started).count();
            done += index == reference ? 0 : 1;
            return;
        }
        // Counted from the first step, not from now: with a budget of 60 seconds, a compilation of
        // 12 leaves 48 for the check.
        const auto deadline = index == reference ? Clock::time_point::max() : started + budget;
        running.push_back({index, compiling, std::move(job), started, deadline, std::nullopt});
    };

    while ((!waiting.empty() || !running.empty()) && failure == 0) {
        if (stopped_by != 0) {
            break;
        }
        // With one slot, the reference runs alone before any version; with more, versions run
        // beside it, since its cases are needed only after the loop.
        while (running.size() < parallel && !waiting.empty()) {
            const std::size_t index = waiting.back();
            waiting.pop_back();
            start(index, index != reference && !plans[index].compile.empty(), Clock::now());
        }
        const auto now = Clock::now();
        for (auto at = running.begin(); at != running.end();) {
            Running &each = *at;
            int status = 0;
            if (!each.job.ended(&status)) {
                // Past its deadline a helper is first asked to end, and the moment is noted so
                // that it is asked once. If it is still there after 2 seconds, it is ended by
                // force. It stays in the list until it has really ended, keeping its slot.
                if (!each.ending && now >= each.deadline) {
                    each.job.end(false);
                    each.ending = now;
                    results[each.version].out_of_budget = true;
                } else if (each.ending && now - *each.ending > std::chrono::seconds(2)) {
                    each.job.end(true);
                }
                ++at;
                continue;
            }
            // Copied out because erasing the element below leaves the reference to it dangling.
            const std::size_t index = each.version;
            const auto started = each.started;
            const bool compiled = each.compiling;
            const bool out_of_budget = each.ending.has_value();
            at = running.erase(at);
            // The check takes the slot its compilation has just left instead of going back to the
            // queue, so the limit still holds. A compiler that ends well after it was asked to
            // stop does not count: the budget is already spent.
            if (compiled && status == 0 && !out_of_budget) {
                start(index, false, started);
                continue;
            }
            done += index == reference ? 0 : 1;
            VersionResult &result = results[index];
            result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
            if (compiled) {
                result.trouble = out_of_budget
                                     ? "o compilador passou do orcamento"
                                     : trimmed(read_file(output_of(index, ".compile.err")) +
                                               read_file(output_of(index, ".compile.out")));
                if (result.trouble.empty()) {
                    result.trouble = "o compilador terminou com erro, sem mensagem";
                }
                unrun_kind[index] = grading::not_compiled;
                continue;
            }
            // Read before the status is looked at, so a version stopped by its budget keeps the
            // cases it finished. Lines that hold no case are skipped.
            for (const std::string &line : lines_of(output_of(index, ".out"))) {
                CaseResult read;
                if (grading::read_case(line, &read)) {
                    result.cases.push_back(read);
                }
            }
            const std::string said = trimmed(read_file(output_of(index, ".err")));
            // Its status says only that it was stopped, so it must not be taken for a failed start
            // below, which would clear the cases just read.
            if (out_of_budget) {
                continue;
            }
            // 0 and 1 are both finished checks, all passing or some failing. Any other status
            // throws away the cases read, so that the filling step marks every one as not started.
            if (status != 0 && status != 1) {
                // The checker could not check it: the command did not start, say.
                if (index == reference) {
                    std::fprintf(stderr, "%s\n", said.c_str());
                    failure = 2;
                }
                result.trouble = said.empty() ? "o verificador terminou sem resultado" : said;
                unrun_kind[index] = grading::not_started;
                result.cases.clear();
                continue;
            }
            for (const std::string &line : lines_of(output_of(index, ".err"))) {
                // Thirty versions given the same warning print it once. The notes wait until after
                // the loop so that they do not break into the progress line.
                if (std::find(notes.begin(), notes.end(), line) == notes.end()) {
                    notes.push_back(line);
                }
            }
        }
        if (progress) {
            // The reference is left out here and in done, so the numbers shown add up against the
            // count of versions.
            const auto checking =
                std::count_if(running.begin(), running.end(),
                              [&](const Running &each) { return each.version != reference; });
            const std::string line = "corrigindo " + options.name + ": " + std::to_string(done) +
                                     " de " + std::to_string(plans.size()) + " versoes prontas, " +
                                     std::to_string(checking) + " em andamento";
            if (line != shown_progress) {
                // Over the line before, blanks where it was longer.
                const std::size_t longer =
                    shown_progress.size() > line.size() ? shown_progress.size() - line.size() : 0;
                std::fprintf(stderr, "\r%s%s", line.c_str(), std::string(longer, ' ').c_str());
                std::fflush(stderr);
                shown_progress = line;
            }
        }
        // Keeps the polling from taking a whole core, at the cost of noticing an ended helper, a
        // deadline or a signal some 10 milliseconds late.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (progress && !shown_progress.empty()) {
        std::fprintf(stderr, "\r%s\r", std::string(shown_progress.size(), ' ').c_str());
    }
    if (stopped_by != 0 || failure != 0) {
        // Each helper ends, and its version with it, before the work folder goes; one
        // that takes more than a moment, at once.
        for (Running &each : running) {
            each.job.end(false);
        }
        const auto given_up = Clock::now() + std::chrono::seconds(2);
        int status = 0;
        while (Clock::now() < given_up &&
               std::any_of(running.begin(), running.end(),
                           [&](Running &each) { return !each.job.ended(&status); })) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        running.clear();
        // Called by hand because raising the signal below normally ends the process without
        // running destructors, which would leave the folder behind.
        work.remove();
        if (stopped_by != 0) {
            // With the default action restored, raising the signal again ends this process by that
            // signal, so a shell or script that started it sees an interruption and not an
            // ordinary exit.
            std::signal(stopped_by, SIG_DFL);
            std::raise(stopped_by);
        }
        return failure;
    }

    // Every version gets every case: those it never ran, of the reason it did not.
    const std::vector<CaseResult> reference_cases = results.back().cases;
    results.pop_back();
    for (std::size_t index = 0; index < results.size(); ++index) {
        std::vector<CaseResult> &cases = results[index].cases;
        // Goes by position: a version's cases are taken to be the first ones of the reference's
        // list. With 5 reference cases and 3 read, positions 3 and 4 are added with the version's
        // kind; with none read, all 5 are.
        for (std::size_t at = cases.size(); at < reference_cases.size(); ++at) {
            cases.push_back(
                grading::unrun_case(reference_cases[at], unrun_kind[index], options.budget));
        }
    }
    for (const std::string &note : notes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    std::fputs(grading::table(options.name, results, options.budget).c_str(), stdout);
    // Flushing here shows whether the table could be written; a closed pipe or a full disk gives 2
    // instead of a verdict nobody received.
    if (std::fflush(stdout) != 0) {
        return 2;
    }
    // An empty name means that report was not asked for. The files are written in turn, so when
    // the CSV fails the JUnit file is not attempted.
    if ((!options.csv.empty() && !write_file(options.csv, grading::csv(results, options.budget))) ||
        (!options.junit.empty() &&
         !write_file(options.junit, grading::junit(options.name, results)))) {
        return 2;
    }
    // Cases filled in as not run count as failures too, so a version that did not compile or ran
    // out of time gives 1.
    const bool all_right =
        std::all_of(results.begin(), results.end(),
                    [](const VersionResult &result) { return result.first_failure() == nullptr; });
    return all_right ? 0 : 1;
}

} // namespace checker
