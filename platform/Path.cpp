/*
 * Converts paths between the program's strings and the system's UTF-8 bytes. NormalizePath is
 * applied on the way out, and incoming names are not changed.
 */
#include "platform/Path.h"

namespace plat {

String NormalizePath(const String& path) {
    std::u16string_view in = path.View();
    // Most paths need no change: hand back the shared characters then.
    bool change = false;
    // The first pass only looks for a backslash or a doubled separator. Without either, no new
    // string is built.
    for (size_t i = 0; i < in.size() && !change; ++i) {
        if (in[i] == u'\\') change = true;
        else if (in[i] == u'/' && i + 1 < in.size() && IsPathSeparator(in[i + 1])) change = true;
    }
    if (!change) return path;
    std::u16string out;
    out.reserve(in.size());
    for (char16_t ch : in) {
        if (IsPathSeparator(ch)) {
            // Collapses a run of mixed separators into one "/". For example, "a\/b" gives "a/b"
            // and "//x" gives "/x".
            if (!out.empty() && out.back() == u'/') continue;
            out.push_back(u'/');
        } else {
            out.push_back(ch);
        }
    }
    return String(std::u16string_view(out));
}

std::string PathToNative(const String& path) { return NormalizePath(path).ToUtf8(); }

String PathFromNative(std::string_view native) { return String::FromUtf8(native); }

}  // namespace plat
