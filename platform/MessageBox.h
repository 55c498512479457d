// The user-interface service: message boxes and file dialogs. The style
// bits, option flags and button results keep the values that stored scripts
// and callers know. One of three back ends answers: terminal (a person at a
// terminal), batch (nobody there: the safest answer is taken, a file dialog
// is cancelled at once) and recording (tests: it answers from a script and
// never waits). File dialogs are models (platform/FileDialog.h) that every
// back end presents in its own way.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileDialog.h"
#include "platform/String.h"

namespace plat {

// Buttons (low four bits of the style).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_CANCELTRYCONTINUE = 0x6;
constexpr uint32_t MB_TYPEMASK = 0xF;
// Icons.
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONSTOP = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_ICONMASK = 0xF0;
// Default button.
constexpr uint32_t MB_DEFBUTTON1 = 0x000;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_DEFBUTTON4 = 0x300;
constexpr uint32_t MB_DEFMASK = 0xF00;
// Modality and placement.
constexpr uint32_t MB_APPLMODAL = 0x0000;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_TASKMODAL = 0x2000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_TOPMOST = 0x40000;

// Results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// The buttons a style offers, in the order they are shown.
std::vector<int> ButtonsOf(uint32_t style);
// The text of a button result ("OK", "Cancel", ...).
const char* ButtonName(int id);
// The answer taken when nobody can answer: Cancel where offered, else No,
// else the default button.
int SafestAnswer(uint32_t style);

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int Show(const String& text, const String& caption, uint32_t style) = 0;
    virtual void Beep(uint32_t type) { (void)type; }
    // Runs a file dialog until the user ends it: IDOK (the path is the
    // dialog's GetPathName()), IDCANCEL, or 0 when no dialog can be shown.
    // The base shows none.
    virtual int RunFileDialog(FileDialog& dialog) {
        (void)dialog;
        return 0;
    }
    // True when nobody is asked: every box takes its safest answer at once.
    virtual bool AnswersAlone() const { return false; }
};

// Writes the box to standard error and asks on the terminal for a button.
// A file dialog shows its title, folder and file types and asks for a path
// (Enter alone takes the one shown; end of input cancels).
class TerminalMessageBox : public MessageBoxService {
public:
    int Show(const String& text, const String& caption, uint32_t style) override;
    void Beep(uint32_t type) override;
    int RunFileDialog(FileDialog& dialog) override;
};

// Writes the box to standard error and takes the safest answer; a file
// dialog is noted there and cancelled at once.
class BatchMessageBox : public MessageBoxService {
public:
    int Show(const String& text, const String& caption, uint32_t style) override;
    int RunFileDialog(FileDialog& dialog) override;
    bool AnswersAlone() const override { return true; }
};

// One user step of a recorded file dialog.
struct FileDialogStep {
    enum Kind {
        kSelect,  // select a name in the listing: FileDialog::Select
        kType,    // type a name into the file-name box (no notification)
        kGoTo,    // go into a folder: FileDialog::GoToFolder
        kOk,      // press OK: ends the dialog when the name is accepted
        kCancel,  // press the cancel button: ends the dialog with IDCANCEL
        kFail,    // the dialog cannot be shown (first step) or breaks down: 0
    };
    Kind kind;
    String text;

    static FileDialogStep Select(const String& name) { return {kSelect, name}; }
    static FileDialogStep Type(const String& name) { return {kType, name}; }
    static FileDialogStep GoTo(const String& folder) { return {kGoTo, folder}; }
    static FileDialogStep Ok() { return {kOk, String()}; }
    static FileDialogStep Cancel() { return {kCancel, String()}; }
    static FileDialogStep Fail() { return {kFail, String()}; }
};

// Records every box and file dialog and answers from scripts: button
// answers for boxes, user steps for file dialogs. A box or dialog met when
// its script is exhausted is a test failure: it is counted in Overruns()
// and answered at once (the safest button; Cancel), so no test can hang.
class RecordingMessageBox : public MessageBoxService {
public:
    struct Shown {
        String text;
        String caption;
        uint32_t style;
        int answer;
    };
    // One run of a file dialog as it was shown and ended.
    struct DialogShown {
        bool open = true;
        bool pickFolder = false;
        String title;          // as displayed
        String okText;         // button texts after the dialog's initialisation
        String cancelText;
        String filter;
        uint32_t flags = 0;
        String defaultExtension;
        String fileName;       // the initial name
        String startFolder;    // the folder it opened on (empty when not opened)
        String nameText;       // the file-name box when it ended
        std::vector<String> trail;  // FileDialog::Trail()
        int answer = 0;
        String pathName;       // the accepted path name (IDOK)
    };
    explicit RecordingMessageBox(std::vector<int> answers = {});
    int Show(const String& text, const String& caption, uint32_t style) override;
    void Beep(uint32_t type) override { beeps_.push_back(type); }
    int RunFileDialog(FileDialog& dialog) override;
    void AddAnswer(int answer) { answers_.push_back(answer); }
    void AddSteps(std::initializer_list<FileDialogStep> steps) {
        steps_.insert(steps_.end(), steps.begin(), steps.end());
    }
    const std::vector<Shown>& Boxes() const { return shown_; }
    const std::vector<DialogShown>& Dialogs() const { return dialogs_; }
    const std::vector<uint32_t>& Beeps() const { return beeps_; }
    int Overruns() const { return overruns_; }
    // Steps not used yet.
    size_t PendingSteps() const { return steps_.size(); }

private:
    std::deque<int> answers_;
    std::deque<FileDialogStep> steps_;
    std::vector<Shown> shown_;
    std::vector<DialogShown> dialogs_;
    std::vector<uint32_t> beeps_;
    int overruns_ = 0;
};

// The service in force: the one installed, else the desktop module's when
// the desktop is chosen and loads (platform/Desktop.h), else terminal when
// standard input and standard error are terminals (or XMIV_UI=terminal),
// else batch.
MessageBoxService& MessageBoxes();
// Installs a service (null restores the automatic choice); returns the
// previous installed one.
MessageBoxService* SetMessageBoxService(MessageBoxService* service);

// Shorthand for MessageBoxes().Show(...).
int ShowMessageBox(const String& text, const String& caption, uint32_t style);
// Shorthand for MessageBoxes().RunFileDialog(...).
int RunFileDialog(FileDialog& dialog);
// Writes one line to standard error, where the batch back end shows its
// boxes: for what a user who cannot answer must still learn.
void WriteErrorLine(const String& text);

// Installs a service for the lifetime of a scope (tests).
class ScopedMessageBoxService {
public:
    explicit ScopedMessageBoxService(MessageBoxService* service)
        : previous_(SetMessageBoxService(service)) {}
    ~ScopedMessageBoxService() { SetMessageBoxService(previous_); }
    ScopedMessageBoxService(const ScopedMessageBoxService&) = delete;
    ScopedMessageBoxService& operator=(const ScopedMessageBoxService&) = delete;

private:
    MessageBoxService* previous_;
};

}  // namespace plat
