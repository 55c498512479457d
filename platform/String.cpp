/*
 * Implements a reference-counted, copy-on-write UTF-16 String: each text lives in one block whose
 * 16-byte Rep header (holder count, length, capacity, a reserved word) precedes the
 * zero-terminated characters, and chars_ points just past that header. Copies and assignments
 * share a block by raising refs, and every mutator first calls MakeUnique, which copies or grows
 * the block when it is shared or too small. Blocks of up to TextBlocks::kLongest characters come
 * from the thread's TextBlocks lists, larger ones from malloc/realloc, and FreeBlock picks the
 * same source from the stored capacity. The file also converts UTF-8 both ways and formats
 * printf-style text from FormatArg arrays.
 */
#include "platform/String.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/Chars.h"
#include "platform/TextBlocks.h"

namespace plat {
namespace {

// Release, the copy constructor, copy assignment and Share test for this count and skip counting,
// so g_empty's count never changes.
constexpr uint32_t kStaticRefs = 0xFFFFFFFFu;  // the shared empty string is never freed
// Upper bound on any length or capacity; twice it is still below 2^32, so sums such as len + n in
// Insert stay within uint32_t.
constexpr uint32_t kMaxLength = 0x7FFFFFF0u;
// The size from which a growing block is resized rather than copied.
constexpr size_t kResizedBlockBytes = 16 * 1024;

// Laid out like Rep (four 32-bit words, then characters), so code that steps back sizeof(Rep)
// bytes from EmptyChars() reads a valid header; zero[0] is the empty string's terminator.
struct EmptyRep {
    uint32_t refs = kStaticRefs;
    uint32_t length = 0;
    uint32_t capacity = 0;
    uint32_t reserved = 0;
    char16_t zero[2] = {0, 0};
};
// The single block that every default-constructed, moved-from or emptied String points at.
EmptyRep g_empty;

char16_t* EmptyChars() noexcept { return g_empty.zero; }

// A null pointer counts as an empty text; otherwise units are counted up to the first zero.
uint32_t LengthOf(const char16_t* text) noexcept {
    if (!text) return 0;
    const char16_t* p = text;
    while (*p) ++p;
    return static_cast<uint32_t>(p - text);
}

// Maps an int into [0, hi]: Clamp(-3, 10) is 0, Clamp(15, 10) is 10, Clamp(7, 10) is 7.
uint32_t Clamp(int v, uint32_t hi) noexcept {
    if (v < 0) return 0;
    return static_cast<uint32_t>(v) > hi ? hi : static_cast<uint32_t>(v);
}

}  // namespace

namespace {

// A block of `size` bytes from the C allocator (so that a string's growth
// can resize it in place, see MakeUnique), under the rule operator new
// follows: while none can be had, the installed new-handler runs (the
// foundation's asks the user to retry) and the request is made again;
// without a handler, std::bad_alloc. `block` null: a new block; else the
// block resized, its bytes kept (and left as it was where none can be had).
void* AllocateBlock(void* block, size_t size) {
    for (;;) {
        // realloc leaves the old block intact when it fails, so each retry can pass the same
        // pointer again.
        void* fresh = block == nullptr ? std::malloc(size) : std::realloc(block, size);
        if (fresh != nullptr) return fresh;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

// The bytes of a block with room for `capacity` characters and the
// terminating zero after a header of `header` bytes.
constexpr size_t BlockSize(size_t header, uint32_t capacity) noexcept {
    // Example: header 16 and capacity 3 give 16 + 4 * 2 = 24 bytes, the extra unit holding the
    // terminator.
    return header + (static_cast<size_t>(capacity) + 1) * sizeof(char16_t);
}

// Every short text fits the block of its size.
constexpr bool ShortTextsFitTheirBlocks() {
    // Checked at compile time for every capacity from 0 to kLongest, so the static_assert below
    // fails the build if a header plus its characters would overflow the block SizeFor chooses, or
    // if the largest chosen size lies outside kSizes.
    for (uint32_t capacity = 0; capacity <= TextBlocks::kLongest; ++capacity)
        if (BlockSize(16, capacity) > TextBlocks::BlockBytes(TextBlocks::SizeFor(capacity))) return false;
    return TextBlocks::SizeFor(TextBlocks::kLongest) < TextBlocks::kSizes;
}
static_assert(ShortTextsFitTheirBlocks());

// Gives a text's block back: a short text's to the thread's list, any
// other to the C allocator. Out of line, so that a release that leaves
// other holders stays a few instructions wherever it is inlined.
[[gnu::noinline]] void FreeBlock(void* block, uint32_t capacity) noexcept {
    // Applies the same test as Allocate to the capacity stored in the header, so a block goes back
    // to the source it was taken from.
    if (TextBlocks::kServesTexts && capacity <= TextBlocks::kLongest)
        TextBlocks::Give(block, TextBlocks::SizeFor(capacity));
    else
        std::free(block);
}

}  // namespace

// Returns the characters of a new block holding one reference, length 0 and a terminator at index
// 0; the caller writes the characters and sets the length. Throws std::bad_alloc above kMaxLength
// or when AllocateBlock gives up.
char16_t* String::Allocate(uint32_t capacity) {
    if (capacity > kMaxLength) throw std::bad_alloc();
    static_assert(sizeof(Rep) == 16, "the short texts' blocks are sized for this header");
    // A short text's block from the thread's list (its capacity, kept
    // exact, tells Release where it goes back).
    Rep* rep = static_cast<Rep*>(TextBlocks::kServesTexts && capacity <= TextBlocks::kLongest
                                     ? TextBlocks::Take(TextBlocks::SizeFor(capacity))
                                     : AllocateBlock(nullptr, BlockSize(sizeof(Rep), capacity)));
    // Every header field is written, since the block may arrive with arbitrary contents.
    rep->refs = 1;
    rep->length = 0;
    rep->capacity = capacity;
    rep->reserved = 0;
    char16_t* chars = reinterpret_cast<char16_t*>(rep + 1);
    chars[0] = 0;
    return chars;
}

void String::Release(char16_t* chars) noexcept {
    // Steps back over the 16-byte header, which also works for g_empty because EmptyRep shares
    // Rep's layout; the last holder frees the block using its stored capacity.
    Rep* rep = reinterpret_cast<Rep*>(reinterpret_cast<char*>(chars) - sizeof(Rep));
    if (rep->refs == kStaticRefs) return;
    if (--rep->refs == 0) FreeBlock(rep, rep->capacity);
}

String::String() noexcept : chars_(EmptyChars()) {}

// Each constructor starts on the shared empty block, so the Release(chars_) inside Assign always
// has a valid block to drop.
String::String(const char16_t* text) : chars_(EmptyChars()) { Assign(text, LengthOf(text)); }

String::String(const char16_t* text, int length) : chars_(EmptyChars()) {
    // A null text or a length of zero or below gives an empty string; otherwise exactly length
    // units are read, zeros included: String(u"abc", 2) is "ab".
    Assign(text, text ? Clamp(length, kMaxLength) : 0);
}

String::String(std::u16string_view text) : chars_(EmptyChars()) {
    if (text.size() > kMaxLength) throw std::bad_alloc();
    Assign(text.data(), static_cast<uint32_t>(text.size()));
}

// A count of zero or below keeps the shared empty block and allocates nothing.
String::String(char16_t ch, int count) : chars_(EmptyChars()) {
    uint32_t n = Clamp(count, kMaxLength);
    if (n == 0) return;
    chars_ = Allocate(n);
    for (uint32_t i = 0; i < n; ++i) chars_[i] = ch;
    chars_[n] = 0;
    Header()->length = n;
}

// Sharing only raises the count, so copying cannot throw.
String::String(const String& other) noexcept : chars_(other.chars_) {
    Rep* rep = Header();
    if (rep->refs != kStaticRefs) ++rep->refs;
}

// The source is left on the shared empty block, so it stays usable.
String::String(String&& other) noexcept : chars_(other.chars_) { other.chars_ = EmptyChars(); }

String::~String() { Release(chars_); }

// The caller receives the block's reference together with the pointer; the string is left empty
// without any change to the count.
const char16_t* String::Detach(String&& text) noexcept {
    char16_t* chars = text.chars_;
    text.chars_ = EmptyChars();
    return chars;
}

// The pointer must be the characters of a String block (such as one from Detach), since Header()
// reads the 16 bytes before it; the result adds one holder.
String String::Share(const char16_t* chars) noexcept {
    String shared;
    shared.chars_ = const_cast<char16_t*>(chars);
    Rep* rep = shared.Header();
    if (rep->refs != kStaticRefs) ++rep->refs;
    return shared;
}

String& String::operator=(const String& other) noexcept {
    // Self-assignment and two holders of one block skip the count changes altogether.
    if (chars_ != other.chars_) {
        Rep* rep = other.Header();
        if (rep->refs != kStaticRefs) ++rep->refs;
        Release(chars_);
        chars_ = other.chars_;
    }
    return *this;
}

String& String::operator=(String&& other) noexcept {
    // The old block is dropped and the other string's reference taken over without touching its
    // count.
    if (this != &other) {
        Release(chars_);
        chars_ = other.chars_;
        other.chars_ = EmptyChars();
    }
    return *this;
}

String& String::operator=(const char16_t* text) {
    Assign(text, LengthOf(text));
    return *this;
}

String& String::operator=(std::u16string_view text) {
    if (text.size() > kMaxLength) throw std::bad_alloc();
    Assign(text.data(), static_cast<uint32_t>(text.size()));
    return *this;
}

String& String::operator=(char16_t ch) {
    // Assign copies the character into a new block before returning, so pointing at the local
    // parameter is enough.
    Assign(&ch, 1);
    return *this;
}

// A zero length falls back to the shared empty block without allocating; any other length always
// builds a new block, even when the current one is unshared and large enough.
void String::Assign(const char16_t* text, uint32_t length) {
    if (length == 0) {
        Empty();
        return;
    }
    // The text may point into our own characters: build the new one first.
    char16_t* fresh = Allocate(length);
    std::memcpy(fresh, text, length * sizeof(char16_t));
    fresh[length] = 0;
    // The length is set through the new block's header because chars_ still points at the old one.
    reinterpret_cast<Rep*>(reinterpret_cast<char*>(fresh) - sizeof(Rep))->length = length;
    Release(chars_);
    chars_ = fresh;
}

void String::Empty() noexcept {
    Release(chars_);
    chars_ = EmptyChars();
}

// On return chars_ has exactly one holder and room for at least max(capacity, length) characters,
// with the characters and length kept; the shared empty block (count kStaticRefs) is never treated
// as unshared, so it is always replaced by a new block.
void String::MakeUnique(uint32_t capacity) {
    Rep* rep = Header();
    // The only holder may change its characters where they lie.
    if (rep->refs == 1) rep->reserved = 0;
    // Never shrinks below the current length, so MakeUnique(0) on a shared text still copies all
    // of it.
    if (capacity < rep->length) capacity = rep->length;
    if (rep->refs == 1 && rep->capacity >= capacity) return;
    if (rep->refs == 1 && capacity > rep->capacity) {
        // Grow geometrically so that repeated appends stay linear.
        uint64_t grown = static_cast<uint64_t>(rep->capacity) + rep->capacity / 2;
        if (grown > capacity) capacity = static_cast<uint32_t>(grown > kMaxLength ? kMaxLength : grown);
        // The only holder of a large block: resized where it lies (the
        // system moves its pages, it neither copies nor touches them again);
        // a small one is copied into a new block, which costs less.
        if (BlockSize(sizeof(Rep), rep->capacity) >= kResizedBlockBytes) {
            if (capacity > kMaxLength) throw std::bad_alloc();
            // realloc keeps the characters and the header's count and length; only the capacity is
            // rewritten, and chars_ is recomputed because the block may move.
            rep = static_cast<Rep*>(AllocateBlock(rep, BlockSize(sizeof(Rep), capacity)));
            rep->capacity = capacity;
            chars_ = reinterpret_cast<char16_t*>(rep + 1);
            return;
        }
    }
    // Reached for a shared block, or an unshared small one that must grow; releasing the old block
    // then only drops this string's hold when others remain.
    char16_t* fresh = Allocate(capacity);
    // The end written anew, not copied: a buffer handed out by GetBuffer
    // may have had it overwritten before its release.
    std::memcpy(fresh, chars_, rep->length * sizeof(char16_t));
    fresh[rep->length] = 0;
    reinterpret_cast<Rep*>(reinterpret_cast<char*>(fresh) - sizeof(Rep))->length = rep->length;
    Release(chars_);
    chars_ = fresh;
}

// The shared empty string reports kStaticRefs.
uint32_t String::RefCount() const noexcept { return Header()->refs; }

void String::SetAt(int index, char16_t ch) {
    // An index outside the text is ignored; MakeUnique with the current length only ends any
    // sharing.
    if (index < 0 || index >= GetLength()) return;
    MakeUnique(Header()->length);
    chars_[index] = ch;
}

String& String::Append(const char16_t* text, int length) {
    // A null text or a length of zero or below leaves the string unchanged.
    if (!text || length <= 0) return *this;
    uint32_t old = Header()->length;
    uint64_t total = static_cast<uint64_t>(old) + static_cast<uint32_t>(length);
    if (total > kMaxLength) throw std::bad_alloc();
    // The text may lie inside our own buffer, which MakeUnique can move.
    if (text >= chars_ && text <= chars_ + old) {
        String copy(text, length);
        return Append(copy.chars_, length);
    }
    // May grow geometrically, so repeated single-character appends reallocate only now and then.
    MakeUnique(static_cast<uint32_t>(total));
    std::memcpy(chars_ + old, text, static_cast<size_t>(length) * sizeof(char16_t));
    chars_[total] = 0;
    Header()->length = static_cast<uint32_t>(total);
    return *this;
}

String& String::operator+=(const String& text) {
    // Appending to an empty string shares the other block instead of copying it.
    if (IsEmpty()) return *this = text;
    String keep(text);  // keeps the text alive if it is this string
    return Append(keep.chars_, keep.GetLength());
}
String& String::operator+=(const char16_t* text) {
    return Append(text, static_cast<int>(LengthOf(text)));
}
String& String::operator+=(std::u16string_view text) {
    if (text.size() > kMaxLength) throw std::bad_alloc();
    return Append(text.data(), static_cast<int>(text.size()));
}
String& String::operator+=(char16_t ch) { return Append(&ch, 1); }

int String::Compare(const String& other) const noexcept { return Compare(other.View()); }

// Ordinal comparison by code unit; when one text is a prefix of the other the shorter sorts first:
// "ab" against "abc" gives -1.
int String::Compare(std::u16string_view other) const noexcept {
    std::u16string_view mine = View();
    size_t n = mine.size() < other.size() ? mine.size() : other.size();
    for (size_t i = 0; i < n; ++i) {
        if (mine[i] != other[i]) return mine[i] < other[i] ? -1 : 1;
    }
    if (mine.size() == other.size()) return 0;
    return mine.size() < other.size() ? -1 : 1;
}

// Each unit is folded with ToLower on its own, so the two halves of a surrogate pair are compared
// unit by unit.
int String::CompareNoCase(std::u16string_view other) const noexcept {
    std::u16string_view mine = View();
    size_t n = mine.size() < other.size() ? mine.size() : other.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t a = ToLower(mine[i]);
        char32_t b = ToLower(other[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (mine.size() == other.size()) return 0;
    return mine.size() < other.size() ? -1 : 1;
}

String String::Mid(int first) const {
    return Mid(first, GetLength());
}

// first is clamped to [0, len] and count to what remains: "hello".Mid(1, 10) is "ello", Mid(-2, 3)
// is "hel"; asking for the whole text returns a shared copy.
String String::Mid(int first, int count) const {
    uint32_t len = Header()->length;
    uint32_t f = Clamp(first, len);
    uint32_t c = Clamp(count, len - f);
    if (f == 0 && c == len) return *this;
    return String(chars_ + f, static_cast<int>(c));
}

String String::Left(int count) const { return Mid(0, count); }

// Example: "hello".Right(2) becomes Mid(3, 2), "lo"; a count above the length returns the whole
// text.
String String::Right(int count) const {
    uint32_t len = Header()->length;
    uint32_t c = Clamp(count, len);
    return Mid(static_cast<int>(len - c), static_cast<int>(c));
}

// A negative start searches from 0; a start at or past the end finds nothing.
int String::Find(char16_t ch, int start) const noexcept {
    int len = GetLength();
    for (int i = start < 0 ? 0 : start; i < len; ++i) {
        if (chars_[i] == ch) return i;
    }
    return -1;
}

int String::Find(std::u16string_view text, int start) const noexcept {
    int len = GetLength();
    if (start < 0) start = 0;
    // A start equal to the length is still searched, so an empty text is found at the end.
    if (start > len) return -1;
    size_t at = View().find(text, static_cast<size_t>(start));
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int String::ReverseFind(char16_t ch) const noexcept {
    for (int i = GetLength() - 1; i >= 0; --i) {
        if (chars_[i] == ch) return i;
    }
    return -1;
}

// The index is clamped into [0, len], so a position past the end appends; the new length is
// returned, and an empty text returns the length unchanged.
int String::Insert(int index, std::u16string_view text) {
    uint32_t len = Header()->length;
    uint32_t at = Clamp(index, len);
    if (text.empty()) return static_cast<int>(len);
    // Written as a subtraction so the check itself cannot overflow.
    if (text.size() > kMaxLength - len) throw std::bad_alloc();
    // The copy is taken before MakeUnique can move or free the block the text may point into.
    String copy(text);  // the text may point into this string
    uint32_t n = static_cast<uint32_t>(text.size());
    MakeUnique(len + n);
    // Moves the tail together with its terminator (len - at + 1 units): inserting "XY" at 1 into
    // "abc" shifts "bc" and the zero to index 3, then writes "aXYbc".
    std::memmove(chars_ + at + n, chars_ + at, (len - at + 1) * sizeof(char16_t));
    std::memcpy(chars_ + at, copy.chars_, n * sizeof(char16_t));
    Header()->length = len + n;
    return static_cast<int>(len + n);
}

int String::Insert(int index, char16_t ch) { return Insert(index, std::u16string_view(&ch, 1)); }

// Example: "hello".Delete(1, 2) gives at 1 and n 2, moves "lo" and the terminator down to index 1,
// leaving "hlo" and returning 3.
int String::Delete(int index, int count) {
    uint32_t len = Header()->length;
    uint32_t at = Clamp(index, len);
    uint32_t n = Clamp(count, len - at);
    if (n == 0) return static_cast<int>(len);
    MakeUnique(len);
    std::memmove(chars_ + at, chars_ + at + n, (len - at - n + 1) * sizeof(char16_t));
    Header()->length = len - n;
    return static_cast<int>(len - n);
}

// Replaces non-overlapping hits from left to right into a separate buffer and assigns it once;
// with no hit the block stays untouched, and an empty pattern replaces nothing: "aaa" with "aa" to
// "b" gives "ba" and 1.
int String::Replace(std::u16string_view what, std::u16string_view with) {
    if (what.empty()) return 0;
    std::u16string_view mine = View();
    std::u16string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = mine.find(what, pos);
        if (hit == std::u16string_view::npos) break;
        out.append(mine.substr(pos, hit - pos));
        out.append(with);
        pos = hit + what.size();
        ++count;
    }
    if (count == 0) return 0;
    out.append(mine.substr(pos));
    *this = std::u16string_view(out);
    return count;
}

int String::Replace(char16_t what, char16_t with) {
    int count = 0;
    int len = GetLength();
    for (int i = 0; i < len; ++i) {
        if (chars_[i] == what) {
            // The block is detached only at the first hit, so a text without the character keeps
            // its shared block.
            if (count == 0) MakeUnique(Header()->length);
            chars_[i] = with;
            ++count;
        }
    }
    return count;
}

void String::MakeUpper() {
    int len = GetLength();
    if (len == 0) return;
    MakeUnique(Header()->length);
    for (int i = 0; i < len; ++i) {
        char32_t c = ToUpper(chars_[i]);
        // A mapping that needs more than one UTF-16 unit leaves the unit as it was, so the length
        // never changes.
        if (c <= 0xFFFF) chars_[i] = static_cast<char16_t>(c);
    }
}

void String::MakeLower() {
    int len = GetLength();
    if (len == 0) return;
    MakeUnique(Header()->length);
    for (int i = 0; i < len; ++i) {
        char32_t c = ToLower(chars_[i]);
        if (c <= 0xFFFF) chars_[i] = static_cast<char16_t>(c);
    }
}

// Leading characters that IsSpace accepts are removed in one Delete.
String& String::TrimLeft() {
    int len = GetLength();
    int i = 0;
    while (i < len && IsSpace(chars_[i])) ++i;
    if (i > 0) Delete(0, i);
    return *this;
}

String& String::TrimRight() {
    int len = GetLength();
    int i = len;
    while (i > 0 && IsSpace(chars_[i - 1])) --i;
    if (i < len) Delete(i, len - i);
    return *this;
}

String& String::Trim() {
    // Trailing spaces go first, so the leading Delete moves only what remains.
    TrimRight();
    return TrimLeft();
}

// Returns writable characters held by this string alone, with room for at least minLength units
// plus a terminator; the length stays as it was until ReleaseBuffer or GetBufferSetLength sets it.
char16_t* String::GetBuffer(int minLength) {
    uint32_t want = Clamp(minLength, kMaxLength);
    // An empty string asked for no room would otherwise keep the shared empty block, so it gets
    // its own block of capacity 1.
    if (want == 0 && Header()->length == 0) {
        // An empty private buffer is still needed so that writes are safe.
        char16_t* fresh = Allocate(1);
        Release(chars_);
        chars_ = fresh;
        return chars_;
    }
    MakeUnique(want);
    return chars_;
}

// Length and terminator are set at once; units past the old length are not initialised, so the
// caller must fill them.
char16_t* String::GetBufferSetLength(int length) {
    uint32_t n = Clamp(length, kMaxLength);
    GetBuffer(static_cast<int>(n));
    chars_[n] = 0;
    Header()->length = n;
    return chars_;
}

// Does nothing on the shared empty block; a negative length scans for the first zero within the
// capacity, any other is clamped to the capacity, and a terminator is written at the new length.
void String::ReleaseBuffer(int newLength) {
    Rep* rep = Header();
    if (rep->refs == kStaticRefs) return;
    uint32_t n;
    if (newLength < 0) {
        n = 0;
        while (n < rep->capacity && chars_[n]) ++n;
    } else {
        n = Clamp(newLength, rep->capacity);
    }
    chars_[n] = 0;
    rep->length = n;
    rep->reserved = 0;
}

// A negative capacity becomes 0, which only ends any sharing.
void String::Reserve(int capacity) { MakeUnique(Clamp(capacity, kMaxLength)); }

// The result starts as a shared copy of a, and += then either shares b (when a is empty) or
// appends it.
String operator+(const String& a, const String& b) {
    String r(a);
    r += b;
    return r;
}
String operator+(const String& a, std::u16string_view b) {
    String r(a);
    r += b;
    return r;
}
String operator+(std::u16string_view a, const String& b) {
    String r(a);
    r += b;
    return r;
}
String operator+(const String& a, const char16_t* b) {
    String r(a);
    r += b;
    return r;
}
String operator+(const char16_t* a, const String& b) {
    String r(a);
    r += b;
    return r;
}
String operator+(const String& a, char16_t b) {
    String r(a);
    r += b;
    return r;
}

// ---------------------------------------------------------------- UTF-8

std::u16string Utf8ToUtf16(std::string_view s) {
    // Decodes permissively: each byte that does not start a complete, valid sequence becomes the
    // unit 0xDC00 + byte, so Utf16ToUtf8 can give back the original bytes. Example: C3 A9 gives
    // (0x03 << 6) | 0x29 = U+00E9.
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    auto cont = [&](size_t k) {
        return k < n && (static_cast<uint8_t>(s[k]) & 0xC0) == 0x80;
    };
    while (i < n) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        char32_t cp = 0;
        size_t used = 0;
        if (b < 0x80) {
            cp = b;
            used = 1;
        } else if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
            cp = ((b & 0x1Fu) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3Fu);
            used = 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
            cp = ((b & 0x0Fu) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<uint8_t>(s[i + 2]) & 0x3Fu);
            // Overlong forms and encoded surrogates are not valid UTF-8.
            if (cp >= 0x800 && !IsSurrogate(cp)) used = 3;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            cp = ((b & 0x07u) << 18) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<uint8_t>(s[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<uint8_t>(s[i + 3]) & 0x3Fu);
            if (cp >= 0x10000 && cp <= 0x10FFFF) used = 4;
        }
        if (used == 0) {
            // Bytes below 0x80 always decode, so stray units lie in 0xDC80 to 0xDCFF.
            out.push_back(static_cast<char16_t>(0xDC00 + b));  // stray byte, kept
            ++i;
            continue;
        }
        // Example: U+1F600 minus 0x10000 is 0xF600, giving the pair 0xD83D (0xD800 + 0x3D) and
        // 0xDE00 (0xDC00 + 0x200).
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += used;
    }
    return out;
}

// Combines valid surrogate pairs, turns a lone unit in 0xDC80 to 0xDCFF back into the single byte
// it stands for, and writes any other lone surrogate as U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
            c = CombineSurrogates(s[i], s[i + 1]);
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out.push_back(static_cast<char>(c - 0xDC00));  // a stray byte goes back
            continue;
        } else if (IsSurrogate(c)) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

String String::FromUtf8(std::string_view text) { return String(std::u16string_view(Utf8ToUtf16(text))); }

std::string String::ToUtf8() const { return Utf16ToUtf8(View()); }

// Each byte becomes the unit of the same value; an empty input stays on the shared empty block.
String String::FromLatin1(std::string_view text) {
    String r;
    if (text.empty()) return r;
    char16_t* p = r.GetBufferSetLength(static_cast<int>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) p[i] = static_cast<uint8_t>(text[i]);
    return r;
}

// ---------------------------------------------------------------- format

int64_t FormatArg::AsSigned() const {
    // Doubles are truncated toward zero, NaN gives 0, and values beyond ±9.2e18 saturate to the
    // int64_t limits; unsigned values above INT64_MAX wrap to negative; any other kind gives 0.
    switch (kind_) {
        case Kind::Signed: return i_;
        case Kind::Unsigned: return static_cast<int64_t>(u_);
        case Kind::Double:
            if (std::isnan(d_)) return 0;
            if (d_ >= 9.2e18) return std::numeric_limits<int64_t>::max();
            if (d_ <= -9.2e18) return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(d_);
        default: return 0;
    }
}

uint64_t FormatArg::AsUnsigned() const {
    switch (kind_) {
        case Kind::Signed: return static_cast<uint64_t>(i_);
        case Kind::Unsigned: return u_;
        // Goes through AsSigned, so a negative double yields the unsigned bit pattern of its
        // truncated value.
        case Kind::Double: return static_cast<uint64_t>(AsSigned());
        default: return 0;
    }
}

double FormatArg::AsDouble() const {
    switch (kind_) {
        case Kind::Signed: return static_cast<double>(i_);
        case Kind::Unsigned: return static_cast<double>(u_);
        case Kind::Double: return d_;
        default: return 0.0;
    }
}

namespace {

// One parsed conversion; a precision of -1 means none was given.
struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;
    bool longMod = false;  // "l", "ll" or "I64": marks 32/64-bit intent only
};

// Right-aligns with spaces by default; the '-' flag left-aligns, and the '0' flag puts zeros after
// the first signLen units (sign or 0x prefix): "-42" at width 6 with zeros becomes "-00042".
void Pad(std::u16string& out, const std::u16string& body, const Spec& sp, size_t signLen) {
    size_t len = body.size();
    if (sp.width <= 0 || len >= static_cast<size_t>(sp.width)) {
        out += body;
        return;
    }
    size_t fill = static_cast<size_t>(sp.width) - len;
    if (sp.left) {
        out += body;
        out.append(fill, u' ');
    } else if (sp.zero) {
        out.append(body, 0, signLen);
        out.append(fill, u'0');
        out.append(body, signLen, std::u16string::npos);
    } else {
        out.append(fill, u' ');
        out += body;
    }
}

// Each byte becomes the unit of the same value; only ASCII digits, signs and letters are passed
// here.
std::u16string Widen(std::string_view s) {
    std::u16string r;
    r.reserve(s.size());
    for (char c : s) r.push_back(static_cast<uint8_t>(c));
    return r;
}

// d and i print a signed magnitude with '-', '+' or ' ' in front; u, x, X and o print the unsigned
// value in base 10, 16 or 8. A precision sets the minimum digit count and turns off zero padding:
// %.3d of 7 is "007", %#x of 255 is "0xff".
void FormatInteger(std::u16string& out, const FormatArg& arg, char conv, Spec sp) {
    std::string digits;
    std::string sign;
    char buf[72];
    if (conv == 'd' || conv == 'i') {
        // The magnitude is taken in unsigned arithmetic, so INT64_MIN's magnitude of 2^63 is
        // representable.
        int64_t v = arg.AsSigned();
        // Narrow to 32 bits unless the argument itself is 64-bit wide and
        // the text asked for a long form; the system's texts use "%ld" on
        // 32-bit values.
        uint64_t mag = v < 0 ? (0 - static_cast<uint64_t>(v)) : static_cast<uint64_t>(v);
        auto r = std::to_chars(buf, buf + sizeof buf, mag);
        digits.assign(buf, r.ptr);
        if (v < 0) sign = "-";
        else if (sp.plus) sign = "+";
        else if (sp.space) sign = " ";
    } else {
        uint64_t v = arg.AsUnsigned();
        // Example: a signed -1 under %x becomes 0xFFFFFFFF and prints "ffffffff"; values below
        // INT32_MIN keep all 64 bits.
        if (arg.kind() == FormatArg::Kind::Signed && arg.AsSigned() < 0 &&
            arg.AsSigned() >= INT32_MIN) {
            v &= 0xFFFFFFFFu;  // a negative 32-bit value prints as its unsigned pattern
        }
        int base = (conv == 'x' || conv == 'X') ? 16 : conv == 'o' ? 8 : 10;
        auto r = std::to_chars(buf, buf + sizeof buf, v, base);
        digits.assign(buf, r.ptr);
        if (conv == 'X') {
            for (char& c : digits) {
                if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
            }
        }
        // As in C, zero gets no 0x or octal prefix.
        if (sp.alt && v != 0) {
            if (conv == 'x') sign = "0x";
            else if (conv == 'X') sign = "0X";
            else if (conv == 'o') sign = "0";
        }
    }
    if (sp.precision >= 0) {
        sp.zero = false;
        // As in C, a precision of 0 prints no digits for the value 0.
        if (sp.precision == 0 && digits == "0") digits.clear();
        if (digits.size() < static_cast<size_t>(sp.precision)) {
            digits.insert(0, static_cast<size_t>(sp.precision) - digits.size(), '0');
        }
    }
    Pad(out, Widen(sign + digits), sp, sign.size());
}

// The sign comes from signbit, so -0.0 prints "-0.000000" while NaN never gets '-'; infinity and
// NaN print as words (upper case for E, G and F) without zero padding.
void FormatDouble(std::u16string& out, double v, char conv, Spec sp) {
    std::string body;
    std::string sign;
    if (std::signbit(v) && !std::isnan(v)) {
        sign = "-";
        v = -v;
    } else if (sp.plus) {
        sign = "+";
    } else if (sp.space) {
        sign = " ";
    }
    bool upper = conv == 'E' || conv == 'G' || conv == 'F';
    if (std::isnan(v) || std::isinf(v)) {
        body = std::isnan(v) ? "nan" : "inf";
        if (upper) body = std::isnan(v) ? "NAN" : "INF";
        sp.zero = false;
    } else {
        // The default precision is 6; %g with precision 0 is treated as 1.
        int prec = sp.precision < 0 ? 6 : sp.precision;
        char buf[400];
        std::to_chars_result r{};
        char lc = static_cast<char>(conv | 0x20);
        if (lc == 'f') {
            r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, prec);
        } else if (lc == 'e') {
            r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, prec);
        } else {
            if (prec == 0) prec = 1;
            // The general format with a precision follows printf's %g, trailing zeros removed; the
            // '#' flag then only adds a '.' when the text has neither a point nor an exponent.
            r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, prec);
        }
        if (r.ec != std::errc()) {
            body = "?";
        } else {
            body.assign(buf, r.ptr);
            if (lc == 'g' && sp.alt && body.find('.') == std::string::npos &&
                body.find('e') == std::string::npos) {
                body += '.';
            }
            // C formats always show at least two exponent digits.
            size_t e = body.find('e');
            if (e != std::string::npos) {
                // Example: "1e+5" has one digit after the sign, so a zero is inserted to give
                // "1e+05".
                size_t d = e + 1;
                if (d < body.size() && (body[d] == '+' || body[d] == '-')) ++d;
                if (body.size() - d < 2) body.insert(d, "0");
            }
            if (upper) {
                for (char& c : body) {
                    if (c == 'e') c = 'E';
                }
            }
        }
    }
    Pad(out, Widen(sign + body), sp, sign.size());
}

}  // namespace

