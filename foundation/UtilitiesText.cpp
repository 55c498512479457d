// Text scanners and converters of qelUtilities. Every scanner looks at most
// one unit past a unit it has seen to be non-zero, so none reads beyond the
// terminating zero; none allocates (qelBracketScanner keeps its notes).
#include <cstdint>
#include <cstring>

#include "foundation/Utilities.h"
#include "platform/Chars.h"

namespace {

inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The end of the text is a member of every set; a null set accepts all.
inline bool Accepts(const char16_t* set, char16_t c) {
    if (c == 0 || set == nullptr) return true;
    for (const char16_t* s = set; *s; ++s)
        if (*s == c) return true;
    return false;
}

inline int Finish(const char16_t* text, int length, const char16_t* set) {
    return Accepts(set, text[length]) ? length : -1;
}

// What a bracket scan remembers between calls: once a quoted string of one
// kind is found unclosed, every later quote of that kind is unclosed too (it
// lies inside the failed string, escaped, and the scan from after it runs
// through the same units), so it need not be scanned again.
struct QuoteMemo {
    bool unclosed[2] = {false, false};
};

// A quoted string with backslash escapes for both kinds of quote: its length
// when closed, else 0.
int QuotedLength(const char16_t* text, QuoteMemo* memo) {
    char16_t quote = text[0];
    int kind = quote == u'"' ? 0 : 1;
    if (memo && memo->unclosed[kind]) return 0;
    for (int i = 1;;) {
        char16_t c = text[i];
        if (c == 0) break;
        if (c == u'\\') {
            if (text[i + 1] == 0) break;
            i += 2;
            continue;
        }
        if (c == quote) return i + 1;
        ++i;
    }
    if (memo) memo->unclosed[kind] = true;
    return 0;
}

// The closing bracket of an opening one; 0 for any other character.
char16_t ClosingBracket(char16_t open) {
    switch (open) {
        case u'(': return u')';
        case u'[': return u']';
        case u'{': return u'}';
        default: return 0;
    }
}

int Bracketed(const char16_t* text, QuoteMemo* memo) {
    if (text == nullptr) return 0;
    char16_t open = text[0];
    if (open == u'"' || open == u'\'') return QuotedLength(text, memo);
    const char16_t close = ClosingBracket(open);
    if (close == 0) return 0;
    int depth = 0;
    for (int i = 0; text[i] != 0;) {
        char16_t c = text[i];
        if (c == open) {
            ++depth;
            ++i;
        } else if (c == close) {
            ++i;
            if (--depth == 0) return i;
        } else if (c == u'"' || c == u'\'') {
            int n = QuotedLength(text + i, memo);
            i += n > 0 ? n : 1;
        } else {
            ++i;
        }
    }
    return 0;
}

}  // namespace

int qelUtilities::ScanHexLiteral(const char16_t* text, const char16_t* terminators) {
    if (text == nullptr) return -2;
    if (text[0] != u'0') return Finish(text, 0, terminators);
    if (text[1] != u'x' && text[1] != u'X') return -2;
    int n = 2;
    while (plat::HexValue(text[n]) >= 0) ++n;
    if (n == 2) return -3;
    return Finish(text, n, terminators);
}

int qelUtilities::ScanDoubleQuoted(const char16_t* text, const char16_t* terminators) {
    if (text == nullptr || text[0] != u'"') return -2;
    for (int i = 1;;) {
        char16_t c = text[i];
        if (c == 0) return -3;
        if (c == u'\\') {
            if (text[i + 1] == 0) return -3;
            i += 2;
        } else if (c == u'"') {
            return Finish(text, i + 1, terminators);
        } else {
            ++i;
        }
    }
}

int qelUtilities::ScanQuoted(const char16_t* text, const char16_t* terminators) {
    if (text == nullptr) return -2;
    if (text[0] == u'"') return ScanDoubleQuoted(text, terminators);
    if (text[0] != u'\'') return -2;
    for (int i = 1;;) {
        char16_t c = text[i];
        if (c == 0) return -3;
        if (c == u'\'') {
            // "'" followed by U+00AF is a quote inside the string.
            if (text[i + 1] == 0x00AF) {
                i += 2;
                continue;
            }
            return Finish(text, i + 1, terminators);
        }
        ++i;
    }
}

