#pragma once

#include <string>

namespace xmivtest {

// UTF-16LE bytes of an ASCII text, as the library's record carries its texts.
inline std::string Utf16(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace xmivtest
