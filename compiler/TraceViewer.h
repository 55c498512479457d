// aTraceViewer: the model of the information window, which shows the
// examined source text and marks the token of the selected entry (red for
// an error, blue for a warning). It also answers which file holds an
// offset of the examined text (the main source or an inclusion) and where
// it lies in that file's own text, from which the viewer takes the Line
// and File columns. A close request only beeps; the owner hides it.
#pragma once

#include <cstdint>

#include "engine/SourceFile.h"
#include "platform/String.h"

class aSyntaxChecker;

class aTraceViewer {
public:
    static constexpr uint32_t kErrorColour = 0x000000FFu;    // RGB(255,0,0)
    static constexpr uint32_t kWarningColour = 0x00FF3C3Cu;  // RGB(60,60,255)

    // Registers the inclusion table and the source text (once, after the
    // three pointers were set).
    void Prepare();
    // Creates the window the first time; later shows it (a hidden or
    // minimised one without activation) and raises it.
    void Show();
    void Hide() { visible = false; }
    // Marks the range [start, end) of the examined text in a colour.
    void Highlight(int32_t start, int32_t end, uint32_t colour);
    // The file holding an offset (empty for the main source) and the offset
    // within that file's text.
    plat::String LocateOffset(int32_t offset, int32_t& offsetInFile) const;
    // The text of a file: an inclusion's own text, else the main source.
    const char16_t* TextOf(const plat::String& fileName) const;
    // A close request: only a beep.
    void OnClose() { ++beeps; }

    const char16_t* sourceText = nullptr;
    mivInclusionTable* inclusions = nullptr;
    aSyntaxChecker* compiler = nullptr;
    int32_t tableIndex = -1;
    bool created = false;
    bool visible = false;
    bool minimised = false;
    bool maximised = false;
    int32_t raisedCount = 0;
    int32_t beeps = 0;
    // The marked range and its colour; start -1 when none.
    int32_t highlightStart = -1;
    int32_t highlightEnd = -1;
    uint32_t highlightColour = 0;
};