int qelUtilities::ScanInteger(const char16_t* text, const char16_t* terminators) {
    if (text == nullptr) return -2;
    int i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        if (!IsAsciiDigit(text[1])) return -2;
        i = 1;
    }
    while (IsAsciiDigit(text[i])) ++i;
    return Finish(text, i, terminators);
}

int qelUtilities::ScanNumber(const char16_t* text, const char16_t* terminators) {
    int n = ScanInteger(text, nullptr);
    if (n < 0) return n;
    if (text[n] == u'.') {
        if (!IsAsciiDigit(text[n + 1])) return -4;
        ++n;
        while (IsAsciiDigit(text[n])) ++n;
    }
    if (text[n] == u'E' || text[n] == u'e') {
        if (n == 0) return -3;
        ++n;
        if (text[n] == u'-' || text[n] == u'+') ++n;
        if (!IsAsciiDigit(text[n])) return -5;
        while (IsAsciiDigit(text[n])) ++n;
    }
    return Finish(text, n, terminators);
}

int qelUtilities::ScanBracketed(const char16_t* text) {
    QuoteMemo memo;
    return Bracketed(text, &memo);
}

int qelBracketScanner::QuotedLength(size_t offset) {
    const char16_t quote = text_[offset];
    const int kind = quote == u'"' ? 0 : 1;
    if (offset >= unclosedQuote_[kind][0] && offset < unclosedQuote_[kind][1]) return 0;
    // QuotedLength's scan, to know where an unclosed string ends.
    size_t i = offset + 1;
    for (;;) {
        const char16_t c = text_[i];
        if (c == 0) break;
        if (c == u'\\') {
            if (text_[i + 1] == 0) {
                ++i;
                break;
            }
            i += 2;
            continue;
        }
        if (c == quote) return static_cast<int>(i + 1 - offset);
        ++i;
    }
    // Up to the zero unit that ended it, every quote of the kind lies inside
    // it and is unclosed too.
    unclosedQuote_[kind][0] = offset;
    unclosedQuote_[kind][1] = i;
    return 0;
}

int qelBracketScanner::Length(size_t offset) {
    const char16_t open = text_[offset];
    if (open == u'"' || open == u'\'') return QuotedLength(offset);
    const char16_t close = ClosingBracket(open);
    if (close == 0) return 0;
    if (known_.empty()) known_.assign(length_ + 1, -1);
    if (known_[offset] >= 0) return known_[offset];
    // The scan of ScanBracketed, with every opening bracket of the kind that
    // it passes noted: one met later is at the same place of the same scan.
    open_.clear();
    for (size_t i = offset; text_[i] != 0;) {
        const char16_t c = text_[i];
        if (c == open) {
            if (known_[i] > 0 && i != offset) {
                // A closed run: the scan comes out at its end at this depth.
                i += static_cast<size_t>(known_[i]);
                continue;
            }
            if (known_[i] == 0) break;  // never closed: nor is any run around it
            open_.push_back(i);
            ++i;
        } else if (c == close) {
            ++i;
            const size_t start = open_.back();
            open_.pop_back();
            known_[start] = static_cast<int32_t>(i - start);
            if (open_.empty()) return known_[offset];
        } else if (c == u'"' || c == u'\'') {
            const int n = QuotedLength(i);
            i += n > 0 ? static_cast<size_t>(n) : 1;
        } else {
            ++i;
        }
    }
    for (const size_t start : open_) known_[start] = 0;
    return 0;
}

namespace {

// Measures a star block as MatchStarBlock does; also tells the number of
// stars and, for an unclosed block, the offset just after the last closing
// run seen (0 when none), beyond which no block of that star count can close.
int StarBlock(const char16_t* text, int& stars, int& lastClose) {
    stars = 0;
    lastClose = 0;
    if (text == nullptr || text[0] != u'[' || text[1] != u'*') return 0;
    int i = 1;
    while (text[i] == u'*') ++i;
    stars = i - 1;
    // Blocks nest only with the same number of stars, so one depth counter
    // follows the nesting without recursion.
    int depth = 1;
    while (text[i] != 0) {
        char16_t c = text[i];
        if (c == u'*') {
            int start = i;
            while (text[i] == u'*') ++i;
            if (i - start == stars && text[i] == u']') {
                ++i;
                lastClose = i;
                if (--depth == 0) return i;
            }
        } else if (c == u'[') {
            int j = i + 1;
            while (text[j] == u'*') ++j;
            int run = j - i - 1;
            if (run == stars) ++depth;
            i = run > 0 ? j : i + 1;
        } else {
            ++i;
        }
    }
    return -1;
}

}  // namespace

