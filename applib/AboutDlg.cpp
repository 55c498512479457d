/*
 * Models the about box as a dialog. The constructor sets every value string to "[Unavailable]" and
 * the trademarks to the fixed notice. ShowIdentification overwrites them from the version record.
 * Template lays out the controls. MakeDialog builds the dialog from that template, attaches
 * owner-drawn parts to the buttons and labels, and installs the init and command handlers. The
 * init handler fills the controls from the strings. Run shows the dialog modally and answers
 * whatever DoModal returns.
 */
#include "applib/AboutDlg.h"

#include "applib/ShellCore.h"
#include "applib/ThemedButton.h"
#include "foundation/PaintedControls.h"
#include "foundation/FieldString.h"
#include "foundation/FilePath.h"
#include "foundation/VersionInfo.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"
#include "platform/Viewer.h"

// The default trademarks text, used whenever the version record gives none of its own.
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
    // Every value starts as the placeholder, so a record that cannot be read still leaves readable
    // text in each control.
    for (plat::String* s : {&description, &versionLine, &copyright, &fileIdentification,
                            &operatingSystem, &language, &productName, &productVersion,
                            &programIdentification, &programVersion})
        *s = kUnavailable;
    trademarks = kTrademarkNotice;
}

bool aAboutDlg::ShowIdentification() {
    // The title is set before the record is read, so a failed read still leaves a usable caption.
    title = u"About: " + applicationName_;
    qelVersionInfo info;
    // An empty module name is passed as null. Any nonzero answer from Read counts as failure, and
    // the values keep what the constructor gave them.
    if (info.Read(versionModule_.IsEmpty() ? nullptr : versionModule_.c_str()) != 0) return false;
    // The first two "-"-separated fields of the FileVersion text, joined by
    // "-" (the version text of the record).
    description = info.fileDescription;
    versionLine = u"Version " + info.versionText;
    copyright = info.legalCopyright;
    fileIdentification = info.fileVersionText;
    programIdentification = info.fileVersionString;
    programVersion = info.versionText;
    // The system it really runs on, not the record's Windows version name.
    const plat::String system = plat::OperatingSystemName();
    // An empty system name keeps the placeholder instead of showing a blank.
    if (!system.IsEmpty()) operatingSystem = system;
    language = info.languageName;
    productName = info.productName;
    productVersion = info.productVersionString;
    // The record's trademarks replace the notice only when they are present and are not the
    // record's "unspecified" marker.
    if (!info.legalTrademarks.IsEmpty() && info.legalTrademarks != qelVersionInfo::kUnspecified)
        trademarks = info.legalTrademarks;
    return true;
}

plat::DialogTemplate aAboutDlg::Template(bool withLicence) {
    using K = plat::ControlKind;
    plat::DialogTemplate t;
    t.id = 100;
    t.caption = u"About";
    t.cx = 357;
    t.cy = 255;
    // Shared style bits. Every button is an owner-drawn tab stop, so the parts attached in
    // MakeDialog draw it.
    const uint32_t visible = plat::WS_CHILD | plat::WS_VISIBLE;
    const uint32_t button = visible | plat::WS_TABSTOP | plat::BS_OWNERDRAW;
    t.add(1039, K::Icon, u"", 10, 10, 20, 20, visible | plat::SS_ICON);
    t.add(kDescription, K::Static, kUnavailable, 40, 8, 240, 14, visible | plat::SS_CENTER);
    t.add(kVersionLine, K::Static, kUnavailable, 40, 24, 240, 10);
    t.add(kCopyright, K::Static, kUnavailable, 40, 36, 240, 10);
    t.add(kClose, K::Button, u"Close", 295, 8, 52, 16, button | plat::BS_DEFPUSHBUTTON);
    // Cancel lacks WS_VISIBLE, so it stays hidden unless the init handler shows it.
    t.add(kCancel, K::Button, u"Cancel", 295, 28, 52, 16, plat::WS_CHILD | plat::BS_OWNERDRAW);
    t.add(1023, K::GroupBox, u"Identification Details", 8, 52, 341, 96);
    const struct {
        int label;
        const char16_t* text;
        int value;
    } rows[] = {
        {1030, u"File Identification:", kFileIdentification},
        {1031, u"Program Identification:", kProgramIdentification},
        {1032, u"Program Version:", kProgramVersion},
        {1033, u"Operating System:", kOperatingSystem},
        {1034, u"Language:", kLanguage},
        {1035, u"Product Name:", kProductName},
        {1036, u"Product Version:", kProductVersion},
    };
    // The seven rows sit 12 units apart from y 64. The last is at 64 + 6*12 = 136 and ends at 146,
    // inside the group box that spans 52 to 148.
    int16_t y = 64;
    for (const auto& row : rows) {
        t.add(row.label, K::Static, row.text, 16, y, 100, 10);
        t.add(row.value, K::Static, kUnavailable, 120, y, 220, 10);
        y = static_cast<int16_t>(y + 12);
    }
    t.add(1024, K::GroupBox, u"Legal Trademarks", 8, 152, 341, 30);
    t.add(kTrademarks, K::Static, u"[NONE]", 16, 164, 325, 14);
    t.add(1026, K::GroupBox, u"WARNING", 8, 186, 341, 30);
    t.add(1047, K::Static, kWarning, 16, 198, 325, 14);
    t.add(1048, K::Static, kOtherTrademarks, 8, 220, 341, 10);
    // Without the licence, the button gets no WS_VISIBLE and stays hidden.
    t.add(kLicence, K::Button, u"&Licence Agreement", 128, 234, 100, 16,
          withLicence ? button : plat::WS_CHILD | plat::BS_OWNERDRAW);
    return t;
}

