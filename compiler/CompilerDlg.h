// The compiler's main dialog (template 102): Start (1, the default), Cancel
// (2), Help (57670) and About (1019), the program's description and its
// identification line, with their tooltips. Start and Cancel end it (the
// close box counts as Cancel); About shows the about box without its Cancel
// button and the dialog stays; Help has no help file to show here and the
// dialog stays.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Window.h"

class aCompilerDlg {
public:
    enum : int { kStart = 1, kCancel = 2, kHelp = 57670, kAbout = 1019, kDescription = 1000,
                 kIdentification = 1001 };
    // Button text colours (palette-relative RGB).
    static constexpr uint32_t kStartColor = 0x020000FF;
    static constexpr uint32_t kCancelColor = 0x02008000;
    static constexpr uint32_t kHelpColor = 0x02990066;

    // identification: the program identification line.
    static plat::DialogTemplate Template(const plat::String& identification);
    // The dialog with its handlers; onAbout shows the about box.
    static std::unique_ptr<plat::Dialog> MakeDialog(const plat::String& identification,
                                                    std::function<void()> onAbout);
};
