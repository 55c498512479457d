// qelFilePathDialog: the system's path picker. In file mode it is the plain
// open/save file dialog of the user-interface service and returns the chosen
// file. In folder mode the same dialog picks a folder: it lists folders
// only, its buttons read "&Expand" and "&Close", it follows the folder the
// user moves to, tells the user when a path is not a folder, and asks for
// confirmation before it returns the folder.
//
// Use: construct, set folder mode, the title and the button texts, call
// RunModal once, read GetSelectedPath. RunModal answers 1 (IDOK) when a
// path was chosen and accepted, 2 (IDCANCEL) otherwise, and 0 when the
// user-interface service can show no file dialog. In folder mode a path
// that is not a folder is never returned.
//
// Folder mode keeps the selected path in step with the dialog through its
// notifications (the service sends them in a fixed order: see
// platform/FileDialog.h); bit 1 of the mode flags keeps a folder change and
// the selection change that follows it from updating twice.
#pragma once

#include <cstdint>

#include "foundation/FilePath.h"
#include "platform/FileDialog.h"
#include "platform/String.h"

namespace plat {
class MessageWindow;
}

class qelFilePathDialog : public plat::FileDialogEvents {
public:
    // Mode flags.
    static constexpr uint32_t kFolderMode = 0x1;
    static constexpr uint32_t kUpdating = 0x2;
    // Option flags that folder mode adds: OFN_HIDEREADONLY,
    // OFN_PATHMUSTEXIST, OFN_EXPLORER, OFN_LONGNAMES.
    static constexpr uint32_t kFolderModeFlags = 0x280804;

    // An open (true) or save dialog. Null texts mean none; the parent window
    // is accepted for the callers' sake (dialogs here have no owner).
    qelFilePathDialog(bool open, const char16_t* defaultExtension = nullptr,
                      const char16_t* fileName = nullptr, uint32_t flags = 0,
                      const char16_t* filter = nullptr, plat::MessageWindow* parent = nullptr);
    ~qelFilePathDialog() override;
    qelFilePathDialog(const qelFilePathDialog&) = delete;
    qelFilePathDialog& operator=(const qelFilePathDialog&) = delete;

    // The dialog runs only through RunModal: this shows nothing, answers 0.
    virtual int DoModal();
    int RunModal();

    uint32_t GetModeFlags() const noexcept { return modeFlags_; }
    void SetFolderMode(bool on) noexcept {
        modeFlags_ = on ? (modeFlags_ | kFolderMode) : (modeFlags_ & ~kFolderMode);
    }
    bool IsFolderMode() const noexcept { return (modeFlags_ & kFolderMode) != 0; }

    // Title of the dialog (empty: the default title).
    void SetTitle(const plat::String& title) { dialog_.title = title; }
    // Texts of the default button and of the one after it (empty: none
    // given, the dialog's own texts stay).
    void SetOkText(const plat::String& text) { okText_ = text; }
    void SetCancelText(const plat::String& text) { cancelText_ = text; }
    uint32_t GetFlags() const noexcept { return dialog_.flags; }

    const qelFilePath& GetSelectedPath() const noexcept { return selectedPath_; }
    const plat::String& GetFilter() const noexcept { return filter_; }
    // The service's dialog that this picker drives.
    plat::FileDialog& Dialog() noexcept { return dialog_; }

    // True when the path holds neither "*" nor "?" and is empty, an
    // existing folder or the root.
    static bool IsFolderPath(const plat::String& path);

    // The two messages of folder mode.
    static plat::String NotAFolderText(const plat::String& path);
    static plat::String AcceptFolderText(const plat::String& path);

    // --- notifications of the dialog ---
    void OnInitDialog(plat::FileDialog& dialog) override;
    void OnFolderChange(plat::FileDialog& dialog) override;
    void OnSelectionChange(plat::FileDialog& dialog) override;
    bool OnFileNameOK(plat::FileDialog& dialog) override;

private:
    // Where an update of the selection takes its text from.
    enum Source { kPathName = 0, kFilePath = 1, kFolderPath = 2 };
    void UpdateSelection(Source source);
    int ShowMessage(const plat::String& text, uint32_t style);

    plat::FileDialog dialog_;
    uint32_t modeFlags_ = 0;
    plat::String okText_;
    plat::String cancelText_;
    qelFilePath selectedPath_;
    plat::String filter_;
};
