#include "sandbox.hpp"

#include "confinement.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <sys/wait.h>
#include <unistd.h>

namespace checker::process::sandbox {

namespace {

std::string own_folder() {
    std::error_code error;
    const auto program = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

// A folder the system's commands come from is never hidden.
bool on_path(const std::string &folder) {
    const char *path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    std::error_code error;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string entry = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!entry.empty() && std::filesystem::equivalent(entry, folder, error)) {
            return true;
        }
    }
    return false;
}

bool under(const std::string &path, const std::string &folder) {
    return !folder.empty() && path.size() > folder.size() && path.starts_with(folder) &&
           path[folder.size()] == '/';
}

// Runs the command, its output dropped; whether it ended with status 0, and the first
// line of what it said on its standard error.
bool succeeds(std::vector<std::string> command, std::string &said) {
    std::vector<char *> arguments;
    for (std::string &word : command) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t tried = fork();
    if (tried == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    close(ends[1]);
    char buffer[512];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    said = said.substr(0, said.find('\n'));
    int status = 0;
    return tried > 0 && waitpid(tried, &status, 0) == tried && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

// The bubblewrap command that runs the command: its own namespaces (a PID namespace
// that ends with it, no network), a new session, the file system read-only but for a
// private /tmp where it starts, a new /dev and /proc, no /run (where the machine's
// services listen), and the project's programs out of sight. What the command names,
// and the folder the checker was started in, stay reachable, read-only: the folder of a
// file, or the file alone if its folder is hidden.
std::vector<std::string> sandboxed(const std::string &bwrap,
                                   const std::vector<std::string> &command) {
    static const std::string hidden_programs = [] {
        const std::string folder = own_folder();
        return folder.empty() || folder == "/" || on_path(folder) ? std::string() : folder;
    }();
    std::vector<std::string> words = {bwrap, "--unshare-all", "--die-with-parent", "--new-session"};
    const auto add = [&words](std::initializer_list<std::string> more) {
        words.insert(words.end(), more);
    };
    add({"--ro-bind", "/", "/"});
    add({"--dev", "/dev"});
    add({"--proc", "/proc"});
    add({"--size", std::to_string(file_bound), "--tmpfs", "/tmp"});
    add({"--tmpfs", "/run"});
    // The folder the checker was started in is reachable too, as the command's own. The
    // checker's folder is laid over after the bindings that hold it (a folder of /tmp
    // it is in, say), and what the command names inside it is bound after that.
    std::vector<std::string> inside_hidden;
    std::error_code error;
    std::vector<std::string> named = command;
    named.push_back(std::filesystem::current_path(error).string());
    for (const std::string &word : named) {
        if (word.empty() || word.front() != '/' || !std::filesystem::exists(word, error)) {
            continue;
        }
        std::string reached = word;
        const std::string folder = std::filesystem::path(word).parent_path().string();
        if (!std::filesystem::is_directory(word, error) && folder != "/tmp" && folder != "/run" &&
            folder != hidden_programs) {
            reached = folder;
        }
        if (!under(reached, "/tmp") && !under(reached, "/run") && !under(reached, hidden_programs)) {
            continue;
        }
        if (reached == hidden_programs || under(reached, hidden_programs)) {
            inside_hidden.push_back(reached);
        } else {
            add({"--ro-bind", reached, reached});
        }
    }
    if (!hidden_programs.empty()) {
        add({"--tmpfs", hidden_programs});
    }
    for (const std::string &reached : inside_hidden) {
        add({"--ro-bind", reached, reached});
    }
    for (const std::string &folder : {std::string("/run"), hidden_programs}) {
        if (!folder.empty()) {
            add({"--remount-ro", folder});
        }
    }
    add({"--chdir", "/tmp", "--setenv", "TMPDIR", "/tmp", "--"});
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

const std::string &bubblewrap() {
    static const std::string chosen = [] {
        const char *asked = std::getenv("CHECK_BWRAP");
        const std::string name = asked != nullptr ? asked : "bwrap";
        int error = 0;
        const std::string bwrap =
            name.empty() ? std::string() : confinement::find_program(name, error);
        std::string why, said;
        if (name.empty()) {
            why = "CHECK_BWRAP vazio";
        } else if (bwrap.empty()) {
            why = "bubblewrap (" + name + ") nao encontrado";
        } else if (succeeds(sandboxed(bwrap, {confinement::find_program("true", error)}), said)) {
            return bwrap;
        } else {
            why = "o bubblewrap nao pode isolar aqui" + (said.empty() ? "" : " (" + said + ")");
        }
        std::fprintf(stderr,
                     "check: %s; as versoes rodam menos isoladas, sem namespaces nem sistema de "
                     "arquivos so de leitura (docs/checker.md)\n",
                     why.c_str());
        return std::string();
    }();
    return chosen;
}

} // namespace checker::process::sandbox
