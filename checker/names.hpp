// The program names nearest to a word that names none, for a slip of the keys: the same
// names, by the same measure, as the run script and the installed launcher suggest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace checker {

// At most four, the nearest first; none when nothing is near.
std::vector<std::string> nearest_names(std::string_view typed);

} // namespace checker
