#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tav::sim {

// Sets keys of the "[Network Setting]" section of a desk's "Pref.ini", keeping every other line.
// Creates the file when missing. Error text on failure.
std::string WriteNetworkSettings(const std::filesystem::path& file,
                                 const std::vector<std::pair<std::string, std::string>>& values);

} // namespace tav::sim
