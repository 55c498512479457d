// The MIV text tokenizer's shared tables and character tests.
//
// MIV text reaches the tokenizer preprocessed: white space outside string
// literals, comments and directives are TABs, line ends are LF and the text
// ends with a zero. TAB is the only separator. A token runs up to the first
// delimiter of "\t)]},;" (or the end of the text); symbols are recognised
// only when a delimiter follows them.
//
// The tokenizer itself is mivCompileContext::CompileText (engine/
// Tokenizer.cpp), with its parts ReadTypedToken, ReadLabel and
// ValidNameLength and the operator-name table OperatorCode.
#pragma once

#include <cstdint>
#include <string_view>

// The token delimiters (the end of the text is one too).
inline constexpr char16_t kMivTokenDelimiters[] = u"\t)]},;";

inline bool mivIsTokenDelimiter(char16_t c) noexcept {
    switch (c) {
        case 0:
        case u'\t':
        case u')':
        case u']':
        case u'}':
        case u',':
        case u';':
            return true;
        default:
            return false;
    }
}

// The unit that a backslash followed by e stands for in a double-quoted
// string, for the escapes that are one unit after the backslash and give one
// unit (as qelUtilities::Unescape converts them); -1 for every other unit
// (hex and code-point escapes, line breaks, unknown escapes), which the
// general conversion takes.
inline int32_t mivSimpleEscape(char16_t e) noexcept {
    switch (e) {
        case u'n': return u'\n';
        case u'r': return u'\r';
        case u't': return u'\t';
        case u'a': return 7;
        case u'b': return 8;
        case u'f': return 12;
        case u'v': return 11;
        case u'0': return 0;
        case u'\\':
        case u' ': return u'\\';
        case u'"':
        case u'\'': return e;
        default: return -1;
    }
}

// The operator symbol a token that begins with one of * / ^ = - + < >
// stands for (1-6, 8-12), with its length (1 or 2) in length; 0 when the
// token is no symbol (then length is unspecified). The text ends with a 0
// unit.
inline uint32_t mivSymbolAt(const char16_t* text, uint32_t& length) noexcept {
    const char16_t c = text[0];
    const char16_t next = text[1];
    length = 1;
    if (mivIsTokenDelimiter(next)) {
        switch (c) {
            case u'*': return 1;
            case u'/': return 2;
            case u'+': return 3;
            case u'-': return 4;
            case u'^': return 5;
            case u'=': return 6;
            case u'<': return 8;
            default: return 10;
        }
    }
    if (!mivIsTokenDelimiter(text[2])) return 0;
    length = 2;
    if (c == u'<' && next == u'=') return 9;
    if (c == u'>' && next == u'=') return 11;
    if (c == u'+' && next == u'+') return 12;
    return 0;
}

// Length of the token at text: the units before the first delimiter.
inline uint32_t mivTokenLength(const char16_t* text) noexcept {
    uint32_t n = 0;
    while (!mivIsTokenDelimiter(text[n])) ++n;
    return n;
}

// The hash of a name's units that the tokenizers' name tables use.
inline uint32_t mivNameHash(std::u16string_view name) noexcept {
    uint32_t h = 2166136261u;
    for (char16_t c : name) h = (h ^ c) * 16777619u;
    return h ^ (h >> 15);
}

// mivTokenLength and, in the same pass over the units, mivNameHash of the
// token (hash).
inline uint32_t mivTokenLengthAndHash(const char16_t* text, uint32_t& hash) noexcept {
    uint32_t h = 2166136261u;
    uint32_t n = 0;
    for (char16_t c; !mivIsTokenDelimiter(c = text[n]); ++n) h = (h ^ c) * 16777619u;
    hash = h ^ (h >> 15);
    return n;
}

// A token that is a run of ASCII digits: its length, and its value (taken
// modulo 2^32, as mivParseIntegerLiteral reads it) in value; 0 when the
// token is anything else (or does not begin with a digit).
inline uint32_t mivDigitToken(const char16_t* text, uint32_t& value) noexcept {
    uint32_t v = 0;
    uint32_t n = 0;
    for (char16_t c; (c = text[n]) >= u'0' && c <= u'9'; ++n) v = v * 10u + static_cast<uint32_t>(c - u'0');
    if (n == 0 || !mivIsTokenDelimiter(text[n])) return 0;
    value = v;
    return n;
}

// The object creation code of a typed-token prefix ("INT", "DEC", "STR",
// "CMD", "OPR", "LBC", "LBO", "MRK", "MEM", "NUL", "EXE"; letters compared
// without regard to case): 1, 2, 3, 6, 9, 32, 34, 13, 14, 15, 16; 0 for any
// other three units.
uint32_t mivTypedTokenPrefix(const char16_t* text) noexcept;

// Reads an integer literal that fills the whole of text: an optionally
// signed run of ASCII digits (taken modulo 2^32), or "0x"/"0X" and at least
// one hexadecimal digit (unsigned, saturating at 0xFFFFFFFF) when allowHex.
// False when text is anything else.
bool mivParseIntegerLiteral(std::u16string_view text, bool allowHex, uint32_t& value) noexcept;

// Whether text as a whole is a decimal number: optional sign, digits,
// optional "." and at least one digit, optional exponent "E"/"e" with an
// optionally signed integer; a leading "." is allowed when digits follow.
bool mivIsDecimalLiteral(std::u16string_view text) noexcept;
// The value of a decimal number (mivIsDecimalLiteral), independent of the
// locale; out-of-range values become infinity or zero as strtod does.
double mivDecimalValue(std::u16string_view text) noexcept;

namespace plat {
class String;
}

// The tokenizer's name rule (mode 1: operator and typed names, mode 2:
// command names and labels) and its conversion of the quoted string at text
// (`quoted` units, quotes included) into result (false on a bad escape),
// for the compact form of MIV text (engine/CompactMiv.cpp).
bool mivIsValidTokenName(std::u16string_view name, int32_t mode);
bool mivConvertQuotedToken(const char16_t* text, uint32_t quoted, plat::String& result);
