/*
 * Implements the string list whose items are pointers into one UTF-16 buffer, text_, owned by the
 * list. Text enters through SetText, SetTextFromBuffer, SetFromFieldString or LoadFile; each fills
 * text_, sets splitPending_ and calls Split, which overwrites delimiters with zeros and appends
 * one pointer per item. Append, AppendRanges and InsertRange copy new text into text_ and call
 * RebaseItems whenever the buffer moves, so earlier item pointers stay valid. Join and SaveFile
 * turn the items back into one text. A case-insensitive prefix comparison and span replacement in
 * a string, fed by a list, end the file.
 */
#include "foundation/StringList.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/FatalError.h"
#include "foundation/FieldString.h"
#include "platform/Chars.h"

namespace {

// Returned for null items, so every reader of an item gets a zero-terminated string.
constexpr char16_t kEmptyText[] = u"";

// Counts UTF-16 units up to the first zero; a null pointer counts as 0.
size_t Length16(const char16_t* text) noexcept {
    if (text == nullptr) return 0;
    const char16_t* p = text;
    while (*p) ++p;
    return static_cast<size_t>(p - text);
}

const char16_t* AsText(qelPtrList::Item item) noexcept {
    return item ? reinterpret_cast<const char16_t*>(item) : kEmptyText;
}

// Sizes of texts are 32-bit; a text that would not fit is refused like a
// refused allocation.
uint32_t CheckedBytes(uint64_t bytes) {
    // Anything above kMaxCapacity - 4 bytes raises qelErrMemoryRefused instead of being cut down
    // to 32 bits.
    if (bytes > qelByteBuffer::kMaxCapacity - 4) qelFatalError::Raise(qelErrMemoryRefused);
    return static_cast<uint32_t>(bytes);
}

// A one-character set is compared directly. An empty set matches nothing, so the whole text
// becomes one item.
bool InDelimiters(char16_t ch, std::u16string_view set) noexcept {
    return set.size() == 1 ? ch == set[0] : set.find(ch) != std::u16string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------

qelStringList::qelStringList() : delimiters_(u" ") {}

qelStringList::~qelStringList() { Clear(); }

// Compares UTF-16 units in order. A string that is a prefix of the other sorts first, because its
// zero is smaller than any unit: "ab" against "abc" meets 0 against 'c' and returns -1.
int32_t qelStringList::Compare(Item a, Item b) {
    const char16_t* x = AsText(a);
    const char16_t* y = AsText(b);
    for (;; ++x, ++y) {
        if (*x != *y) return *x < *y ? -1 : 1;
        if (*x == 0) return 0;
    }
}

void qelStringList::CreateNew(qelPtrList*& result) { result = new qelStringList(); }

// Keeps the buffer's block and capacity; only the length drops to 0 and a zero is written at the
// start.
void qelStringList::Clear() {
    fileKind_ = qelTextKindUnknown;
    fileOrder_ = qelByteOrderNone;
    // Without a block there is nowhere to write the terminator.
    if (text_.GetData() != nullptr) {
        text_.SetLength(0);
        text_.GetText()[0] = 0;
    }
    splitPending_ = false;
    Reset(0);
}

void qelStringList::SetDelimiters(const char16_t* delimiters) {
    // A null set becomes the empty set, under which no character splits. The new set takes effect
    // at the next split only.
    delimiters_ = delimiters ? delimiters : u"";
}

const char16_t* qelStringList::GetText(int32_t position) noexcept { return AsText(Get(position)); }

void qelStringList::SetText(const char16_t* text) {
    const size_t n = Length16(text);
    if (text != nullptr && text_.GetData() != nullptr) {
        // The text may be one of this list's own items: copy it out first.
        const auto* base = reinterpret_cast<const char16_t*>(text_.GetData());
        // The range reaches the terminator position, so a pointer to the empty item at the very
        // end also counts as the list's own. Clear and the copy below would otherwise overwrite
        // the source while reading it.
        if (text >= base && text <= base + text_.GetLength() / 2) {
            plat::String copy(text);
            SetText(copy.c_str());
            return;
        }
    }
    Clear();
    const uint32_t bytes = CheckedBytes(2ull * n);
    if (text_.GetCapacity() < bytes || text_.GetData() == nullptr) text_.SetCapacity(bytes);
    // With n = 0 nothing is copied, so a null text is never read.
    if (n) std::memcpy(text_.GetData(), text, bytes);
    text_.SetLength(bytes);
    text_.GetText()[n] = 0;
    // Split acts only while this flag is set.
    splitPending_ = true;
    Split();
}

void qelStringList::SetTextFromBuffer(qelByteBuffer& buffer, bool copy) {
    // Clear would set the own text's length to 0, so this path resets only the items.
    if (&buffer == &text_) {
        // The list's own text: keep the bytes, split them again.
        Reset(0);
    } else {
        Clear();
        const uint32_t n = buffer.GetLength();
        if (copy) {
            text_.Assign(buffer.GetData(), n, true);
        } else {
            // TakeBlock leaves the source buffer empty. When it yields no block, the list stays
            // cleared.
            void* block = buffer.TakeBlock();
            if (block != nullptr) text_.Assign(block, n, false);
        }
    }
    if (text_.GetData() == nullptr) return;
    // An odd trailing byte is no character; an adopted block has no room
    // behind its length, so give it the two terminating zero bytes.
    const uint32_t even = text_.GetLength() & ~1u;
    text_.SetCapacity(even > text_.GetCapacity() ? even : text_.GetCapacity());
    text_.SetLength(even);
    text_.GetText()[even / 2] = 0;
    splitPending_ = true;
    Split();
}

void qelStringList::SetFromFieldString(const qelFieldString& text) {
    plat::String copy(text.Text());
    delimiters_ = text.delimiters;
    SetText(copy.c_str());
}

// Plain mode turns each delimiter into a zero and starts a new item behind it. For example, "a,,b"
// with set "," gives "a", "" and "b". A trailing delimiter adds no empty item, because the loop
// ends at the text's end. Both loops also stop at the first zero already in the text.
void qelStringList::Split() {
    if (!splitPending_) return;
    splitPending_ = false;
    char16_t* p = text_.GetText();
    if (p == nullptr) return;
    char16_t* const end = p + text_.GetLength() / 2;
    const std::u16string_view set = delimiters_.View();
    if (!tokenMode) {
        while (p < end && *p != 0) {
            AppendItem(reinterpret_cast<Item>(p));
            while (p < end && *p != 0 && !InDelimiters(*p, set)) ++p;
            if (p >= end || *p == 0) break;
            *p++ = 0;
        }
    } else {
        // Token mode skips delimiter runs before each item, so "  a  b " with set " " gives only
        // "a" and "b".
        for (;;) {
            while (p < end && *p != 0 && InDelimiters(*p, set)) ++p;
            if (p >= end || *p == 0) break;
            AppendItem(reinterpret_cast<Item>(p));
            while (p < end && *p != 0 && !InDelimiters(*p, set)) ++p;
            if (p >= end || *p == 0) break;
            *p++ = 0;
        }
    }
    Compact();
}

// The offset is computed with unsigned wrap-around. Items below oldBase, or past oldBytes + 1,
// point elsewhere (into another list's text or into kEmptyText) and stay as they are. For example,
// with old base 1000, new base 5000, at 8 and shift 6, an item at 1010 moves to 5016.
void qelStringList::RebaseItems(uintptr_t oldBase, uint32_t oldBytes, uint32_t at, uint32_t shift) {
    const uintptr_t newBase = reinterpret_cast<uintptr_t>(text_.GetData());
    // There is nothing to do without an old text, or when the text neither moved nor shifts.
    if (oldBase == 0 || (newBase == oldBase && shift == 0)) return;
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) {
        Item* slot = GetAt(i);
        const uintptr_t offset = *slot - oldBase;  // wraps for items outside the text
        if (*slot < oldBase || offset > oldBytes + 1) continue;
        *slot = newBase + offset + (offset >= at ? shift : 0);
    }
}

void qelStringList::Grow(uint32_t bytes) {
    const uint32_t length = text_.GetLength();
    const uint32_t need = CheckedBytes(uint64_t{length} + bytes);
    // The test is strict, so after this call length + bytes is always below the capacity and
    // leaves room for a terminator.
    if (text_.GetData() != nullptr && need < text_.GetCapacity()) return;
    const uintptr_t oldBase = reinterpret_cast<uintptr_t>(text_.GetData());
    // The buffer sets moved when Reserve or SetCapacity relocates its block. It is cleared first,
    // so only a move made by this call triggers the rebase.
    text_.moved = false;
    text_.Reserve(bytes);
    if (text_.GetCapacity() < need) text_.SetCapacity(need);
    if (text_.moved) RebaseItems(oldBase, length, 0xFFFFFFFFu, 0);
}

// Each item is laid out as two zero units, then the text, then its terminator. For example, with n
// = 3 and at = 100, bytes 100..103 are zeros, the item sits at 104..109, the length becomes 110,
// and the terminator sits at byte 110, behind the length.
char16_t* qelStringList::Append(const char16_t* text, int32_t length) {
    size_t n = length < 0 ? Length16(text) : static_cast<size_t>(length);
    if (text == nullptr) n = 0;
    // A text inside this list's own buffer is found again after a move.
    const uintptr_t oldBase = reinterpret_cast<uintptr_t>(text_.GetData());
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const bool own = oldBase != 0 && address >= oldBase &&
                     address <= oldBase + text_.GetLength() + 1;
    const uintptr_t ownOffset = address - oldBase;

    const uint32_t itemBytes = CheckedBytes(2ull * n);
    // The 6 extra bytes are the two leading zero units plus the terminator.
    Grow(CheckedBytes(uint64_t{itemBytes} + 6));
    uint8_t* data = text_.GetBytes();
    if (own) text = reinterpret_cast<const char16_t*>(data + ownOffset);
    const uint32_t at = text_.GetLength();
    auto* dest = reinterpret_cast<char16_t*>(data + at);
    dest[0] = 0;
    dest[1] = 0;
    // memmove is used because the source may be this very buffer.
    if (n) std::memmove(dest + 2, text, itemBytes);
    dest[2 + n] = 0;
    text_.SetLength(at + 4 + itemBytes);
    AppendItem(reinterpret_cast<Item>(dest + 2));
    return dest + 2;
}

int32_t qelStringList::AppendRanges(const char16_t* base, const int32_t* offsets,
                                    const int32_t* lengths, int32_t count) {
    if (base == nullptr || offsets == nullptr || lengths == nullptr) return 0;
    // A negative count means the offsets table ends with a -1 entry.
    if (count < 0) {
        count = 0;
        while (offsets[count] != -1) ++count;
    }
    uint64_t total = 0;
    // Each range needs 2 bytes per unit plus 6, matching what Append adds. The final + 2 keeps
    // every later Append's need strictly below the capacity, so the text does not move between the
    // appends and base stays valid.
    for (int32_t i = 0; i < count; ++i)
        total += 2ull * (static_cast<uint64_t>(lengths[i] < 0 ? 0 : lengths[i]) + 3);
    // Grow once; the base may lie in this list's own text.
    const uintptr_t oldBase = reinterpret_cast<uintptr_t>(text_.GetData());
    const uintptr_t address = reinterpret_cast<uintptr_t>(base);
    const bool own = oldBase != 0 && address >= oldBase &&
                     address <= oldBase + text_.GetLength() + 1;
    const uintptr_t ownOffset = address - oldBase;
    Grow(CheckedBytes(total + 2));
    if (own) base = reinterpret_cast<const char16_t*>(text_.GetBytes() + ownOffset);
    for (int32_t i = 0; i < count; ++i)
        Append(base + offsets[i], lengths[i] < 0 ? 0 : lengths[i]);
    return count;
}

void qelStringList::Join(qelByteBuffer& buffer, const char16_t* separator) const {
    // The own-buffer case joins into a temporary buffer first and then appends it behind the
    // current text.
    if (&buffer == &text_) {
        // Joining into the own text would move the items being read.
        qelByteBuffer joined;
        Join(joined, separator);
        auto* self = const_cast<qelStringList*>(this);
        self->Grow(CheckedBytes(uint64_t{joined.GetLength()} + 6));  // rebases the items
        // One zero first: the last item's terminator stays in place.
        self->text_.AppendText(u"", 1);
        self->text_.AppendBuffer(joined);
        return;
    }
    auto* self = const_cast<qelStringList*>(this);
    const int32_t n = GetCount();
    const size_t sepLength = Length16(separator);
    uint64_t total = 2;
    // The total counts 2 bytes for the terminator plus each item and one separator per item. The
    // separator follows the last item too: "a" and "bc" with "," give "a,bc,".
    for (int32_t i = 0; i < n; ++i) total += 2ull * (Length16(self->GetText(i)) + sepLength);
    const uint64_t need = uint64_t{buffer.GetLength()} + total;
    if (buffer.GetData() == nullptr || need > buffer.GetCapacity())
        buffer.SetCapacity(CheckedBytes(uint64_t{buffer.GetCapacity()} + total));
    for (int32_t i = 0; i < n; ++i) {
        buffer.AppendText(self->GetText(i), -1);
        if (sepLength) buffer.AppendText(separator, static_cast<int32_t>(sepLength));
    }
    if (n == 0) buffer.AppendText(u"", 0);
}

bool qelStringList::IsOrdered(int32_t from, int32_t to) const noexcept {
    auto* self = const_cast<qelStringList*>(this);
    const uintptr_t base = reinterpret_cast<uintptr_t>(text_.GetData());
    // With no text, only an empty range (from > to) counts as ordered.
    if (base == 0) return from > to;
    const uintptr_t end = base + text_.GetLength();
    uintptr_t previous = base;
    for (int32_t i = from; i <= to; ++i) {
        const Item item = self->Get(i);
        // Each item must lie within [base, base + length], at an even byte offset, and not before
        // the previous item; equal pointers are allowed.
        if (item < previous || item > end || ((item - base) & 1u) != 0) return false;
        previous = item;
    }
    return true;
}

int32_t qelStringList::InsertRange(qelStringList& other, int32_t start, int32_t count, bool atEnd) {
    const int32_t otherCount = other.GetCount();
    if (count == 0 || start < 0 || start >= otherCount) return GetCount();
    const int32_t last =
        (count < 0 || count > otherCount - start) ? otherCount - 1 : start + count - 1;

    // The tidy list's text is built by Append in item order, so the recursive call always takes
    // the span path. It also keeps the memcpy source out of this list's own buffer, which can move
    // while the span is copied in.
    if (&other == this || !other.IsOrdered(start, last)) {
        // Only a range that lies in order inside the other's text can be
        // copied as one span; any other range goes through a tidy copy.
        qelStringList tidy;
        for (int32_t i = start; i <= last; ++i) tidy.Append(other.GetText(i));
        return InsertRange(tidy, 0, -1, atEnd);
    }

    const auto* first = reinterpret_cast<const char16_t*>(other.Get(start));
    const char16_t* lastText = reinterpret_cast<const char16_t*>(other.Get(last));
    // The span runs from the first item to the terminator of the last item. It includes whatever
    // zeros or delimiters lie between them.
    const char16_t* spanEnd = lastText + Length16(lastText) + 1;
    const uint32_t spanBytes = CheckedBytes(2ull * static_cast<uint64_t>(spanEnd - first));
    const int32_t rangeCount = last - start + 1;

    // Insertion point: after the cursor item.
    const int32_t cursor = GetCursor();
    // The insertion point is the item after the cursor; with no cursor the code relies on next
    // being 0, the front.
    const int32_t next = cursor + 1;
    const uint32_t length = text_.GetLength();
    bool toEnd = atEnd || next >= GetCount();
    uint32_t at = length;
    if (!toEnd) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(text_.GetData());
        const Item item = Get(next);
        // When the next item does not point into this text, its place is unknown, so the span goes
        // to the end of the text instead.
        if (base == 0 || item < base || item > base + length || ((item - base) & 1u) != 0)
            toEnd = true;
        else
            at = static_cast<uint32_t>(item - base);
    }
    // At the end of the text, the zero written here keeps the previous last item terminated,
    // because the span starts exactly where that terminator stood.
    const uint32_t extra = toEnd ? 2 : 0;  // one further zero character at the end
    const uint32_t inserted = CheckedBytes(uint64_t{spanBytes} + extra);

