// Script files in memory, their classification and the expansion of their
// inclusions; the inclusion table of a compilation.
#include "engine/SourceFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/TextScan.h"
#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "foundation/PackedText.h"
#include "foundation/TextFile.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"
#include "platform/Errors.h"
#include "platform/Path.h"

namespace {

// White space that may follow the closing quote of an inclusion's name.
constexpr char16_t kNameTerminators[] = u" \t\r\n\v\f";
constexpr char16_t kIncludeWord[] = u"::include";
constexpr uint32_t kIncludeWordLength = 9;

inline bool IsSpaceUnit(char16_t c) { return c != 0 && plat::IsSpace(c); }
inline bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

constexpr int32_t CountLineFeeds(std::u16string_view text) {
    int32_t n = 0;
    for (const char16_t c : text) n += c == u'\n' ? 1 : 0;
    return n;
}
// Both language marker lines open with the same number of line feeds, so a
// wrapped inclusion's lines are off by this many whichever marker leads.
constexpr int32_t kMarkerLineFeeds = CountLineFeeds(mivXmivMarkerLine);
static_assert(kMarkerLineFeeds == CountLineFeeds(mivMivMarkerLine));

bool StartsWith(const char16_t* text, uint32_t available, const char16_t* word, uint32_t length) {
    return available >= length && std::memcmp(text, word, length * sizeof(char16_t)) == 0;
}

// Moves the content of one buffer into another (the source is left empty).
void MoveContent(qelByteBuffer& from, qelByteBuffer& to) {
    const uint32_t length = from.GetLength();
    const uint32_t capacity = from.GetCapacity();
    void* block = from.TakeBlock();
    if (block == nullptr) {
        to.Assign(nullptr, 0, true);
        to.AppendBytes(nullptr, 0);
        return;
    }
    to.Assign(block, capacity, false);
    to.SetLength(length);
    // An adopted block has no zero behind its capacity: make sure one
    // 16-bit zero follows the content.
    to.AppendBytes(nullptr, 0);
}

// Reports a fatal error of the given code once and discards it.
void ReportOnce(int32_t code, uint32_t systemError, const plat::String& text) {
    qelFatalError error(code, systemError, text);
    error.Report();
}

}  // namespace

bool mivBeginsWithSourceMarker(const char16_t* text, int64_t length) noexcept {
    if (text == nullptr) return false;
    for (uint32_t i = 0; i < mivSourceMarkerLength; ++i) {
        if (length >= 0 && static_cast<int64_t>(i) >= length) return false;
        if (text[i] != mivSourceMarker[i]) return false;  // also stops at a zero
    }
    return true;
}

// ---------------------------------------------------------------------------
// Comment blocks

