// One finding of the syntax checker and the list that holds them, with the
// names and message texts of the checker's codes.
//
// Codes 1000..1999 are the checker's errors and 2000..2999 its warnings;
// every other code is an engine result code that the tokenizer, the
// preprocessor or the translator answered. An entry refers to the token it
// was found at by its start and end offsets in the examined (wrapped and
// expanded) text; line and file stay 0 and empty until the viewer model
// fills them in.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ResultCodes.h"
#include "platform/String.h"

struct aSyntaxEntry {
    int32_t code = 0;
    int32_t start = -1;
    int32_t end = -1;
    int32_t line = 0;
    plat::String file;
};

class aSyntaxEntryArray {
public:
    int32_t GetCount() const noexcept { return static_cast<int32_t>(items_.size()); }
    bool IsEmpty() const noexcept { return items_.empty(); }
    aSyntaxEntry& operator[](int32_t i) { return items_[static_cast<size_t>(i)]; }
    const aSyntaxEntry& operator[](int32_t i) const { return items_[static_cast<size_t>(i)]; }
    void Add(const aSyntaxEntry& entry) { items_.push_back(entry); }
    void RemoveAt(int32_t i) { items_.erase(items_.begin() + i); }
    void RemoveAll() {
        items_.clear();
        prepared = 0;
    }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // 0 when code and line are equal and the file names are equal ignoring
    // case; non-zero otherwise.
    static int32_t Compare(const aSyntaxEntry& a, const aSyntaxEntry& b);
    // Index of the first entry that compares equal, or -1.
    int32_t Find(const aSyntaxEntry& entry) const;
    // Errors (code below 2000 or from 3000) or warnings (2000..2999).
    int32_t CountKind(bool errors) const;

    // Set once lines and files have been filled in.
    uint8_t prepared = 0;

private:
    std::vector<aSyntaxEntry> items_;
};

// Errors: below 2000 or at least 3000 (engine codes included).
inline bool aIsSyntaxError(int32_t code) { return code < 2000 || code >= 3000; }
inline bool aIsSyntaxWarning(int32_t code) { return code >= 2000 && code < 3000; }

// The identifier of a checker code (1000..1067, 2000..2007), else the
// engine's name of the result code.
plat::String aSyntaxCodeName(int32_t code);
// The identifier of a checker code, or null for any other code.
const char16_t* aSyntaxCheckerCodeName(int32_t code) noexcept;

// The message of a code: "Error (XMIV:%ld): %s" / "Warning (XMIV:%ld): %s"
// for the checker's codes, else the engine's compile-error message. Answers
// false (out unchanged) when there is no message for the code. Only codes
// that fit 16 bits are read as checker codes: an engine code whose low
// word happens to lie in 1000..2999 keeps its own message.
bool aFormatSyntaxMessage(plat::String& out, int32_t code);