    if (text_.GetData() == nullptr) text_.SetCapacity(inserted);
    const uintptr_t oldBase = reinterpret_cast<uintptr_t>(text_.GetData());
    text_.moved = false;
    if (CheckedBytes(uint64_t{length} + inserted + 2) >= text_.GetCapacity()) {
        text_.Reserve(inserted + 2);
        if (text_.GetCapacity() < length + inserted + 2) text_.SetCapacity(length + inserted + 2);
    }
    uint8_t* data = text_.GetBytes();
    // The tail, from at to the old length, moves up by inserted bytes to open the gap.
    std::memmove(data + at + inserted, data + at, length - at);
    if (extra) std::memset(data + at, 0, extra);
    std::memcpy(data + at + extra, first, spanBytes);
    text_.SetLength(length + inserted);
    reinterpret_cast<char16_t*>(data + length + inserted)[0] = 0;
    // Items at or after the insertion place move up by the inserted size.
    RebaseItems(oldBase, length, toEnd ? 0xFFFFFFFFu : at, inserted);

    // Only the old items were rebased. The new slots next .. next + rangeCount - 1 then get their
    // final addresses, taken from each source item's offset from first.
    InsertAtCursor(rangeCount);
    const uintptr_t newFirst = reinterpret_cast<uintptr_t>(data + at + extra);
    const uintptr_t otherFirst = reinterpret_cast<uintptr_t>(first);
    for (int32_t i = 0; i < rangeCount; ++i)
        *GetAt(next + i) = newFirst + (other.Get(start + i) - otherFirst);
    return GetCount();
}