void mivStarBlockIndex::Build(const char16_t* text, uint32_t length) {
    blocks_.clear();
    hint_ = 0;
    if (text == nullptr) return;
    // Blocks nest only with the same star count, so the opens of each count
    // form their own bracket sequence; a close pops the innermost open of
    // its count (a close with no open is ordinary text). Every "[" starts a
    // token whichever block it is seen from, so this single pass finds the
    // same blocks as scanning forward from each "[".
    // The opens of the few small counts are kept by count directly, the
    // others by a map.
    constexpr uint32_t kDirect = 16;
    std::vector<uint32_t> openSmall[kDirect];
    std::unordered_map<uint32_t, std::vector<uint32_t>> openLarge;
    auto opensOf = [&](uint32_t stars) -> std::vector<uint32_t>& {
        return stars < kDirect ? openSmall[stars] : openLarge[stars];
    };
    bool sorted = true;
    // Only "[", "*" and the zero matter: the text between them is passed
    // over four units at a time.
    const char16_t* const end = text + length;
    uint32_t i = 0;
    while (i < length) {
        i = static_cast<uint32_t>(mivFindUnit(text + i, end, u'[', u'*', u'\0') - text);
        if (i == length) break;
        const char16_t c = text[i];
        if (c == 0) break;
        if (c == u'[') {
            uint32_t j = i + 1;
            while (j < length && text[j] == u'*') ++j;
            const uint32_t stars = j - i - 1;
            if (stars > 0) {
                opensOf(stars).push_back(i);
                i = j;
            } else {
                ++i;
            }
        } else if (c == u'*') {
            const uint32_t start = i;
            while (i < length && text[i] == u'*') ++i;
            if (i < length && text[i] == u']') {
                ++i;
                const uint32_t stars = i - 1 - start;
                std::vector<uint32_t>* opens = nullptr;
                if (stars < kDirect) {
                    opens = &openSmall[stars];
                } else if (auto it = openLarge.find(stars); it != openLarge.end()) {
                    opens = &it->second;
                }
                if (opens != nullptr && !opens->empty()) {
                    const uint32_t from = opens->back();
                    opens->pop_back();
                    if (!blocks_.empty() && blocks_.back().start > from) sorted = false;
                    blocks_.push_back({from, i});
                }
            }
        } else {
            ++i;
        }
    }
    // Blocks close in the order of their ends; an outer block closes after
    // the blocks it holds.
    if (!sorted)
        std::sort(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
}

uint32_t mivStarBlockIndex::BlockLengthSearched(uint32_t pos) const noexcept {
    const auto it = std::lower_bound(blocks_.begin(), blocks_.end(), pos,
                                     [](const Block& b, uint32_t p) { return b.start < p; });
    hint_ = static_cast<size_t>(it - blocks_.begin());
    if (it == blocks_.end() || it->start != pos) return 0;
    ++hint_;
    return it->end - pos;
}

// ---------------------------------------------------------------------------
// Inclusion table

void mivInclusionEntry::CopyFrom(const mivInclusionEntry& other) {
    fileName = other.fileName;
    startOffset = other.startOffset;
    endOffset = other.endOffset;
    qelByteBuffer* copy = nullptr;
    if (other.text != nullptr) {
        copy = new qelByteBuffer();
        copy->Assign(other.text->GetData(), other.text->GetLength(), true);
        copy->AppendBytes(nullptr, 0);
    }
    if (text != nullptr) text->Release();
    text = copy;
}

const char16_t* mivInclusionEntry::GetText() const noexcept {
    if (text == nullptr || text->GetText() == nullptr) return u"";
    return text->GetText();
}

void mivInclusionEntry::SetText(const char16_t* characters, uint32_t count) {
    if (text == nullptr) text = new qelByteBuffer();
    text->SetLength(0);
    text->AppendText(characters != nullptr ? characters : u"", static_cast<int32_t>(count));
}

mivInclusionTable::mivInclusionTable() {
    SetElementSize(sizeof(mivInclusionEntry));
    SetBlockCapacity(16);
}

mivInclusionTable::~mivInclusionTable() {
    RemoveAll();
    if (scratch_.text != nullptr) scratch_.text->Release();
    scratch_.text = nullptr;
}

void mivInclusionTable::DestroyElement(void* element) {
    auto* entry = static_cast<mivInclusionEntry*>(element);
    if (entry->text != nullptr) entry->text->Release();
    entry->text = nullptr;
    entry->~mivInclusionEntry();
}

const void* mivInclusionTable::CopySource(const void* element) {
    // The copy's bytes become the new element, which then owns what the
    // scratch entry held: forget it without releasing.
    new (&scratch_.fileName) plat::String();
    scratch_.text = nullptr;
    scratch_.CopyFrom(*static_cast<const mivInclusionEntry*>(element));
    return &scratch_;
}

int32_t mivInclusionTable::Compare(const void* a, const void* b) {
    const auto* x = static_cast<const mivInclusionEntry*>(a);
    const auto* y = static_cast<const mivInclusionEntry*>(b);
    return x->fileName.Compare(y->fileName);
}

void mivInclusionTable::CreateNew(qelChunkArray*& result) { result = new mivInclusionTable(); }

int32_t mivInclusionTable::AddEntry() {
    new (AppendNew()) mivInclusionEntry();
    return GetCount() - 1;
}

int32_t mivInclusionTable::FindName(std::u16string_view fileName) {
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (EntryAt(i)->fileName == fileName) return i;
    return -1;
}

void mivInclusionTable::Assign(mivInclusionTable& other) {
    if (&other == this) return;
    RemoveAll();
    const int32_t n = other.GetCount();
    for (int32_t i = 0; i < n; ++i) EntryAt(AddEntry())->CopyFrom(*other.EntryAt(i));
}

void mivInclusionTable::TakeAll(mivInclusionTable& other) {
    if (&other == this) return;
    const int32_t n = other.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        mivInclusionEntry* from = other.EntryAt(i);
        mivInclusionEntry* to = EntryAt(AddEntry());
        to->fileName = std::move(from->fileName);
        to->startOffset = from->startOffset;
        to->endOffset = from->endOffset;
        to->text = from->text;
        from->text = nullptr;
    }
    other.RemoveAll();
}

