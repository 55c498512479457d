// The lowest layer of the foundation library: allocation with the retry
// prompt, text scanners and converters, number formatting, the wildcard
// matcher, the name hash, console operations, the Windows-version probe and
// the process-wide pack settings.
//
// Scanner results: a length in UTF-16 units from the start of the given text,
// or a negative code: -1 the item is followed by a character outside the
// terminator set, -2 the text does not begin with an item of that kind, -3 to
// -5 malformed as told for each scanner. A terminator set is a zero-terminated
// string; a null set accepts any character; the end of the text is always
// accepted. Scanners never read past the terminating zero and never
// allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Memory.h"
#include "platform/String.h"

namespace plat {
class MessageWindow;
class Window;
}

// A zero-terminated copy of the string's text in a block from
// qelUtilities::Alloc; the caller frees it with free().
char16_t* qelStringDuplicate(const plat::String& text);

class qelUtilities {
public:
    qelUtilities() noexcept;
    virtual ~qelUtilities();

    // ---- Memory (sizes in bytes; blocks are released with free()) ----
    // At least one byte, uninitialised; never null.
    static void* Alloc(size_t size);
    // As Alloc, zero-filled.
    static void* AllocZeroed(size_t size);
    // Resizes a block from these operations (null allocates); never null.
    static void* Realloc(void* block, size_t size);
    // Moves count bytes from source to destination within one buffer and
    // puts the bytes the move overwrites where the block was: overlapping
    // moves rotate the region, disjoint moves exchange two blocks.
    static void* MoveBlock(void* destination, const void* source, size_t count);

    // ---- Text scanning ----
    static int ScanHexLiteral(const char16_t* text, const char16_t* terminators);
    static int ScanDoubleQuoted(const char16_t* text, const char16_t* terminators);
    static int ScanQuoted(const char16_t* text, const char16_t* terminators);
    static int ScanInteger(const char16_t* text, const char16_t* terminators);
    static int ScanNumber(const char16_t* text, const char16_t* terminators);
    static int ScanBracketed(const char16_t* text);
    static int MatchStarBlock(const char16_t* text);
    static const char16_t* FindOutsideQuotes(const char16_t* text, const char16_t* what);
    static char16_t* FindOutsideQuotes(char16_t* text, const char16_t* what) {
        return const_cast<char16_t*>(FindOutsideQuotes(static_cast<const char16_t*>(text), what));
    }
    static const char16_t* SkipSpaces(const char16_t* text);
    static char16_t* SkipSpaces(char16_t* text) {
        return const_cast<char16_t*>(SkipSpaces(static_cast<const char16_t*>(text)));
    }

    static int BracketedLength(const char16_t* text) { return ScanBracketed(text); }
    static const char16_t* SkipWhiteSpace(const char16_t* text) { return SkipSpaces(text); }
    static char16_t* SkipWhiteSpace(char16_t* text) { return SkipSpaces(text); }
    static int GetNumberLength(const char16_t* text, const char16_t* terminators = nullptr) {
        return ScanNumber(text, terminators);
    }
    static int GetIntegerLength(const char16_t* text, const char16_t* terminators = nullptr) {
        return ScanInteger(text, terminators);
    }

    // Number of non-null pointers before the null that ends the array.
    template <typename T>
    static int CountEntries(T* const* array) {
        int n = 0;
        if (array)
            while (array[n]) ++n;
        return n;
    }

    // ---- Text transformation (in place where a char16_t* is taken) ----
    static char16_t* Unquote(char16_t* text, bool whole);
    static char16_t* TrimRightSpace(char16_t* text);
    static char16_t* BlankSpaces(char16_t* text);
    static void StripStarBlocks(plat::String& text, bool keepQuoted);
    // Returns the units written (or counted with a null output), -1 on a
    // malformed escape; with terminate a zero follows, not counted.
    static int Unescape(char16_t* output, const char16_t* text, bool terminate);
    // "#hex#" or "#hex~note#": the value, end set to the closing "#"; -1 when
    // malformed. At most 6 hexadecimal digits.
    static int32_t ParseCodePoint(const char16_t* text, const char16_t** end);
    static int FoldLineBreaks(char16_t* output, const char16_t* text, bool terminate);
    static int HexToBytes(uint8_t* bytes, const char16_t* text, int count);
    static int BytesToHex(char16_t* text, const uint8_t* bytes, int count);

