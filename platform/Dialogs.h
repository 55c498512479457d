// Modal dialogs as models. A dialog is a caption and a list of controls by
// id (buttons, static texts, group boxes); all its logic lives with its
// owner, which builds the model, runs it and reads which button ended it.
// A back end only presents the model and answers with a button id:
//   - terminal (standard input and standard error are terminals): prints
//     the dialog on standard error and asks for one of its buttons;
//   - batch (otherwise): prints the dialog on standard error and takes the
//     safest answer (Cancel where offered, else the default button, else
//     the first button), so nothing waits for a person who is not there;
//   - recording (tests): records every dialog run and answers from a
//     script of answers; running out of answers counts as an overrun and
//     takes the safest answer, so no test can hang.
// XMIV_UI=terminal or XMIV_UI=batch overrides the automatic choice.
#pragma once

#include <deque>
#include <vector>

#include "platform/String.h"

namespace plat {

struct DialogControl {
    enum Kind { kButton, kStatic, kGroup, kIcon };
    int id = 0;
    Kind kind = kStatic;
    String text;
    bool visible = true;
    bool isDefault = false;
    String tip;  // tooltip text
};

class DialogModel {
public:
    String caption;
    std::vector<DialogControl> controls;

    DialogControl& Add(int id, DialogControl::Kind kind, const String& text);
    // The control with the id, or null.
    DialogControl* Find(int id);
    const DialogControl* Find(int id) const;
    // The visible buttons in order.
    std::vector<const DialogControl*> Buttons() const;
    // The answer when nobody can answer (IDCANCEL 2 where a visible button
    // 2 exists, else the default button, else the first one, else 2).
    int SafestAnswer() const;
    // The dialog as plain text: caption, then every visible text, one per
    // line (labels and values of one row joined by the caller's order).
    String ToText() const;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // Runs the dialog modally; answers the id of the button that ended it
    // (IDCANCEL for a close request).
    virtual int RunModal(const DialogModel& dialog) = 0;
};

class TerminalDialogs : public DialogService {
public:
    int RunModal(const DialogModel& dialog) override;
};

class BatchDialogs : public DialogService {
public:
    int RunModal(const DialogModel& dialog) override;
};

class RecordingDialogs : public DialogService {
public:
    explicit RecordingDialogs(std::vector<int> answers = {});
    int RunModal(const DialogModel& dialog) override;
    void AddAnswer(int answer) { answers_.push_back(answer); }
    const std::vector<DialogModel>& Shown() const { return shown_; }
    int Overruns() const { return overruns_; }

private:
    std::deque<int> answers_;
    std::vector<DialogModel> shown_;
    int overruns_ = 0;
};

// The service in force: the one installed, else the automatic choice.
DialogService& Dialogs();
// Installs a service (null restores the automatic choice); returns the
// previous installed one.
DialogService* SetDialogService(DialogService* service);

class ScopedDialogService {
public:
    explicit ScopedDialogService(DialogService* service) : previous_(SetDialogService(service)) {}
    ~ScopedDialogService() { SetDialogService(previous_); }
    ScopedDialogService(const ScopedDialogService&) = delete;
    ScopedDialogService& operator=(const ScopedDialogService&) = delete;

private:
    DialogService* previous_;
};

}  // namespace plat
