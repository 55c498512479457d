// The XMIV translator: construction, the compile driver, wrapping of source
// texts, inclusion loading, line numbers and the written form of a tree.
#include "engine/Translator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/CompactMiv.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/ParseList.h"
#include "engine/SourceFile.h"
#include "engine/TextScan.h"
#include "foundation/FatalError.h"
#include "foundation/FilePath.h"
#include "foundation/Utilities.h"
#include "platform/Chars.h"
#include "platform/Errors.h"
#include "platform/LargeBlocks.h"
#include "platform/Path.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The language marker names that the marker lines carry.
constexpr std::u16string_view kXmivMarkerName = u"@@XMIV-V1@@";
constexpr std::u16string_view kMivMarkerName = u"@@MIV-V1@@";

bool IsWordChar(char16_t c) { return c == u'_' || plat::IsAlnum(c); }

// The characters that spacing XMIV source looks at; all others are copied.
constexpr auto kWrapSpecial = [] {
    std::array<bool, 128> special{};
    for (char16_t c : std::u16string_view(u"[\"':#%.<|~({)]}")) special[c] = true;
    return special;
}();
// The same and the zero that ends the text.
constexpr auto kWrapStop = [] {
    std::array<bool, 128> stop = kWrapSpecial;
    stop[0] = true;
    return stop;
}();

// The wrapped text as it is written: characters go straight into the
// string's room, without the string's bookkeeping at every character. The
// string's length runs a stretch ahead of what is written (within the
// capacity reserved, so that no page is touched long before it is written;
// beyond it the string grows as its appends would).
class WrapOut {
public:
    explicit WrapOut(size_t estimate) { text_.reserve(estimate); }
    void Put(char16_t c) {
        if (used_ == text_.size()) [[unlikely]] Grow(1);
        text_[used_++] = c;
    }
    void Append(const char16_t* p, size_t n) {
        if (n > text_.size() - used_) [[unlikely]] Grow(n);
        std::memcpy(text_.data() + used_, p, n * sizeof(char16_t));
        used_ += n;
    }
    void Append(std::u16string_view v) { Append(v.data(), v.size()); }
    std::u16string Take() {
        text_.resize(used_);
        return std::move(text_);
    }

private:
    static constexpr size_t kStretch = 4096;
    static constexpr char16_t kZeros[kStretch] = {};
    [[gnu::noinline]] void Grow(size_t n) {
        const size_t need = used_ + n;
        if (need > text_.capacity()) text_.reserve(std::max(text_.capacity() * 2, need));
        const size_t target = std::min(text_.capacity(), need + kStretch);
        // Copied from zeros: a copy is one block move, a fill one unit at a time.
        while (text_.size() < target) text_.append(kZeros, std::min(target - text_.size(), kStretch));
    }
    std::u16string text_;
    size_t used_ = 0;
};

// A source file whose inclusion search the translator shares.
class InclusionFile : public mivSourceFile {
public:
    using mivSourceFile::FindInclusionPath;
};

}  // namespace

mivTranslator::mivTranslator() : tokenTable(), languageFlags() {
    for (int32_t i = 0; i < mivTokenTableRowCount; ++i)
        tokenTable.Add(plat::String(mivTokenTableRows[i].text),
                       static_cast<int32_t>(mivTokenTableRows[i].code));
    languageFlags.AppendItem(0);
}

mivTranslator::~mivTranslator() { FreeRemoved(); }

// ---------------------------------------------------------------- wrapping

void mivTranslator::WrapSourceText(qelByteBuffer& buffer, const char16_t* text) {
    const std::u16string out = WrappedText(text);
    buffer.SetLength(0);
    buffer.AppendText(out.data(), static_cast<int32_t>(out.size()));
    buffer.AppendBytes(u"", sizeof(char16_t));  // the zero is part of the text
}

std::u16string mivTranslator::WrappedText(const char16_t* text) {
    if (text == nullptr) text = u"";
    const size_t length = mivTextLength(text);
    const bool xmiv = length > mivSourceMarkerLength &&
                      std::u16string_view(text, mivSourceMarkerLength) == mivSourceMarker &&
                      text[mivSourceMarkerLength] == u'\n';
    WrapOut out(length + length / 8 + 64);
    out.Append(xmiv ? mivXmivMarkerLine : mivMivMarkerLine);
    if (!xmiv) {
        out.Append(text, length);
    } else {
        mivStarBlockIndex blocks;
        blocks.Build(text, static_cast<uint32_t>(length));
        // A quote kind whose string once ran to the end without closing can
        // never close later either.
        bool openDouble = false, openSingle = false;
        // The output is the text with a few units put in (spaces around
        // brackets and operators, "$" before a call's parenthesis): the
        // text is copied in stretches, up to each unit put in, instead of
        // unit by unit (copied: the text's units written so far).
        size_t copied = 0;
        auto insert = [&](size_t at, char16_t unit) {
            out.Append(text + copied, at - copied);
            copied = at;
            out.Put(unit);
        };
        size_t i = 0;
        while (i < length) {
            const char16_t c = text[i];
            if (c >= 0x80 || !kWrapSpecial[c]) {
                // A run of characters that are copied as they are.
                // (The text's zero ends the run: it is one of kWrapStop.)
                size_t j = i + 1;
                for (char16_t d; (d = text[j]) >= 0x80 || !kWrapStop[d];) ++j;
                i = j;
                continue;
            }
            const char16_t prev = i > 0 ? text[i - 1] : u'\n';
            if (c == u'[') {
                const uint32_t block = blocks.BlockLength(static_cast<uint32_t>(i));
                if (block > 0) {
                    i += block;
                    continue;
                }
            }
            if ((c == u'"' && !openDouble) || (c == u'\'' && !openSingle)) {
                const int n = qelUtilities::ScanQuoted(text + i, nullptr);
                if (n > 0) {
                    i += static_cast<size_t>(n);
                    continue;
                }
                (c == u'"' ? openDouble : openSingle) = true;
            }
            if (c == u':') {
                size_t j = i + 1;
                while (j < length) {
                    const char16_t d = text[j];
                    if (d == u':' || d == u' ' || d == u'\t' || d == u'\r' || d == u'\n' || d == u')' ||
                        d == u']' || d == u'}' || d == u'"' || d == u'\'')
                        break;
                    ++j;
                }
                i = j < length && text[j] == u':' ? j + 1 : i + 1;
                continue;
            }
            switch (c) {
            case u'#': case u'%': case u'.': case u'<': case u'|': case u'~': {
                if (prev == u':') insert(i, u' ');
                size_t n = 1;
                if (c == u'<' && i + 1 < length && text[i + 1] == u'%') {
                    n = (i + 2 < length && text[i + 2] == u'%') ? 3 : 2;
                }
                i += n;
                if (i < length && text[i] == u':') insert(i, u' ');
                continue;
            }
            case u'(': case u'[': case u'{':
                if (c == u'(' && IsWordChar(prev) && i > 0) insert(i, u'$');
                if (!(prev == u'\n' || prev == u' ' || prev == u'(' || prev == u',' || prev == u';' ||
                      prev == u'[' || prev == u'`' || prev == u'{'))
                    insert(i, u' ');
                ++i;
                continue;
            case u')': case u']': case u'}': {
                ++i;
                const char16_t next = i < length ? text[i] : 0;
                if (!(next == u' ' || next == u'(' || next == u')' || next == u',' || next == u';' ||
                      next == u'[' || next == u']' || next == u'{' || next == u'}'))
                    insert(i, u' ');
                continue;
            }
            default:
                ++i;
                continue;
            }
        }
        out.Append(text + copied, length - copied);
    }
    out.Append(mivLanguageStackTop(languageFlags) ? mivXmivMarkerLine : mivMivMarkerLine);
    languageFlags.AppendItem(xmiv ? 1 : 0);
    return out.Take();
}

