// The desktop back end's services: message boxes and file dialogs, and the
// window service that shows dialog models as real windows. They need a
// QApplication (EnsureApplication) and run on the thread that made it.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/Autopilot.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/WindowService.h"

namespace desk {

class DialogWindow;

// The platforms Qt may use here, in the form of its -platform option
// ("name[:arguments]" separated by ";"): those QT_QPA_PLATFORM names, else
// the session's X or Wayland display, each kept only when Qt can make it
// (its plugin is there; a display answers and takes a client). Empty when
// none is left.
QByteArray UsablePlatforms();
// Whether Qt can show windows here: a QApplication exists, or a platform
// is usable. Checked before a QApplication is made, since Qt ends the
// process when it cannot make its platform.
bool CanServe();
// Makes the one QApplication of the process when there is none yet.
void EnsureApplication();

class QtMessageBoxes : public plat::MessageBoxService {
public:
    int Show(const plat::String& text, const plat::String& caption, uint32_t style) override;
    void Beep(uint32_t type) override;
    int RunFileDialog(plat::FileDialog& dialog) override;
};

class QtWindows : public plat::WindowService {
public:
    int RunModal(plat::Dialog& dialog) override;
    bool ShowModeless(plat::Dialog& dialog) override;
    // Handles waiting events; under the autopilot it then plays one step
    // into the open modeless windows (see PlayModelessStep).
    void Pump() override;
    // The primary screen's size.
    plat::Size ScreenSize() const override;

private:
    // One autopilot step for the modeless windows, so a loop that pumps
    // while it waits (the debugger's pause) is driven one step per pass. A
    // step goes to the first window that has its control (grab, close and
    // steps without a control to the first window; grab saves the other
    // windows beside it as PATH-2.png, PATH-3.png, ...). When the steps run
    // out, each window is closed once, so nothing waits for a person.
    void PlayModelessStep();
    std::vector<QPointer<DialogWindow>> modeless_;
    bool modelessClosed_ = false;
};

// The window of a message box: the style's buttons, their results by id.
// Hands back the result of the button pressed.
int RunMessageBox(const plat::String& text, const plat::String& caption, uint32_t style,
                  std::function<void(QDialog&)> shown = nullptr);
// The file dialog window over the model.
class FileDialogWindow : public QDialog {
public:
    explicit FileDialogWindow(plat::FileDialog& model, QWidget* parent = nullptr);
    void Refresh();
    // Autopilot and test actions: click=1 (OK) / 2 (Cancel), text=1152:name,
    // select=ROW of the listing (a folder is entered, a file selected).
    bool Perform(const Step& step);
    int RunModal();
    QListWidget* Listing() const { return list_; }
    QLineEdit* NameBox() const { return name_; }

private:
    void Activate(int row, bool enter);
    void PressOk();

    plat::FileDialog& model_;
    QLabel* folder_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* types_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int result_ = 0;
    bool refreshing_ = false;
};

}  // namespace desk