void mivInclusionTable::RemoveAll() { Reset(0); }

// ---------------------------------------------------------------------------
// Source file

mivSourceFile::mivSourceFile() = default;
mivSourceFile::~mivSourceFile() = default;

const char16_t* mivSourceFile::GetSourceText() const noexcept {
    const char16_t* text = GetText();
    return text != nullptr ? text : u"";
}

void mivSourceFile::SetSourceText(std::u16string_view text) {
    qelByteBuffer::Assign(text.data(), static_cast<uint32_t>(text.size() * sizeof(char16_t)),
                          true);
    AppendBytes(nullptr, 0);
}

int mivSourceFile::DetectKind() {
    kind = kNotAScript;
    if (GetLength() == 0) {
        // An empty file is an empty text.
        AppendBytes(nullptr, 0);
        kind = kText;
        return kind;
    }
    if (qelPackedText::Unpack(*this) >= 0) {
        uint16_t type = 0, id = 0;
        uint32_t size = 0;
        const uint32_t offset = GetReadOffset();
        const bool header = PeekHeader(type, id, size);
        SetReadOffset(offset);
        ClearError();
        if (header && type == 1 && id == 1) {
            kind = kCompiledCode;
            return kind;
        }
        const uint32_t length = GetLength();
        if (length >= 2 && GetBytes()[1] == 0) {
            // Unpacked UTF-16 text: an odd last byte is no character.
            SetLength(length & ~1u);
            AppendBytes(nullptr, 0);
            kind = kText;
            return kind;
        }
        if (length == 0) {
            AppendBytes(nullptr, 0);
            kind = kText;
            return kind;
        }
    }
    // Convert: the bytes move into a text file for detection and conversion
    // and come back as UTF-16 (or unchanged when the encoding is unknown).
    qelTextFile converter;
    MoveContent(*this, converter);
    converter.DetectEncoding(true, false);
    const bool converted =
        converter.GetKind() != qelTextKindUnknown && converter.GetWideText() != nullptr;
    MoveContent(converter, *this);
    if (converted) kind = kText;
    return kind;
}

bool mivSourceFile::Pack() {
    if ((flags & kNoPack) != 0) return true;
    return qelPackedText::Pack(*this) >= 0;
}

bool mivSourceFile::ExpandAndPack(qelPtrList& languageStack) {
    mivLanguageStackGuard guard(languageStack);
    languageStack.AppendItem(
        mivBeginsWithSourceMarker(GetSourceText(), GetSourceLength()) ? 1 : 0);
    if (!ExpandInclusions(languageStack)) return false;
    return Pack();
}

bool mivSourceFile::ExpandAndPack() {
    qelPtrList stack;
    return ExpandAndPack(stack);
}

void mivSourceFile::WrapInclusion(qelByteBuffer& buffer, const char16_t* text, uint32_t length,
                                  qelPtrList& languageStack) {
    if (text == nullptr) {
        text = u"";
        length = 0;
    }
    const bool included = mivBeginsWithSourceMarker(text, length);
    const bool including = mivLanguageStackTop(languageStack);
    std::u16string wrapped;
    wrapped.reserve(length + mivXmivMarkerLineLength * 2);
    wrapped.append(included ? mivXmivMarkerLine : mivMivMarkerLine);
    wrapped.append(text, length);
    wrapped.append(including ? mivXmivMarkerLine : mivMivMarkerLine);
    languageStack.AppendItem(included ? 1 : 0);
    buffer.Assign(wrapped.data(), static_cast<uint32_t>(wrapped.size() * sizeof(char16_t)), true);
    buffer.AppendBytes(nullptr, 0);
}

qelFilePath mivSourceFile::FindInclusionPath(const plat::String& name) {
    const plat::String normalized = plat::NormalizePath(name);
    qelFilePath path(normalized);
    if (!normalized.IsEmpty() && path.Exists(1)) return path;
    if (normalized.IsEmpty() || path.IsRooted()) return qelFilePath();
    const int32_t count = inclusionDirectories.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        plat::String folder = plat::NormalizePath(plat::String(inclusionDirectories.GetText(i)));
        if (folder.IsEmpty()) continue;
        if (folder[folder.GetLength() - 1] != u'/') folder += u'/';
        qelFilePath candidate(folder + normalized);
        if (candidate.Exists(1)) return candidate;
    }
    return qelFilePath();
}

