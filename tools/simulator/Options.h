#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tav::sim {

struct Options {
    std::filesystem::path Folder = "tav-simulator-data";
    std::string Host = "127.0.0.1";
    int Port = 0;
    std::optional<int> NoticeHttpPort;  // plain-HTTP listener for the notice document
    std::filesystem::path AccountsFile; // empty: the default data file beside the program
    bool Demo = false;
    double Rate = 2.0; // demo orders per minute
    std::optional<unsigned long long> Seed;
    std::filesystem::path PrefIni; // a desk's "Pref.ini" to point at this simulator
    bool Help = false;
};

// Parses the command line; throws std::invalid_argument with a message for the user.
Options ParseOptions(int argc, char** argv);
std::string UsageText();

// Only loopback addresses may be bound.
bool IsLoopbackHost(const std::string& host);

} // namespace tav::sim
