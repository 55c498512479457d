// The wildcard matcher of qelUtilities.
//
// Every pattern element other than "*" consumes a fixed amount of text from
// a given position (runs are greedy and never give back), and the end of what
// an element consumes never moves backwards when its start moves forwards.
// So trying the rest of the pattern at each position after a "*" needs only
// the most recent "*" as a restart point: an earlier "*" taking more text
// cannot succeed where the later one failed. The match is O(text × pattern)
// and needs no recursion.
#include "foundation/Utilities.h"
#include "platform/Chars.h"

namespace {

inline bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The character at t (a surrogate pair is one) and its length in units.
inline char32_t CharAt(const char16_t* t, int& units) {
    if (plat::IsHighSurrogate(t[0]) && plat::IsLowSurrogate(t[1])) {
        units = 2;
        return plat::CombineSurrogates(t[0], t[1]);
    }
    units = 1;
    return t[0];
}

inline bool IsNameChar(char32_t c) { return plat::IsAlnum(c) || c == U'_'; }

// Matches one pattern element (not "*") at t. Advances p and t and answers
// true, or answers false.
bool MatchElement(const char16_t*& p, const char16_t*& t) {
    int units = 0;
    if (p[0] == u'?') {
        if (*t == 0) return false;
        CharAt(t, units);
        t += units;
        ++p;
        return true;
    }
    if (p[0] == u'\\' && p[1] != 0) {
        char16_t cls = p[1];
        switch (cls) {
            case u'a':
            case u'd':
            case u'n':
            case u'w': {
                if (*t == 0) return false;
                char32_t c = CharAt(t, units);
                bool ok = cls == u'a'   ? plat::IsAlpha(c)
                          : cls == u'd' ? IsAsciiDigit(c)
                          : cls == u'n' ? IsNameChar(c)
                                        : c != U'.';
                if (!ok) return false;
                t += units;
                p += 2;
                return true;
            }
            case u'A':
            case u'D':
            case u'N':
            case u'S':
            case u'W': {
                for (;;) {
                    if (*t == 0) break;
                    char32_t c = CharAt(t, units);
                    bool ok = cls == u'A'   ? plat::IsAlpha(c)
                              : cls == u'D' ? IsAsciiDigit(c)
                              : cls == u'N' ? IsNameChar(c)
                              : cls == u'S' ? c == U' '
                                            : c != U'.';
                    if (!ok) break;
                    t += units;
                }
                p += 2;
                return true;
            }
            default:
                ++p;  // any other escaped character is matched literally
                break;
        }
    }
    // A literal unit (a trailing backslash matches a backslash).
    if (*t == 0 || *p != *t) return false;
    if (plat::IsHighSurrogate(t[0]) && plat::IsLowSurrogate(t[1])) {
        if (p[1] != t[1]) return false;
        p += 2;
        t += 2;
        return true;
    }
    ++p;
    ++t;
    return true;
}

}  // namespace

const char16_t* qelUtilities::WildcardMatch(const char16_t* text, const char16_t* pattern) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    const char16_t* p = pattern;
    const char16_t* t = text;
    const char16_t* starPattern = nullptr;  // pattern after the latest "*"
    const char16_t* starText = nullptr;     // where that "*" now ends
    for (;;) {
        if (*p == u'*') {
            starPattern = ++p;
            starText = t;
            continue;
        }
        if (*p == 0) {
            if (*t == 0) return t;
        } else if (MatchElement(p, t)) {
            continue;
        }
        // Let the latest "*" take one more character and try again.
        if (starPattern == nullptr || *starText == 0) return nullptr;
        int units = 0;
        CharAt(starText, units);
        starText += units;
        t = starText;
        p = starPattern;
    }
}