int32_t qelStringList::CopyRange(qelStringList& other, int32_t start, int32_t count) {
    // Clear would destroy the source, so the range is first copied into a separate list.
    if (&other == this) {
        qelStringList copy;
        copy.InsertRange(*this, start, count, true);
        return CopyRange(copy, 0, -1);
    }
    Clear();
    return InsertRange(other, start, count, false);
}

int32_t qelStringList::AppendAll(qelStringList& other) {
    const int32_t saved = GetCursor();
    // The cursor is put on the last item so InsertRange places the new items after it; it is
    // restored afterwards.
    SetCursor(GetCount() - 1);
    const int32_t n = InsertRange(other, 0, -1, true);
    SetCursor(saved);
    return n;
}

int32_t qelStringList::RemoveRange(int32_t start, int32_t count) {
    return qelRemoveRange(*this, start, count);
}

int32_t qelStringList::RemovePositions(qelPtrList& positions) {
    const int32_t n = GetCount();
    if (n == 0) return 0;
    // Only item pointers move here, and their order is kept; the text itself is left unchanged.
    const std::vector<bool> drop = positions.MarkPositions(n);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (drop[static_cast<size_t>(i)]) continue;
        if (kept != i) *GetAt(kept) = Get(i);
        ++kept;
    }
    SetCount(kept);
    return kept;
}

