/*
 * Answers message boxes and file dialogs through the back end that MessageBoxes picks: an
 * installed service, the desktop module's, a terminal that asks on standard input, or a batch one
 * that writes to standard error and answers alone. ButtonsOf, DefaultButton and SafestAnswer turn
 * the style bits into the buttons offered and the answer taken when nobody chooses, and every back
 * end relies on them. The recording back end replays queued answers and dialog steps and keeps
 * what it was shown, so tests can check it.
 */
#include "platform/MessageBox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Chars.h"
#include "platform/Desktop.h"
#include "platform/WriteSignal.h"

namespace plat {

// Only the low four bits choose; the values 7 to 15, which no case names, offer OK alone, as MB_OK
// does.
std::vector<int> ButtonsOf(uint32_t style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        default: return {IDOK};
    }
}

// A result that no button has is shown as "?".
const char* ButtonName(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "Abort";
        case IDRETRY: return "Retry";
        case IDIGNORE: return "Ignore";
        case IDYES: return "Yes";
        case IDNO: return "No";
        case IDTRYAGAIN: return "Try Again";
        case IDCONTINUE: return "Continue";
        default: return "?";
    }
}

namespace {

// The default-button field counts from zero after the shift: MB_DEFBUTTON2 (0x100) gives index 1,
// the second button. An index past the buttons falls back to the first, so MB_YESNO |
// MB_DEFBUTTON3 gives Yes.
int DefaultButton(uint32_t style) {
    std::vector<int> b = ButtonsOf(style);
    size_t index = (style & MB_DEFMASK) >> 8;
    return index < b.size() ? b[index] : b[0];
}

// Writes the caption in brackets, then the icon's kind when the icon bits name one, then the text:
// 0x34 (MB_YESNO with MB_ICONEXCLAMATION) heads the box "[caption] (warning)". An icon value that
// no case names adds nothing.
void WriteBox(const String& text, const String& caption, uint32_t style) {
    std::string head = caption.ToUtf8();
    const char* kind = "";
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND: kind = "error"; break;
        case MB_ICONQUESTION: kind = "question"; break;
        case MB_ICONEXCLAMATION: kind = "warning"; break;
        case MB_ICONASTERISK: kind = "information"; break;
        default: break;
    }
    std::string out = "[" + head + "]";
    if (*kind) out += std::string(" (") + kind + ")";
    // The texts break their lines with CR LF; a terminal or a log of
    // standard error wants LF alone.
    std::string body = text.ToUtf8();
    std::erase(body, '\r');
    out += "\n" + body + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

// Cancel wins over No, so MB_YESNOCANCEL answers Cancel and MB_YESNO answers No;
// MB_ABORTRETRYIGNORE offers neither and takes its default button, Abort under MB_DEFBUTTON1.
int SafestAnswer(uint32_t style) {
    std::vector<int> b = ButtonsOf(style);
    for (int id : b) {
        if (id == IDCANCEL) return id;
    }
    for (int id : b) {
        if (id == IDNO) return id;
    }
    return DefaultButton(style);
}

int TerminalMessageBox::Show(const String& text, const String& caption, uint32_t style) {
    // Standard error closed early must not end the process.
    const WriteSignalGuard quiet;
    WriteBox(text, caption, style);
    std::vector<int> buttons = ButtonsOf(style);
    if (buttons.size() == 1) {
        std::fputs("Press Enter to continue: ", stderr);
    } else {
        std::string choices;
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (i) choices += ", ";
            choices += std::to_string(i + 1) + " " + ButtonName(buttons[i]);
        }
        // The buttons are numbered from 1 and the default is shown in brackets, e.g. "Choose 1
        // Yes, 2 No [Yes]: ".
        std::fprintf(stderr, "Choose %s [%s]: ", choices.c_str(), ButtonName(DefaultButton(style)));
    }
    std::fflush(stderr);
    for (;;) {
        char line[256];
        // End of input or a read error means nobody can answer, so the safest answer is taken
        // rather than the default.
        if (!std::fgets(line, sizeof line, stdin)) return SafestAnswer(style);
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
        // Enter alone, once trailing spaces and line ends are cut, takes the default button.
        if (s.empty()) return DefaultButton(style);
        // A single digit picks a button by its place from 1; a digit past the last button falls
        // through to the name match, which no button name starts with, so the question is asked
        // again.
        if (s.size() == 1 && s[0] >= '1' && s[0] <= '9') {
            size_t k = static_cast<size_t>(s[0] - '1');
            if (k < buttons.size()) return buttons[k];
        }
        // Otherwise the input must be a case-blind prefix of a button name, tried in the order
        // shown, so the first match wins: under MB_CANCELTRYCONTINUE "c" gives Cancel, never
        // Continue, and "try" gives Try Again.
        for (int id : buttons) {
            std::string name = ButtonName(id);
            if (s.size() <= name.size()) {
                bool match = true;
                for (size_t i = 0; i < s.size(); ++i) {
                    if (ToLower(static_cast<unsigned char>(s[i])) !=
                        ToLower(static_cast<unsigned char>(name[i]))) {
                        match = false;
                        break;
                    }
                }
                if (match) return id;
            }
        }
        // Input that names no button asks again without writing the box anew.
        std::fputs("Please choose one of the buttons: ", stderr);
        std::fflush(stderr);
    }
}