bool mivTranslator::WrapMivText(const char16_t* text) {
    // XMIV text (its marker line first; a CR after it becomes the line feed
    // normalising keeps) is spaced by WrapSourceText.
    // (The marker has no zero unit: a text that shorter stops matching at
    // its end, before anything behind it is read.)
    size_t k = 0;
    while (k < mivSourceMarkerLength && text[k] == mivSourceMarker[k]) ++k;
    if (k == mivSourceMarkerLength &&
        (text[mivSourceMarkerLength] == u'\n' || text[mivSourceMarkerLength] == u'\r'))
        return false;
    const size_t length = mivTextLength(text);
    // MIV text is its normalised self between two marker lines: normalised
    // straight into its place, without the copies in between.
    const std::u16string_view tail = mivLanguageStackTop(languageFlags) ? mivXmivMarkerLine : mivMivMarkerLine;
    // The limits of the buffers the general way goes through.
    if ((static_cast<uint64_t>(length) + 1) * sizeof(char16_t) + 2 > qelByteBuffer::kMaxCapacity)
        qelFatalError::Raise(qelErrMemoryRefused);
    const size_t most = mivMivMarkerLineLength + length + tail.size();
    std::u16string out;
    out.reserve(most);
    plat::AdviseLargeBlock(out.data(), most * sizeof(char16_t));
    // Appended into the room reserved (not filled first and written again):
    // the runs up to each CR as they are, a line feed for a CR or CR LF (as
    // NormalizeLineEnds writes them).
    out.append(mivMivMarkerLine, mivMivMarkerLineLength);
    for (size_t i = 0; i < length;) {
        const size_t j = static_cast<size_t>(mivFindUnit(text + i, text + length, u'\r') - text);
        out.append(text + i, j - i);
        if (j == length) break;
        out.push_back(u'\n');
        i = j + (j + 1 < length && text[j + 1] == u'\n' ? 2 : 1);
    }
    out.append(tail);
    if (static_cast<uint64_t>(out.size()) * 2 + 2 > qelByteBuffer::kMaxCapacity) qelFatalError::Raise(qelErrMemoryRefused);
    languageFlags.AppendItem(0);
    lastText_ = std::move(out);
    return true;
}

// --------------------------------------------------------------- slots 1, 5, 6

mivResult mivTranslator::Preprocess(qelByteBuffer& output, mivDefinitions& defs,
                                    mivInclusionTable& table, const char16_t* text) {
    const mivResult result = mivCompileContext::Preprocess(output, defs, table, text);
    // The flag that wrapping this text pushed; the construction entry stays.
    if (languageFlags.GetCount() > 1) languageFlags.SetCount(languageFlags.GetCount() - 1);
    return result;
}

mivResult mivTranslator::LoadInclusion(qelByteBuffer& output, const char16_t* name,
                                       int32_t nameLength) {
    if (name == nullptr) name = u"";
    if (nameLength < 0) nameLength = static_cast<int32_t>(std::char_traits<char16_t>::length(name));
    const plat::String written(name, nameLength);
    mivResult result = 0;
    bool caught = qelGuardedEntry(
        [&] {
            InclusionFile finder;
            finder.inclusionDirectories.CopyAll(inclusionDirectories);
            const qelFilePath found = finder.FindInclusionPath(written);
            if (found.IsEmpty()) {
                inclusionMessage = plat::String::Format(
                    u"XMIV inclusion file specified at '::include \"%s\"' not found.", written);
                if (!showMissingInclusion) {
                    result = mivRC::NO_INCL_FILE;
                    return;
                }
                qelFatalError::Raise(qelErrNotFound, plat::ERROR_FILE_NOT_FOUND,
                                     plat::NormalizePath(written));
            }
            qelFilePath full = found.GetFullPath();
            InclusionFile file;
            file.inputPath = full.IsEmpty() ? found : full;
            file.ReadInput();
            if (file.DetectKind() != mivSourceFile::kText) {
                inclusionMessage = plat::String::Format(
                    u"Invalid contents of XMIV inclusion file (::include \"%s\"). Inclusion file must "
                    u"be a packed or unpacked text script.",
                    written);
                result = mivRC::BAD_INCL_FILE;
                return;
            }
            qelByteBuffer normalized;
            AppendNormalizedText(normalized, file.GetSourceText());
            WrapSourceText(output, normalized.GetText());
        },
        [&](qelFatalError& error) {
            error.Report();
            result = error.code == qelErrNotFound ? mivRC::NO_INCL_FILE : mivRC::GENERAL_ERR;
        });
    (void)caught;
    return result;
}

