// mivTraceViewer: the trace viewer's model, the source text of the script
// being debugged with the current token marked.
//
// It listens to the debug dialog's notify channel (it is the channel's
// target): code 1 shows and marks an object's token, 2 keeps a copy of an
// inclusion table, 3 keeps a copy of a source text and shows it. A source
// index n names the n-th kept table and text. A presenter (mivTraceView)
// draws the model: the text, its comment ranges (green on pale), the
// marked range (bold, its colour on grey), the title and the face.
//
// Contract: nothing here fails; a position that cannot be shown (no
// compile context, no texts, unknown source, empty token) is ignored.
// Texts and tables are kept for the life of the object.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/SourceFile.h"
#include "foundation/Object.h"
#include "platform/String.h"

class mivObject;
class mivCompileContext;
class mivTraceViewer;

// What the viewer asks of its presenter.
class mivTraceView {
public:
    virtual ~mivTraceView() = default;
    // A new text is shown (title, face, text, comment ranges).
    virtual void TextShown(mivTraceViewer& viewer) { (void)viewer; }
    // The marked range or its colour changed; scroll it into view.
    virtual void MarkChanged(mivTraceViewer& viewer) { (void)viewer; }
    // Closing is refused with a beep.
    virtual void Beep(mivTraceViewer& viewer) { (void)viewer; }
};

class mivTraceViewer : public qelObject {
public:
    // Colours (COLORREF, palette-relative).
    static constexpr uint32_t kDefaultColour = 0x02FF0000;
    static constexpr uint32_t kErrorColour = 0x020000FF;
    static constexpr uint32_t kExecutedNameColour = 0x020099FF;  // no system palette here
    static constexpr uint32_t kIntrinsicColour = 0x0200FF00;
    static constexpr uint32_t kPushedCommandColour = 0x02990099;
    static constexpr uint32_t kBackground = 0x02FFFCFB;
    static constexpr uint32_t kCommentColour = 0x02008000;
    static constexpr uint32_t kCommentBackground = 0x02F5F9F1;
    static constexpr uint32_t kMarkBackground = 0x02D7D7D7;
    static constexpr const char16_t* kDefaultFace = u"Courier New";

    mivTraceViewer();
    ~mivTraceViewer() override;
    mivTraceViewer(const mivTraceViewer&) = delete;
    mivTraceViewer& operator=(const mivTraceViewer&) = delete;

    // The listener part: the target of the debug dialog's channel.
    qelObject* GetListener() noexcept { return this; }
    void OnNotify(uintptr_t code, uintptr_t pairAddress) override;

    void SetView(mivTraceView* view) noexcept { view_ = view; }
    void SetCompileContext(mivCompileContext* context) noexcept { context_ = context; }

    // The window part: with a text, keeps and shows it. Title "SOURCE".
    bool CreateViewer(const char16_t* text);
    void ShowObjectPosition(const mivObject& object, int32_t action);
    int32_t AddInclusionTable(mivInclusionTable& table);
    int32_t AddSourceText(const char16_t* text);
    void ShowText(int32_t index);
    // Closing: refused with a beep.
    void OnClose();

    // The face of the first valid options block "[*::40 TRACER:[...]::*]";
    // false without a valid block.
    static bool ReadTracerOptions(const char16_t* text, plat::String& face);
    // The comment ranges (start, length) of a text, up to an unterminated
    // quote.
    static std::vector<std::pair<int32_t, int32_t>> FindComments(const char16_t* text);

    // ---- state for the presenters ----
    const plat::String& GetTitle() const noexcept { return shownName_; }
    const plat::String& GetFace() const noexcept { return face_; }
    const plat::String& GetShownText() const noexcept { return shownText_; }
    int32_t GetShownIndex() const noexcept { return shownIndex_; }
    const std::vector<std::pair<int32_t, int32_t>>& GetComments() const noexcept {
        return comments_;
    }
    int32_t GetHighlightStart() const noexcept { return highlightStart_; }
    int32_t GetHighlightLength() const noexcept { return highlightLength_; }
    uint32_t GetMarkColour() const noexcept { return markColour_; }
    bool HasMark() const noexcept { return marked_; }
    int32_t CountTexts() const noexcept { return static_cast<int32_t>(texts_.size()); }
    int32_t CountTables() const noexcept { return static_cast<int32_t>(tables_.size()); }

private:
    void Load(const plat::String& name, const plat::String& text, int32_t index);

    mivTraceView* view_ = nullptr;
    mivCompileContext* context_ = nullptr;
    int32_t highlightStart_ = 0;
    int32_t highlightLength_ = 0;
    bool marked_ = false;
    uint32_t markColour_ = kDefaultColour;
    plat::String shownName_;
    plat::String shownText_;
    plat::String face_;
    std::vector<std::pair<int32_t, int32_t>> comments_;
    std::vector<std::unique_ptr<mivInclusionTable>> tables_;
    std::vector<plat::String> texts_;
    int32_t shownIndex_ = -1;
};
