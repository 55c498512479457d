/*
 * Holds copies of the debugged script's source texts and inclusion tables, each addressed by the
 * source index it was added under, and presents one text at a time with a marked token. Debug
 * notifications reach OnNotify, which adds tables and texts or marks an object's token.
 * ShowObjectPosition maps the object's offset through the matching inclusion table to a file and
 * offset, calls Load only when that file or index differs from the one shown, and then picks the
 * mark colour. Load reads the tracer options block for the type face, finds the comment ranges and
 * tells the view, while shownName_ and shownIndex_ decide whether the next position needs a
 * reload.
 */
#include "engine/TraceViewer.h"

#include "engine/CompileContext.h"
#include "engine/DebugDialog.h"
#include "engine/Object.h"
#include "engine/Vocabulary.h"
#include "foundation/ArgParser.h"
#include "foundation/Utilities.h"

mivTraceViewer::mivTraceViewer() : face_(kDefaultFace) {}

mivTraceViewer::~mivTraceViewer() = default;

// pairAddress points at two words. For an action, pair[0] is the object and pair[1] the debug
// action; for inclusions, pair[0] is the table; for a source, pair[0] is the text. Other codes go
// to the base class.
void mivTraceViewer::OnNotify(uintptr_t code, uintptr_t pairAddress) {
    const uintptr_t* pair = reinterpret_cast<const uintptr_t*>(pairAddress);
    switch (code) {
    case mivDebugDialog::kNotifyAction:
        if (pair != nullptr && pair[0] != 0)
            ShowObjectPosition(*reinterpret_cast<const mivObject*>(pair[0]),
                               static_cast<int32_t>(static_cast<intptr_t>(pair[1])));
        return;
    case mivDebugDialog::kNotifyInclusions:
        if (pair != nullptr && pair[0] != 0)
            AddInclusionTable(*reinterpret_cast<mivInclusionTable*>(pair[0]));
        return;
    case mivDebugDialog::kNotifySource:
        // A null text is kept as an empty text, so indexes stay aligned with the source indexes.
        if (pair != nullptr) ShowText(AddSourceText(reinterpret_cast<const char16_t*>(pair[0])));
        return;
    default: qelObject::OnNotify(code, pairAddress);
    }
}

bool mivTraceViewer::CreateViewer(const char16_t* text) {
    // The title is set before ShowText so that Load keeps "SOURCE" rather than an empty name.
    shownName_ = u"SOURCE";
    if (text != nullptr) ShowText(AddSourceText(text));
    return true;
}

int32_t mivTraceViewer::AddInclusionTable(mivInclusionTable& table) {
    // The table is copied with Assign, so the caller's table may change afterwards. The returned
    // index is its position in tables_.
    auto copy = std::make_unique<mivInclusionTable>();
    copy->Assign(table);
    tables_.push_back(std::move(copy));
    return static_cast<int32_t>(tables_.size()) - 1;
}

int32_t mivTraceViewer::AddSourceText(const char16_t* text) {
    texts_.emplace_back(text != nullptr ? text : u"");
    return static_cast<int32_t>(texts_.size()) - 1;
}

void mivTraceViewer::Load(const plat::String& name, const plat::String& text, int32_t index) {
    shownName_ = name;
    shownText_ = text;
    plat::String face;
    // The face is cut to 31 units. With no valid options block, or one without a face, the default
    // face is used.
    face_ = ReadTracerOptions(text.c_str(), face) && !face.IsEmpty() ? face.Left(31)
                                                                     : plat::String(kDefaultFace);
    comments_ = FindComments(text.c_str());
    shownIndex_ = index;
    if (view_ != nullptr) view_->TextShown(*this);
}

void mivTraceViewer::ShowText(int32_t index) {
    // An out-of-range index is ignored. The mark is cleared because the newly loaded text has no
    // highlighted token yet.
    if (index < 0 || index >= CountTexts()) return;
    marked_ = false;
    Load(shownName_.IsEmpty() ? plat::String(u"SOURCE") : shownName_, texts_[index], index);
}

