// How the compiler's dialogs reach the user. The dialogs are models (their
// texts, states and what each button does live in aArgEdit, aCompilerDlg
// and the application); a presenter only shows a model and answers with the
// button that ended it.
//
// The default presenter shows each dialog through the message-box service
// in force (platform/MessageBox.h), so the terminal asks, batch takes the
// safest answer and tests answer from their script:
//   - main dialog: YES Start, NO About (then the dialog again), CANCEL
//     Cancel;
//   - about box: OK Close; with its Cancel button, OK/CANCEL;
//   - argument-file editor: the file and the keyword-arguments are shown;
//     YES Process, NO Quit, CANCEL Close (so that batch skips the set).
// Tests install their own presenter to play user steps on the models.
#pragma once

#include "platform/String.h"

class aArgEdit;
class aCompilerDlg;

class aCompilerUi {
public:
    virtual ~aCompilerUi();
    // Shows the main dialog until it ends: 1 Start, 2 Cancel.
    virtual int RunMainDialog(aCompilerDlg& dialog);
    // Shows the about box: 2 when its Cancel button (shown only with
    // withCancel) ended it, else 1 (Close).
    virtual int RunAboutBox(bool withCancel);
    // Shows the argument-file editor until it ends: 1 Process, 2 Quit,
    // 8 Close.
    virtual int RunArgEditor(aArgEdit& editor);
};

// The presenter in force (the default one unless another is installed).
aCompilerUi& aCompilerUiInForce();
// Installs a presenter (null restores the default); returns the previous.
aCompilerUi* aSetCompilerUi(aCompilerUi* ui);

// The program's identification line: name, version and language.
plat::String aCompilerIdentification();