int32_t mivTranslator::LineAt(const char16_t* text, uint32_t offset) {
    if (text == nullptr) return 0;
    int32_t line = 1;
    for (uint64_t i = 0; i <= offset && text[i] != 0;) {
        if (text[i] == u'\n') {
            // A marker line is skipped whole: none of its line feeds counts.
            bool marker = false;
            for (std::u16string_view m : {std::u16string_view(mivXmivMarkerLine), std::u16string_view(mivMivMarkerLine)}) {
                size_t k = 0;
                while (k < m.size() && text[i + k] == m[k]) ++k;
                if (k == m.size()) {
                    i += m.size() - 1;
                    marker = true;
                    break;
                }
            }
            if (marker) {
                ++i;
                continue;
            }
            ++line;
        }
        ++i;
    }
    return line;
}

// ------------------------------------------------------------- the driver

mivResult mivTranslator::TranslateText(const char16_t* text, mivParseList& tree,
                                       qelByteBuffer* textOwner) {
    definitions.Clear();
    lineEnds_.clear();
    linesIndexed_ = false;
    for (const std::u16string_view name : predefinedNames.Fields())
        definitions.Define(name, std::u16string_view(), 0);
    mivLanguageStackGuard guard(languageFlags);
    // The text of the caller comes back also when a fatal error is thrown
    // through here.
    struct RestoreText {
        const char16_t*& slot;
        const char16_t* previous;
        ~RestoreText() { slot = previous; }
    } restoreText{currentText, currentText};
    {
        // The normalised and the wrapped text go as soon as they are copied
        // on: a large script would otherwise hold them through tokenizing.
        // Kept so that a failure found later, while the tree runs, still
        // maps to a line of the main text; the passes below read it too
        // (nothing changes it until this translation returns).
        if (!WrapMivText(text != nullptr ? text : u"")) {
            std::u16string wrapped;
            {
                qelByteBuffer normalized;
                AppendNormalizedText(normalized, text != nullptr ? text : u"");
                // The caller's text is not needed any more.
                if (textOwner != nullptr) textOwner->Free();
                ReleaseGivenText();
                // Wrapped straight into its place; the limit of the buffer
                // the text once went through holds.
                wrapped = WrappedText(normalized.GetText());
            }
            if (static_cast<uint64_t>(wrapped.size()) * 2 + 2 > qelByteBuffer::kMaxCapacity)
                qelFatalError::Raise(qelErrMemoryRefused);
            // The text ends at its first zero unit, as a copy of it would.
            wrapped.resize(static_cast<size_t>(
                mivFindUnit(wrapped.data(), wrapped.data() + wrapped.size(), u'\0') - wrapped.data()));
            lastText_ = std::move(wrapped);
        } else {
            if (textOwner != nullptr) textOwner->Free();
            ReleaseGivenText();
        }
    }
    currentText = lastText_.c_str();
    qelByteBuffer output;
    mivResult result = Preprocess(output, definitions, inclusions, currentText);
    // Without a debugger (which is shown the text) the text goes once it is
    // preprocessed: its line index gives the lines of failures.
    if (mivDebugSlot == nullptr) {
        // The text's length up to its first zero unit; in the kept text it
        // is found within the text's known extent, eight units at a time.
        const char16_t* const begin = lastText_.data();
        IndexLines(currentText,
                   currentText == begin
                       ? static_cast<size_t>(mivFindUnit(begin, begin + lastText_.size(), u'\0') - begin)
                       : (currentText != nullptr ? mivTextLength(currentText) : 0),
                   true);
        currentText = nullptr;
        std::u16string().swap(lastText_);
    }
    if (result == 0) {
        if (output.GetLength() == 0) output.AppendBytes(u"", sizeof(char16_t));
        // Through the virtual tokenizer slot, so that a subclass can put
        // its own steps around the translation.
        // The preprocessed text goes as soon as it is tokenized (Translate),
        // before the passes make the tree grow.
        struct Owner {
            qelByteBuffer*& slot;
            ~Owner() { slot = nullptr; }
        } owner{tokenTextOwner_};
        tokenTextOwner_ = &output;
        result = CompileText(&tree, output.GetText(), definitions);
    }
    return result;
}