void mivTraceViewer::ShowObjectPosition(const mivObject& object, int32_t action) {
    const int32_t index = object.GetSourceIndex();
    if (context_ == nullptr || texts_.empty() || index < 0 || object.GetTokenLength() == 0) return;
    if (index >= CountTexts()) return;
    plat::String name;
    plat::String text = texts_[index];
    uint32_t offset = static_cast<uint32_t>(object.GetTextOffset());
    // Only a source with a kept table is mapped. LocateInInclusions turns the offset into an
    // offset within the file, and a non-empty name means an included file, whose own text replaces
    // the main one (empty when its entry is missing).
    if (index < CountTables()) {
        mivInclusionTable& table = *tables_[index];
        const mivCompileContext::SourceLocation location =
            mivCompileContext::LocateInInclusions(offset, table);
        offset = location.offset;
        name = location.fileName;
        if (!name.IsEmpty()) {
            const mivInclusionEntry* entry =
                location.entry >= 0 ? table.EntryAt(location.entry) : nullptr;
            const char16_t* included = entry != nullptr ? entry->GetText() : nullptr;
            text = included != nullptr ? included : u"";
        }
    }
    if (name.IsEmpty()) name = u"SOURCE";
    highlightStart_ = static_cast<int32_t>(offset);
    highlightLength_ = object.GetTokenLength();
    // Stepping within the same text skips Load, so the comment ranges and face are not recomputed.
    if (name.View() != shownName_.View() || index != shownIndex_) Load(name, text, index);

    // An error report always wins. Otherwise a CMDI or OPRI node starts with the intrinsic colour,
    // and a POBSTK command overrides it: a CMDI node under POBSTK ends with the pushed-command
    // colour.
    uint32_t colour = kDefaultColour;
    if (action == mivDebugAction::ERROR_REPORT) {
        colour = kErrorColour;
    } else {
        const uint8_t type = object.GetType();
        if (type == mivType::CMDI || type == mivType::OPRI) colour = kIntrinsicColour;
        const bool command = type == mivType::CMD || type == mivType::CMDL ||
                             type == mivType::CMDI || type == mivType::OPR ||
                             type == mivType::OPRL || type == mivType::OPRI;
        if (object.GetAction() == mivAction::POBSTK && command)
            colour = kPushedCommandColour;
        else if (object.GetAction() == mivAction::EXDICT && action == mivDebugAction::EXEC)
            colour = kExecutedNameColour;
    }
    markColour_ = colour;
    marked_ = true;
    shownName_ = name;
    shownIndex_ = index;
    if (view_ != nullptr) view_->MarkChanged(*this);
}

void mivTraceViewer::OnClose() {
    if (view_ != nullptr) view_->Beep(*this);
}

// Quoted strings are skipped whole, so a bracket inside a string never starts a comment. For
// example, a 3-unit string at 0 followed by a 5-unit star block at 4 yields the single range (4,
// 5).
std::vector<std::pair<int32_t, int32_t>> mivTraceViewer::FindComments(const char16_t* text) {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    if (text == nullptr) return ranges;
    for (int32_t i = 0; text[i] != 0;) {
        const char16_t c = text[i];
        if (c == u'"' || c == u'\'') {
            const int n = qelUtilities::ScanQuoted(text + i, nullptr);
            if (n <= 0) break;  // unterminated: the rest stays plain
            i += n;
        } else if (c == u'[') {
            const int n = qelUtilities::MatchStarBlock(text + i);
            if (n > 0) {
                ranges.emplace_back(i, n);
                i += n;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return ranges;
}

bool mivTraceViewer::ReadTracerOptions(const char16_t* text, plat::String& face) {
    face = plat::String();
    if (text == nullptr) return false;
    const std::u16string_view whole(text);
    std::u16string_view block;
    bool found = false;
    // The scan skips quotes and star blocks as FindComments does, and stops at the first "[*::40 "
    // outside a quote. An unterminated quote or a missing "::*]" makes the result false.
    for (size_t i = 0; i < whole.size() && !found;) {
        const char16_t c = whole[i];
        if (c == u'"' || c == u'\'') {
            const int n = qelUtilities::ScanQuoted(text + i, nullptr);
            if (n <= 0) return false;
            i += static_cast<size_t>(n);
        } else if (c == u'[') {
            if (whole.substr(i, 7) == u"[*::40 ") {
                const size_t end = whole.find(u"::*]", i + 7);
                if (end == std::u16string_view::npos) return false;
                block = whole.substr(i + 7, end - (i + 7));
                found = true;
            } else {
                const int n = qelUtilities::MatchStarBlock(text + i);
                i += n > 0 ? static_cast<size_t>(n) : 1;
            }
        } else {
            ++i;
        }
    }
    if (!found) return false;
    qelNamedArgParser parser;
    parser.flags = qelArgParser::kRemoveComments | qelArgParser::kLiterals;
    parser.syntax = u"{//TRACER:(#[TRACER-syntax])}";
    parser.AddSyntax(u"TRACER", u"{/TYPE_FACE=(#face-name)}");
    parser.argumentText = plat::String(block);
    qelArgEntry* result = parser.Parse();
    if (result == nullptr) return false;
    // result[0] is the TRACER entry and its second word the nested list. A block without TYPE_FACE
    // still returns true with an empty face, which Load replaces by the default.
    qelArgEntry tracer = result[0];
    if (tracer != nullptr && tracer[0] != nullptr && tracer[1] != nullptr) {
        qelArgEntry* nested = reinterpret_cast<qelArgEntry*>(tracer[1]);
        qelArgEntry typeFace = nested != nullptr ? nested[0] : nullptr;
        if (typeFace != nullptr && typeFace[0] != nullptr && typeFace[1] != nullptr)
            face = typeFace[1];
    }
    return true;
}
