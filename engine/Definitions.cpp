// The definitions table.
#include "engine/Definitions.h"

#include <algorithm>
#include <new>

#include "engine/SourceFile.h"
#include "foundation/Utilities.h"

namespace {

// A function-local static, so ValueText can hand out a reference to an empty string for an index
// that has no entry.
const plat::String& EmptyString() {
    static const plat::String empty;
    return empty;
}

inline bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

}  // namespace

mivDefinitions::mivDefinitions() {
    SetElementSize(sizeof(mivDefinitionEntry));
    SetBlockCapacity(32);
}

mivDefinitions::~mivDefinitions() { Clear(); }

void mivDefinitions::DestroyElement(void* element) {
    static_cast<mivDefinitionEntry*>(element)->~mivDefinitionEntry();
}

// The index is cleared before Reset empties the array, so no key view is left pointing into names
// that are being destroyed. The reference chain is not touched.
void mivDefinitions::Clear() {
    index_.clear();
    Reset(0);
}

// A negative nameLength measures the name up to its zero. The character sum is kept in searchHash
// for Define to store; for example "AB" gives 65 + 66 = 131. The look-up itself compares the exact
// text through index_.
int32_t mivDefinitions::Find(const char16_t* name, int32_t nameLength) {
    if (name == nullptr) name = u"";
    const size_t length = nameLength < 0 ? std::char_traits<char16_t>::length(name)
                                         : static_cast<size_t>(nameLength);
    const std::u16string_view key(name, length);
    uint32_t hash = 0;
    for (char16_t c : key) hash += c;
    searchHash = hash;
    auto it = index_.find(key);
    searchFound = it != index_.end();
    return searchFound ? it->second : -1;
}

void mivDefinitions::Define(const char16_t* name, int32_t nameLength, const char16_t* value,
                            int32_t valueLength, uint32_t valueOffset) {
    if (name == nullptr) name = u"";
    if (value == nullptr) value = u"";
    const int32_t nameLen = nameLength < 0
                                ? static_cast<int32_t>(std::char_traits<char16_t>::length(name))
                                : nameLength;
    const int32_t valueLen =
        valueLength < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(value))
                        : valueLength;

    // Find must run first: for a new name it leaves the hash that the entry stores. A name already
    // defined keeps its index, and only its value and offset are replaced.
    int32_t index = Find(name, nameLen);
    mivDefinitionEntry* entry;
    if (index < 0) {
        entry = new (AppendNew()) mivDefinitionEntry();
        entry->name = plat::String(name, nameLen);
        entry->hash = searchHash;
        index = GetCount() - 1;
        // The key is a view of the entry's own name, added after the name is assigned, so it
        // points at the stored characters.
        index_.emplace(entry->name.View(), index);
    } else {
        entry = EntryAt(index);
    }
    plat::String text(value, valueLen);
    // An empty value skips normalisation, and its buffer is never requested.
    if (valueLen > 0) {
        char16_t* chars = text.GetBufferSetLength(valueLen);
        NormalizeValue(chars, static_cast<uint32_t>(valueLen));
        text.ReleaseBuffer(valueLen);
    }
    entry->value = std::move(text);
    entry->valueOffset = valueOffset;
}

// A name found at an index before start counts as not found.
int32_t mivDefinitions::Find(const void* key, int32_t start) {
    const int32_t index = Find(static_cast<const char16_t*>(key), -1);
    return index >= start ? index : -1;
}

const plat::String& mivDefinitions::ValueText(int32_t index) const noexcept {
    const mivDefinitionEntry* entry = EntryAt(index);
    return entry ? entry->value : EmptyString();
}

uint32_t mivDefinitions::ValueOffset(int32_t index) const noexcept {
    const mivDefinitionEntry* entry = EntryAt(index);
    return entry ? entry->valueOffset : 0;
}

// Scanning reads the terminated copy src while the edits go to text, so a replaced character never
// changes what a later step sees. For example, "a  b" becomes "a\t\tb" at the same length.
void mivDefinitions::NormalizeValue(char16_t* text, uint32_t length) {
    if (text == nullptr || length == 0) return;
    // The scanners read up to a zero: work on a terminated copy so that
    // nothing behind the value is looked at.
    std::u16string copy(text, length);
    const char16_t* src = copy.c_str();
    mivStarBlockIndex blocks;
    blocks.Build(src, length);

    uint32_t i = 0;
    while (i < length) {
        const char16_t c = src[i];
        if (c == u'"') {
            const int n = qelUtilities::ScanDoubleQuoted(src + i, nullptr);
            if (n <= 0) return;  // left open: the rest stays as it is
            i += static_cast<uint32_t>(n);
        } else if (c == u'\'') {
            const int n = qelUtilities::ScanQuoted(src + i, nullptr);
            if (n <= 0) return;
            const uint32_t end = i + static_cast<uint32_t>(n);
            // k starts past the opening quote, and k + 1 < end keeps the backslash and line-feed
            // pair inside the string. The backslash becomes the carriage return, and the line feed
            // stays.
            for (uint32_t k = i + 1; k + 1 < end; ++k)
                if (src[k] == u'\\' && src[k + 1] == u'\n') text[k] = u'\r';
            i = end;
        } else if (c == u'[') {
            const uint32_t n = blocks.BlockLength(i);
            // A length of 0 means this '[' opens no comment block, so it is stepped over like any
            // other character.
            if (n == 0) {
                ++i;
            } else {
                std::fill(text + i, text + i + n, u'\t');
                i += n;
            }
        } else if (c == u'\\' && i + 1 < length && IsLineBreak(src[i + 1])) {
            // Only the backslash changes here; the line break after it becomes a TAB on the next
            // pass.
            text[i] = u'\t';
            ++i;
        } else {
            if (c == u' ' || c == u'\t' || IsLineBreak(c)) text[i] = u'\t';
            ++i;
        }
    }
}

bool mivDefinitions::EnterReference(int32_t index) {
    // The depth limit is tested first, so the linear search runs over at most 64 indexes. A
    // refused entry leaves the chain unchanged.
    if (static_cast<int32_t>(referenceChain_.size()) >= kMaxReferenceDepth) return false;
    if (std::find(referenceChain_.begin(), referenceChain_.end(), index) != referenceChain_.end())
        return false;
    referenceChain_.push_back(index);
    return true;
}

void mivDefinitions::LeaveReference() noexcept {
    if (!referenceChain_.empty()) referenceChain_.pop_back();
}
