/*
 * Describes and builds the compiler's main dialog. Template lays out the description and
 * identification texts and the About, Start, Cancel and Help buttons in dialog units. MakeDialog
 * builds a dialog from that template, gives the three owner-drawn buttons their text colours, and
 * passes the tooltips and the About and Help buttons to the shared main-dialog wiring.
 */
#include "compiler/CompilerDlg.h"

#include "applib/MainDialog.h"
#include "compiler/CompilerWindows.h"

plat::DialogTemplate aCompilerDlg::Template(const plat::String& identification) {
    using K = plat::ControlKind;
    plat::DialogTemplate t;
    t.id = 102;
    t.caption = u"XMIV Compiler";
    t.cx = 220;
    t.cy = 80;
    const uint32_t visible = plat::WS_CHILD | plat::WS_VISIBLE;
    const uint32_t button = visible | plat::WS_TABSTOP | plat::BS_OWNERDRAW;
    t.add(kDescription, K::Static, u"Checks and converts XMIV code files.", 40, 10, 170, 10, visible);
    t.add(kIdentification, K::Static, identification, 40, 24, 170, 20, visible);
    // About carries no BS_OWNERDRAW, so it is the one button that gets no themed colour below.
    t.add(kAbout, K::Button, u"About", 8, 8, 24, 24, visible | plat::WS_TABSTOP);
    t.add(kStart, K::Button, u"Start", 8, 56, 60, 16, button | plat::BS_DEFPUSHBUTTON);
    t.add(kCancel, K::Button, u"Cancel", 80, 56, 60, 16, button);
    t.add(kHelp, K::Button, u"&Help", 152, 56, 60, 16, button);
    return t;
}

std::unique_ptr<plat::Dialog> aCompilerDlg::MakeDialog(const plat::String& identification,
                                                       std::function<void()> onAbout) {
    auto dialog = std::make_unique<plat::Dialog>(Template(identification));
    aAttachThemedButton(*dialog, kStart, kStartColor);
    aAttachThemedButton(*dialog, kCancel, kCancelColor);
    aAttachThemedButton(*dialog, kHelp, kHelpColor);
    // kAbout and kHelp are passed apart from the tooltip list, so the shared wiring can bind
    // onAbout and the Help behaviour to those two buttons.
    aWireMainDialog(*dialog,
                    {
                        {kStart, u"Starts the XMIV Compiler program."},
                        {kCancel, u"Cancels the XMIV Compiler program."},
                        {kHelp, u"Displays help for the XMIV Compiler program."},
                        {kAbout, u"About: XMIV Compiler..."},
                    },
                    kAbout, kHelp, std::move(onAbout));
    return dialog;
}
