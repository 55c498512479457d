#include "runner/RunXMIVDlg.h"

plat::DialogModel aRunXMIVDlg::BuildModel() {
    using K = plat::DialogControl;
    plat::DialogModel m;
    m.caption = u"Run XMIV Scripts";
    m.Add(1000, K::kStatic, u"Runs XMIV script files.");
    m.Add(1001, K::kStatic, u"RunXMIV: runs a loader script and the scripts of its command line.");
    auto& start = m.Add(kStart, K::kButton, u"Start");
    start.isDefault = true;
    start.tip = u"Starts the loaded XMIV script files.";
    m.Add(kCancel, K::kButton, u"Cancel").tip = u"Cancels the Run XMIV Scripts program.";
    m.Add(kHelp, K::kButton, u"&Help").tip = u"Displays help for the Run XMIV Scripts program.";
    m.Add(kAbout, K::kButton, u"About").tip = u"About: Run XMIV Scripts...";
    return m;
}
