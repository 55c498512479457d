/*
 * Classifies and case-maps characters from U+0080 on by asking one C.UTF-8 locale object, which is
 * built once and shared. Answers below U+0080, and below U+0100 for letters, are fixed here, so
 * they never depend on whether that locale exists. When locale creation failed, the
 * classifications return false, except upper and lower, which fall back to a Latin-1 range. Case
 * mapping then shifts Latin-1 by 32. The code page 1252 functions convert through one 32-entry
 * table for bytes 0x80..0x9F; every other byte equals its code point.
 */
#include "platform/Chars.h"

#include <locale.h>
#include <wctype.h>

namespace plat {
namespace {

// A private C.UTF-8 locale object for the wide classification calls; the
// process's own locale is never consulted or changed.
locale_t Utf8Locale() noexcept {
    // The lambda runs only on the first call, and its result is kept and never freed. It is null
    // when neither locale name exists, so every caller checks it before use.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

// Letters below U+0100 are decided without the locale, so IsAlpha gives the same Latin-1 answers
// whether or not a UTF-8 locale is available.
bool Latin1Alpha(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xAA || c == 0xB5 ||
           c == 0xBA || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

}  // namespace

namespace chars_detail {

bool IsSpaceBeyondAscii(char32_t c) noexcept {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    // These two code points are answered directly rather than left to the locale.
    if (c == 0x85 || c == 0xA0) return true;
    locale_t l = Utf8Locale();
    return l ? iswspace_l(static_cast<wint_t>(c), l) != 0 : false;
}

bool IsDigitBeyondAscii(char32_t c) noexcept {
    if (c < 0x80) return c >= '0' && c <= '9';
    locale_t l = Utf8Locale();
    // glibc classes only ASCII digits as digits; other decimal digits are
    // alphanumeric but not alphabetic there.
    return l ? (iswalnum_l(static_cast<wint_t>(c), l) && !iswalpha_l(static_cast<wint_t>(c), l))
             : false;
}

bool IsAlphaBeyondAscii(char32_t c) noexcept {
    if (c < 0x100) return Latin1Alpha(c);
    locale_t l = Utf8Locale();
    return l ? iswalpha_l(static_cast<wint_t>(c), l) != 0 : false;
}

bool IsUpperBeyondAscii(char32_t c) noexcept {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    locale_t l = Utf8Locale();
    return l ? iswupper_l(static_cast<wint_t>(c), l) != 0
             : (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

bool IsLowerBeyondAscii(char32_t c) noexcept {
    if (c < 0x80) return c >= 'a' && c <= 'z';
    locale_t l = Utf8Locale();
    return l ? iswlower_l(static_cast<wint_t>(c), l) != 0
             : (c >= 0xDF && c <= 0xFF && c != 0xF7);
}

}  // namespace chars_detail

bool IsPunct(char32_t c) noexcept {
    // Any printable non-blank that is not a letter or digit counts: '!' (0x21) is true, 'A' and
    // blank (0x20) are false, and 0x7F fails the range.
    if (c < 0x80) return (c > 0x20 && c < 0x7F) && !IsAlnum(c);
    locale_t l = Utf8Locale();
    return l ? iswpunct_l(static_cast<wint_t>(c), l) != 0 : false;
}

bool IsXDigit(char32_t c) noexcept { return HexValue(c) >= 0; }

int HexValue(char32_t c) noexcept {
    // For example, 'c' gives 2 + 10 = 12, and 'G' gives -1.
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

char32_t ToUpper(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    // Surrogates come back unchanged instead of going to towupper_l.
    if (IsSurrogate(c)) return c;
    locale_t l = Utf8Locale();
    if (l) return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l));
    // The fallback shifts 0xE9 down by 32 to 0xC9; 0xF7 and 0xFF stay as they are.
    return (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? c - 32 : c;
}

char32_t ToLower(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (IsSurrogate(c)) return c;
    locale_t l = Utf8Locale();
    if (l) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l));
    return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
}

namespace {
// Characters of bytes 0x80..0x9F; the five undefined bytes keep their value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

char16_t Cp1252ToUnicode(uint8_t byte) noexcept {
    // Byte 0x85 reads entry 5; every byte outside 0x80..0x9F is its own code point.
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(char16_t ch) noexcept {
    // Characters outside these ranges are searched linearly, and a match at entry i gives byte
    // 0x80 + i. A character in 0x80..0x9F that is not in the table gives -1.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == ch) return 0x80 + i;
    }
    return -1;
}

uint8_t UnicodeToCp1252OrQuestion(char16_t ch) noexcept {
    int b = UnicodeToCp1252(ch);
    return b < 0 ? static_cast<uint8_t>('?') : static_cast<uint8_t>(b);
}

}  // namespace plat
