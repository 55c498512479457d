// The information window's model: show state, the marked token and the
// source map from offsets to files.
#include "compiler/TraceViewer.h"

#include "engine/CompileContext.h"

// Only the index is set here; the three pointers must already be in place.
void aTraceViewer::Prepare() {
    // One registered table and text: index 0.
    tableIndex = 0;
}

// The first call only creates the window and makes it visible, without counting a raise. Every
// later call counts one raise in raisedCount.
void aTraceViewer::Show() {
    if (!created) {
        created = true;
        visible = true;
        return;
    }
    // A maximised window stays maximised and only becomes visible; a minimised or hidden one is
    // restored to normal.
    if (maximised) {
        visible = true;
    } else if (minimised || !visible) {
        visible = true;
        minimised = false;
    }
    ++raisedCount;
}

void aTraceViewer::Highlight(int32_t start, int32_t end, uint32_t colour) {
    highlightStart = start;
    highlightEnd = end;
    highlightColour = colour;
}

plat::String aTraceViewer::LocateOffset(int32_t offset, int32_t& offsetInFile) const {
    // Without an inclusion table, or for a negative offset, the offset is taken as lying in the
    // main source (empty name). A negative offset is clamped to 0, so -5 gives 0.
    if (inclusions == nullptr || offset < 0) {
        offsetInFile = offset < 0 ? 0 : offset;
        return plat::String();
    }
    const mivCompileContext::SourceLocation location =
        mivCompileContext::LocateInInclusions(static_cast<uint32_t>(offset), *inclusions);
    offsetInFile = static_cast<int32_t>(location.offset);
    return location.fileName;
}

// Falls back to the main source text when there is no table, the name is empty, the name is not in
// the table, or the entry has no text of its own.
const char16_t* aTraceViewer::TextOf(const plat::String& fileName) const {
    if (inclusions != nullptr && !fileName.IsEmpty()) {
        const int32_t index = inclusions->FindName(fileName.View());
        if (index >= 0) {
            if (const char16_t* text = inclusions->EntryAt(index)->GetText()) return text;
        }
    }
    return sourceText;
}
