// aCompilerDlg: the compiler's main dialog as a model. It names the program
// and lets the user start the run (1), cancel it (2, also the close box),
// ask for help or open the about box (without its Cancel button; the main
// dialog stays).
#pragma once

#include <cstdint>

#include "platform/String.h"

class aCompilerDlg {
public:
    // Control ids.
    static constexpr int kIdStart = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdAbout = 1019;
    static constexpr int kIdHelp = 57670;

    static constexpr const char16_t* kCaption = u"XMIV Compiler";
    static constexpr const char16_t* kDescription = u"Checks and converts XMIV code files.";
    // Button text colours (palette-relative RGB).
    static constexpr uint32_t kStartColor = 0x020000FF;
    static constexpr uint32_t kCancelColor = 0x02008000;
    static constexpr uint32_t kHelpColor = 0x02990066;
    static constexpr uint32_t kTooltipDelay = 30000;

    aCompilerDlg();
    virtual ~aCompilerDlg();

    // Shows the dialog modally through the presenter in force.
    int DoModal();
    // The user presses a button (or the close box, as Cancel): 0 while the
    // dialog stays open, else the result that ends it.
    int Click(int id);

    // The texts the dialog shows.
    static plat::String TooltipOf(int id);
    static plat::String ButtonText(int id);
    plat::String IdentificationLine() const;

    // How many times the about box was opened from the dialog.
    int aboutShown = 0;
};