void qelStringList::Normalize() {
    const int32_t n = GetCount();
    // An empty list counts as ordered either way and returns here.
    if (IsOrdered(0, n - 1)) return;
    const int32_t saved = GetCursor();
    qelStringList tidy;
    // The items are copied out, because CopyRange clears the very text they point into.
    for (int32_t i = 0; i < n; ++i) tidy.Append(GetText(i));
    CopyRange(tidy, 0, -1);
    SetCursor(saved);
}

void qelStringList::LoadFile(const plat::String& path, const char16_t* delimiters) {
    Clear();
    text_.inputPath = path;
    // The file path goes into the buffer's own inputPath before the read. A return of 0 means the
    // file had no bytes.
    if (text_.ReadInput() == 0) {
        // No bytes are no binary data: an empty file is an empty list of
        // plain 7-bit text.
        fileKind_ = qelTextKindSingleByte;
        fileOrder_ = qelByteOrderNone;
        text_.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
        return;
    }
    text_.DetectEncoding(true, true);
    // Kind and byte order are recorded even when decoding fails, so GetFileEncoding can report the
    // failure.
    fileKind_ = text_.GetKind();
    fileOrder_ = text_.GetByteOrder();
    if (text_.GetKind() == qelTextKindUnknown || text_.GetWideText() == nullptr) {
        // Undecodable bytes are no text: the list stays empty.
        text_.SetLength(0);
        if (text_.GetData() != nullptr) text_.GetText()[0] = 0;
        return;
    }
    // The delimiter set changes only on this successful path. An empty or undecodable file leaves
    // the previous set in place.
    SetDelimiters(delimiters);
    splitPending_ = true;
    Split();
    // This removes one carriage return per item, so "a\r\nb" split at "\n" gives "a" and "b".
    if (delimiters != nullptr && delimiters[0] == u'\n') {
        const int32_t n = GetCount();
        for (int32_t i = 0; i < n; ++i) {
            auto* item = reinterpret_cast<char16_t*>(Get(i));
            const size_t length = Length16(item);
            if (length > 0 && item[length - 1] == u'\r') item[length - 1] = 0;
        }
    }
}

