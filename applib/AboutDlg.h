// The about box of the three programs, as a dialog model: the
// identification that the program's version record carries, laid out in
// groups with labels and values (control ids as in the about box's
// template), a Close button, a hidden Cancel button (shown only when the
// owner asks) and a licence button (the programs only).
//
// ShowIdentification fills the values; Run builds the dialog from its
// template, fills it when it is shown (its init handler), shows it through
// the window service and handles the licence button (which opens the
// licence document with the viewer) until Close or Cancel ends the box.
#pragma once

#include <cstdint>

#include <memory>

#include "platform/Window.h"
#include "platform/String.h"

class aAboutDlg {
public:
    // Control ids.
    enum : int {
        kClose = 1,
        kCancel = 2,
        kLicence = 1021,
        kDescription = 1027,
        kVersionLine = 1028,
        kCopyright = 1029,
        kFileIdentification = 1046,
        kProgramIdentification = 1040,
        kProgramVersion = 1043,
        kOperatingSystem = 1045,
        kLanguage = 1044,
        kProductName = 1041,
        kProductVersion = 1042,
        kTrademarks = 1037,
    };
    // Flag bit 0: show the Cancel button.
    static constexpr uint32_t kShowCancel = 1;

    // applicationName: the title's name and the version record's module
    // (empty module: the running program). withLicence: the programs' box.
    aAboutDlg(const plat::String& applicationName, const plat::String& versionModule,
              bool withLicence);

    // Fills the values from the version record; false (values stay
    // "[Unavailable]") when it cannot be read.
    bool ShowIdentification();
    // The about box's template (dialog 100).
    static plat::DialogTemplate Template(bool withLicence);
    // The dialog with its handlers, ready to be shown.
    std::unique_ptr<plat::Dialog> MakeDialog();
    // Runs the box modally; answers the button that ended it (1 or 2).
    int Run();

    uint32_t flags = 0;
    plat::String title;
    // The eleven value strings by control id order of the members.
    plat::String description, versionLine, copyright, fileIdentification, operatingSystem,
        language, productName, productVersion, programIdentification, programVersion, trademarks;

    static const char16_t kTrademarkNotice[];

private:
    plat::String applicationName_;
    plat::String versionModule_;
    bool withLicence_;
};
