// The runner's main dialog, as a dialog model: Start (1, the default),
// Cancel (2), Help (57667) and About (1019), with their tooltips. Start and
// Cancel end it; About shows the about box and the dialog stays; Help has
// no help file to show here and the dialog stays.
#pragma once

#include "platform/Dialogs.h"

class aRunXMIVDlg {
public:
    enum : int { kStart = 1, kCancel = 2, kHelp = 57667, kAbout = 1019 };
    static plat::DialogModel BuildModel();
};
