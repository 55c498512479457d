/*
 * Helpers for editing and searching plat::String in UTF-16 code units: bounded delete and
 * truncate, find from a position, replace-all, insert with padding, overwrite, and trimming by a
 * character set that treats surrogate pairs as single characters. Out-of-range indexes or empty
 * inputs generally leave the string unchanged. Edits that rebuild the string assemble a
 * std::u16string from views of the old text and assign it back once at the end.
 */
#include "foundation/StringOps.h"

#include <cstdint>
#include <new>
#include <string>

#include "platform/Chars.h"

// Constructs an empty string in storage the caller provides. The caller keeps ownership of that
// storage and must run the destructor itself. A null address yields null.
plat::String* qelConstructString(void* address) {
    if (address == nullptr) return nullptr;
    return new (address) plat::String();
}

void qelStringDelete(plat::String& str, int index, int count) {
    const int length = str.GetLength();
    if (index < 0 || index >= length || count <= 0) return;
    // keep = length - index - count, computed without overflow.
    const int64_t keep = static_cast<int64_t>(length) - index - count;
    // For example, with length 10, index 7 and count 5, keep is -2, so only the 3 units up to the
    // end are deleted.
    if (keep <= 0) {
        str.Delete(index, length - index);
    } else {
        str.Delete(index, count);
    }
}

void qelStringTruncate(plat::String& str, int index) {
    if (index < 0) return;
    // An index at or past the end leaves the string unchanged through the checks in
    // qelStringDelete.
    qelStringDelete(str, index, str.GetLength() - index);
}

namespace {

int FindFrom(const plat::String& str, std::u16string_view text, int from) {
    const int length = str.GetLength();
    if (from < 0) from = 0;
    // A start equal to the length is still searched, so an empty text is found at the end: u""
    // from 3 in "abc" gives 3.
    if (from > length) return -1;
    size_t hit = str.View().find(text, static_cast<size_t>(from));
    return hit == std::u16string_view::npos ? -1 : static_cast<int>(hit);
}

}  // namespace

int qelStringFind(const plat::String& str, const char16_t* text, int from) {
    // A null text is never found.
    if (text == nullptr) return -1;
    return FindFrom(str, std::u16string_view(text), from);
}

int qelStringFind(const plat::String& str, const plat::String& text, int from) {
    return FindFrom(str, text.View(), from);
}

void qelStringReplaceAll(plat::String& str, const plat::String& what, const plat::String& with) {
    // An empty pattern would match at every position, so it changes nothing.
    if (what.IsEmpty()) return;
    std::u16string_view source = str.View();
    std::u16string_view pattern = what.View();
    size_t hit = source.find(pattern);
    if (hit == std::u16string_view::npos) return;
    // One pass: the text after each replacement is searched on, the
    // inserted text never.
    std::u16string out;
    out.reserve(source.size() + with.View().size());
    size_t pos = 0;
    // Matches are taken left to right and do not overlap: replacing "aa" with "b" in "aaa" gives
    // "ba".
    while (hit != std::u16string_view::npos) {
        out.append(source.substr(pos, hit - pos));
        out.append(with.View());
        pos = hit + pattern.size();
        hit = source.find(pattern, pos);
    }
    out.append(source.substr(pos));
    str = std::u16string_view(out);
}

// Deletes count units at index and then inserts all of text there, so the length can change:
// "abcdef" with index 2, count 2 and "XYZ" becomes "abXYZef". An empty text makes this a plain
// delete.
void qelStringOverwrite(plat::String& str, int index, int count, const plat::String& text) {
    if (index < 0 || index >= str.GetLength()) return;
    qelStringDelete(str, index, count);
    qelStringInsert(str, text, index, text.GetLength(), u' ');
}

