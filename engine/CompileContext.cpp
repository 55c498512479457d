// The compile context: construction, the source map and the default virtual
// operations. The preprocessor lives in engine/Preprocessor.cpp.
#include "engine/CompileContext.h"

#include <algorithm>
#include <cstring>

#include "engine/TextScan.h"
#include "foundation/ByteBuffer.h"
#include "foundation/FatalError.h"

mivCompileContext::mivCompileContext() = default;

mivCompileContext::~mivCompileContext() {
    interpreter = nullptr;
    inclusions.RemoveAll();
    definitions.Clear();
}

// The default compile driver (Compile), Emit, SetSourcePosition and
// RunParseList are in engine/CompileDriver.cpp; the tokenizer (CompileText)
// is in engine/Tokenizer.cpp.

void mivCompileContext::TokenHook(uint32_t code, mivValue value) {
    (void)code;
    (void)value;
}

void mivCompileContext::TextHook(const plat::String& tokenText) { (void)tokenText; }

void mivCompileContext::StringTokenHook(uint32_t code, std::u16string_view text) {
    TokenHook(code, mivValue(static_cast<const void*>(text.data())));
}

mivResult mivCompileContext::LoadInclusion(qelByteBuffer& output, const char16_t* name,
                                           int32_t nameLength) {
    (void)name;
    (void)nameLength;
    output.SetLength(0);
    output.AppendBytes(u"", sizeof(char16_t));
    return 0;
}

int32_t mivCompileContext::LineAt(const char16_t* text, uint32_t offset) {
    if (text == nullptr) return 0;
    int32_t line = 1;
    for (uint32_t i = 0; i <= offset && text[i] != 0; ++i)
        if (text[i] == u'\n') ++line;
    return line;
}

size_t mivCompileContext::NormalizeLineEnds(char16_t* out, const char16_t* text, size_t length) noexcept {
    size_t n = 0;
    for (size_t i = 0; i < length;) {
        // The run up to the next CR is copied as it is.
        const size_t j = static_cast<size_t>(mivFindUnit(text + i, text + length, u'\r') - text);
        std::memcpy(out + n, text + i, (j - i) * sizeof(char16_t));
        n += j - i;
        if (j == length) break;
        out[n++] = u'\n';
        i = j + (j + 1 < length && text[j + 1] == u'\n' ? 2 : 1);
    }
    return n;
}

void mivCompileContext::AppendNormalizedText(qelByteBuffer& buffer, const char16_t* text) {
    if (text == nullptr) text = u"";
    size_t length = mivTextLength(text);
    // Grow once: the normalised text is never longer than the original.
    const uint64_t bytes = (static_cast<uint64_t>(length) + 1) * sizeof(char16_t);
    if (bytes > qelByteBuffer::kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
    buffer.Reserve(static_cast<uint32_t>(bytes) + 2);
    char16_t* out = reinterpret_cast<char16_t*>(buffer.GetBytes() + buffer.GetLength());
    size_t n = NormalizeLineEnds(out, text, length);
    out[n++] = 0;
    buffer.SetLength(buffer.GetLength() + static_cast<uint32_t>(n * sizeof(char16_t)));
    buffer.AppendBytes(nullptr, 0);
}

mivCompileContext::SourceLocation mivCompileContext::LocateInInclusions(
    uint32_t offset, mivInclusionTable& table) {
    SourceLocation location;
    int32_t containing = -1;
    uint32_t start = 0;
    uint32_t skipped = 0;
    uint32_t lastSkippedEnd = 0;
    const int32_t count = table.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const mivInclusionEntry* entry = table.EntryAt(i);
        if (entry->startOffset > offset) break;
        if (offset < entry->endOffset) {
            containing = i;
            start = entry->startOffset;
            skipped = 0;
        } else if (!(entry->startOffset < lastSkippedEnd)) {
            skipped += entry->endOffset - entry->startOffset;
            lastSkippedEnd = entry->endOffset;
        }
    }
    location.entry = containing;
    if (containing >= 0) location.fileName = table.EntryAt(containing)->fileName;
    location.offset = offset - start - skipped;
    return location;
}

const char16_t* mivCompileContext::FindInclusionText(std::u16string_view fileName) {
    const int32_t index = inclusions.FindName(fileName);
    return index >= 0 ? inclusions.EntryAt(index)->GetText() : nullptr;
}

void mivCompileContext::IndexLines(const char16_t* text, bool markerLines) {
    IndexLines(text, text != nullptr ? mivTextLength(text) : 0, markerLines);
}

void mivCompileContext::IndexLines(const char16_t* text, size_t length, bool markerLines) {
    lineEnds_.clear();
    linesIndexed_ = true;
    if (text == nullptr) return;
    // The walk of LineAt (the translator's when markerLines), recording
    // where it counts a line instead of stopping at an offset; the text
    // between line feeds is passed over four units at a time.
    const char16_t* const end = text + length;
    for (const char16_t* p = mivFindUnit(text, end, u'\n'); p != end; p = mivFindUnit(p, end, u'\n')) {
        // Both marker lines begin "\nCMD:": other lines are told by their
        // first unit.
        static_assert(mivXmivMarkerLine[1] == u'C' && mivMivMarkerLine[1] == u'C');
        if (markerLines && end - p > 1 && p[1] == u'C') {
            bool marker = false;
            for (std::u16string_view m : {std::u16string_view(mivXmivMarkerLine, mivXmivMarkerLineLength),
                                          std::u16string_view(mivMivMarkerLine, mivMivMarkerLineLength)}) {
                if (static_cast<size_t>(end - p) >= m.size() && std::u16string_view(p, m.size()) == m) {
                    p += m.size();
                    marker = true;
                    break;
                }
            }
            if (marker) continue;
        }
        lineEnds_.push_back(static_cast<uint32_t>(p - text));
        ++p;
    }
    lineEnds_.shrink_to_fit();
}

int32_t mivCompileContext::IndexedLineAt(uint32_t offset) const noexcept {
    const auto counted = std::upper_bound(lineEnds_.begin(), lineEnds_.end(), offset) - lineEnds_.begin();
    return 1 + static_cast<int32_t>(counted);
}

int32_t mivCompileContext::LineAtOffset(uint32_t offset) {
    const SourceLocation location = LocateInInclusions(offset, inclusions);
    // The main text was let go once preprocessed: its line index answers.
    if (location.entry < 0 && currentText == nullptr && linesIndexed_)
        return IndexedLineAt(location.offset);
    const char16_t* text =
        location.entry >= 0 ? inclusions.EntryAt(location.entry)->GetText() : currentText;
    if (text == nullptr) return 0;
    return LineAt(text, location.offset);
}
