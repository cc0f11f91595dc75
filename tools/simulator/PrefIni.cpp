/*
 * Rewrites an INI file line by line so that the given keys in its network section take new values
 * while every other line, section and comment stays as it was. A key already present is replaced
 * where it stands. Keys never met are added at the end of the section, before its trailing blank
 * lines, or in a new section appended to the file. The text goes to a sibling ".tmp" file that is
 * then renamed over the original, and an empty return string means success.
 */
#include "PrefIni.h"

#include <fstream>
#include <map>
#include <sstream>

namespace tav::sim {

namespace {

// The "\r" in the set strips the carriage return that getline leaves on CRLF lines; an all-blank
// line yields an empty string.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Qt writes the section with its space escaped; both spellings name the same section.
bool IsNetworkSection(const std::string& line) {
    const std::string t = Trim(line);
    return t == "[Network Setting]" || t == "[Network%20Setting]";
}

} // namespace

std::string WriteNetworkSettings(const std::filesystem::path& file,
                                 const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<std::string> lines;
    // A missing or unreadable file leaves `lines` empty, so the output is just the new section.
    if (std::ifstream in{file}) {
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    std::map<std::string, std::string> pending(values.begin(), values.end());
    const auto keyLine = [](const std::string& key, const std::string& value) { return key + "=" + value; };

    std::vector<std::string> out;
    bool inSection = false;
    bool found = false;
    // Writes the still-pending keys in the order of `values`, not in the map's sorted order.
    const auto flush = [&] {
        // New keys go after the section's last line, before the blank lines that end it.
        std::size_t blanks = 0;
        // Example: `out` ending in "a=1", "", "" gives blanks = 2, so the new keys land after
        // "a=1" and the two blank lines follow them.
        while (blanks < out.size() && Trim(out[out.size() - 1 - blanks]).empty())
            ++blanks;
        const std::vector<std::string> tail(out.end() - static_cast<std::ptrdiff_t>(blanks), out.end());
        out.resize(out.size() - blanks);
        for (const auto& [key, value] : values)
            if (pending.count(key))
                out.push_back(keyLine(key, value));
        // Clearing `pending` means a second network section later in the file gets no appended
        // keys, and its matching keys stay unchanged.
        pending.clear();
        out.insert(out.end(), tail.begin(), tail.end());
    };
    for (const std::string& line : lines) {
        const std::string t = Trim(line);
        if (!t.empty() && t.front() == '[') {
            if (inSection)
                flush();
            inSection = IsNetworkSection(line);
            found = found || inSection;
            out.push_back(line);
            continue;
        }
        const auto eq = line.find('=');
        // Only lines with '=' inside the section are matched; the trimmed key is compared, and the
        // replacement is written as plain "key=value", dropping any original spacing.
        if (inSection && eq != std::string::npos) {
            const std::string key = Trim(line.substr(0, eq));
            if (const auto it = pending.find(key); it != pending.end()) {
                out.push_back(keyLine(key, it->second));
                pending.erase(it);
                continue;
            }
        }
        out.push_back(line);
    }
    // Covers a file that ends while still inside the network section.
    if (inSection)
        flush();
    if (!found) {
        // Separates the new section from earlier text with one blank line unless the file already
        // ends in one.
        if (!out.empty() && !Trim(out.back()).empty())
            out.emplace_back();
        out.emplace_back("[Network Setting]");
        flush();
    }

    // Writing to a temporary file first means the real file is replaced only after the whole text
    // was written.
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream o(tmp, std::ios::trunc);
        for (const std::string& line : out)
            o << line << "\n";
        if (!o.flush())
            return "cannot write " + tmp.string();
    }
    std::error_code ec;
    // On failure the temporary file stays behind, and the message carries the system error text.
    std::filesystem::rename(tmp, file, ec);
    return ec ? "cannot replace " + file.string() + ": " + ec.message() : std::string();
}

} // namespace tav::sim
