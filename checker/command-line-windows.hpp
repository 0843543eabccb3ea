// A command's words as one Windows command line, each quoted so that the C runtime's
// parsing gives it back as it was: what CreateProcess takes in place of a list.
#pragma once

#include <string>
#include <vector>

namespace checker {

inline std::string command_line(const std::vector<std::string> &command) {
    std::string line;
    for (const std::string &word : command) {
        line += line.empty() ? "" : " ";
        if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        std::size_t backslashes = 0;
        for (const char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote is escaped.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

} // namespace checker
