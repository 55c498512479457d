// The window part of the user-interface service: how a dialog model is
// shown. Back ends: batch (nobody there: the dialog ends at once with
// Cancel), terminal (the dialog's texts are printed and its buttons offered
// by number), recording (tests: steps act on the dialog in turn; a dialog
// still open when the steps run out is an overrun and ends with Cancel, so
// no test can hang) and the desktop module's real windows.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/Window.h"

namespace plat {

class WindowService {
public:
    virtual ~WindowService() = default;
    // Shows the dialog until it ends; its result.
    virtual int RunModal(Dialog& dialog) = 0;
    // Shows the dialog without waiting; it stays until it ends (the model
    // ends it, or the person closes it). False when this back end cannot
    // show windows that stay.
    virtual bool ShowModeless(Dialog& dialog) { (void)dialog; return false; }
    // Handles what is pending for the windows shown (pump what is pending).
    virtual void Pump() {}
    // The size of the screen the windows appear on, in pixels; 0 by 0 when
    // this back end has none.
    virtual Size ScreenSize() const { return Size{}; }
    // Whether this back end makes windows that a script's own dialog can
    // live in (the batch and terminal back ends cannot: such a dialog is
    // never created).
    virtual bool MakesWindows() const { return true; }
};

class BatchWindows : public WindowService {
public:
    int RunModal(Dialog& dialog) override;
    bool MakesWindows() const override { return false; }
};

class TerminalWindows : public WindowService {
public:
    int RunModal(Dialog& dialog) override;
    bool MakesWindows() const override { return false; }
};

class RecordingWindows : public WindowService {
public:
    using Step = std::function<void(Dialog&)>;
    struct Shown {
        int id;
        String caption;
        int result;
        bool modeless;
    };
    void AddStep(Step step) { steps_.push_back(std::move(step)); }
    // Shorthands: a click on a control, text typed into an edit.
    void AddClick(int id);
    void AddText(int id, const String& text);
    int RunModal(Dialog& dialog) override;
    bool ShowModeless(Dialog& dialog) override;
    const std::vector<Shown>& Dialogs() const { return shown_; }
    int Overruns() const { return overruns_; }

private:
    std::deque<Step> steps_;
    std::vector<Shown> shown_;
    int overruns_ = 0;
};

// The service in force: the one installed, else the desktop module's when
// the desktop is chosen and it loads, else terminal when standard input and
// standard error are terminals, else batch.
WindowService& Windows();
WindowService* SetWindowService(WindowService* service);
// Whether the service in force shows real windows (the desktop module's).
// Loads the module when the desktop is chosen: ask only when a window is
// about to be shown.
bool WindowsAreDesktop();

class ScopedWindowService {
public:
    explicit ScopedWindowService(WindowService* service) : previous_(SetWindowService(service)) {}
    ~ScopedWindowService() { SetWindowService(previous_); }
    ScopedWindowService(const ScopedWindowService&) = delete;
    ScopedWindowService& operator=(const ScopedWindowService&) = delete;

private:
    WindowService* previous_;
};

}  // namespace plat
