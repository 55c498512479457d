/*
 * Reads one value from INI-format settings text. ReadIniValue resolves the file name, reads the
 * whole file and passes its bytes to FindIniValue. FindIniValue scans line by line, tracking
 * whether it is inside the wanted section, and stops at the first matching key.
 */
#include "platform/IniFile.h"

#include <fstream>
#include <sstream>
#include <string>

#include "platform/FixedName.h"
#include "platform/Path.h"

namespace plat {

namespace {

// Returns an empty view for all-blank text; "  ab \r" gives "ab".
std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Only ASCII A–Z are folded, by adding 32; other bytes, UTF-8 ones included, must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool ReadIniValue(const String& filePath, const String& section, const String& key, String& value) {
    value.Empty();
    const String resolved = ResolveFixedName(filePath);
    if (resolved.IsEmpty()) return false;
    // Binary mode keeps "\r" bytes; Trim strips them from each line later.
    std::ifstream in(PathToNative(resolved), std::ios::binary);
    if (!in) return false;
    std::stringstream content;
    content << in.rdbuf();
    return FindIniValue(content.str(), section, key, value);
}

bool FindIniValue(std::string_view text, const String& section, const String& key, String& value) {
    value.Empty();
    // Without this, a byte-order mark would hide the '[' of a first header line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    const std::string wantSection = section.ToUtf8();
    const std::string wantKey = key.ToUtf8();
    bool inSection = false;
    bool sectionSeen = false;
    std::istringstream lines{std::string(text)};
    std::string raw;
    while (std::getline(lines, raw)) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // A '[' line without ']' is skipped and leaves the section state as it was.
            if (close == std::string_view::npos) continue;
            const bool match = EqualNoCase(Trim(line.substr(1, close - 1)), wantSection);
            // Only the first section of the name is read.
            if (inSection && !match) return false;
            // Once sectionSeen is true, a later header of the same name cannot set inSection
            // again.
            inSection = match && !sectionSeen;
            sectionSeen = sectionSeen || match;
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (!EqualNoCase(Trim(line.substr(0, equals)), wantKey)) continue;
        std::string_view found = Trim(line.substr(equals + 1));
        // Quotes go only when both ends hold the same mark: 'a' gives a, but "a' stays as it is.
        if (found.size() >= 2 && (found.front() == '"' || found.front() == '\'') &&
            found.back() == found.front())
            found = found.substr(1, found.size() - 2);
        value = String::FromUtf8(found);
        return true;
    }
    return false;
}

}  // namespace plat
