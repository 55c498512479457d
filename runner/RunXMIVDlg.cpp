/*
 * Builds the runner's main dialog. Template lays out two texts and four owner-drawn buttons in
 * dialog units. MakeDialog makes a dialog from that template, gives each button it finds a part
 * that paints it, and then passes it to aWireMainDialog together with the tooltips, the About and
 * Help ids and the about callback.
 */
#include "runner/RunXMIVDlg.h"

#include "applib/MainDialog.h"
#include "applib/ThemedButton.h"
#include "foundation/PaintedControls.h"

plat::DialogTemplate aRunXMIVDlg::Template() {
    using K = plat::ControlKind;
    plat::DialogTemplate t;
    t.id = 102;
    t.caption = u"Run XMIV Scripts";
    t.cx = 220;
    t.cy = 80;
    const uint32_t visible = plat::WS_CHILD | plat::WS_VISIBLE;
    const uint32_t button = visible | plat::WS_TABSTOP | plat::BS_OWNERDRAW;
    t.add(1000, K::Static, u"Runs XMIV script files.", 40, 10, 170, 10, visible);
    t.add(1001, K::Static, u"RunXMIV: the loader script, then the scripts of the command line.", 40,
          24, 170, 20, visible);
    t.add(kAbout, K::Button, u"About", 8, 8, 24, 24, button);
    // BS_DEFPUSHBUTTON makes Start the button that Enter presses.
    t.add(kStart, K::Button, u"Start", 8, 56, 60, 16, button | plat::BS_DEFPUSHBUTTON);
    t.add(kCancel, K::Button, u"Cancel", 80, 56, 60, 16, button);
    t.add(kHelp, K::Button, u"&Help", 152, 56, 60, 16, button);
    return t;
}

std::unique_ptr<plat::Dialog> aRunXMIVDlg::MakeDialog(std::function<void()> onAbout) {
    auto dialog = std::make_unique<plat::Dialog>(Template());
    // About is a plain owner-drawn button; Start, Cancel and Help are themed.
    if (plat::Window* about = dialog->Item(kAbout))
        dialog->AddPart(std::make_shared<qelOwnerDrawButton>()).Attach(*about);
    for (int id : {kStart, kCancel, kHelp}) {
        if (plat::Window* w = dialog->Item(id)) dialog->AddPart(std::make_shared<aThemedButton>()).Attach(*w);
    }
    // The tooltip list pairs each button id with its text, and kAbout, kHelp and onAbout tell the
    // wiring which buttons keep the dialog open.
    aWireMainDialog(*dialog,
                    {
                        {kStart, u"Starts the loaded XMIV script files."},
                        {kCancel, u"Cancels the Run XMIV Scripts program."},
                        {kHelp, u"Displays help for the Run XMIV Scripts program."},
                        {kAbout, u"About: Run XMIV Scripts..."},
                    },
                    kAbout, kHelp, std::move(onAbout));
    return dialog;
}
