/*
 * Runs dialog models through a replaceable back end. DialogModel derives the visible buttons, the
 * plain text and a safest answer; the terminal and batch back ends print that text and the button
 * labels on standard error, the terminal one then reading a choice from standard input, and the
 * recording one copies each dialog and answers from a queue. Dialogs() gives the installed
 * service, else a back end chosen once per process.
 */
#include "platform/Dialogs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/MessageBox.h"

namespace plat {

// The reference points into controls, and a later Add may move the vector's storage, so finish
// with it before the next Add.
DialogControl& DialogModel::Add(int id, DialogControl::Kind kind, const String& text) {
    DialogControl control;
    control.id = id;
    control.kind = kind;
    control.text = text;
    controls.push_back(control);
    return controls.back();
}

DialogControl* DialogModel::Find(int id) {
    for (DialogControl& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

const DialogControl* DialogModel::Find(int id) const {
    return const_cast<DialogModel*>(this)->Find(id);
}

std::vector<const DialogControl*> DialogModel::Buttons() const {
    std::vector<const DialogControl*> buttons;
    for (const DialogControl& c : controls)
        if (c.kind == DialogControl::kButton && c.visible) buttons.push_back(&c);
    return buttons;
}

// Cancel wins over any default. Buttons OK and Cancel, with OK as the default, answer IDCANCEL.
// Buttons 6 and 7, with 7 as the default, answer 7. Without a default the first button answers,
// and without buttons the answer is IDCANCEL.
int DialogModel::SafestAnswer() const {
    const auto buttons = Buttons();
    for (const DialogControl* b : buttons)
        if (b->id == IDCANCEL) return IDCANCEL;
    for (const DialogControl* b : buttons)
        if (b->isDefault) return b->id;
    return buttons.empty() ? IDCANCEL : buttons.front()->id;
}

String DialogModel::ToText() const {
    String text = caption;
    for (const DialogControl& c : controls) {
        if (!c.visible || c.text.IsEmpty()) continue;
        if (c.kind == DialogControl::kStatic || c.kind == DialogControl::kGroup) {
            text += u"\n";
            text += c.text;
        }
    }
    return text;
}

namespace {

// A button's text without its "&" marks.
std::string ButtonLabel(const DialogControl& button) {
    String label = button.text;
    label.Replace(u"&", u"");
    return label.ToUtf8();
}

void PrintDialog(const DialogModel& dialog) {
    // It is written with one call and flushed, so the dialog shows before the prompt waits on
    // standard input.
    std::string out = "[" + dialog.ToText().ToUtf8() + "]\n";
    for (const DialogControl* b : dialog.Buttons()) out += "  <" + ButtonLabel(*b) + ">";
    out += "\n";
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

int TerminalDialogs::RunModal(const DialogModel& dialog) {
    PrintDialog(dialog);
    const auto buttons = dialog.Buttons();
    if (buttons.empty()) return IDCANCEL;
    for (;;) {
        std::fputs("? ", stderr);
        std::fflush(stderr);
        std::string line;
        // At end of input it answers as batch mode does, so a closed input never loops.
        if (!std::getline(std::cin, line)) return dialog.SafestAnswer();
        for (const DialogControl* b : buttons) {
            const std::string label = ButtonLabel(*b);
            // A line matches a whole label in any case, or is one letter matching a label's first
            // letter. The first button in order wins, and any other line asks again.
            if (strcasecmp(label.c_str(), line.c_str()) == 0 ||
                (line.size() == 1 && !label.empty() &&
                 std::tolower(static_cast<unsigned char>(label[0])) ==
                     std::tolower(static_cast<unsigned char>(line[0]))))
                return b->id;
        }
    }
}

int BatchDialogs::RunModal(const DialogModel& dialog) {
    PrintDialog(dialog);
    return dialog.SafestAnswer();
}

RecordingDialogs::RecordingDialogs(std::vector<int> answers)
    : answers_(answers.begin(), answers.end()) {}

int RecordingDialogs::RunModal(const DialogModel& dialog) {
    // The dialog is recorded before answering, so overruns are kept too. A scripted answer is
    // returned even when no button has that id.
    shown_.push_back(dialog);
    if (answers_.empty()) {
        ++overruns_;
        return dialog.SafestAnswer();
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

namespace {
DialogService* g_installed = nullptr;
}

DialogService& Dialogs() {
    if (g_installed) return *g_installed;
    static TerminalDialogs terminal;
    static BatchDialogs batch;
    // This is decided once per process, so later changes to XMIV_UI or to the streams go unseen.
    static const bool interactive = [] {
        const char* ui = std::getenv("XMIV_UI");
        if (ui && std::strcmp(ui, "batch") == 0) return false;
        if (ui && std::strcmp(ui, "terminal") == 0) return true;
        return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
    }();
    if (interactive) return terminal;
    return batch;
}

DialogService* SetDialogService(DialogService* service) {
    DialogService* previous = g_installed;
    g_installed = service;
    return previous;
}

}  // namespace plat
