// Locale-independent character classes, case mapping and the code page 1252
// table. Nothing here depends on, or changes, the process's locale.
#pragma once

#include <cstdint>

namespace plat {

bool IsSpace(char32_t ch) noexcept;   // tab, line feed, VT, FF, CR, blank and Unicode spaces
bool IsDigit(char32_t ch) noexcept;   // Unicode decimal digits
bool IsAlpha(char32_t ch) noexcept;   // Unicode letters
bool IsAlnum(char32_t ch) noexcept;
bool IsUpper(char32_t ch) noexcept;
bool IsLower(char32_t ch) noexcept;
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