namespace {

// The full path under which a file of an inclusion chain was read.
plat::String FullPathText(const qelFilePath& path) {
    if (path.IsEmpty()) return plat::String();
    qelFilePath full = path.GetFullPath();
    return full.IsEmpty() ? plat::String(path.Text()) : plat::String(full.Text());
}

}  // namespace

bool mivSourceFile::ReadInclusionFile(qelByteBuffer& output, const char16_t* name,
                                      int32_t nameLength) {
    if (name == nullptr) name = u"";
    const int32_t length = nameLength < 0
                               ? static_cast<int32_t>(std::char_traits<char16_t>::length(name))
                               : nameLength;
    const plat::String nameText(name, length);
    bool ok = false;
    qelGuardedEntry([&] {
        const qelFilePath found = FindInclusionPath(nameText);
        if (found.IsEmpty()) {
            if (!showMissingInclusion) {
                // The expansion adds the including file and line.
                missingInclusion = MissingInclusion{true, nameText, plat::String(), 0};
                return;
            }
            qelFatalError::Raise(qelErrNotFound, plat::ERROR_FILE_NOT_FOUND,
                                 plat::NormalizePath(nameText));
        }
        const plat::String full = FullPathText(found);
        // A file that is being expanded further up the chain would include
        // itself without end.
        const auto* target = dynamic_cast<const mivSourceFile*>(&output);
        const mivSourceFile* chain =
            target != nullptr && target->includer_ != nullptr ? target->includer_ : this;
        for (const mivSourceFile* file = chain; file != nullptr; file = file->includer_) {
            const plat::String chainPath = file->includer_ != nullptr || !file->loadedPath_.IsEmpty()
                                               ? file->loadedPath_
                                               : FullPathText(file->inputPath);
            if (!chainPath.IsEmpty() && chainPath == full)
                qelFatalError::Raise(qelErrFilePathCheck, 0, full);
        }
        mivSourceFile file;
        file.inputPath = qelFilePath(full);
        file.ReadInput();
        if (file.DetectKind() == kText) {
            MoveContent(file, output);
            if (auto* target = dynamic_cast<mivSourceFile*>(&output)) {
                target->loadedPath_ = full;
                target->inputPath = qelFilePath(full);
                target->kind = kText;
            }
            ok = true;
        }
    });
    return ok;
}