void TerminalMessageBox::Beep(uint32_t) {
    // Standard error closed early must not end the process.
    const WriteSignalGuard quiet;
    // Only the terminal bell; the type argument plays no part.
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

// Never reads input: the box is written and the safest answer returned at once.
int BatchMessageBox::Show(const String& text, const String& caption, uint32_t style) {
    // Standard error closed early must not end the process.
    const WriteSignalGuard quiet;
    WriteBox(text, caption, style);
    int answer = SafestAnswer(style);
    // A one-button box has nothing to choose, so no answer is written for it.
    if (ButtonsOf(style).size() > 1) std::fprintf(stderr, "(answered %s)\n", ButtonName(answer));
    std::fflush(stderr);
    return answer;
}

namespace {

// Reads one line from standard input without its line end; false at the
// end of input. The bytes are taken as UTF-8, stray bytes kept losslessly.
bool ReadTerminalLine(String& line) {
    // Joins fgets chunks until one ends in a newline, so a line longer than the buffer is read
    // whole; a last line without a newline still counts as a line.
    std::string bytes;
    char buffer[512];
    bool any = false;
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        any = true;
        bytes += buffer;
        if (!bytes.empty() && bytes.back() == '\n') break;
    }
    // Only a read that got nothing at all is the end of input; "\r" is cut as well, so a CR LF
    // line end leaves no trace.
    if (!any) return false;
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    line = String::FromUtf8(bytes);
    return true;
}

void WriteUtf8(const String& text) {
    const std::string out = text.ToUtf8();
    std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

int TerminalMessageBox::RunFileDialog(FileDialog& dialog) {
    // Standard error closed early must not end the process.
    const WriteSignalGuard quiet;
    dialog.Open();
    for (;;) {
        std::fputs("[", stderr);
        WriteUtf8(dialog.DisplayTitle());
        std::fputs("]\n  Folder: ", stderr);
        WriteUtf8(dialog.GetFolderPath());
        std::fputs("\n", stderr);
        const auto types = dialog.FilterPairs();
        if (!types.empty()) {
            std::fputs("  Types: ", stderr);
            for (size_t i = 0; i < types.size(); ++i) {
                if (i) std::fputs("; ", stderr);
                WriteUtf8(types[i].first);
                // The pattern too, unless the description shows it already
                // (a folder picker's pattern is only there to match nothing).
                if (!dialog.pickFolder && types[i].first.Find(types[i].second.View()) < 0) {
                    std::fputs(" (", stderr);
                    WriteUtf8(types[i].second);
                    std::fputs(")", stderr);
                }
            }
            std::fputs("\n", stderr);
        }
        String shown = dialog.GetNameText();
        // A folder picker with an empty name box offers its current folder as what Enter alone
        // takes.
        if (shown.IsEmpty() && dialog.pickFolder) shown = dialog.GetFolderPath();
        std::fputs(dialog.pickFolder ? "Folder path" : "File name", stderr);
        if (!shown.IsEmpty()) {
            std::fputs(" [", stderr);
            WriteUtf8(shown);
            std::fputs("]", stderr);
        }
        std::fputs(" (end of input: ", stderr);
        WriteUtf8(FileDialog::PlainLabel(dialog.CancelText()));
        std::fputs("): ", stderr);
        std::fflush(stderr);
        String line;
        // End of input cancels; Enter alone takes the value shown, and with nothing shown the
        // prompt repeats.
        if (!ReadTerminalLine(line)) return IDCANCEL;
        if (line.IsEmpty()) line = shown;
        if (line.IsEmpty()) continue;
        dialog.Select(line);
        // A folder picker follows the selection itself and is ended with
        // its cancel button, as a person using it would.
        if (dialog.pickFolder) return IDCANCEL;
        // An OK the dialog refuses keeps it running, and the next pass prints its folder and name
        // afresh.
        if (dialog.PressOk()) return IDOK;
    }
}

int BatchMessageBox::RunFileDialog(FileDialog& dialog) {
    // Standard error closed early must not end the process.
    const WriteSignalGuard quiet;
    // Nobody can pick a file here, so only the title is noted and the dialog is never opened.
    std::fputs("[", stderr);
    WriteUtf8(dialog.DisplayTitle());
    std::fputs("] (file dialog: answered Cancel)\n", stderr);
    std::fflush(stderr);
    return IDCANCEL;
}

RecordingMessageBox::RecordingMessageBox(std::vector<int> answers)
    : answers_(answers.begin(), answers.end()) {}

int RecordingMessageBox::Show(const String& text, const String& caption, uint32_t style) {
    int answer;
    // An exhausted script counts an overrun and answers at once with the safest button, so a test
    // cannot hang.
    if (answers_.empty()) {
        ++overruns_;
        answer = SafestAnswer(style);
    } else {
        answer = answers_.front();
        answers_.pop_front();
    }
    shown_.push_back({text, caption, style, answer});
    return answer;
}

int RecordingMessageBox::RunFileDialog(FileDialog& dialog) {
    DialogShown shown;
    shown.open = dialog.open;
    shown.pickFolder = dialog.pickFolder;
    shown.title = dialog.DisplayTitle();
    shown.filter = dialog.filter;
    shown.flags = dialog.flags;
    shown.defaultExtension = dialog.defaultExtension;
    shown.fileName = dialog.fileName;
    int answer = IDCANCEL;
    // A kFail first step stands for a dialog that cannot be shown: it is never opened and answers
    // 0, and with no start folder recorded the trail and name text are not kept below.
    if (!steps_.empty() && steps_.front().kind == FileDialogStep::kFail) {
        steps_.pop_front();
        answer = 0;
    } else {
        dialog.Open();
        shown.startFolder = dialog.GetFolderPath();
        shown.okText = dialog.OkText();
        shown.cancelText = dialog.CancelText();
        // Steps are replayed until one ends the dialog; an OK the dialog refuses leaves it running
        // for the next step, and running out of steps counts an overrun and cancels.
        for (bool running = true; running;) {
            if (steps_.empty()) {
                ++overruns_;
                answer = IDCANCEL;
                break;
            }
            const FileDialogStep step = steps_.front();
            steps_.pop_front();
            switch (step.kind) {
                case FileDialogStep::kSelect: dialog.Select(step.text); break;
                case FileDialogStep::kType: dialog.SetNameText(step.text); break;
                case FileDialogStep::kGoTo: dialog.GoToFolder(step.text); break;
                case FileDialogStep::kOk:
                    if (dialog.PressOk()) {
                        answer = IDOK;
                        running = false;
                    }
                    break;
                case FileDialogStep::kCancel:
                    answer = IDCANCEL;
                    running = false;
                    break;
                case FileDialogStep::kFail:
                    answer = 0;
                    running = false;
                    break;
            }
        }
    }
    if (!shown.startFolder.IsEmpty()) {
        shown.trail = dialog.Trail();
        shown.nameText = dialog.GetNameText();
    }
    shown.answer = answer;
    // The path name is read only for an accepted dialog.
    if (answer == IDOK) shown.pathName = dialog.GetPathName();
    dialogs_.push_back(std::move(shown));
    return answer;
}

namespace {
// Set only through SetMessageBoxService; null means the automatic choice below.
MessageBoxService* g_installed = nullptr;
}

// The UI choice and whether standard input and standard error are both terminals are worked out
// once, on the first call that finds no installed service, and kept. A Terminal choice always gets
// the terminal back end; Desktop uses the module's service when it loads with one, else the
// terminal when interactive, else batch.
MessageBoxService& MessageBoxes() {
    if (g_installed) return *g_installed;
    static TerminalMessageBox terminal;
    static BatchMessageBox batch;
    static const UiChoice choice = ChooseUi();
    if (choice == UiChoice::Desktop) {
        if (const DesktopModule* m = Desktop(); m && m->messageBoxes) return *m->messageBoxes;
    }
    static const bool interactive = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
    if (choice == UiChoice::Terminal || (choice == UiChoice::Desktop && interactive)) return terminal;
    return batch;
}

// Returns the previous service so a caller such as ScopedMessageBoxService can put it back.
MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
    MessageBoxService* previous = g_installed;
    g_installed = service;
    return previous;
}

// Written whatever back end is in force, under the same write-signal guard.
void WriteErrorLine(const String& text) {
    const WriteSignalGuard quiet;
    std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
    std::fflush(stderr);
}

int ShowMessageBox(const String& text, const String& caption, uint32_t style) {
    return MessageBoxes().Show(text, caption, style);
}

int RunFileDialog(FileDialog& dialog) {
    return MessageBoxes().RunFileDialog(dialog);
}

}  // namespace plat
