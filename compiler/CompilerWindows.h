// The compiler's dialogs as windows: the main dialog (102), the about box,
// the argument-file editor (103), the error and warning viewer (104) with
// its detail window (RTF viewer) and information window (the source with
// the entry's token marked). Each is a dialog model of the window layer
// built from its template, whose handlers call the compiler's own models
// (aCompilerDlg, aArgEdit, aErrorDetails) and show their state again after
// every step. They run through the window service in force: the desktop
// shows them, tests run them with the recording service.
#pragma once

#include <memory>

#include "compiler/CompilerUi.h"
#include "compiler/SyntaxChecker.h"
#include "platform/Window.h"

class aArgEdit;
class aCompilerDlg;
class aErrorDetails;

// The presenter of the main dialog, the about box and the editor as windows.
class aCompilerWindowUi : public aCompilerUi {
public:
    int RunMainDialog(aCompilerDlg& dialog) override;
    int RunAboutBox(bool withCancel) override;
    int RunArgEditor(aArgEdit& editor) override;
};

// The viewer as a window.
class aSyntaxViewerWindow : public aSyntaxViewerPresenter {
public:
    void Run(aErrorDetails& viewer) override;
};

// The dialogs, for presenters and tests.
plat::DialogTemplate aCompilerDlgTemplate();
std::unique_ptr<plat::Dialog> aMakeCompilerDialog(aCompilerDlg& model);
plat::DialogTemplate aArgEditTemplate();
std::unique_ptr<plat::Dialog> aMakeArgEditDialog(aArgEdit& model);
plat::DialogTemplate aErrorDetailsTemplate();

// The viewer's window with its two companion windows; Sync shows the
// model's state in all three.
class aSyntaxViewerDialogs {
public:
    explicit aSyntaxViewerDialogs(aErrorDetails& viewer);
    ~aSyntaxViewerDialogs();
    plat::Dialog& Main() { return *main_; }
    plat::Dialog& Detail() { return *detail_; }
    plat::Dialog& Info() { return *info_; }
    bool DetailShown() const { return detailShown_; }
    bool InfoShown() const { return infoShown_; }
    void Sync();
    // The information window's document: the examined text with the marked
    // range in its colour, as RTF.
    static plat::String SourceRtf(std::u16string_view text, int32_t start, int32_t end, uint32_t colour);

    static constexpr int kDetailText = 100;
    static constexpr int kInfoText = 100;

private:
    aErrorDetails& viewer_;
    std::unique_ptr<plat::Dialog> main_;
    std::unique_ptr<plat::Dialog> detail_;
    std::unique_ptr<plat::Dialog> info_;
    bool detailShown_ = false;
    bool infoShown_ = false;
    bool syncing_ = false;
};
