// A string together with a set of delimiter characters. Its fields are the
// maximal runs of characters that are not delimiters, numbered from 1; runs
// of delimiters, and delimiters at either end, separate fields without
// making empty ones. A surrogate pair is one character (see StringOps.h).
//
// The field string is a plat::String (its text) with the delimiter set as a
// public member that users may assign directly.
#pragma once

#include <string_view>
#include <vector>

#include "platform/String.h"

class qelFieldString : public plat::String {
public:
    // The delimiter set of a new field string: one blank.
    static constexpr char16_t kDefaultDelimiters[] = u" ";

    qelFieldString();
    qelFieldString(const char16_t* text);      // NOLINT: used as a plain string
    qelFieldString(const plat::String& text);  // NOLINT
    qelFieldString(std::u16string_view text);  // NOLINT
    // Copies the text, then the delimiter set.
    qelFieldString(const qelFieldString& other);
    qelFieldString(qelFieldString&& other) noexcept = default;
    ~qelFieldString();

    // Assigning a field string copies text and delimiter set; assigning a
    // plain text changes only the text.
    qelFieldString& operator=(const qelFieldString& other);
    qelFieldString& operator=(qelFieldString&& other) noexcept = default;
    qelFieldString& operator=(const plat::String& text);
    qelFieldString& operator=(const char16_t* text);
    qelFieldString& operator=(std::u16string_view text);

    // The text as a plain string.
    const plat::String& Text() const noexcept { return *this; }
    plat::String& Text() noexcept { return *this; }

    void SetDefaultDelimiters();

    // Index of the first unit of field n (1-based); -1 when there is none.
    int FieldStart(int n) const;
    // The text from the start of field first to the start of field
    // first + count (or the end), without trailing delimiters, with this
    // delimiter set; an empty text with the default set when field first
    // does not exist.
    qelFieldString GetFields(int first, int count) const;
    int CountFields() const;
    // Removes, from the start of field first, as many units as
    // GetFields(first, count) holds; the delimiters after them stay.
    void RemoveFields(int first, int count);
    // RemoveFields(first, count), then text inserted where field first began.
    void ReplaceFields(const plat::String& text, int first, int count);
    // Number of the first field equal to text (exact comparison); 0 for none.
    int FindField(const plat::String& text) const;
    // Every field in order, as views into the text (valid while the text
    // stays unchanged): one walk, where GetFields(n, 1) for each n would
    // walk the text again for every field.
    std::vector<std::u16string_view> Fields() const;
    // qelStringTrim of the text with the mode and this delimiter set.
    qelFieldString& TrimDelimiters(char16_t mode);

    plat::String delimiters;
};