mivResult mivTranslator::Compile(const char16_t* text) {
    // A compilation started from within another one keeps the outer one's
    // inclusions, parse list and text; they come back, and this one's parse
    // list is freed, also when a fatal error is thrown through here (a
    // script file that a run-code command cannot read).
    struct Outer {
        mivTranslator& self;
        mivInclusionTable inclusions;
        std::u16string text;
        mivParseList* list;
        std::unique_ptr<mivParseList> own;
        std::vector<uint32_t> lineEnds;
        bool linesIndexed;
        ~Outer() {
            self.currentParseList = list;
            own.reset();
            self.inclusions.RemoveAll();
            self.inclusions.TakeAll(inclusions);
            self.lastText_ = std::move(text);
            self.lineEnds_ = std::move(lineEnds);
            self.linesIndexed_ = linesIndexed;
        }
    } outer{*this,           {}, std::move(lastText_), currentParseList, std::make_unique<mivParseList>(),
            std::move(lineEnds_), linesIndexed_};
    outer.inclusions.TakeAll(inclusions);
    mivParseList* list = outer.own.get();
    // The list runs as it is made: plain MIV text may take the compact form.
    list->compactAllowed = true;
    currentParseList = list;
    // While a debugger is present, each source gets the next debug source
    // index, and the debugger learns its inclusions and text.
    mivInterpreter* const target = mivDebugSlot != nullptr ? interpreter : nullptr;
    const int32_t savedContextIndex = sourceIndex;
    const int32_t savedInterpreterIndex = target != nullptr ? target->GetSourceIndex() : -1;
    if (target != nullptr) {
        const int32_t index = target->GetDebugSourceIndex() + 1;
        target->SetDebugSourceIndex(index);
        target->SetSourceIndex(index);
        sourceIndex = index;
    }
    mivResult result = TranslateText(text, *list);
    if (target != nullptr) {
        target->ReportInclusions(&inclusions);
        const plat::String source(lastText_.c_str());
        target->ReportSource(&source);
    }
    sourceName.Empty();
    if (result == 0) {
        result = RunParseList(list, interpreter);
        // Results that pass: success, errors, and the control codes that
        // concern the caller; ABORT ends everything at once.
        if ((result & 0x80000000u) != 0 && result != mivRC::ABORT && result != mivRC::BREAK &&
            result != mivRC::ERR_BREAK && result != 0x8003000Au && result != 0x8003000Bu &&
            result != 0x80030004u)
            result = 0;
    }
    if (mivIsError(result)) RecordFailure(result);
    if (target != nullptr) {
        if (mivDebugHooks* debug = mivDebugSlot) debug->SetReturnCode(result);
        target->SetSourceIndex(savedInterpreterIndex);
        sourceIndex = savedContextIndex;
        if (savedInterpreterIndex == -1 && mivDebugSlot != nullptr)
            mivShowDebugPause(target, u"*** FINISH ***");
    }
    if (result != mivRC::ABORT && interpreter != nullptr) {
        errorOffset = 0;
        errorLength = 0;
    }
    return result;
}

int32_t mivTranslator::LineAtOffset(uint32_t offset) {
    if (currentText != nullptr || linesIndexed_ || lastText_.empty())
        return mivCompileContext::LineAtOffset(offset);
    const SourceLocation location = LocateInInclusions(offset, inclusions);
    const char16_t* text = location.entry >= 0 ? inclusions.EntryAt(location.entry)->GetText()
                                               : lastText_.c_str();
    return text != nullptr ? LineAt(text, location.offset) : 0;
}

void mivTranslator::RecordFailure(mivResult result) {
    // A translation error has its token position; a failure while the tree
    // ran is where the interpreter was.
    uint32_t offset = errorOffset;
    uint32_t length = errorLength;
    if (errorFlag == 0 && interpreter != nullptr) {
        offset = static_cast<uint32_t>(interpreter->GetTextOffset());
        length = static_cast<uint32_t>(interpreter->GetTokenLength());
    }
    lastError.code = result;
    lastError.offset = offset;
    lastError.length = length;
    const SourceLocation location = LocateInInclusions(offset, inclusions);
    lastError.fileName = location.fileName;
    lastError.fileOffset = location.offset;
    if (location.entry < 0 && linesIndexed_) {
        lastError.line = IndexedLineAt(location.offset);
        return;
    }
    const char16_t* text = location.entry >= 0 ? inclusions.EntryAt(location.entry)->GetText()
                                               : lastText_.c_str();
    lastError.line = LineAt(text, location.offset);
}

// ------------------------------------------------------ statement groups

namespace {
// The position flag of a group's leading copy of a ";" (parse nodes have 0
// or 1; nothing runs the copy).
constexpr uint8_t kSentinelMark = 2;

// Copies the units of [text + from, text + end) a byte each into out (at
// the same indexes) up to the first unit above 255; answers where it
// stopped. Sixteen units a step where the processor has 128-bit packs.
uint32_t NarrowUnits(const char16_t* text, uint32_t from, uint32_t end, uint8_t* out) noexcept {
    uint32_t i = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; end - i >= 16; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
        const __m128i high = _mm_srli_epi16(_mm_or_si128(a, b), 8);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < end && text[i] <= 0xFF; ++i) out[i] = static_cast<uint8_t>(text[i]);
    return i;
}
}  // namespace

