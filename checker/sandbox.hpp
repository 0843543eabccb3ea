// Bubblewrap, for the Linux confinement: whether it may confine here, and the command
// that runs a version under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace checker::process::sandbox {

// The most a version may write: each file, and all of its private /tmp.
constexpr std::uint64_t file_bound = std::uint64_t{16} * 1024 * 1024;

// The bubblewrap program that confines versions here, tried once as it would run one;
// empty where there is none or it may not, which the checker then says once on its
// standard error. CHECK_BWRAP names another program, or none when empty.
const std::string &bubblewrap();

// The bubblewrap command that runs the command (its words resolved to full paths).
std::vector<std::string> sandboxed(const std::string &bwrap,
                                   const std::vector<std::string> &command);

} // namespace checker::process::sandbox
