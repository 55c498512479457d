/*
 * Runs a modal editor for keyword-argument text, with load from and save to a file. DoModal builds
 * the dialog through MakeDialog, and its command handler sends button presses through Click to
 * RunCommand. The text lives in argumentText. TakeFromControls copies it out of the edit control
 * before each command, and ShowInControls puts it back afterwards. modified is set by edit-change
 * notifications and cleared only after a successful Save, Save As or Open. Open, Close and Quit
 * first ask before discarding unsaved changes. Files are decoded by detected encoding and written
 * as code page 1252, or as UTF-8 when a character has no single byte there.
 */
#include "compiler/ArgEdit.h"

#include "compiler/CompilerWindows.h"

#include <string>

#include "compiler/CompilerApp.h"
#include "platform/WindowService.h"
#include "foundation/BufferedFile.h"
#include "foundation/FatalError.h"
#include "foundation/TextCodec.h"
#include "foundation/TextFile.h"
#include "platform/Chars.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"

namespace {

// Shown by ConfirmDiscard only when modified is set; YES runs SaveAs, NO goes on, and CANCEL
// abandons the command.
constexpr const char16_t* kOpenPrompt =
    u"You have requested to replace the keyword-arguments from a file, but some changes you "
    u"have made to the current keyword-arguments had not been saved.\r\n\r\nDo you want those "
    u"changes to be saved before replacement?\r\n\r\nYES - Save changes before replacement.\r\n"
    u"NO - Replace without saving changes.\r\nCANCEL - Do not replace the keyword-arguments.";
constexpr const char16_t* kClosePrompt =
    u"You have requested to close the dialog box, but some changes you have made had not been "
    u"saved.\r\n\r\nDo you want those changes to be saved before closing?\r\n\r\nYES - Save "
    u"changes before closing.\r\nNO - Close without saving changes.\r\nCANCEL - Do not close "
    u"the dialog box.";
constexpr const char16_t* kQuitPrompt =
    u"You have requested to exit XMIV Compiler, but some changes you have made had not been "
    u"saved.\r\n\r\nDo you want those changes to be saved before quitting?\r\n\r\nYES - Save "
    u"changes before quitting.\r\nNO - Quit without saving changes.\r\nCANCEL - Do not quit the "
    u"XMIV Compiler yet.";

// Outcome of a prompt: go on, or the command is abandoned.
constexpr int kAbandoned = -1;

}  // namespace

aArgEdit::aArgEdit() = default;

aArgEdit::~aArgEdit() = default;