struct mivTranslator::GroupRun {
    GroupRun(mivCompileContext& context, mivDefinitions& definitions) : builder(context), defs(definitions) {}
    mivCompactListBuilder builder;
    mivDefinitions& defs;
    // The last node the tokenizer's reports have looked at, the nodes of
    // the group so far, the depth of each kind of bracket ("[", "{", "(")
    // and whether a closer ever came without an opener.
    const qelNode* scanned = nullptr;
    uint64_t tokens = 0;
    int64_t depth[3] = {0, 0, 0};
    bool unbalanced = false;
    // The language at the group's first node and after the last one seen.
    bool xmivAtStart = false;
    bool xmivAtEnd = false;
    // An XMIV marker was read: groups are made from there on (plain MIV
    // text is translated as one tree, as it always was).
    bool sawXmiv = false;
    // Groups handed over so far; the first place a group could have ended
    // was passed (the first group ends at the second such place, so that a
    // text of one long statement is one tree, translated as it always was).
    uint64_t groups = 0;
    bool firstPlacePassed = false;
    // A group after the first begins with a copy of the ";" that ended the
    // one before: what the passes find before a group's first statement is
    // what they find in the whole tree (a match or template that goes
    // further leaves the group, leftTree, and the groups are given up).
    qelNode* sentinel = nullptr;
    bool failed = false;
    // The preprocessed text that this translation owns, when it is long
    // enough (releaseTextFrom): the units before narrowedUnits were read and
    // made groups; they are kept a byte each in narrowed and their pages
    // went back to the system, halving what the text holds while the
    // groups' compact form grows. RestoreText writes them back before the
    // text is translated again as one tree. narrowTo is where the group
    // before the last one ended (a group behind the tokenizer's place);
    // narrowing stops for good at a unit above 255.
    char16_t* narrowText = nullptr;
    std::unique_ptr<uint8_t[]> narrowed;
    uint32_t narrowedUnits = 0;
    uint32_t releasedUnits = 0;
    uint32_t narrowTo = 0;
    uint32_t narrowRoom = 0;  // the text's units
    // What the bracket check finds in the group read so far, gathered as
    // its nodes are looked at (the check then walks no node): the pairs of
    // each kind's opener and closer, the openers of all kinds not closed
    // in proper nesting, whether the brackets nest properly and the group
    // holds grouping markers or an XMIV marker; the group's nodes counted
    // before the first place a group could have ended (tokens counts on).
    struct BracketFacts {
        std::vector<qelNode*> openOfCode[3];
        std::vector<const qelNode*> open;
        std::vector<std::pair<qelNode*, qelNode*>> pairs;
        bool nests = true;
        bool markers = false;
        bool xmiv = false;
        bool commands = false;  // a typed command (code 4) was read
        uint64_t nodesBefore = 0;
        void Clear() {
            for (auto& o : openOfCode) o.clear();
            open.clear();
            pairs.clear();
            nests = true;
            markers = false;
            xmiv = false;
            commands = false;
            nodesBefore = 0;
        }
    } brackets;
    // Per pass: the steps taken and the tree sizes at the start, over all
    // groups; the same for statement preparation.
    uint64_t passSteps[30] = {};
    uint64_t passNodes[30] = {};
    uint64_t prepSteps = 0;
    uint64_t prepNodes = 0;
    // The first opener at which the brackets of all kinds together nest
    // deeper than a tree may (counted from the text's start; a group ends
    // only where all are closed). While every closer so far had its opener,
    // the text can only fail: at this opener (the bracket check of the
    // whole tree names it), unless the tokenizer fails later or a bracket
    // is left unmatched. Its nodes go as they are read, so that such a
    // text never holds its whole token tree; a mismatch makes the text be
    // translated again as one tree, which names the node as it always has.
    int64_t nesting = 0;  // the three depths together
    bool tooDeep = false;
    // The text read so far was let go (TextRead): no group is made from
    // there on, and the text is translated as one tree from its nodes.
    bool released = false;
    uint32_t textUnits = 0;
    uint32_t tooDeepOffset = 0;
    uint32_t tooDeepLength = 0;

    // Whether the whole tree's passes and preparation, which get one budget
    // of steps for the whole tree, would have stayed within it: the steps
    // of the groups add up to the whole tree's, and a group a pass left
    // alone would have cost it one step a node at most, well under the 16
    // a node it adds to the budget.
    bool WithinWholeBudgets() const noexcept {
        for (int32_t pass = 0; pass < 30; ++pass)
            if (passSteps[pass] >= 1024 + 16 * passNodes[pass]) return false;
        return prepSteps < 1024 + 16 * prepNodes;
    }
};

bool mivTranslator::GroupsApply(const mivParseList& list) const {
    // Not for a tree a hook may edit as a whole, nor for one a debugger
    // is shown.
    return !groupsOff_ && groupTokens != 0 && list.compactAllowed && compactText && !list.compact &&
           list.First() == nullptr && (options & (kTreeFilled | kCallCheckHook)) == 0 &&
           mivDebugSlot == nullptr;
}

void mivTranslator::TallyPass(int32_t pass, uint64_t nodes) noexcept {
    if (groups_ == nullptr || pass < 0 || pass >= 30) return;
    // The group's leading ";" is no node of the whole tree: its size and,
    // in XMIV, the step the walk took on it do not count.
    const bool sentinel = groups_->sentinel != nullptr;
    groups_->passSteps[pass] += lastPassSteps_ - (sentinel && startsInXmiv_ && lastPassSteps_ > 0 ? 1 : 0);
    groups_->passNodes[pass] += nodes - (sentinel && nodes > 0 ? 1 : 0);
}

namespace {

// One bracket as the bracket check's second walk takes it: the pair of its
// kind linked (noted), the proper nesting of all kinds followed.
template <class Facts>
void GatherBracket(Facts& facts, const qelNode* n, uint16_t t, intptr_t v) {
    auto* node = const_cast<qelNode*>(n);
    std::vector<qelNode*>& openOfCode = facts.openOfCode[t - mivTok::SQUARE];
    if (v == 1) {
        openOfCode.push_back(node);
        facts.open.push_back(node);
        return;
    }
    qelNode* opener = nullptr;
    if (v == 2 && !openOfCode.empty()) {
        opener = openOfCode.back();
        openOfCode.pop_back();
        facts.pairs.emplace_back(opener, node);
    }
    if (v != 2 || facts.open.empty() || facts.open.back() != opener)
        facts.nests = false;
    else
        facts.open.pop_back();
}

}  // namespace

bool mivTranslator::BracketsOfGroup() {
    // Only for a group every node of which was looked at as it was read,
    // with every bracket closed after its opener (TranslateGroup).
    if (groups_ == nullptr || !bracketsBalanced_) return false;
    GroupRun::BracketFacts& facts = groups_->brackets;
    for (const auto& [opener, closer] : facts.pairs) {
        closer->SetBackwardPartner(opener);
        opener->SetForwardPartner(closer);
    }
    treeHasXmiv_ = startsInXmiv_ || facts.xmiv;
    markersPossible_ = facts.markers;
    blockOpeners_ = true;
    nestsAfterPass_ = facts.nests && facts.open.empty();
    // The group's nodes: those looked at, and the copy of the last ";" of
    // the group before.
    nodeCount_ = facts.nodesBefore + groups_->tokens + (groups_->sentinel != nullptr ? 1 : 0);
    return true;
}

