#include "applib/AboutDlg.h"

#include "applib/ShellCore.h"
#include "foundation/FieldString.h"
#include "foundation/FilePath.h"
#include "foundation/VersionInfo.h"
#include "platform/MessageBox.h"
#include "platform/Viewer.h"

const char16_t aAboutDlg::kTrademarkNotice[] =
    u"XMIV, RunXMIV, AppXMIV and XMIVCompiler are names of the XMIV tool set.";

namespace {
constexpr char16_t kUnavailable[] = u"[Unavailable]";
constexpr char16_t kWarning[] =
    u"This program is protected by copyright law. Use it as its licence agreement allows.";
constexpr char16_t kOtherTrademarks[] =
    u"Other names mentioned here may be trademarks of their respective owners.";
}  // namespace

aAboutDlg::aAboutDlg(const plat::String& applicationName, const plat::String& versionModule,
                     bool withLicence)
    : applicationName_(applicationName), versionModule_(versionModule), withLicence_(withLicence) {
    for (plat::String* s : {&description, &versionLine, &copyright, &fileIdentification,
                            &operatingSystem, &language, &productName, &productVersion,
                            &programIdentification, &programVersion})
        *s = kUnavailable;
    trademarks = kTrademarkNotice;
}

bool aAboutDlg::ShowIdentification() {
    title = u"About: " + applicationName_;
    qelVersionInfo info;
    if (info.Read(versionModule_.IsEmpty() ? nullptr : versionModule_.c_str()) != 0) return false;
    // The first two "-"-separated fields of the FileVersion text, joined by
    // "-" (the version text of the record).
    description = info.fileDescription;
    versionLine = u"Version " + info.versionText;
    copyright = info.legalCopyright;
    fileIdentification = info.fileVersionText;
    programIdentification = info.fileVersionString;
    programVersion = info.versionText;
    operatingSystem = info.windowsVersionName;
    language = info.languageName;
    productName = info.productName;
    productVersion = info.productVersionString;
    if (!info.legalTrademarks.IsEmpty() && info.legalTrademarks != qelVersionInfo::kUnspecified)
        trademarks = info.legalTrademarks;
    return true;
}

plat::DialogModel aAboutDlg::BuildModel() const {
    using K = plat::DialogControl;
    plat::DialogModel m;
    m.caption = title;
    m.Add(kDescription, K::kStatic, description);
    m.Add(kVersionLine, K::kStatic, versionLine);
    m.Add(kCopyright, K::kStatic, copyright);
    m.Add(kClose, K::kButton, u"Close").isDefault = true;
    m.Add(kCancel, K::kButton, u"Cancel").visible = (flags & kShowCancel) != 0;
    m.Add(1023, K::kGroup, u"Identification Details");
    const struct {
        int label;
        const char16_t* labelText;
        int value;
        const plat::String* valueText;
    } rows[] = {
        {1030, u"File Identification:", kFileIdentification, &fileIdentification},
        {1031, u"Program Identification:", kProgramIdentification, &programIdentification},
        {1032, u"Program Version:", kProgramVersion, &programVersion},
        {1033, u"Operating System:", kOperatingSystem, &operatingSystem},
        {1034, u"Language:", kLanguage, &language},
        {1035, u"Product Name:", kProductName, &productName},
        {1036, u"Product Version:", kProductVersion, &productVersion},
    };
    for (const auto& row : rows) {
        m.Add(row.label, K::kStatic, row.labelText);
        m.Add(row.value, K::kStatic, *row.valueText);
    }
    m.Add(1024, K::kGroup, u"Legal Trademarks");
    m.Add(kTrademarks, K::kStatic, trademarks);
    m.Add(1026, K::kGroup, u"WARNING");
    m.Add(1047, K::kStatic, kWarning);
    m.Add(1048, K::kStatic, kOtherTrademarks);
    auto& licence = m.Add(kLicence, K::kButton, u"Licence Agreement");
    licence.visible = withLicence_;
    licence.tip = u"Show Software Licence Agreement";
    return m;
}

int aAboutDlg::Run() {
    ShowIdentification();
    const plat::DialogModel model = BuildModel();
    for (;;) {
        const int answer = plat::Dialogs().RunModal(model);
        if (answer == kLicence && withLicence_) {
            // The licence document below the program folder.
            qelFilePath document;
            document.SetToModuleFolder();
            document.Append(u"Documents");
            document.Append(u"RunXMIV_Licence.rtf");
            if (!document.Exists(1) || !plat::ShowFileInViewer(document))
                plat::ShowMessageBox(u"Unable to open 'RunXMIV_Licence.rtf'", applicationName_,
                                     aBoxStyle::kError);
            continue;
        }
        if (answer == kLicence) continue;
        return answer == kCancel ? kCancel : kClose;
    }
}
