#include "compiler/CompilerDlg.h"

#include "compiler/CompilerUi.h"

aCompilerDlg::aCompilerDlg() = default;

aCompilerDlg::~aCompilerDlg() = default;

int aCompilerDlg::DoModal() { return aCompilerUiInForce().RunMainDialog(*this); }

int aCompilerDlg::Click(int id) {
    switch (id) {
        case kIdStart:
            return 1;
        case kIdCancel:
            return 2;
        case kIdAbout:
            ++aboutShown;
            aCompilerUiInForce().RunAboutBox(false);
            return 0;
        default:
            // Help goes to the program's help command, which has nothing to
            // show here.
            return 0;
    }
}

plat::String aCompilerDlg::TooltipOf(int id) {
    switch (id) {
        case kIdStart: return u"Starts the XMIV Compiler program.";
        case kIdCancel: return u"Cancels the XMIV Compiler program.";
        case kIdHelp: return u"Displays help for the XMIV Compiler program.";
        case kIdAbout: return u"About: XMIV Compiler...";
        default: return plat::String();
    }
}

plat::String aCompilerDlg::ButtonText(int id) {
    switch (id) {
        case kIdStart: return u"Start";
        case kIdCancel: return u"Cancel";
        case kIdHelp: return u"&Help";
        default: return plat::String();
    }
}

plat::String aCompilerDlg::IdentificationLine() const { return aCompilerIdentification(); }