mivResult mivTranslator::StatementTokenized(mivParseList* list) {
    if (groups_ == nullptr || list == nullptr) return mivRC::SUCCESS;
    GroupRun& run = *groups_;
    if (run.released) return mivRC::SUCCESS;
    const qelNode* n = run.scanned != nullptr ? run.scanned->Next() : list->First();
    GroupRun::BracketFacts& facts = run.brackets;
    // Not once a closer came first or the nesting went too deep (no group
    // is made from there on).
    bool gather = !run.unbalanced && !run.tooDeep;
    // A literal run counts as the nodes it stands for (they are made again
    // before the group is translated): the nodes folded into runs since the
    // last count were read after the last node looked at, as the runs were.
    run.tokens += std::exchange(list->foldedNodes, 0);
    for (; n != nullptr; n = n->Next()) {
        run.scanned = n;
        ++run.tokens;
        const uint16_t t = n->GetType();
        if (t >= mivTok::SQUARE && t <= mivTok::PAREN) {
            const intptr_t v = n->GetValue();
            // The bracket check's second walk, on this node (CheckBrackets).
            if (gather) GatherBracket(facts, n, t, v);
            if (v == mivTok::OPEN) {
                ++run.depth[t - mivTok::SQUARE];
                if (++run.nesting > kMaxNesting && !run.tooDeep && !run.unbalanced) {
                    const auto* tok = static_cast<const mivParseNode*>(n);
                    run.tooDeep = true;
                    gather = false;
                    run.tooDeepOffset = tok->offset;
                    run.tooDeepLength = tok->Length();
                }
            } else if (v == mivTok::CLOSE) {
                --run.nesting;
                if (--run.depth[t - mivTok::SQUARE] < 0) {
                    run.unbalanced = true;
                    gather = false;
                }
            }
        } else if (t == mivTok::T_CMD) {
            facts.commands = true;
            const std::u16string_view text = static_cast<const mivParseNode*>(n)->TextView();
            if (text == kXmivMarkerName) run.xmivAtEnd = run.sawXmiv = facts.xmiv = true;
            else if (text == kMivMarkerName) run.xmivAtEnd = false;
        }
        // (The tokenizer makes no grouping marker, code 100: a group holds
        // none, facts.markers stays false; debug builds' bracket check
        // compares.)
    }
    if (run.tooDeep) {
        // A mismatch needs the whole tree to be named: the tokenizing ends
        // here, and the text is translated again as one tree.
        if (run.unbalanced) {
            run.failed = true;
            return mivRC::GENERAL_ERR;
        }
        list->DeleteNodes();
        run.scanned = nullptr;
        run.sentinel = nullptr;
        run.brackets.Clear();
        return mivRC::SUCCESS;
    }
    if (!run.sawXmiv || run.unbalanced || run.tokens < groupTokens || run.depth[0] != 0 || run.depth[1] != 0 || run.depth[2] != 0)
        return mivRC::SUCCESS;
    if (run.groups == 0 && !run.firstPlacePassed) {
        run.firstPlacePassed = true;
        run.brackets.nodesBefore += run.tokens;
        run.tokens = 0;
        return mivRC::SUCCESS;
    }
    if (TranslateGroup(*list)) return mivRC::SUCCESS;
    // The tokenizing ends here; the text is translated again as one tree.
    run.failed = true;
    return mivRC::GENERAL_ERR;
}

void mivTranslator::TextRead(mivParseList* /*list*/, uint32_t offset) {
    readReportAt_ = UINT32_MAX;
    if (groups_ == nullptr || readText_ == nullptr) return;
    GroupRun& run = *groups_;
    // Only while every node read is still in the list and nothing was
    // translated: a text whose groups fail is translated again from its
    // text, and a text nested too deep has let nodes go.
    if (run.groups != 0 || run.failed || run.tooDeep) return;
    run.released = true;
    // The units before the token at offset are not read again (tokens hold
    // their positions and texts of their own). The pages up to the last
    // report went then, but for the one the last report's offset fell in
    // (from the 4 KB boundary at or before it on, within the text).
    const uintptr_t textStart = reinterpret_cast<uintptr_t>(readText_);
    const uintptr_t end = reinterpret_cast<uintptr_t>(readText_ + offset);
    const uintptr_t from = std::max(textStart, reinterpret_cast<uintptr_t>(readText_ + std::min(offset, run.textUnits)) &
                                                   ~uintptr_t{4095});
    plat::ReleasePages(reinterpret_cast<const void*>(from), end - from);
    releasedTextUnits += offset - std::min(offset, run.textUnits);
    run.textUnits = offset;
    // Again on every further 32 KB: the text read last is resident until
    // then, beside a tree that has grown to its whole size at the end.
    readReportAt_ = offset + (uint32_t{1} << 14);
}

void mivTranslator::NarrowRead(GroupRun& run, uint32_t groupEnd) {
    const uint32_t end = std::exchange(run.narrowTo, groupEnd);
    if (run.narrowText == nullptr || end <= run.narrowedUnits) return;
    // Made with the first groups (a text of one long statement makes none:
    // its read text goes instead, TextRead).
    if (run.narrowed == nullptr) run.narrowed = std::make_unique_for_overwrite<uint8_t[]>(run.narrowRoom);
    const uint32_t done = NarrowUnits(run.narrowText, run.narrowedUnits, end, run.narrowed.get());
    narrowedTextUnits += done - run.narrowedUnits;
    run.narrowedUnits = done;
    // The pages go in steps of 16 KB of text (fewer calls); a unit above
    // 255 ends the narrowing, and what was narrowed goes at once.
    const bool last = done < end;
    if (last || done - run.releasedUnits >= (uint32_t{1} << 13)) {
        // From the 4 KB boundary at or before the last step's end (within
        // the text): the page that end fell in was narrowed up to it then,
        // and is narrowed whole now.
        const uintptr_t textStart = reinterpret_cast<uintptr_t>(run.narrowText);
        const uintptr_t from =
            std::max(textStart, reinterpret_cast<uintptr_t>(run.narrowText + run.releasedUnits) & ~uintptr_t{4095});
        const uintptr_t to = reinterpret_cast<uintptr_t>(run.narrowText + done);
        plat::ReleasePages(reinterpret_cast<const void*>(from), to - from);
        run.releasedUnits = done;
    }
    if (last) run.narrowText = nullptr;
}

