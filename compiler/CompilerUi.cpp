/*
 * Shows the compiler's dialog models to the user. The default presenter shows each dialog as a
 * message box and maps the answer to one of the model's button ids. It then calls the model's
 * Click and shows the box again while Click returns 0. aCompilerUiInForce picks the presenter: an
 * installed one first, then the window presenter when the desktop serves, else the message-box
 * default.
 */
#include "compiler/CompilerUi.h"

#include "compiler/ArgEdit.h"
#include "compiler/CompilerApp.h"
#include "compiler/CompilerDlg.h"
#include "compiler/CompilerWindows.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"
#include "platform/WindowService.h"

namespace {

// The message-box presenter, used when none is installed and the desktop does not serve.
aCompilerUi g_defaultUi;
// The installed presenter; null means none is installed.
aCompilerUi* g_ui = nullptr;

constexpr uint32_t kQuestion = plat::MB_ICONQUESTION | plat::MB_TASKMODAL | plat::MB_TOPMOST;

}  // namespace

aCompilerUi::~aCompilerUi() = default;

plat::String aCompilerIdentification() {
    const aCompilerApp* app = aTheCompilerApp();
    const uint16_t* v = app != nullptr ? app->fileVersion : nullptr;
    // Uses the running application's file version; with no application, 2, 0, 6 give "XMIVCompiler
    // 2-0-6 ena".
    return plat::String::Format(u"XMIVCompiler %u-%u-%u ena", static_cast<uint32_t>(v ? v[0] : 2),
                                static_cast<uint32_t>(v ? v[1] : 0),
                                static_cast<uint32_t>(v ? v[2] : 6));
}

int aCompilerUi::RunMainDialog(aCompilerDlg& dialog) {
    for (;;) {
        // Built again on each pass, so an identification line changed by the last click shows at
        // once.
        const plat::String text = plat::String(aCompilerDlg::kDescription) + u"\r\n" +
                                  dialog.IdentificationLine() +
                                  u"\r\n\r\nYES - Start.\r\nNO - About.\r\nCANCEL - Cancel.";
        const int answer =
            plat::ShowMessageBox(text, aCompilerDlg::kCaption, plat::MB_YESNOCANCEL | kQuestion);
        // Any answer other than YES or NO counts as Cancel, including a box closed without a
        // button.
        const int id = answer == plat::IDYES  ? aCompilerDlg::kIdStart
                       : answer == plat::IDNO ? aCompilerDlg::kIdAbout
                                              : aCompilerDlg::kIdCancel;
        const int result = dialog.Click(id);
        // Click returns 0 when the dialog stays open (About, for one), so the loop shows the box
        // again.
        if (result != 0) return result;
    }
}

int aCompilerUi::RunAboutBox(bool withCancel) {
    const plat::String text = u"About XMIV Compiler\r\n" + aCompilerIdentification();
    const int answer = plat::ShowMessageBox(
        text, plat::GetApplicationName(),
        (withCancel ? plat::MB_OKCANCEL : plat::MB_OK) | plat::MB_ICONINFORMATION |
            plat::MB_TASKMODAL | plat::MB_TOPMOST);
    // Only a box shown with withCancel can return 2; OK, or any answer to the OK-only box, gives
    // 1.
    return withCancel && answer == plat::IDCANCEL ? 2 : 1;
}

int aCompilerUi::RunArgEditor(aArgEdit& editor) {
    for (;;) {
        plat::String text = aArgEdit::kCaption;
        text += u"\r\n\r\nArguments File: ";
        text += editor.fileDisplay;
        text += u"\r\nKeyword Arguments:\r\n";
        text += editor.GetText();
        text += u"\r\n\r\nYES - Process.\r\nNO - Quit.\r\nCANCEL - Close.";
        const int answer =
            plat::ShowMessageBox(text, plat::GetApplicationName(), plat::MB_YESNOCANCEL | kQuestion);
        const int id = answer == plat::IDYES  ? aArgEdit::kIdProcess
                       : answer == plat::IDNO ? aArgEdit::kIdQuit
                                              : aArgEdit::kIdClose;
        const int result = editor.Click(id);
        if (result != 0) return result;
    }
}

aCompilerUi& aCompilerUiInForce() {
    // An installed presenter always wins, so tests replace both the window and the message-box
    // paths.
    if (g_ui != nullptr) return *g_ui;
    // Real windows when the desktop serves (asked only when a dialog is
    // about to be shown, so a run without dialogs never loads it).
    static aCompilerWindowUi windows;
    // Asked on every call, not once, so the answer follows the window service in force.
    if (plat::WindowsAreDesktop()) return windows;
    return g_defaultUi;
}

aCompilerUi* aSetCompilerUi(aCompilerUi* ui) {
    // The previous presenter is returned so the caller can install it again afterwards.
    aCompilerUi* previous = g_ui;
    g_ui = ui;
    return previous;
}
