// The runner's main dialog (template 102): Start (1, the default), Cancel
// (2), Help (57667) and About (1019), with their tooltips. Start and Cancel
// end it (the close box counts as Cancel); About shows the about box and
// the dialog stays open; Help has no help file to show here and the dialog
// stays open.
#pragma once

#include <functional>
#include <memory>

#include "platform/Window.h"

class aRunXMIVDlg {
public:
    enum : int { kStart = 1, kCancel = 2, kHelp = 57667, kAbout = 1019 };
    static plat::DialogTemplate Template();
    // The dialog with its handlers; onAbout shows the about box.
    static std::unique_ptr<plat::Dialog> MakeDialog(std::function<void()> onAbout);
};
