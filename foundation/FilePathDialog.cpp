/*
 * Implements the path picker. File mode hands the dialog straight to the service and copies the
 * chosen path. Folder mode reruns the same dialog with a folders-only filter, rejects any
 * selection that IsFolderPath refuses, and asks the user to accept the folder before returning.
 * The notification handlers route the dialog's text through UpdateSelection, which fills the
 * file-name box and selectedPath_, the value RunModal checks after each run. The kUpdating bit is
 * set by OnFolderChange and OnFileNameOK and cleared by the next OnSelectionChange, so one user
 * action updates the selection once.
 */
#include "foundation/FilePathDialog.h"

#include "platform/MessageBox.h"

qelFilePathDialog::qelFilePathDialog(bool open, const char16_t* defaultExtension,
                                     const char16_t* fileName, uint32_t flags,
                                     const char16_t* filter, plat::MessageWindow* parent)
    : filter_(filter ? filter : u"") {
    (void)parent;
    dialog_.open = open;
    dialog_.defaultExtension = defaultExtension ? defaultExtension : u"";
    dialog_.fileName = fileName ? fileName : u"";
    dialog_.flags = flags;
    dialog_.filter = filter_;
    dialog_.events = this;
}

qelFilePathDialog::~qelFilePathDialog() = default;

int qelFilePathDialog::DoModal() { return 0; }

bool qelFilePathDialog::IsFolderPath(const plat::String& path) {
    // Wildcards mark a pattern, not a path, so they are refused before the empty check.
    if (path.Find(u'*') >= 0 || path.Find(u'?') >= 0) return false;
    if (path.IsEmpty()) return true;
    const qelFilePath p(path);
    // Kind 3 admits the bare root, so "/" counts as a folder even where kind 2 does not report it.
    return p.Exists(2) || p.Exists(3);
}

plat::String qelFilePathDialog::NotAFolderText(const plat::String& path) {
    return u"The path '" + path +
           u"' is not a folder path.  You must enter a folder (directory) path.";
}

plat::String qelFilePathDialog::AcceptFolderText(const plat::String& path) {
    return u"Do you want to accept '" + path +
           u"' as the selected folder path?\n\n"
           u"YES \u2014\u2014\u2014  Accept selection.\n"
           u"NO \u2014\u2014\u2014  Try again.\n"
           u"CANCEL \u2014  Cancel selection.";
}

int qelFilePathDialog::ShowMessage(const plat::String& text, uint32_t style) {
    return plat::ShowMessageBox(text, dialog_.DisplayTitle(),
                                style | plat::MB_TASKMODAL | plat::MB_TOPMOST);
}

int qelFilePathDialog::RunModal() {
    if (!IsFolderMode()) {
        dialog_.pickFolder = false;
        dialog_.filter = filter_;
        const int answer = plat::RunFileDialog(dialog_);
        if (answer == plat::IDOK) {
            // Only IDOK keeps a path; any other answer clears it, so GetSelectedPath is empty
            // after a cancel.
            selectedPath_ = dialog_.GetPathName();
        } else {
            selectedPath_.Empty();
        }
        return answer;
    }

    // Only folders are listed: the pattern U+00FF matches no file name.
    dialog_.filter = u"Folders only|\u00FF|" + filter_ + u"|";
    if (dialog_.title.IsEmpty()) dialog_.title = u"Select Folder";
    // OR keeps the caller's flags and adds the folder-mode options.
    dialog_.flags |= kFolderModeFlags;
    dialog_.pickFolder = true;
    // Reads the current folder without changing it, so the picker opens where the process stands.
    qelFilePath start;
    start.SetToCurrentFolder();
    dialog_.initialFolder = start;

    for (;;) {
        // A service that can show no dialog ends the picker before any
        // question is asked.
        if (plat::RunFileDialog(dialog_) == 0) return 0;
        // selectedPath_ is filled only by the notification handlers while the dialog runs, so an
        // empty value means no selection reached them.
        if (selectedPath_.IsEmpty()) return plat::IDCANCEL;
        bool broken = false;
        // Each rerun lets the handlers refresh selectedPath_; the loop ends only on a folder path
        // or when no dialog can be shown.
        while (!IsFolderPath(selectedPath_)) {
            ShowMessage(NotAFolderText(selectedPath_), plat::MB_OK | plat::MB_ICONERROR);
            if (plat::RunFileDialog(dialog_) == 0) {
                broken = true;
                break;
            }
        }
        if (broken) return 0;
        const int answer = ShowMessage(AcceptFolderText(selectedPath_),
                                       plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
        // YES becomes IDOK, NO restarts the outer loop, and CANCEL or any other answer becomes
        // IDCANCEL.
        if (answer == plat::IDYES) return plat::IDOK;
        if (answer != plat::IDNO) return plat::IDCANCEL;
    }
}

void qelFilePathDialog::UpdateSelection(Source source) {
    plat::String text;
    switch (source) {
        case kPathName: text = dialog_.GetPathName(); break;
        case kFilePath: text = dialog_.GetFilePath(); break;
        case kFolderPath: text = dialog_.GetFolderPath(); break;
    }
    if (IsFolderPath(text)) {
        dialog_.SetControlText(plat::kFileNameBoxId, text);
    } else {
        ShowMessage(NotAFolderText(text), plat::MB_OK | plat::MB_ICONERROR);
        const qelFilePath path(text);
        // For "/tmp/a.txt", GetFolder(true) gives "/tmp", so the box falls back to the nearest
        // folder.
        dialog_.SetControlText(plat::kFileNameBoxId,
                               path.Exists(2) ? text : plat::String(path.GetFolder(true)));
    }
    // The text is stored even when it is not a folder, so RunModal's check sees it and asks again.
    selectedPath_ = text;
}

void qelFilePathDialog::OnInitDialog(plat::FileDialog& dialog) {
    // The button after the default one has id ok + 1 and takes the cancel text.
    const int ok = plat::FileDialog::GetDefaultButtonId();
    if (IsFolderMode()) {
        if (okText_.IsEmpty()) dialog.SetControlText(ok, u"&Expand");
        if (cancelText_.IsEmpty()) dialog.SetControlText(ok + 1, u"&Close");
    }
    // Explicit texts are applied last, so they override the folder-mode defaults.
    if (!okText_.IsEmpty()) dialog.SetControlText(ok, okText_);
    if (!cancelText_.IsEmpty()) dialog.SetControlText(ok + 1, cancelText_);
}

void qelFilePathDialog::OnFolderChange(plat::FileDialog&) {
    // The bit is left set so the selection change that follows skips its own update;
    // OnSelectionChange clears it.
    if (!IsFolderMode() || (modeFlags_ & kUpdating) != 0) return;
    modeFlags_ |= kUpdating;
    UpdateSelection(kFolderPath);
}

void qelFilePathDialog::OnSelectionChange(plat::FileDialog&) {
    if (!IsFolderMode()) return;
    if ((modeFlags_ & kUpdating) == 0) UpdateSelection(kFilePath);
    modeFlags_ &= ~kUpdating;
}

bool qelFilePathDialog::OnFileNameOK(plat::FileDialog&) {
    if (!IsFolderMode()) return true;
    // Folder mode answers false after updating the selection, while file mode answers true; the
    // bit stops the next selection change from updating again.
    modeFlags_ |= kUpdating;
    UpdateSelection(kPathName);
    return false;
}