int qelUtilities::MatchStarBlock(const char16_t* text) {
    int stars, lastClose;
    return StarBlock(text, stars, lastClose);
}

const char16_t* qelUtilities::FindOutsideQuotes(const char16_t* text, const char16_t* what) {
    if (text == nullptr || what == nullptr || what[0] == 0) return nullptr;
    QuoteMemo memo;
    for (int i = 0; text[i] != 0;) {
        if (text[i] == what[0]) {
            int k = 1;
            while (what[k] != 0 && text[i + k] == what[k]) ++k;
            if (what[k] == 0) return text + i;
            ++i;
            continue;
        }
        int n = Bracketed(text + i, &memo);
        i += n > 0 ? n : 1;
    }
    return nullptr;
}

const char16_t* qelUtilities::SkipSpaces(const char16_t* text) {
    if (text == nullptr) return nullptr;
    while (*text != 0 && plat::IsSpace(*text)) ++text;
    return text;
}

// ---- Transformations ----

char16_t* qelUtilities::Unquote(char16_t* text, bool whole) {
    if (text == nullptr) return text;
    char16_t quote = text[0];
    if (quote != u'"' && quote != u'\'') return text;
    if (whole) {
        size_t length = std::char_traits<char16_t>::length(text);
        if (length >= 2 && text[length - 1] == quote) {
            text[length - 1] = 0;
            return text + 1;
        }
        return text;
    }
    int n = ScanBracketed(text);
    if (n > 0) {
        text[n - 1] = 0;
        return text + 1;
    }
    return text;
}

char16_t* qelUtilities::TrimRightSpace(char16_t* text) {
    if (text == nullptr) return text;
    size_t length = std::char_traits<char16_t>::length(text);
    while (length > 0 && plat::IsSpace(text[length - 1])) --length;
    text[length] = 0;
    return text;
}

char16_t* qelUtilities::BlankSpaces(char16_t* text) {
    if (text == nullptr) return text;
    for (char16_t* p = text; *p != 0; ++p)
        if (plat::IsSpace(*p)) *p = u' ';
    return text;
}

void qelUtilities::StripStarBlocks(plat::String& string, bool keepQuoted) {
    int length = string.GetLength();
    if (length == 0) return;
    // The result is never longer, so it is written over the text: the write
    // position never passes the read position.
    char16_t* text = string.GetBuffer(length);
    // After an unclosed block, an opening of the same star count that lies
    // beyond every closing run of that count cannot close either; knowing
    // this keeps a text full of unclosed openings from being rescanned.
    int failedStars = 0;
    int noCloseFrom = 0;
    int w = 0;
    for (int r = 0; text[r] != 0;) {
        char16_t c = text[r];
        if (c == u'[') {
            int n = 0;
            if (text[r + 1] == u'*') {
                int k = r + 1;
                while (text[k] == u'*') ++k;
                if (k - r - 1 == failedStars && r >= noCloseFrom) {
                    n = -1;
                } else {
                    int stars, lastClose;
                    n = StarBlock(text + r, stars, lastClose);
                    if (n < 0) {
                        failedStars = stars;
                        noCloseFrom = lastClose > 0 ? r + lastClose : r;
                    }
                }
            }
            if (n > 0) {
                text[w++] = u' ';
                r += n;
                continue;
            }
        } else if (c == u'"' && keepQuoted) {
            int n = ScanDoubleQuoted(text + r, nullptr);
            if (n > 0) {
                std::memmove(text + w, text + r, static_cast<size_t>(n) * sizeof(char16_t));
                w += n;
                r += n;
                continue;
            }
        }
        text[w++] = c;
        ++r;
    }
    string.ReleaseBuffer(w);
}

int32_t qelUtilities::ParseCodePoint(const char16_t* text, const char16_t** end) {
    if (text == nullptr || text[0] != u'#') return -1;
    int i = 1;
    int32_t value = 0;
    int h;
    while ((h = plat::HexValue(text[i])) >= 0) {
        if (i > 6) return -1;  // at most six digits
        value = value * 16 + h;
        ++i;
    }
    if (i == 1) return -1;
    if (text[i] == u'~')
        while (text[i] != 0 && text[i] != u'#') ++i;
    if (text[i] != u'#') return -1;
    if (end) *end = text + i;
    return value;
}

