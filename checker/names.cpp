/*
 * Suggests program names for a mistyped word. nearest_names() brings the word to the names' own
 * form, scores it against each program, and returns those that share the lowest score within a
 * limit that grows with the word's length. A score counts half edits, so 0 is an exact match and 2
 * is one slip.
 */
#include "names.hpp"

#include "answers.hpp"

#include <algorithm>
#include <cstddef>

namespace checker {

namespace {

// Edits that turn one into the other: insert, delete, change, or swap two neighbours.
std::size_t distance(std::string_view from, std::string_view to) {
    const std::size_t n = from.size(), m = to.size();
    // d[i][j] holds the edits between the first i letters of one and the first j of the other.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= m; ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = from[i - 1] != to[j - 1] ? 1 : 0;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap costs one edit, not two changes: "pirme" is 1 away from "prime".
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

// In halves of an edit: the first letters of a name, or of one of its words, rank just
// before a slip of one key.
std::size_t score(std::string_view word, std::string_view name) {
    const auto near = [&](std::string_view part) {
        const std::size_t edits = 2 * distance(word, part);
        // "pri" is 8 edits from "prime-check", which would score 16, but as its beginning it
        // scores 1; an exact match keeps its 0.
        return word.size() >= 3 && part.starts_with(word) && edits > 1 ? 1 : edits;
    };
    std::size_t best = near(name);
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t dash = std::min(name.find('-', start), name.size());
        best = std::min(best, near(name.substr(start, dash - start)));
        start = dash + 1;
    }
    return best;
}

} // namespace

std::vector<std::string> nearest_names(std::string_view typed) {
    std::string word;
    for (const char c : typed) {
        word += c == '_' || c == ' ' ? '-' : c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    std::vector<std::string> nearest;
    if (word.empty()) {
        return nearest;
    }
    std::vector<std::size_t> scores;
    for (const Program &program : programs()) {
        scores.push_back(score(word, program.name));
    }
    // Four letters allow a score of 2, one edit; five allow 4, two edits.
    const std::size_t allowed = 2 * (1 + word.size() / 5);
    for (std::size_t limit = 0; limit <= allowed && nearest.empty(); ++limit) {
        for (std::size_t at = 0; at < scores.size() && nearest.size() < 4; ++at) {
            if (scores[at] == limit) {
                nearest.emplace_back(programs()[at].name);
            }
        }
    }
    return nearest;
}

} // namespace checker