void qelStringInsert(plat::String& str, const plat::String& text, int index, int width,
                     char16_t pad) {
    if (index < 0) return;
    const int textLength = text.GetLength();
    // A width of -1 means the text's own length; any other negative width inserts no text.
    if (width == -1) width = textLength;
    const int length = str.GetLength();
    // An index past the end is reached by pad characters first. For example, "ab" with "xyz" at
    // index 4, width 5 and pad '.' becomes "ab..xyz..".
    const int lead = index > length ? index - length : 0;
    const int fitted = width < 0 ? 0 : width;
    const int copied = fitted < textLength ? fitted : textLength;
    if (lead == 0 && fitted == 0) return;

    std::u16string_view source = str.View();
    const size_t at = static_cast<size_t>(index - lead);  // within the string
    std::u16string out;
    out.reserve(source.size() + static_cast<size_t>(lead) + static_cast<size_t>(fitted));
    out.append(source.substr(0, at));
    out.append(static_cast<size_t>(lead), pad);
    out.append(text.View().substr(0, static_cast<size_t>(copied)));
    out.append(static_cast<size_t>(fitted - copied), pad);
    out.append(source.substr(at));
    str = std::u16string_view(out);
}

// A valid surrogate pair is looked up as a two-unit substring of the set; any other unit is looked
// up alone. units tells the caller how far to step. index must lie inside text, since it is not
// checked.
bool qelIsSetMember(std::u16string_view text, int index, std::u16string_view set, int& units) {
    const char16_t ch = text[static_cast<size_t>(index)];
    if (plat::IsHighSurrogate(ch) && static_cast<size_t>(index) + 1 < text.size() &&
        plat::IsLowSurrogate(text[static_cast<size_t>(index) + 1])) {
        units = 2;
        return set.find(text.substr(static_cast<size_t>(index), 2)) != std::u16string_view::npos;
    }
    units = 1;
    return set.find(ch) != std::u16string_view::npos;
}

namespace {

// Membership of the character that ends at text[last] (a low surrogate is
// taken with the high one before it; one in the first position alone).
bool IsMemberEndingAt(std::u16string_view text, int last, std::u16string_view set, int& units) {
    const char16_t ch = text[static_cast<size_t>(last)];
    if (plat::IsLowSurrogate(ch) && last > 0 &&
        plat::IsHighSurrogate(text[static_cast<size_t>(last) - 1])) {
        units = 2;
        return set.find(text.substr(static_cast<size_t>(last) - 1, 2)) != std::u16string_view::npos;
    }
    units = 1;
    return set.find(ch) != std::u16string_view::npos;
}

void TrimLeading(plat::String& str, std::u16string_view set) {
    std::u16string_view text = str.View();
    const int length = static_cast<int>(text.size());
    int i = 0;
    int units = 1;
    while (i < length && qelIsSetMember(text, i, set, units)) i += units;
    // Steps by units, so a pair is removed whole or not at all.
    if (i > 0) str.Delete(0, i);
}

void TrimTrailing(plat::String& str, std::u16string_view set) {
    std::u16string_view text = str.View();
    int end = static_cast<int>(text.size());
    int units = 1;
    while (end > 0 && IsMemberEndingAt(text, end - 1, set, units)) end -= units;
    if (end < static_cast<int>(text.size())) str.Delete(end, static_cast<int>(text.size()) - end);
}

void RemoveAll(plat::String& str, std::u16string_view set) {
    std::u16string_view text = str.View();
    const int length = static_cast<int>(text.size());
    std::u16string out;
    out.reserve(text.size());
    int units = 1;
    for (int i = 0; i < length; i += units) {
        if (!qelIsSetMember(text, i, set, units))
            out.append(text.substr(static_cast<size_t>(i), static_cast<size_t>(units)));
    }
    // Assigns only when at least one character was removed.
    if (static_cast<int>(out.size()) != length) str = std::u16string_view(out);
}

}  // namespace

plat::String& qelStringTrim(plat::String& str, char16_t mode, const plat::String& set) {
    // The set may be the string itself: work on a copy of its characters.
    const plat::String members = set;
    switch (mode) {
        case u'L':
            TrimLeading(str, members.View());
            break;
        case u'R':
            TrimTrailing(str, members.View());
            break;
        case u'B':
            TrimLeading(str, members.View());
            TrimTrailing(str, members.View());
            break;
        case u'A':
            RemoveAll(str, members.View());
            break;
        // Any mode other than L, R, B or A empties the string.
        default:
            str.Empty();
            break;
    }
    return str;
}