int qelUtilities::Unescape(char16_t* output, const char16_t* text, bool terminate) {
    int n = 0;
    auto put = [&](char16_t unit) {
        if (output) output[n] = unit;
        ++n;
    };
    if (text != nullptr) {
        for (int i = 0; text[i] != 0;) {
            char16_t c = text[i];
            if (c != u'\\') {
                put(c);
                ++i;
                continue;
            }
            char16_t e = text[i + 1];
            switch (e) {
                case u'n': put(u'\n'); i += 2; break;
                case u'r': put(u'\r'); i += 2; break;
                case u't': put(u'\t'); i += 2; break;
                case u'a': put(7); i += 2; break;
                case u'b': put(8); i += 2; break;
                case u'f': put(12); i += 2; break;
                case u'v': put(11); i += 2; break;
                case u'0': put(0); i += 2; break;
                case u'\\':
                case u' ': put(u'\\'); i += 2; break;
                case u'"':
                case u'\'': put(e); i += 2; break;
                case u'x': {
                    int hi = plat::HexValue(text[i + 2]);
                    if (hi < 0) return -1;
                    int lo = plat::HexValue(text[i + 3]);
                    if (lo < 0) return -1;
                    put(static_cast<char16_t>(hi * 16 + lo));
                    i += 4;
                    break;
                }
                case u'#': {
                    const char16_t* close = nullptr;
                    int32_t cp = ParseCodePoint(text + i + 1, &close);
                    // A code point without a UTF-16 form is refused whether
                    // writing or counting, so a count always matches a write.
                    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
                    if (cp >= 0x10000) {
                        uint32_t v = static_cast<uint32_t>(cp) - 0x10000;
                        put(static_cast<char16_t>(0xD800 + (v >> 10)));
                        put(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
                    } else if (cp != 0) {
                        put(static_cast<char16_t>(cp));
                    }
                    i = static_cast<int>(close - text) + 1;
                    break;
                }
                case u'\n':
                    i += 2;
                    if (text[i] == u'\r') ++i;
                    break;
                case u'\r':
                    i += 2;
                    if (text[i] == u'\n') ++i;
                    break;
                default:
                    return -1;  // unknown escape, or a backslash at the end
            }
        }
    }
    if (output && terminate) output[n] = 0;
    return n;
}

int qelUtilities::FoldLineBreaks(char16_t* output, const char16_t* text, bool terminate) {
    int n = 0;
    auto put = [&](char16_t unit) {
        if (output) output[n] = unit;
        ++n;
    };
    if (text != nullptr) {
        for (int i = 0; text[i] != 0;) {
            char16_t c = text[i];
            if (c == u'\r') {
                if (text[i + 1] == u'\n' && text[i + 2] == u'\r') {
                    put(u'\r');
                    put(u'\n');
                    i += 2;  // go on at the further carriage return
                } else {
                    ++i;
                    if (text[i] != 0) ++i;  // dropped together with the next unit
                }
            } else if (c == u'\n') {
                if (text[i + 1] == u'\n') {
                    put(u'\r');
                    put(u'\n');
                }
                ++i;
            } else if (c == 0x00AF && i > 0 && text[i - 1] == u'\'') {
                ++i;
            } else {
                put(c);
                ++i;
            }
        }
    }
    if (output && terminate) output[n] = 0;
    return n;
}

int qelUtilities::HexToBytes(uint8_t* bytes, const char16_t* text, int count) {
    if (bytes == nullptr || text == nullptr) return 0;
    int whole = 0;
    int high = 0;
    for (int i = 0; i < count && text[i] != 0; ++i) {
        int h = plat::HexValue(text[i]);
        if (h < 0) break;
        if ((i & 1) == 0) {
            high = h;
        } else {
            bytes[whole++] = static_cast<uint8_t>(high * 16 + h);
        }
    }
    return whole;
}

int qelUtilities::BytesToHex(char16_t* text, const uint8_t* bytes, int count) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    if (text == nullptr) return 0;
    if (bytes == nullptr || count < 0) count = 0;
    for (int i = 0; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    text[2 * count] = 0;
    return 2 * count;
}

uint32_t qelUtilities::HashName(const char16_t* text) {
    uint32_t sum = 0;
    if (text)
        for (; *text != 0; ++text) sum += *text;
    return sum;
}