uint32_t qelStringList::SaveFile(const plat::String& path) {
    qelTextFile file;
    // The whole delimiter set is used as the separator, and it follows every item, the last one
    // included.
    Join(file, delimiters_.c_str());
    file.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
    if (file.GetSingleByteText() == nullptr) {
        // UTF-8 with its mark; a text that is not well-formed UTF-16 (a lone
        // surrogate) stays UTF-16 with its mark, so nothing is lost.
        file.ConvertToUtf8();
        file.AddBOM(false);
    }
    file.outputPath = path;
    const uint32_t length = file.GetLength();
    const uint32_t shortfall = file.WriteOutput();
    file.CloseOutput();
    // The result is the buffer length after conversion, minus what WriteOutput reports as not
    // written.
    return length - shortfall;
}

// ---------------------------------------------------------------------------

int32_t qelPrefixStringList::Compare(Item a, Item b) {
    const char16_t* x = AsText(a);
    const char16_t* y = AsText(b);
    for (; *x != 0; ++x, ++y) {
        const char32_t cx = plat::ToLower(*x);
        const char32_t cy = plat::ToLower(*y);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return 0;
}

void qelPrefixStringList::CreateNew(qelPtrList*& result) { result = new qelPrefixStringList(); }

// ---------------------------------------------------------------------------

void qelStringReplaceSpans(plat::String& str, const int32_t* offsets, const int32_t* lengths,
                           qelStringList* list) {
    // Only the first GetCount entries of offsets and lengths are read, so both tables must be at
    // least that long.
    if (list == nullptr || offsets == nullptr || lengths == nullptr) return;
    const int32_t n = list->GetCount();
    if (n == 0) return;
    const std::u16string_view old = str.View();
    const int64_t oldLength = static_cast<int64_t>(old.size());
    // Spans are clamped into the string and behind the previous span, so a
    // bad table cannot read outside the text.
    std::vector<int64_t> from(static_cast<size_t>(n)), to(static_cast<size_t>(n));
    int64_t position = 0;
    int64_t total = oldLength;
    // For example, with "hello world", offsets {0, 6}, lengths {5, 5} and items "HI" and "X",
    // total is 11 - 3 - 4 = 4 and the result is "HI X". A span that starts inside the previous one
    // is moved to its end: offsets {0, 2} with lengths {5, 1} make the second span 5..6.
    for (int32_t i = 0; i < n; ++i) {
        int64_t s = offsets[i];
        if (s < position) s = position;
        if (s > oldLength) s = oldLength;
        int64_t e = s + (lengths[i] < 0 ? 0 : lengths[i]);
        if (e > oldLength) e = oldLength;
        from[static_cast<size_t>(i)] = s;
        to[static_cast<size_t>(i)] = e;
        total += static_cast<int64_t>(Length16(list->GetText(i))) - (e - s);
        position = e;
    }
    if (total > 0x7FFFFFF0) qelFatalError::Raise(qelErrMemoryRefused);
    std::u16string result;
    result.reserve(static_cast<size_t>(total));
    position = 0;
    for (int32_t i = 0; i < n; ++i) {
        const size_t s = static_cast<size_t>(from[static_cast<size_t>(i)]);
        result.append(old.substr(static_cast<size_t>(position), s - static_cast<size_t>(position)));
        result.append(list->GetText(i));
        position = to[static_cast<size_t>(i)];
    }
    result.append(old.substr(static_cast<size_t>(position)));
    str = std::u16string_view(result);
}

void qelStringReplaceSpansWith(plat::String& str, const int32_t* offsets, const int32_t* lengths,
                               const char16_t* text, int32_t n) {
    if (n <= 0) return;
    qelStringList items;
    // A null text gives empty items, so each span is simply deleted.
    const plat::String copy(text ? text : u"");
    for (int32_t i = 0; i < n; ++i) items.Append(copy.c_str());
    qelStringReplaceSpans(str, offsets, lengths, &items);
}
