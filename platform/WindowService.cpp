// The batch, terminal and recording back ends of the window service, and
// the choice of the service in force.
#include "platform/WindowService.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/Desktop.h"
#include "platform/WriteSignal.h"

namespace plat {

namespace {

// Prints the caption in brackets, then each visible, non-empty static, edit or group-box text,
// indented and with its prefix stripped. The text is built first and written with one fwrite.
void WriteDialog(const Dialog& dialog) {
    // Standard error closed early must not end the process.
    const WriteSignalGuard quiet;
    std::string out = "[" + dialog.GetText().ToUtf8() + "]\n";
    for (const auto& c : dialog.Children()) {
        if (!c->IsVisible() || c->GetText().IsEmpty()) continue;
        if (c->Kind() == ControlKind::Static || c->Kind() == ControlKind::Edit ||
            c->Kind() == ControlKind::GroupBox) {
            out += "  " + StripPrefix(c->GetText().View()).ToUtf8() + "\n";
        }
    }
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

// Close() goes through Command(2), so the model's command handler sees the cancel. If that handler
// keeps the dialog open, EndDialog(2) ends it anyway.
int BatchWindows::RunModal(Dialog& dialog) {
    dialog.Init();
    WriteDialog(dialog);
    // Nobody is there to choose: the dialog is cancelled.
    dialog.Close();
    if (!dialog.Ended()) dialog.EndDialog(2);
    return dialog.Result();
}

// Each round prints the dialog again, since a command may change its texts. Only enabled, visible
// buttons are offered, numbered from 1. Input that atoi reads as 0 or out of range simply asks
// again. End of input or a read failure cancels, as in batch mode.
int TerminalWindows::RunModal(Dialog& dialog) {
    // Standard error closed early must not end the process.
    const WriteSignalGuard quiet;
    dialog.Init();
    while (!dialog.Ended()) {
        WriteDialog(dialog);
        std::vector<Window*> buttons;
        for (const auto& c : dialog.Children()) {
            if (c->Kind() == ControlKind::Button && c->IsVisible() && c->IsEnabled()) buttons.push_back(c.get());
        }
        std::string choices;
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (i) choices += ", ";
            choices += std::to_string(i + 1) + " " + StripPrefix(buttons[i]->GetText().View()).ToUtf8();
        }
        std::fprintf(stderr, "Choose %s: ", choices.c_str());
        std::fflush(stderr);
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) {
            dialog.Close();
            if (!dialog.Ended()) dialog.EndDialog(2);
            break;
        }
        int k = std::atoi(line);
        if (k >= 1 && static_cast<size_t>(k) <= buttons.size()) dialog.Command(buttons[k - 1]->Id());
    }
    return dialog.Result();
}

void RecordingWindows::AddClick(int id) {
    AddStep([id](Dialog& d) { d.Command(id); });
}

// Sets the text, then sends EN_CHANGE, as a person's typing would.
void RecordingWindows::AddText(int id, const String& text) {
    AddStep([id, text](Dialog& d) {
        d.SetItemText(id, text);
        d.Notify(id, EN_CHANGE);
    });
}

// The entry is kept by index, because a step that opens a nested modal dialog pushes onto shown_
// and may move its storage. Steps come one at a time from the shared queue, so a nested dialog
// takes the steps after the one that opened it. An empty queue with the dialog still open counts
// an overrun and cancels with 2.
int RecordingWindows::RunModal(Dialog& dialog) {
    dialog.Init();
    size_t index = shown_.size();
    shown_.push_back({dialog.Id(), dialog.GetText(), 0, false});
    while (!dialog.Ended()) {
        if (steps_.empty()) {
            ++overruns_;
            dialog.EndDialog(2);
            break;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(dialog);
    }
    shown_[index].result = dialog.Result();
    return dialog.Result();
}

// Recorded as modeless with result 0; no queued steps run.
bool RecordingWindows::ShowModeless(Dialog& dialog) {
    dialog.Init();
    shown_.push_back({dialog.Id(), dialog.GetText(), 0, true});
    return true;
}

namespace {
WindowService* g_installed = nullptr;
}

// An installed service always wins. The UI choice is made once and cached. Desktop falls back to
// the terminal only when both stdin and stderr are terminals, and otherwise to batch.
WindowService& Windows() {
    if (g_installed) return *g_installed;
    static TerminalWindows terminal;
    static BatchWindows batch;
    static const UiChoice choice = ChooseUi();
    if (choice == UiChoice::Desktop) {
        if (const DesktopModule* m = Desktop(); m && m->windows) return *m->windows;
    }
    if (choice == UiChoice::Terminal ||
        (choice == UiChoice::Desktop && isatty(STDIN_FILENO) && isatty(STDERR_FILENO)))
        return terminal;
    return batch;
}

bool WindowsAreDesktop() {
    if (g_installed) return false;
    if (ChooseUi() != UiChoice::Desktop) return false;
    const DesktopModule* m = Desktop();
    return m && m->windows;
}

// Returns the previous service so a caller can put it back; null returns to the chosen service.
WindowService* SetWindowService(WindowService* service) {
    WindowService* previous = g_installed;
    g_installed = service;
    return previous;
}

// Looks up the service on each call, so a service installed later applies.
int Dialog::DoModal() { return Windows().RunModal(*this); }

}  // namespace plat
