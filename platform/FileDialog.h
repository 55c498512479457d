// The open/save file dialog as a model: what the dialog shows (title,
// filter, folder, file-name box, button texts), what each user action does
// and the notifications it sends to the caller's handlers. Every back end of
// the user-interface service presents this one model
// (MessageBoxService::RunFileDialog in platform/MessageBox.h): the terminal
// asks for a path, batch cancels at once, recording plays a script of user
// steps, the desktop shows a window.
//
// Contract with the handlers (FileDialogEvents), which the folder picker
// relies on:
//   - Open sends, in this order: OnInitDialog, OnFolderChange (the starting
//     folder), OnSelectionChange;
//   - GoToFolder sends OnFolderChange, then OnSelectionChange;
//   - Select puts a name into the file-name box, then sends
//     OnSelectionChange;
//   - PressOk on a name that is an existing folder goes into that folder
//     (as GoToFolder); on a name holding "*" or "?" does nothing (the name
//     is a pattern); otherwise it completes the name (default extension),
//     makes the platform's checks that the flags ask for (each failure
//     shown in a message box, the dialog stays open), stores the path name
//     and asks OnFileNameOK, whose refusal keeps the dialog open.
// During a handler, the handler may read the dialog's paths and change the
// file-name box and the button texts.
//
// Paths are full, normalised ("/" separators, "." and ".." folded). File
// names that are not valid UTF-8 on disk reach the dialog with each stray
// byte as a lone surrogate (String::FromUtf8), and go back unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/String.h"

namespace plat {

// Option flags of a file dialog, with the values stored scripts pass.
constexpr uint32_t OFN_READONLY = 0x1;
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr uint32_t OFN_HIDEREADONLY = 0x4;
constexpr uint32_t OFN_NOCHANGEDIR = 0x8;
constexpr uint32_t OFN_NOVALIDATE = 0x100;
constexpr uint32_t OFN_ALLOWMULTISELECT = 0x200;
constexpr uint32_t OFN_EXTENSIONDIFFERENT = 0x400;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
constexpr uint32_t OFN_CREATEPROMPT = 0x2000;
constexpr uint32_t OFN_NOREADONLYRETURN = 0x8000;
constexpr uint32_t OFN_EXPLORER = 0x80000;
constexpr uint32_t OFN_LONGNAMES = 0x200000;

// Control identifiers of the dialog that handlers address.
constexpr int kFileNameBoxId = 1152;

class FileDialog;

// The caller's handlers. The defaults do what the plain dialog does.
class FileDialogEvents {
public:
    virtual ~FileDialogEvents() = default;
    virtual void OnInitDialog(FileDialog& dialog) { (void)dialog; }
    virtual void OnFolderChange(FileDialog& dialog) { (void)dialog; }
    virtual void OnSelectionChange(FileDialog& dialog) { (void)dialog; }
    // False refuses the path name: the dialog stays open.
    virtual bool OnFileNameOK(FileDialog& dialog) {
        (void)dialog;
        return true;
    }
};

class FileDialog {
public:
    // --- the request, set before the dialog runs ---
    bool open = true;            // open (true) or save dialog
    String title;                // empty: "Open" or "Save As"
    String defaultExtension;     // without the dot; added to a name that has none
    String fileName;             // initial text of the file-name box
    uint32_t flags = 0;          // OFN_* bits
    String filter;               // "description|pattern|description|pattern|..."
    String initialFolder;        // empty (or not a folder): the current folder
    String okLabel;              // empty: "&Open" or "&Save"
    String cancelLabel;          // empty: "Cancel"
    // The caller picks a folder: it follows the selection through its
    // handlers and ends the dialog with the cancel button. Back ends that
    // cannot show a folder listing (the terminal) end each answer that way.
    bool pickFolder = false;
    FileDialogEvents* events = nullptr;

    FileDialog() = default;
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    // --- what the dialog shows ---
    String DisplayTitle() const;
    String OkText() const;
    String CancelText() const;
    // The label without its "&" marks ("&Open" -> "Open").
    static String PlainLabel(const String& label);
    // The filter's (description, pattern) pairs, in order.
    std::vector<std::pair<String, String>> FilterPairs() const;

    // --- state while it runs ---
    // The folder the dialog shows.
    const String& GetFolderPath() const noexcept { return folder_; }
    // The full path of the name in the file-name box (the folder when the
    // box is empty).
    String GetFilePath() const;
    // The path name the user accepted (set by PressOk).
    const String& GetPathName() const noexcept { return pathName_; }
    const String& GetNameText() const noexcept { return nameText_; }
    // Sets the file-name box text, as typing does (no notification).
    void SetNameText(const String& text) { nameText_ = text; }
    // Sets a control's text: the file-name box, or a button (1 OK,
    // 2 Cancel); other identifiers are ignored.
    void SetControlText(int id, const String& text);
    // The identifier of the default button (1).
    static int GetDefaultButtonId() noexcept { return 1; }

    // What happened, one line per notification or action, for tests and
    // traces: "init", "folder <path>", "selection <path>", "ok <path>",
    // "refused <path>", "message <text>"; each showing (Open) starts a new
    // trail.
    const std::vector<String>& Trail() const noexcept { return trail_; }

    // --- user actions (the back ends call these) ---
    // Starts a showing of the dialog at its starting folder with the
    // initial name.
    void Open();
    // Goes into a folder (relative to the one shown); false, and nothing
    // sent, when it is no existing folder.
    bool GoToFolder(const String& path);
    // Selects (or types) a name.
    void Select(const String& name);
    // Presses the OK button: true when the dialog ends with the path name.
    bool PressOk();

    // A full path: a rooted name normalised, a relative one taken from the
    // folder; "." and ".." folded.
    static String Resolve(const String& folder, const String& name);
    static bool IsFolder(const String& path);
    static bool IsFile(const String& path);

private:
    void Note(const char16_t* what, const String& text);
    // Shows a platform message with the dialog's title as caption.
    int Message(const String& text, uint32_t style);

    String folder_;
    String nameText_;
    String pathName_;
    std::vector<String> trail_;
};

}  // namespace plat