bool mivSourceFile::ExpandInclusions(qelPtrList& languageStack) {
    mivLanguageStackGuard guard(languageStack);
    if (reader_ == nullptr) missingInclusion = MissingInclusion();
    if ((GetLength() & 1u) != 0) return false;  // not UTF-16 text
    AppendBytes(nullptr, 0);                     // a zero unit behind the text
    const char16_t* src = GetSourceText();
    const uint32_t total = GetSourceLength();
    uint32_t n = 0;
    while (n < total && src[n] != 0) ++n;

    mivStarBlockIndex blocks;
    blocks.Build(src, n);

    std::u16string out;
    out.reserve(static_cast<size_t>(n) + 10000);
    const bool compact = (flags & kCompactWhiteSpace) != 0;
    const bool strip = (flags & kStripComments) != 0;

    uint32_t i = 0;
    while (i < n) {
        const char16_t c = src[i];
        if (c == u'"' || c == u'\'') {
            const int k = qelUtilities::ScanQuoted(src + i, nullptr);
            if (k <= 0) return false;
            out.append(src + i, static_cast<size_t>(k));
            i += static_cast<uint32_t>(k);
        } else if (c == u'[') {
            const uint32_t k = blocks.BlockLength(i);
            if (k == 0) {
                out.push_back(c);
                ++i;
            } else {
                if (strip && !mivBeginsWithSourceMarker(src + i, k)) {
                    if (!out.empty() && !IsSpaceUnit(out.back())) out.push_back(u' ');
                } else {
                    out.append(src + i, k);
                }
                i += k;
            }
        } else if (c == u':' && StartsWith(src + i, n - i, kIncludeWord, kIncludeWordLength)) {
            uint32_t j = i + kIncludeWordLength;
            if (j >= n || !IsSpaceUnit(src[j])) return false;
            while (j < n && IsSpaceUnit(src[j])) ++j;
            const int k = qelUtilities::ScanDoubleQuoted(src + j, kNameTerminators);
            if (k < 2) return false;
            const uint32_t end = j + static_cast<uint32_t>(k);

            // The directive stays as a comment block. Its star count is one
            // more than the longest star run inside, so no "*]" or "[*" in
            // the file name can close or nest the block.
            uint32_t longest = 0;
            for (uint32_t p = i; p < end;) {
                if (src[p] != u'*') {
                    ++p;
                    continue;
                }
                const uint32_t start = p;
                while (p < end && src[p] == u'*') ++p;
                longest = std::max(longest, p - start);
            }
            const std::u16string stars(longest + 1, u'*');
            out.push_back(u'[');
            out.append(stars);
            out.append(src + i, end - i);
            out.append(stars);
            out.push_back(u']');

            if (depth_ + 1 > kMaxInclusionDepth) {
                ReportOnce(qelErrFilePathCheck, 0,
                           plat::String(src + j + 1, static_cast<int>(k - 2)));
                return false;
            }
            mivSourceFile included;
            included.includer_ = this;
            included.depth_ = depth_ + 1;
            mivSourceFile* reader = reader_ != nullptr ? reader_ : this;
            included.reader_ = reader;
            if (!reader->ReadInclusionFile(included, src + j + 1, k - 2)) {
                MissingInclusion& missing = reader->missingInclusion;
                if (missing.missing && missing.line == 0) {
                    // Counted only now: a failure is rare, directives are not.
                    missing.includer = loadedPath_;
                    missing.line = 1 - leadingLines_ +
                                   CountLineFeeds(std::u16string_view(src, i));
                }
                return false;
            }
            included.flags = flags;
            included.maxExpandedUnits = maxExpandedUnits;
            included.inclusionDirectories.CopyAll(inclusionDirectories);

            mivLanguageStackGuard level(languageStack);
            if ((flags & kNoMarkerLines) == 0) {
                // Wrap a copy: the buffer is replaced while the text is read.
                const std::u16string text(included.GetSourceText(), included.GetSourceLength());
                WrapInclusion(included, text.data(), static_cast<uint32_t>(text.size()),
                              languageStack);
                included.leadingLines_ = kMarkerLineFeeds;
            } else {
                languageStack.AppendItem(
                    mivBeginsWithSourceMarker(included.GetSourceText(), included.GetSourceLength())
                        ? 1
                        : 0);
            }
            if (!included.ExpandInclusions(languageStack)) return false;
            // Files that include each other several times grow
            // exponentially: refused at the buffer's limit, not cut.
            const size_t room = maxExpandedUnits - std::min<size_t>(out.size(), maxExpandedUnits);
            if (included.GetSourceLength() > room) {
                ReportOnce(qelErrFileRead, plat::ERROR_FILE_TOO_LARGE,
                           plat::String(src + j + 1, static_cast<int>(k - 2)));
                return false;
            }
            out.append(included.GetSourceText(), included.GetSourceLength());
            i = end;
        } else if (compact && IsSpaceUnit(c)) {
            if (!out.empty() && IsLineBreak(out.back())) {
                ++i;
            } else if (IsLineBreak(c) || out.empty()) {
                // One line break for the whole run of white space that holds
                // one; at the very start, white space without a line break
                // is dropped.
                uint32_t p = i;
                while (p < n && IsSpaceUnit(src[p]) && !IsLineBreak(src[p])) ++p;
                if (p < n && IsLineBreak(src[p])) {
                    if (src[p] == u'\r' && p + 1 < n && src[p + 1] == u'\n') {
                        out.append(u"\r\n");
                    } else {
                        out.push_back(src[p]);
                    }
                }
                while (p < n && IsSpaceUnit(src[p])) ++p;
                i = p;
            } else {
                if (!IsSpaceUnit(out.back())) out.push_back(u' ');
                ++i;
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
    if (out.size() > maxExpandedUnits) {
        ReportOnce(qelErrFileRead, plat::ERROR_FILE_TOO_LARGE, loadedPath_);
        return false;
    }
    SetSourceText(out);
    return true;
}