std::unique_ptr<plat::Dialog> aAboutDlg::MakeDialog() {
    auto dialog = std::make_unique<plat::Dialog>(Template(withLicence_));
    // Close green, the licence button purple; the programs draw them themed,
    // the library plain.
    const struct {
        int id;
        plat::COLORREF color;
    } buttons[] = {{kClose, plat::PALETTERGB(0, 128, 0)}, {kLicence, plat::PALETTERGB(102, 0, 153)}};
    for (const auto& b : buttons) {
        plat::Window* w = dialog->Item(b.id);
        // A missing control is skipped, so a template without one of these ids still builds.
        if (!w) continue;
        // The dialog keeps the part, and the reference reaches it. The themed kind is used only
        // for the licensed box.
        qelOwnerDrawButton& drawn = withLicence_ ? dialog->AddPart(std::make_shared<aThemedButton>())
                                                 : dialog->AddPart(std::make_shared<qelOwnerDrawButton>());
        drawn.textColor = b.color;
        drawn.Attach(*w);
    }
    // The nine labels: bold, variable-pitch Swiss "MS Sans Serif".
    for (int id : {1032, 1031, 1036, 1035, 1033, 1034, 1030, 1028, 1027}) {
        plat::Window* w = dialog->Item(id);
        if (!w) continue;
        qelColorLabel& label = dialog->AddPart(std::make_shared<qelColorLabel>());
        label.logFont = plat::LogFont{};
        label.logFont.height = id == 1027 ? -13 : -11;
        label.logFont.weight = 700;
        label.logFont.pitchAndFamily = 0x22;
        label.logFont.SetFaceName(u"MS Sans Serif");
        label.Attach(*w);
    }
    // The handler captures this, so the aAboutDlg must outlive the dialog; Run keeps both alive
    // for the whole modal loop.
    dialog->onInit = [this](plat::Dialog& d) {
        // The Cancel button's visibility is read from flags when the box opens, so flags must be
        // set before Run.
        if (plat::Window* cancel = d.Item(kCancel)) cancel->Show((flags & kShowCancel) != 0);
        if (plat::Window* close = d.Item(kClose)) close->textColor = plat::PALETTERGB(0, 128, 0);
        if (plat::Window* licence = d.Item(kLicence)) {
            licence->textColor = plat::PALETTERGB(102, 0, 153);
            licence->SetText(u"Licence Agreement");
            licence->SetTooltip(u"Show Software Licence Agreement");
        }
        for (int id : {1032, 1031, 1036, 1035, 1033, 1034, 1030, 1028, 1027}) {
            if (plat::Window* label = d.Item(id)) {
                label->font.weight = 700;
                label->font.height = id == 1027 ? -13 : -11;
            }
        }
        // Its result is ignored. On failure, the placeholders set in the constructor are what
        // reach the controls.
        ShowIdentification();
        d.SetText(title);
        const struct {
            int id;
            const plat::String* text;
        } values[] = {
            {kDescription, &description},   {kVersionLine, &versionLine},
            {kCopyright, &copyright},       {kFileIdentification, &fileIdentification},
            {kLanguage, &language},         {kOperatingSystem, &operatingSystem},
            {kProductName, &productName},   {kProductVersion, &productVersion},
            {kProgramIdentification, &programIdentification},
            {kProgramVersion, &programVersion}, {kTrademarks, &trademarks},
        };
        // Pushes each string into its control by id, including the values ShowIdentification left
        // as placeholders.
        for (const auto& v : values) d.SetItemText(v.id, *v.text);
        return true;
    };
    dialog->onCommand = [this](plat::Dialog&, int id, int) {
        // Any other command is left to the dialog's own handling.
        if (id != kLicence) return false;
        if (withLicence_) {
            // The licence document below the program folder.
            qelFilePath document;
            document.SetToModuleFolder();
            document.Append(u"Documents");
            document.Append(u"RunXMIV_Licence.rtf");
            // A missing file and a viewer that fails give the same error box.
            if (!document.Exists(1) || !plat::ShowFileInViewer(document))
                plat::ShowMessageBox(u"Unable to open 'RunXMIV_Licence.rtf'", applicationName_,
                                     aBoxStyle::kError);
        }
        // The licence command counts as handled even in the box without a licence, where it does
        // nothing.
        return true;
    };
    return dialog;
}

int aAboutDlg::Run() {
    auto dialog = MakeDialog();
    return dialog->DoModal();
}
