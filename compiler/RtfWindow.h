// aRTFWindow: the model of the viewer's detail window, a top-level window
// that shows an RTF document which the user may edit. It keeps the
// document and its modified flag, the caption and the window's show state,
// and decides when the document is offered for saving: before it is
// replaced while modified (the owner asks), and when the window is closed
// while modified. The system menu carries "Save As..." (command ids 32..47)
// and "Find..." (64..79). Drawing belongs to the desktop back end.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/String.h"

class aRTFWindow {
public:
    // The file dialog of Save As: the chosen path, or empty when cancelled.
    // Not set: AskSavePath.
    using AskPath = std::function<plat::String()>;
    static constexpr uint32_t kBackground = 0x00E7FFFFu;  // RGB(255,255,231)
    static constexpr int32_t kSaveAsCommand = 32;
    static constexpr int32_t kFindCommand = 64;

    // What a system command did.
    enum class SysAction { kSaveAs, kFind, kDefault };

    // Makes the window (or shows it when it exists). Answers whether it
    // exists.
    bool Create(const plat::String* caption = nullptr);
    // Not visible: hide. Maximised: show maximised. Else a minimised or
    // hidden window is shown without activation; then raised when toTop.
    void Show(bool visible, bool toTop, bool maximised);
    void SetCaption(const plat::String* caption);
    // Replaces the document (none: empty) and clears the modified flag.
    void SetDocument(const plat::String* text);
    // What the user typed: the document changes and is marked modified.
    void EditDocument(const plat::String& text);
    const plat::String& GetDocumentText() const noexcept { return document; }
    // Asks for a path and writes the document (RTF, whatever the
    // extension) in code page 1252; clears the modified flag. Answers true
    // when written. A failure to write is reported once and answers false.
    bool SaveAs();
    // The close box: a modified document is offered for saving first; the
    // window closes whatever the answer.
    void OnClose();
    SysAction OnSysCommand(int32_t id);
    // The entries the system menu gets after the standard ones ("" is the
    // separator).
    static std::vector<plat::String> ExtraSystemMenu();
    // The save dialog of Save As (used when askPath is not set).
    static plat::String AskSavePath();

    AskPath askPath;
    bool created = false;
    bool visible = false;
    bool minimised = false;
    bool maximised = false;
    // Counts raises to the top, so tests can see them.
    int32_t raisedCount = 0;
    bool modified = false;
    plat::String caption;
    plat::String document;
    uint32_t background = kBackground;
    // Find requests sent to the view.
    int32_t findRequests = 0;
};
