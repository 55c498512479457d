// Steps that drive the windows without a person, for tests that start the
// programs as processes and for the pictures in docs/screens/. They come
// from XMIV_DESKTOP_STEPS, separated by ";":
//   click=ID          presses the control (a message box: the button with that result)
//   text=ID:VALUE     types the value into the edit (file dialogs: 1152 is the name box)
//   select=ID:ROW     selects a row of a list (a file dialog's listing: ID 0)
//   enter=ID:ROW      a file dialog: opens the row (enters a folder, takes a file)
//   check=ID:ROW      toggles the check box of a list row
//   grab=PATH         saves a picture of the window as PNG
//   close             closes the window (its close box)
// Each window takes steps when it is shown, one after the other, until it
// ends; a window that opens another hands the following steps to it. Once
// the steps are set, a window still open when they run out is closed (a
// message box takes its safest answer), so a test never waits forever.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace desk {

struct Step {
    QString verb;
    int id = 0;
    QString value;
};

// Whether steps were set for this process.
bool AutopilotActive();
// Takes the next step; false when there is none left.
bool NextStep(Step& step);
// Sets the steps (tests in-process); an empty text ends the autopilot.
void SetSteps(const QString& steps);
// Runs the steps for a window just shown: perform(step) returns true when
// it handled the step; ended() tells whether the window has ended;
// exhausted() closes the window when the steps run out.
void RunStepsLater(QWidget* window, std::function<bool(const Step&)> perform, std::function<bool()> ended,
                   std::function<void()> exhausted);
// Saves a picture of the widget; false when it cannot be written.
bool GrabTo(QWidget* widget, const QString& path);

}  // namespace desk