void mivTranslator::RestoreText(GroupRun& run, const char16_t* text) noexcept {
    if (run.narrowedUnits == 0) return;
    // The text is this translation's own buffer (TranslateInGroups).
    char16_t* units = const_cast<char16_t*>(text);
    for (uint32_t i = 0; i < run.narrowedUnits; ++i) units[i] = run.narrowed[i];
    run.narrowedUnits = 0;
    run.releasedUnits = 0;
    run.narrowText = nullptr;
    run.narrowed.reset();
}

bool mivTranslator::TranslateGroup(mivParseList& list) {
    GroupRun& run = *groups_;
    struct Restore {
        mivTranslator& self;
        uint32_t options;
        ~Restore() {
            self.options = options;
            self.startsInXmiv_ = false;
            self.bracketsBalanced_ = false;
            self.noCommandNodes_ = false;
        }
    } restore{*this, options};
    startsInXmiv_ = run.xmivAtStart;
    // Read up to a place where every bracket so far was closed, after one
    // where the same held (or the text's start), with no closer before its
    // opener on the way (StatementTokenized), when that looked at every node
    // of the group (the last group may hold nodes read after the last ";").
    bracketsBalanced_ = run.scanned != nullptr && run.scanned == list.Last() && !run.unbalanced &&
                        run.depth[0] == 0 && run.depth[1] == 0 && run.depth[2] == 0;
    noCommandNodes_ = run.scanned != nullptr && run.scanned == list.Last() && !run.brackets.commands;
    options |= kTreeFilled;
    const uint64_t left = leftTree;
    qelNode* const sentinel = run.sentinel;
    if (Translate(&list, nullptr, run.defs) != mivRC::SUCCESS || leftTree != left) return false;
    // The copy stays first and as it was (its mark tells it from a node
    // that took its place).
    if (sentinel != nullptr &&
        (list.First() != sentinel || sentinel->GetType() != mivTok::SEMICOLON || sentinel->GetValue() != 0 ||
         static_cast<mivParseNode*>(sentinel)->kind != mivParseNode::kStatement ||
         static_cast<mivParseNode*>(sentinel)->positionFlag != kSentinelMark))
        return false;
    run.prepSteps += lastPrepSteps_;
    run.prepNodes += lastPrepNodes_ - (sentinel != nullptr && lastPrepNodes_ > 0 ? 1 : 0);
    const qelNode* first = sentinel != nullptr ? sentinel->Next() : list.First();
    if (first != nullptr && !run.builder.Append(first)) return false;
    // The next group begins with a copy of this one's last ";".
    const auto* last = static_cast<const mivParseNode*>(list.Last());
    auto* next = new mivParseNode(mivParseNode::kStatement);
    next->SetType(mivTok::SEMICOLON);
    next->SetValue(0);
    next->positionFlag = kSentinelMark;
    if (last != nullptr) {
        next->offset = last->offset;
        next->SetLength(last->Length());
    }
    list.DeleteNodes();
    list.Append(next);
    run.sentinel = next;
    ++run.groups;
    NarrowRead(run, next->offset + next->Length());
    run.scanned = next;
    run.tokens = 0;
    run.brackets.Clear();
    run.xmivAtStart = run.xmivAtEnd;
    return true;
}

mivResult mivTranslator::TranslateInGroups(mivParseList& list, const char16_t* text, mivDefinitions& defs) {
    {
        GroupRun run(*this, defs);
        struct Scope {
            mivTranslator& self;
            ~Scope() {
                self.groups_ = nullptr;
                self.statementList_ = nullptr;
                self.readText_ = nullptr;
                self.readReportAt_ = UINT32_MAX;
                self.literalRunList_ = nullptr;
            }
        } scope{*this};
        groups_ = &run;
        statementList_ = &list;
        list.foldedNodes = 0;
        // A text this translation owns may be let go as it is read, once
        // three quarters of it made no group (TextRead).
        if (releaseTextFrom != 0 && tokenTextOwner_ != nullptr && tokenTextOwner_->GetText() == text &&
            text != nullptr) {
            const uint32_t units = tokenTextOwner_->GetLength() / sizeof(char16_t);
            if (units >= releaseTextFrom) {
                readText_ = text;
                readReportAt_ = units - units / 4;
                run.narrowText = const_cast<char16_t*>(text);
                run.narrowRoom = units;
            }
        }
        if (LiteralRunsApply(list)) literalRunList_ = &list;
        mivResult result = mivCompileContext::CompileText(&list, text, defs);
        literalRunList_ = nullptr;
        statementList_ = nullptr;
        readText_ = nullptr;
        readReportAt_ = UINT32_MAX;
        const auto freeText = [&] {
            if (tokenTextOwner_ != nullptr && tokenTextOwner_->GetText() == text) {
                tokenTextOwner_->Free();
                tokenTextOwner_ = nullptr;
            }
        };
        if (run.released && result != mivRC::SUCCESS) {
            // The tokenizer failed: translating the text again as one tree
            // would fail at the same place, on the same nodes before it
            // (no group was made, no node let go).
            ++regroupedLists;
            freeText();
            FreeRemoved();
            return result;
        }
        if (result == mivRC::SUCCESS && !run.failed && run.tooDeep) {
            // The nodes read after the last report are looked at too.
            if (StatementTokenized(&list) == mivRC::SUCCESS && run.depth[0] == 0 && run.depth[1] == 0 &&
                run.depth[2] == 0) {
                // Every bracket is matched: the bracket check of the whole
                // tree fails at the opener that nests too deep.
                list.DeleteNodes();
                freeText();
                SetErrorPosition(run.tooDeepOffset, run.tooDeepLength);
                return mivRC::BAD_SYNTAX;
            }
        } else if (result == mivRC::SUCCESS && !run.failed) {
            if (run.groups == 0) {
                // No group was made (plain MIV text, or a text of one long
                // statement): the tree, or the compact form the tokenizer
                // made itself, is translated as one tree, as it always was.
                freeText();
                groups_ = nullptr;
                struct Options {
                    uint32_t& slot;
                    uint32_t saved;
                    ~Options() { slot = saved; }
                } restore{options, options};
                options |= kTreeFilled;
                return Translate(&list, nullptr, defs);
            }
            if (TranslateGroup(list) && run.WithinWholeBudgets()) {
                if (std::unique_ptr<mivCompactMiv> program = run.builder.Finish()) {
                    // The copy of the last ";" that TranslateGroup left.
                    list.DeleteNodes();
                    list.compact = std::move(program);
                    ++groupedLists;
                    freeText();
                    return result;
                }
            }
        }
        // The text is read again from its start below.
        RestoreText(run, text);
    }
    // A failure anywhere, or a form the groups cannot take: the text is
    // translated again as one tree, which finds and reports what it always
    // has.
    ++regroupedLists;
    list.compact.reset();
    list.DeleteNodes();
    FreeRemoved();
    struct Off {
        bool& flag;
        ~Off() { flag = false; }
    } off{groupsOff_};
    groupsOff_ = true;
    return Translate(&list, text, defs);
}