// Copies f unit by unit; at each '%' it parses flags, width (digits, or '*' taking the next
// argument, negative meaning left-aligned), precision and skipped length modifiers, then the
// conversion. Arguments are used in order; a conversion with no argument left prints nothing,
// arguments left over are ignored, and "%%" prints one '%'.
String FormatList(std::u16string_view f, const FormatArg* args, int count) {
    std::u16string out;
    out.reserve(f.size() + 16);
    int next = 0;
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };
    size_t i = 0;
    while (i < f.size()) {
        char16_t c = f[i];
        if (c != u'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t start = i++;
        if (i < f.size() && f[i] == u'%') {
            out.push_back(u'%');
            ++i;
            continue;
        }
        Spec sp;
        for (; i < f.size(); ++i) {
            char16_t fl = f[i];
            if (fl == u'-') sp.left = true;
            else if (fl == u'+') sp.plus = true;
            else if (fl == u' ') sp.space = true;
            else if (fl == u'#') sp.alt = true;
            else if (fl == u'0') sp.zero = true;
            else break;
        }
        if (i < f.size() && f[i] == u'*') {
            const FormatArg* a = take();
            int64_t w = a ? a->AsSigned() : 0;
            if (w < 0) {
                sp.left = true;
                w = -w;
            }
            // Width from an argument is capped at 4096; digit widths stop growing past 100000 and
            // are capped to 4096 below.
            sp.width = static_cast<int>(w > 4096 ? 4096 : w);
            ++i;
        } else {
            while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') {
                if (sp.width < 100000) sp.width = sp.width * 10 + (f[i] - u'0');
                ++i;
            }
        }
        if (i < f.size() && f[i] == u'.') {
            ++i;
            sp.precision = 0;
            if (i < f.size() && f[i] == u'*') {
                const FormatArg* a = take();
                int64_t p = a ? a->AsSigned() : 0;
                // A negative precision from an argument counts as none, as in C.
                sp.precision = p < 0 ? -1 : static_cast<int>(p > 4096 ? 4096 : p);
                ++i;
            } else {
                while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') {
                    if (sp.precision < 100000) sp.precision = sp.precision * 10 + (f[i] - u'0');
                    ++i;
                }
            }
        }
        if (sp.width > 4096) sp.width = 4096;
        if (sp.precision > 4096) sp.precision = 4096;
        // Length modifiers.
        for (;;) {
            if (i < f.size() && (f[i] == u'l' || f[i] == u'h' || f[i] == u'L' || f[i] == u'w' ||
                                 f[i] == u'z' || f[i] == u'j' || f[i] == u't')) {
                if (f[i] == u'l') sp.longMod = true;
                ++i;
            } else if (f.substr(i, 3) == std::u16string_view(u"I64") || f.substr(i, 3) == std::u16string_view(u"I32")) {
                i += 3;
            } else {
                break;
            }
        }
        if (i >= f.size()) {
            out.append(f.substr(start));  // incomplete conversion: kept as text
            break;
        }
        // The conversion unit is cast to char only in cases matched against ASCII letters.
        char16_t conv = f[i++];
        switch (conv) {
            case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': {
                const FormatArg* a = take();
                if (a) FormatInteger(out, *a, static_cast<char>(conv), sp);
                break;
            }
            case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': {
                const FormatArg* a = take();
                if (a) FormatDouble(out, a->AsDouble(), static_cast<char>(conv), sp);
                break;
            }
            case u'c': case u'C': {
                const FormatArg* a = take();
                if (!a) break;
                std::u16string body;
                // A Text argument gives its first unit (nothing when empty); a number from 0x10000
                // to 0x10FFFF becomes a surrogate pair, and any other number is cut to its low 16
                // bits: 0x1F600 prints as D83D DE00.
                if (a->kind() == FormatArg::Kind::Text) {
                    if (!a->AsText().empty()) body.push_back(a->AsText()[0]);
                } else {
                    uint64_t v = a->AsUnsigned();
                    if (v >= 0x10000 && v <= 0x10FFFF) {
                        v -= 0x10000;
                        body.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
                        body.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
                    } else {
                        body.push_back(static_cast<char16_t>(v));
                    }
                }
                sp.zero = false;
                Pad(out, body, sp, 0);
                break;
            }
            case u's': case u'S': {
                const FormatArg* a = take();
                if (!a) break;
                std::u16string body;
                // Any kind prints: Text as it is, Narrow decoded from UTF-8, doubles as plain %g,
                // integers as plain %d or %u; a precision then cuts the result to that many units.
                if (a->kind() == FormatArg::Kind::Text) {
                    body = std::u16string(a->AsText());
                } else if (a->kind() == FormatArg::Kind::Narrow) {
                    body = Utf8ToUtf16(a->AsNarrow());
                } else if (a->kind() == FormatArg::Kind::Double) {
                    FormatDouble(body, a->AsDouble(), 'g', Spec{});
                } else {
                    FormatInteger(body, *a, a->kind() == FormatArg::Kind::Signed ? 'd' : 'u', Spec{});
                }
                if (sp.precision >= 0 && body.size() > static_cast<size_t>(sp.precision)) {
                    body.resize(static_cast<size_t>(sp.precision));
                }
                sp.zero = false;
                Pad(out, body, sp, 0);
                break;
            }
            default:
                // Unknown conversion: it stays as written.
                out.append(f.substr(start, i - start));
                break;
        }
    }
    return String(std::u16string_view(out));
}

}  // namespace plat
