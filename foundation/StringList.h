// A list of strings that all live in one UTF-16 text owned by the list: the
// items are pointers to zero-terminated strings inside that text. A text is
// split at delimiter characters (every delimiter ends an item; in token mode
// runs of delimiters are skipped and no empty items arise), items can be
// appended, copied between lists, joined and saved.
//
// Text layout: a split text keeps its delimiters replaced by zeros; each
// appended item is preceded by two zero characters; the buffer keeps a zero
// character behind its length. When the buffer moves, every item pointer
// into it is rebased, so earlier items stay readable.
//
// qelPrefixStringList finds the first item that the searched text begins
// with, ignoring case.
//
// Span replacement in a string (qelStringReplaceSpans...) is here too: it
// takes its replacement texts from a string list.
#pragma once

#include <cstdint>

#include "foundation/ByteBuffer.h"
#include "foundation/PtrList.h"
#include "foundation/TextFile.h"
#include "platform/String.h"

class qelFieldString;

class qelStringList : public qelPtrList {
public:
    // Empty list and text, delimiter set " ", plain mode.
    qelStringList();
    ~qelStringList() override;

    // Case-sensitive comparison of the two strings the keys point to (a null
    // key counts as an empty string).
    int32_t Compare(Item a, Item b) override;
    void CreateNew(qelPtrList*& result) override;

    // Empties the text and the list (Reset(0)).
    void Clear();
    // Clear, copies the text (null: empty) and splits it.
    void SetText(const char16_t* text);
    void SetText(const plat::String& text) { SetText(text.c_str()); }
    // Clear; takes the bytes of the buffer as the text (copied, or with copy
    // clear adopting its block: the buffer is left empty), then splits.
    void SetTextFromBuffer(qelByteBuffer& buffer, bool copy);
    // Clear; copies the field string's text, takes its delimiter set and
    // splits.
    void SetFromFieldString(const qelFieldString& text);
    // Clear; reads the whole file (failures throw qelFatalError 10 or 13),
    // detects its encoding, converts it to UTF-16 and splits it with the
    // delimiters; an unknown encoding leaves the list empty, and so does
    // an empty file (its encoding taken as plain 7-bit text). With a
    // delimiter set beginning with a line feed, a carriage return at the end
    // of an item is removed.
    void LoadFile(const plat::String& path, const char16_t* delimiters);

    // Appends length units of the text (-1: up to its zero) as a new last
    // item; returns the item. The text may be one of this list's own items.
    char16_t* Append(const char16_t* text, int32_t length = -1);
    // Appends the ranges (base + offsets[i], lengths[i]) as items, growing
    // the text once; count -1: up to an offset of -1. Returns the count.
    int32_t AppendRanges(const char16_t* base, const int32_t* offsets, const int32_t* lengths,
                         int32_t count);
    // Appends every item, followed by the separator when one is given, to
    // the buffer, growing it once; the text stays zero-terminated.
    void Join(qelByteBuffer& buffer, const char16_t* separator) const;
    // Joins the items with the delimiter set as separator and writes them to
    // the file: code page 1252 when every character has a single-byte form,
    // else UTF-8 with a byte-order mark. Returns the bytes written.
    uint32_t SaveFile(const plat::String& path);

    // Clear, then the items start .. start + count - 1 of other (count -1: to
    // its end) with a copy of their text. Returns the new count.
    int32_t CopyRange(qelStringList& other, int32_t start, int32_t count);
    qelStringList& CopyAll(qelStringList& other) {
        CopyRange(other, 0, -1);
        return *this;
    }
    // The list's own copy of all of other's items (the pointer list's
    // Assign would share the other's text).
    int32_t Assign(qelStringList& other) { return CopyRange(other, 0, -1); }
    // Inserts copies of other's items start .. (count -1: to its end) after
    // the cursor item (at the front without a cursor); with atEnd their text
    // goes behind this list's text. Returns the new count.
    int32_t InsertRange(qelStringList& other, int32_t start, int32_t count, bool atEnd);
    // All of other's items after the last item; the cursor is kept.
    int32_t AppendAll(qelStringList& other);
    // Removes count items (negative: to the end) from start (the text
    // stays); the cursor position is kept where it still exists. Returns
    // the new count (unchanged when start is at or beyond it).
    int32_t RemoveRange(int32_t start, int32_t count);
    // Keeps only the items whose position is not in the list.
    int32_t RemovePositions(qelPtrList& positions);
    // Rebuilds the text when the items are not in ascending order inside it
    // (or one lies outside it); the cursor position is kept.
    void Normalize();

    // The text object; its byte buffer holds the UTF-16 text.
    qelTextFile& GetTextBuffer() noexcept { return text_; }
    const qelTextFile& GetTextBuffer() const noexcept { return text_; }
    // The encoding kind and byte order that the last LoadFile detected in
    // the file (kind 0: not recognised, or no file loaded since Clear).
    int32_t GetFileEncoding() const noexcept { return fileKind_; }
    int32_t GetFileByteOrder() const noexcept { return fileOrder_; }

    // The item at a position; the empty string when there is none.
    const char16_t* GetText(int32_t position) noexcept;
    plat::String GetString(int32_t position) { return plat::String(GetText(position)); }

    // The delimiter set used by the next split (the list keeps a copy).
    void SetDelimiters(const char16_t* delimiters);
    const char16_t* GetDelimiters() const noexcept { return delimiters_.c_str(); }

    // Token mode: runs of delimiters are skipped, no empty items.
    bool tokenMode = false;

private:
    // Splits the text when a split is pending.
    void Split();
    // True when the items from..to (inclusive) lie in ascending order inside
    // the text.
    bool IsOrdered(int32_t from, int32_t to) const noexcept;
    // Rebases every item that pointed into the old text [oldBase,
    // oldBase + oldBytes]: + delta, and + shift more at or after offset at.
    void RebaseItems(uintptr_t oldBase, uint32_t oldBytes, uint32_t at, uint32_t shift);
    // Makes room for bytes more bytes; rebases the items when the text moved.
    void Grow(uint32_t bytes);

    qelTextFile text_;
    plat::String delimiters_;
    bool splitPending_ = false;
    int32_t fileKind_ = qelTextKindUnknown;
    int32_t fileOrder_ = qelByteOrderNone;
};

// Find matches the first item that is a prefix of the searched text,
// ignoring case.
class qelPrefixStringList : public qelStringList {
public:
    // Case-insensitive comparison of the first (length of a) characters.
    int32_t Compare(Item a, Item b) override;
    void CreateNew(qelPtrList*& result) override;
};

// Replaces span i (offsets[i], lengths[i]) of the string by item i of the
// list, for every item; the spans are ascending and do not overlap. A null
// list changes nothing. Spans are clamped into the string.
void qelStringReplaceSpans(plat::String& str, const int32_t* offsets, const int32_t* lengths,
                           qelStringList* list);
// Replaces the first n spans each by the same text (n = 0: no change).
void qelStringReplaceSpansWith(plat::String& str, const int32_t* offsets, const int32_t* lengths,
                               const char16_t* text, int32_t n);