plat::String aArgEdit::DecodeText(const uint8_t* bytes, size_t count) {
    qelTextFile file;
    // Bytes past kMaxCapacity - 4 are left out without any error, so an oversized file loads
    // truncated.
    if (count > qelByteBuffer::kMaxCapacity - 4) count = qelByteBuffer::kMaxCapacity - 4;
    if (count != 0) file.AppendBytes(bytes, static_cast<uint32_t>(count));
    file.DetectEncoding(true, false);
    const char16_t* wide = nullptr;
    // A recognised kind whose wide text is null also falls through to the raw decoding below.
    if (file.GetKind() != qelTextKindUnknown) wide = file.GetWideText();
    // GetLength counts bytes, so halving it gives UTF-16 units.
    if (wide != nullptr) return plat::String(wide, static_cast<int>(file.GetLength() / 2));
    // Unknown: the bytes as UTF-16 little-endian (an odd last byte is left
    // out).
    const uint32_t units = file.GetLength() / 2;
    std::u16string text(units, u'\0');
    const uint8_t* p = file.GetBytes();
    // Low byte first: the bytes 0x41 0x00 give u'A'; with 5 bytes, units is 2 and the fifth byte
    // is dropped.
    for (uint32_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return plat::String(std::u16string_view(text));
}

// Returns one byte per character when every character maps to code page 1252. A negative mapping
// for any character abandons the partial result and returns the whole text as UTF-8 behind the
// byte-order mark. For example, "abc" gives 3 bytes, while a Greek alpha anywhere switches the
// whole text to UTF-8.
std::string aArgEdit::EncodeText(const plat::String& text) {
    std::string single;
    single.reserve(static_cast<size_t>(text.GetLength()));
    for (char16_t c : text.View()) {
        const int b = plat::UnicodeToCp1252(c);
        if (b < 0) return "\xEF\xBB\xBF" + text.ToUtf8();
        single.push_back(static_cast<char>(b));
    }
    return single;
}

// ok becomes true only when the guarded lambda runs to its end. Only then do the caller's text and
// the current file change; on failure both stay as they were.
bool aArgEdit::ReadFile(plat::String& text, const plat::String& path) {
    plat::String read;
    bool ok = false;
    qelGuardedEntry([&] {
        qelBufferedFile file;
        file.inputPath = path;
        file.ReadInput();
        read = DecodeText(file.GetBytes(), file.GetLength());
        ok = true;
    });
    if (!ok) return false;
    text = read;
    SetCurrentFile(path);
    return true;
}

bool aArgEdit::WriteFile(const plat::String& path, const plat::String& text) {
    // The save is logged before the write is tried, so a failed write still leaves a log record.
    if (aCompilerApp* app = aTheCompilerApp())
        app->WriteLogRecord(aLogRecord::kArgFileSave, {path});
    bool ok = false;
    qelGuardedEntry([&] {
        const std::string bytes = EncodeText(text);
        qelBufferedFile file;
        file.AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        file.outputPath = path;
        file.SafeSave(false, true);
        ok = true;
    });
    return ok;
}

// currentFile keeps the path as given, for the Save target and the file dialog's default name.
// fileDisplay holds the full path for the read-only field and its tooltip.
void aArgEdit::SetCurrentFile(const plat::String& path) {
    currentFile = path;
    fileDisplay = qelFilePath(path).GetFullPath().Text();
}

plat::DialogTemplate aArgEdit::Template() {
    using K = plat::ControlKind;
    plat::DialogTemplate t;
    t.id = 103;
    t.caption = kCaption;
    t.cx = 438;
    t.cy = 194;
    // The style has no close box, so the dialog ends only through commands that RunCommand turns
    // into a nonzero result.
    t.style = plat::WS_POPUP | plat::WS_CAPTION;  // no system menu, no close box
    const uint32_t visible = plat::WS_CHILD | plat::WS_VISIBLE;
    const uint32_t button = visible | plat::WS_TABSTOP | plat::BS_OWNERDRAW;
    t.add(1062, K::Static, u"", 4, 4, 430, 160, visible);
    t.add(1061, K::Static, u"Keyword Arguments", 160, 8, 118, 10, visible | plat::SS_CENTER);
    t.add(1060, K::Static, u"Arguments File:", 8, 22, 60, 10, visible | plat::SS_RIGHT);
    t.add(kIdFile, K::Edit, u"", 72, 20, 356, 12, visible | plat::ES_READONLY | plat::ES_AUTOHSCROLL);
    t.add(kIdText, K::Edit, u"", 8, 36, 420, 110,
          visible | plat::WS_TABSTOP | plat::WS_VSCROLL | plat::ES_MULTILINE | plat::ES_AUTOVSCROLL |
              plat::ES_WANTRETURN);
    t.add(kIdClear, K::Button, u"Clear", 378, 148, 50, 12, visible | plat::WS_TABSTOP);
    t.add(1059, K::Static, u"", 4, 166, 430, 24, visible | plat::WS_DISABLED);
    t.add(kIdProcess, K::Button, u"&Process", 8, 172, 52, 14, button);
    t.add(kIdOpen, K::Button, u"&Open", 68, 172, 52, 14, button);
    t.add(kIdSave, K::Button, u"&Save", 128, 172, 52, 14, button);
    t.add(kIdSaveAs, K::Button, u"Save &As", 188, 172, 52, 14, button);
    t.add(kIdHelp, K::Button, u"&Help", 248, 172, 52, 14, button);
    t.add(kIdClose, K::Button, u"&Close", 308, 172, 52, 14, button);
    t.add(kIdQuit, K::Button, u"&Quit", 368, 172, 52, 14, button);
    return t;
}

std::unique_ptr<plat::Dialog> aArgEdit::MakeDialog() {
    auto dialog = std::make_unique<plat::Dialog>(Template());
    // Red, purple and green themed buttons, the navy underlined title and
    // the text in 10-point Courier New.
    const struct {
        int id;
        plat::COLORREF color;
    } colours[] = {{kIdProcess, plat::PALETTERGB(255, 0, 0)},  {kIdOpen, plat::PALETTERGB(102, 0, 153)},
                   {kIdSave, plat::PALETTERGB(255, 0, 0)},     {kIdSaveAs, plat::PALETTERGB(102, 0, 153)},
                   {kIdHelp, plat::PALETTERGB(102, 0, 153)},   {kIdClose, plat::PALETTERGB(0, 128, 0)},
                   {kIdQuit, plat::PALETTERGB(0, 128, 0)}};
    for (const auto& c : colours) aAttachThemedButton(*dialog, c.id, c.color);
    aAttachTitleLabel(*dialog, 1061, false);
    if (plat::Window* text = dialog->Item(kIdText)) {
        text->font = plat::LogFont{};
        text->font.height = -13;
        text->font.SetFaceName(u"Courier New");
    }
    // dialog_ is set here, and TakeFromControls and ShowInControls do nothing until it is set.
    dialog->onInit = [this](plat::Dialog& d) {
        dialog_ = &d;
        ShowInControls();
        for (int id : {kIdProcess, kIdSave, kIdSaveAs, kIdOpen, kIdClose, kIdClear, kIdQuit, kIdHelp})
            if (plat::Window* w = d.Item(id)) w->SetTooltip(TooltipOf(id));
        return true;
    };
    // Ids 1 and 2 are the dialog's default OK and Cancel commands: Enter is routed to Process, and
    // Esc is swallowed. Any nonzero result ends the dialog with that code. Save, Save As, Open,
    // Clear, Help and abandoned prompts return 0, so the dialog stays open.
    dialog->onCommand = [this](plat::Dialog& d, int id, int) {
        // Enter outside the text processes; Esc does nothing.
        if (id == 2) return true;
        const int result = Click(id == 1 ? kIdProcess : id);
        if (result != 0) d.EndDialog(result);
        return true;
    };
    dialog->onNotify = [this](plat::Dialog&, int id, int code) {
        if (id == kIdText && code == plat::EN_CHANGE) modified = true;
    };
    return dialog;
}

void aArgEdit::TakeFromControls() {
    if (dialog_ != nullptr) argumentText = dialog_->ItemText(kIdText);
}

void aArgEdit::ShowInControls() {
    if (dialog_ == nullptr) return;
    dialog_->SetItemText(kIdText, argumentText);
    dialog_->SetItemText(kIdFile, fileDisplay);
    if (plat::Window* w = dialog_->Item(kIdFile)) w->SetTooltip(fileDisplay);
}

// TakeFromControls must run after the modal loop but while the dialog object still exists. dialog_
// is then cleared so later calls leave the controls alone.
int aArgEdit::DoModal() {
    modified = false;
    auto dialog = MakeDialog();
    const int result = dialog->DoModal();
    TakeFromControls();
    dialog_ = nullptr;
    return result;
}

// Translates button ids into the command numbers RunCommand switches on; any other id returns 0
// and does nothing.
int aArgEdit::Click(int id) {
    switch (id) {
        case kIdSave: return RunCommand(1);
        case kIdSaveAs: return RunCommand(2);
        case kIdOpen: return RunCommand(3);
        case kIdClose: return RunCommand(4);
        case kIdProcess: return RunCommand(5);
        case kIdQuit: return RunCommand(6);
        case kIdClear: return RunCommand(20);
        default: return 0;  // Help: the program's help command shows nothing here
    }
}

int aArgEdit::RunCommand(int command) {
    // Copies the shown text first, so Save writes and prompts judge what the user currently sees.
    TakeFromControls();
    int result = 0;
    bool succeeded = false;
    qelGuardedEntry([&] {
        switch (command) {
            case 1: succeeded = Save(); break;
            case 2: succeeded = SaveAs(); break;
            case 3:
                if (!ConfirmDiscard(kOpenPrompt)) {
                    result = kAbandoned;
                    return;
                }
                succeeded = Open();
                break;
            case 4:
                if (!ConfirmDiscard(kClosePrompt)) {
                    result = kAbandoned;
                    return;
                }
                result = kClose;
                break;
            case 5: result = kProcess; break;
            case 6:
                if (!ConfirmDiscard(kQuitPrompt)) {
                    result = kAbandoned;
                    return;
                }
                result = kQuit;
                break;
            // Clearing does not reset modified, so unsaved changes stay flagged.
            case 20: argumentText.Empty(); break;
            default: break;
        }
    });
    // An abandoned command returns before ShowInControls, leaving the controls untouched and the
    // dialog open.
    if (result == kAbandoned) return 0;
    // Only Save, Save As and Open (commands 1 to 3) clear modified, and only when they succeed.
    if (succeeded && command >= 1 && command <= 3) modified = false;
    ShowInControls();
    return result;
}

// Returns true when nothing is unsaved, when the user answers NO, or when the user answers YES and
// SaveAs succeeds. YES followed by a cancelled or failed SaveAs counts as CANCEL.
bool aArgEdit::ConfirmDiscard(const char16_t* text) {
    if (!modified) return true;
    const int answer = plat::ShowMessageBox(
        text, plat::GetApplicationName(),
        plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION | plat::MB_TASKMODAL | plat::MB_TOPMOST);
    if (answer == plat::IDYES) return SaveAs();
    return answer == plat::IDNO;
}

bool aArgEdit::Save() {
    // With no current file yet, Save behaves as Save As and asks for a name.
    if (currentFile.IsEmpty()) return SaveAs();
    return WriteFile(currentFile.Text(), argumentText);
}

bool aArgEdit::SaveAs() {
    plat::String path;
    if (!ChooseFile(false, path)) return false;
    if (!WriteFile(path, argumentText)) return false;
    // The current file changes only after a successful write, so a failed Save As keeps the old
    // name.
    SetCurrentFile(path);
    return true;
}

bool aArgEdit::Open() {
    plat::String path;
    if (!ChooseFile(true, path)) return false;
    plat::String text;
    if (!ReadFile(text, path)) return false;
    // ReadFile has already set the current file; the text is replaced only when the read
    // succeeded.
    argumentText = text;
    return true;
}

bool aArgEdit::ChooseFile(bool open, plat::String& path) {
    plat::FileDialog dialog;
    dialog.open = open;
    dialog.defaultExtension = kDefaultExtension;
    dialog.fileName = currentFile.Text();
    dialog.filter = kFilter;
    // Opening requires an existing file, and saving asks before overwriting; the working directory
    // is kept.
    dialog.flags = plat::OFN_HIDEREADONLY | plat::OFN_NOCHANGEDIR |
                   (open ? plat::OFN_FILEMUSTEXIST : plat::OFN_OVERWRITEPROMPT);
    if (plat::MessageBoxes().RunFileDialog(dialog) != plat::IDOK) return false;
    path = dialog.GetPathName();
    // A dialog that returns OK with an empty path is treated as cancelled.
    return !path.IsEmpty();
}

plat::String aArgEdit::TooltipOf(int id) const {
    switch (id) {
        case kIdProcess: return u"Processes the displayed keyword-arguments.";
        case kIdSave:
            return u"Saves the displayed keyword-arguments to a file with the same name as the "
                   u"original arguments file.";
        case kIdSaveAs: return u"Prompts you to save the displayed keyword-arguments to a file.";
        case kIdOpen: return u"Prompts you to read an arguments file to the display.";
        case kIdClose:
            return u"Closes the dialog box and processes the next keyword-arguments if no changes "
                   u"have been made, otherwise prompts you for closure.";
        case kIdClear: return u"Clears the keyword-arguments.";
        case kIdQuit:
            return u"Closes the dialog box and ends XMIV Compiler if no changes have been made, "
                   u"otherwise prompts you for closure.";
        case kIdHelp: return u"Displays help for the Arguments File Editor.";
        // The file field's tooltip is the full path; ShowInControls also refreshes it after each
        // command. Unknown ids get an empty string.
        case kIdFile: return fileDisplay;
        default: return plat::String();
    }
}