    // ---- Numbers ----
    // The text of a DEC value with at most `digits` significant digits.
    static void FormatNumber(plat::String& result, double value, int digits);
    static plat::String FormatNumber(double value, int digits);
    static double RoundMantissa(double value);
    static double TruncateDecimals(double value);
    static void ReduceCommonFactors(uint32_t& a, uint32_t& b);
    static uint32_t HashName(const char16_t* text);

    // ---- Wildcard match ----
    // A pointer to the end of the text when the pattern matches all of it,
    // else null.
    static const char16_t* WildcardMatch(const char16_t* text, const char16_t* pattern);

    // ---- System ----
    // The Windows version code; 0 on Linux (the start-up checks accept it).
    static int GetWindowsVersion();
    // The code of a version record: platform 0 Win32s, 1 Windows 9x, 2 NT.
    static int WindowsVersionCode(uint32_t platformId, uint32_t major, uint32_t minor);

    // Waits while *flag is non-zero (a null flag: until the time-out),
    // sleeping `period` ms between rounds and pumping pending messages.
    // timeout -1 waits without limit. Returns 1 when the flag became false,
    // 0 after the time-out, 2 when a quit message arrived (it is posted
    // again).
    static int WaitWhile(const int* flag, plat::MessageWindow* window, bool disableMain,
                         uint32_t timeout, uint32_t period, bool idle);

    // Console of the process. Failures throw qelFatalError code 51 with the
    // last error.
    static void ConsoleWrite(const plat::String& text, const char16_t* title = nullptr);
    static void ConsoleReadLine(plat::String& result, const plat::String& prompt);
    static void ConsoleFree();

    static constexpr int kConsoleLineLimit = 5000;

    // ---- Palette (foundation/DrawingHelpers.cpp) ----
    // On a display with a palette (SIZEPALETTE not 0): realises a palette of
    // 255 black entries marked not to collapse in the window's context (the
    // screen's stands in for it) and selects the previous palette back, as a
    // background palette or realised again in the foreground. Nothing on a
    // display without a palette, as every display of today.
    static void FlushSystemPalette(plat::Window* window, bool background);
};

// ScanBracketed at many offsets of one text, as a parser that steps over
// bracketed runs asks it: each scan notes the length of every opening
// bracket it passes (or that it is never closed), and a later scan steps
// over a noted run, so a text full of unclosed brackets costs linear time,
// not one scan to its end per bracket. The text's brackets, quotes and
// backslashes must stay as they are while the scanner is used.
class qelBracketScanner {
public:
    // The text of length units (a zero unit follows them).
    qelBracketScanner(const char16_t* text, size_t length) : text_(text), length_(length) {}
    // qelUtilities::ScanBracketed(text + offset), for offset < length.
    int Length(size_t offset);

private:
    int QuotedLength(size_t offset);

    const char16_t* text_;
    size_t length_;
    std::vector<int32_t> known_;  // per offset: a noted length, 0 unclosed, -1 not known
    // For each kind of quote, where one was last found unclosed and where
    // its string ended (at a zero unit): every quote of the kind between
    // them is unclosed too.
    size_t unclosedQuote_[2][2] = {{0, 0}, {0, 0}};
    std::vector<size_t> open_;    // a scan's opening brackets not yet closed
};

// The process-wide settings that the library's start-up fills and the
// packed-text compressor reads.
class qelPackSettings {
public:
    qelPackSettings() noexcept = default;
    virtual ~qelPackSettings();

    // Stores the header kind; with kind 1 the option becomes 0, otherwise an
    // option of 0 or 1 stays and any other value becomes 1.
    void Set(int32_t kind, int32_t option) noexcept;

    int32_t unused = 0;
    int32_t headerKind = 0;      // 1: short (2-byte) packed header; else long
    int32_t option = 0;          // 0 or 1
    int32_t windowsVersion = 6;  // stored by the start-up version check

    static qelPackSettings& Instance() noexcept;
};
