/*
 * Finds an existing file for a path whose letter case may be wrong. The path is first checked as
 * given with stat. Only when that fails is the parent folder read, and each entry is compared with
 * the path's last part without regard to ASCII case. When several entries match, they are sorted
 * by byte value and the first is joined back onto the original folder prefix, so the choice does
 * not depend on the order the folder lists them.
 */
#include "platform/FixedName.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Path.h"

namespace plat {

namespace {

// Only A to Z are folded, by adding 32; bytes above 127 must match exactly, so accented letters in
// different cases count as different names.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

String ResolveFixedName(const String& path) {
    if (path.IsEmpty()) return String();
    const std::string native = PathToNative(path);
    struct stat info {};
    if (stat(native.c_str(), &info) == 0) return path;
    const size_t slash = native.rfind('/');
    // For "/etc", slash is 0 and the folder becomes "/" rather than an empty string. A bare name
    // has no slash and is looked up in the current folder ".".
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    // A path ending in '/' leaves no name to match, so the result is empty.
    if (name.empty()) return String();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return String();
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
        if (EqualNoCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
    }
    closedir(dir);
    if (matches.empty()) return String();
    // Sorting by byte value makes the choice repeatable: for "Conf" with entries "conf" and
    // "CONF", "CONF" wins because 'C' (67) sorts before 'c' (99).
    std::sort(matches.begin(), matches.end());
    // The prefix keeps the folder text and its slash exactly as given, so only the last part can
    // change case; with no slash the bare entry name is returned.
    const std::string prefix = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    return PathFromNative(prefix + matches.front());
}

}  // namespace plat
