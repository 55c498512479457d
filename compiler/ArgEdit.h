// aArgEdit: the argument-file editor as a model, and the reading and
// writing of argument files (.xcarg).
//
// An argument file is one keyword-argument text (any white space, line ends
// included, counts as a blank; "[* ... *]" comment blocks outside double
// quotes count as one blank, removed by the parser). Reading accepts every
// encoding the text codec detects, removes a byte-order mark, and takes a
// text of unknown encoding as UTF-16 little-endian. Writing uses code page
// 1252 when every character has a 1252 byte, else UTF-8 with a byte-order
// mark; the text is written exactly as held (safe save: a failure never
// leaves a cut file).
//
// The editor holds the keyword-argument text, the current file and the
// modification flag; user steps are SetText/TypeText and Click (button ids
// below). Click answers 0 while the editor stays open, else the result that
// ends it: 1 Process, 2 Quit, 8 Close. Open, Close and Quit with unsaved
// changes ask first (YES saves through Save As, NO goes on, CANCEL stops).
// Failures to read or write are reported once (the fatal-error report) and
// change nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include <memory>
#include <string>

#include "foundation/FilePath.h"
#include "platform/String.h"
#include "platform/Window.h"

class aArgEdit {
public:
    // Dialog results.
    static constexpr int kProcess = 1;
    static constexpr int kQuit = 2;
    static constexpr int kClose = 8;
    // Control ids.
    static constexpr int kIdClose = 1050;
    static constexpr int kIdOpen = 1051;
    static constexpr int kIdProcess = 1052;
    static constexpr int kIdQuit = 1053;
    static constexpr int kIdSave = 1054;
    static constexpr int kIdSaveAs = 1055;
    static constexpr int kIdClear = 1056;
    static constexpr int kIdText = 1057;
    static constexpr int kIdFile = 1058;
    static constexpr int kIdHelp = 57670;

    static constexpr const char16_t* kCaption = u"XMIV Compiler [Arguments File Editor]";
    static constexpr const char16_t* kFilter =
        u"XMIV Compiler Argument Files (*.xcarg)|*.xcarg|All Files (*.*)|*.*||";
    static constexpr const char16_t* kDefaultExtension = u"xcarg";

    aArgEdit();
    virtual ~aArgEdit();

    // Reads the argument file at path into text; on success the path
    // becomes the current file. False after a reported failure (text
    // unchanged).
    bool ReadFile(plat::String& text, const plat::String& path);
    // Writes the text as an argument file (logged as a save); true on
    // success.
    bool WriteFile(const plat::String& path, const plat::String& text);
    // The text of an argument file's bytes, decoded as ReadFile does.
    static plat::String DecodeText(const uint8_t* bytes, size_t count);
    // The bytes of an argument file holding the text, as WriteFile writes
    // them.
    static std::string EncodeText(const plat::String& text);

    // The text the editor shows (the argument-set processing sets it before
    // each showing); the modification flag is left as it is.
    void SetText(const plat::String& text) { argumentText = text; }
    const plat::String& GetText() const noexcept { return argumentText; }
    // The user types: the text changes and the modification flag is set.
    void TypeText(const plat::String& text) {
        argumentText = text;
        modified = true;
    }
    // The user presses a button.
    int Click(int id);
    // The button commands (1 Save, 2 Save As, 3 Open, 4 Close, 5 Process,
    // 6 Quit, 20 Clear); answers as Click.
    int RunCommand(int command);
    // Shows the editor modally through the window service in force; the
    // modification flag starts clear.
    int DoModal();
    // The editor's template (dialog 103) and the dialog with its handlers.
    static plat::DialogTemplate Template();
    std::unique_ptr<plat::Dialog> MakeDialog();

    // The tooltip of a control (empty for controls without one).
    plat::String TooltipOf(int id) const;

    // State.
    qelFilePath currentFile;   // the argument file the text belongs to
    plat::String argumentText; // the keyword-arguments (control 1057)
    plat::String fileDisplay;  // full path of the current file (control 1058)
    bool modified = false;     // the text control's modification flag

private:
    bool Save();
    bool SaveAs();
    bool Open();
    // The unsaved-changes prompt: true to go on.
    bool ConfirmDiscard(const char16_t* text);
    // A file dialog; false when cancelled.
    bool ChooseFile(bool open, plat::String& path);
    void SetCurrentFile(const plat::String& path);
    // Data exchange with the dialog being shown (none: nothing).
    void TakeFromControls();
    void ShowInControls();

    plat::Dialog* dialog_ = nullptr;
};
