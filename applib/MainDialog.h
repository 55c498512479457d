// What the programs' main dialogs share: the tooltips of their buttons,
// shown from the dialog's init, and the About and Help buttons.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/Window.h"

struct aButtonTip {
    int id;
    const char16_t* tip;
};

// Sets the dialog's init and command handlers: init gives each button its
// tooltip; About calls onAbout; Help is handled and leaves the dialog open
// (there is no help file here). Other buttons end the dialog as usual.
void aWireMainDialog(plat::Dialog& dialog, std::initializer_list<aButtonTip> tips, int aboutId,
                     int helpId, std::function<void()> onAbout);
