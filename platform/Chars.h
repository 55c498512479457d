// Locale-independent character classes, case mapping and the code page 1252
// table. Nothing here depends on, or changes, the process's locale.
//
// The classes of ASCII characters come from a table in this header (the
// compilers ask for them once per character of a script); other characters
// are asked of a private C.UTF-8 locale object.
#pragma once

#include <array>
#include <cstdint>

namespace plat {

namespace chars_detail {

enum : uint8_t { kSpace = 1, kDigit = 2, kAlpha = 4, kUpper = 8, kLower = 16 };

inline constexpr auto kAscii = [] {
    std::array<uint8_t, 128> classes{};
    classes[' '] = kSpace;
    for (int c = 0x09; c <= 0x0D; ++c) classes[c] = kSpace;
    for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kAlpha | kUpper;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = kAlpha | kLower;
    return classes;
}();

// The classes of the characters from U+0080 on.
bool IsSpaceBeyondAscii(char32_t ch) noexcept;
bool IsDigitBeyondAscii(char32_t ch) noexcept;
bool IsAlphaBeyondAscii(char32_t ch) noexcept;
bool IsUpperBeyondAscii(char32_t ch) noexcept;
bool IsLowerBeyondAscii(char32_t ch) noexcept;

}  // namespace chars_detail

// Tab, line feed, VT, FF, CR, blank and Unicode spaces.
inline bool IsSpace(char32_t ch) noexcept {
    return ch < 0x80 ? (chars_detail::kAscii[ch] & chars_detail::kSpace) != 0
                     : chars_detail::IsSpaceBeyondAscii(ch);
}
// Unicode decimal digits.
inline bool IsDigit(char32_t ch) noexcept {
    return ch < 0x80 ? (chars_detail::kAscii[ch] & chars_detail::kDigit) != 0
                     : chars_detail::IsDigitBeyondAscii(ch);
}
// Unicode letters.
inline bool IsAlpha(char32_t ch) noexcept {
    return ch < 0x80 ? (chars_detail::kAscii[ch] & chars_detail::kAlpha) != 0
                     : chars_detail::IsAlphaBeyondAscii(ch);
}
inline bool IsAlnum(char32_t ch) noexcept {
    return ch < 0x80 ? (chars_detail::kAscii[ch] & (chars_detail::kAlpha | chars_detail::kDigit)) != 0
                     : chars_detail::IsAlphaBeyondAscii(ch) || chars_detail::IsDigitBeyondAscii(ch);
}
inline bool IsUpper(char32_t ch) noexcept {
    return ch < 0x80 ? (chars_detail::kAscii[ch] & chars_detail::kUpper) != 0
                     : chars_detail::IsUpperBeyondAscii(ch);
}
inline bool IsLower(char32_t ch) noexcept {
    return ch < 0x80 ? (chars_detail::kAscii[ch] & chars_detail::kLower) != 0
                     : chars_detail::IsLowerBeyondAscii(ch);
}
bool IsPunct(char32_t ch) noexcept;
bool IsXDigit(char32_t ch) noexcept;  // 0-9 a-f A-F only
char32_t ToUpper(char32_t ch) noexcept;
char32_t ToLower(char32_t ch) noexcept;
// Value of a hexadecimal digit, or -1.
int HexValue(char32_t ch) noexcept;

inline bool IsHighSurrogate(char32_t ch) noexcept { return ch >= 0xD800 && ch <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t ch) noexcept { return ch >= 0xDC00 && ch <= 0xDFFF; }
inline bool IsSurrogate(char32_t ch) noexcept { return ch >= 0xD800 && ch <= 0xDFFF; }
inline char32_t CombineSurrogates(char16_t high, char16_t low) noexcept {
    return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00);
}

// Code page 1252. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the C1
// controls of the same value.
char16_t Cp1252ToUnicode(uint8_t byte) noexcept;
// The 1252 byte of a character, or -1 when it has none.
int UnicodeToCp1252(char16_t ch) noexcept;
// As above, but a character with no 1252 form becomes '?'.
uint8_t UnicodeToCp1252OrQuestion(char16_t ch) noexcept;

}  // namespace plat
