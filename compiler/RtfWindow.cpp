// The detail window's model: document, modified flag, Save As and the
// system commands.
#include "compiler/RtfWindow.h"

#include "compiler/RichText.h"
#include "foundation/FatalError.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

bool aRTFWindow::Create(const plat::String* text) {
    // A second Create only shows and raises the window. It keeps the earlier caption and ignores
    // the one passed now.
    if (created) {
        Show(true, true, false);
        return true;
    }
    caption = text != nullptr ? *text : plat::String(u"XMIV Compiler");
    created = true;
    visible = true;
    minimised = false;
    maximised = false;
    return true;
}

void aRTFWindow::Show(bool show, bool toTop, bool maximise) {
    if (!show) {
        visible = false;
        return;
    }
    if (maximise) {
        visible = true;
        maximised = true;
        minimised = false;
    } else if (minimised || !visible) {
        visible = true;
        minimised = false;
    }
    if (toTop) ++raisedCount;
}

void aRTFWindow::SetCaption(const plat::String* text) {
    // Unlike Create, a null caption here leaves the caption empty, not the default text.
    caption = text != nullptr ? *text : plat::String();
}

void aRTFWindow::SetDocument(const plat::String* text) {
    document = text != nullptr ? *text : plat::String();
    // Each new document also restores the window's own background colour.
    background = kBackground;
    modified = false;
}

void aRTFWindow::EditDocument(const plat::String& text) {
    document = text;
    modified = true;
}

bool aRTFWindow::SaveAs() {
    const plat::String path = askPath ? askPath() : AskSavePath();
    if (path.IsEmpty()) return false;
    bool written = false;
    qelGuardedEntry([&] {
        aSaveSingleByteFile(path, document);
        modified = false;
        // written is set only after the save and the flag change have both run, so a failed write
        // answers false and keeps the document marked modified.
        written = true;
    });
    return written;
}

void aRTFWindow::OnClose() {
    // A cancelled dialog leaves modified set, but the window closes anyway.
    if (modified) SaveAs();
    created = false;
    visible = false;
}

aRTFWindow::SysAction aRTFWindow::OnSysCommand(int32_t id) {
    // Each command owns a block of 16 ids: 40 runs Save As and 70 counts a Find request.
    if (id >= kSaveAsCommand && id < kSaveAsCommand + 16) {
        SaveAs();
        return SysAction::kSaveAs;
    }
    if (id >= kFindCommand && id < kFindCommand + 16) {
        ++findRequests;
        return SysAction::kFind;
    }
    return SysAction::kDefault;
}

std::vector<plat::String> aRTFWindow::ExtraSystemMenu() {
    return {plat::String(), plat::String(u"Save As..."), plat::String(u"Find...")};
}

plat::String aRTFWindow::AskSavePath() {
    plat::FileDialog dialog;
    dialog.open = false;
    // The default extension is txt, yet SaveAs writes the document's text unchanged, so a file
    // saved under that name holds RTF.
    dialog.defaultExtension = u"txt";
    dialog.flags = plat::OFN_HIDEREADONLY | plat::OFN_NOCHANGEDIR | plat::OFN_OVERWRITEPROMPT;
    dialog.filter = u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    if (plat::RunFileDialog(dialog) != plat::IDOK) return plat::String();
    return dialog.GetPathName();
}