// ------------------------------------------------------------ written form

plat::String mivTranslator::TokenText(const qelNode* node) {
    const auto* tok = static_cast<const mivParseNode*>(node);
    const intptr_t v = node->GetValue();
    static constexpr const char16_t* kSymbols[] = {u"?", u"*", u"/", u"+", u"-", u"^", u"=",
                                                   u"!=", u"<", u"<=", u">", u">=", u"++"};
    auto symbol = [&](intptr_t index) { return index >= 1 && index <= 12 ? kSymbols[index] : u"?"; };
    auto quoted = [&](const plat::String& s) {
        plat::String out(u"\"");
        for (int32_t i = 0; i < s.GetLength(); ++i) {
            const char16_t c = s[i];
            switch (c) {
            case u'"': out += u"\\\""; break;
            case u'\\': out += u"\\\\"; break;
            case u'\n': out += u"\\n"; break;
            case u'\r': out += u"\\r"; break;
            case u'\t': out += u"\\t"; break;
            default: out += c; break;
            }
        }
        out += u'"';
        return out;
    };
    auto number = [&](double d) { return qelUtilities::FormatNumber(d, 15); };
    switch (node->GetType()) {
    case 1: return plat::String::Format(u"INT:%ld", static_cast<int32_t>(v));
    case 2: return u"DEC:" + number(tok->Number());
    case 3: return u"STR:" + quoted(tok->Text());
    case 4: return u"CMD:" + tok->Text();
    case 5: return u"OPR:" + tok->Text();
    case 6: return u"LBC:" + tok->Text();
    case 7: return u"LBO:" + tok->Text();
    case 8: return plat::String::Format(u"MRK:%ld", static_cast<int32_t>(v));
    case 9: return plat::String::Format(u"MEM:%ld", static_cast<int32_t>(v));
    case 10: return u"MEM:0h";
    case 11: return u"NUL:";
    case 12: return plat::String::Format(u"EXE:%ld", static_cast<int32_t>(v));
    case 13: return u"---:" + tok->Text();
    case 20: return v == 2 ? u":-" : u":=";
    case 21: return symbol(v);
    case 22:
        switch (v) {
        case 1: return u"`:=";
        case 2: return u"`:-";
        case 50: return u"`)";
        case 51: return u"`(";
        case 52: return u"`[";
        case 53: return u"`]";
        case 54: return u"`{";
        case 55: return u"`}";
        default: return u"`?";
        }
    case 23: return plat::String(u"`") + symbol(v);
    case 24: return tok->Text();
    case 25: return u"&" + tok->Text();
    case 26: return u"`" + tok->Text();
    case 27: return u"`&" + tok->Text();
    case 28: return quoted(tok->Text());
    case 29: return plat::String::Format(u"%ld", static_cast<int32_t>(v));
    case 30: return number(tok->Number());
    case 31: return plat::String::Format(u"!%ld", static_cast<int32_t>(v));
    case 32: return plat::String::Format(u"&%ld", static_cast<int32_t>(v));
    case 33: return u"&0h";
    case 34: return u"?";
    case 35: return v == 1 ? u"[" : u"]";
    case 36: return v == 1 ? u"{" : u"}";
    case 37: return v == 1 ? u"(" : u")";
    case 38: return u";";
    case 39: return u",";
    case 100: return v == 1 ? u"((" : u"))";
    case 101: return plat::String::Format(u"\u00A4%ld", static_cast<int32_t>(v));
    default: return plat::String::Format(u"<%ld>", static_cast<int32_t>(node->GetType()));
    }
}

plat::String mivTranslator::DumpTree(const qelNodeList& tree, bool skipMarkers) {
    plat::String out;
    for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
        if (skipMarkers && n->GetType() == 4) {
            const auto view = static_cast<const mivParseNode*>(n)->TextView();
            if (view == kXmivMarkerName || view == kMivMarkerName) {
                if (n->Next() != nullptr && n->Next()->GetType() == 38) n = n->Next();
                continue;
            }
        }
        if (!out.IsEmpty()) out += u' ';
        out += TokenText(n);
    }
    return out;
}
