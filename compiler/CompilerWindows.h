// The error and warning viewer (104) as a window, with its detail window
// (the RTF viewer) and its information window (the source with the entry's
// token marked): dialog models of the window layer built from their
// templates, whose handlers call the viewer's model (aErrorDetails) and show
// its state again after every step. They run through the window service in
// force: the desktop shows them, tests run them with the recording service.
#pragma once

#include <memory>

#include "compiler/SyntaxChecker.h"
#include "platform/Window.h"

class aErrorDetails;

// The viewer as a window.
class aSyntaxViewerWindow : public aSyntaxViewerPresenter {
public:
    void Run(aErrorDetails& viewer) override;
};

plat::DialogTemplate aErrorDetailsTemplate();

// Attaches the painted controls of the programs' dialogs: a themed button
// in its text colour, a title label (navy, underlined).
void aAttachThemedButton(plat::Dialog& dialog, int id, plat::COLORREF color);
void aAttachTitleLabel(plat::Dialog& dialog, int id, bool bold);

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
