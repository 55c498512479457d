// The desktop presenter of a dialog model: a QDialog laid out from the
// model's controls (pixel rectangles from the template's dialog units), one
// widget per control. What the person does becomes the model's Command and
// Notify calls; every change of the model reaches the widgets through the
// observers. Owner-drawn buttons and painted labels are drawn by the model's
// own handlers through a QtDC. A read-only multi-line edit whose text grows
// is appended to, not replaced, and scroll requests of the model are carried
// out once each.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

#include <map>
#include <vector>

#include "desktop/Autopilot.h"
#include "platform/Window.h"

class QPlainTextEdit;
class QTextBrowser;

namespace desk {

class DialogWindow : public QDialog {
public:
    explicit DialogWindow(plat::Dialog& model, QWidget* parent = nullptr);
    ~DialogWindow() override;

    plat::Dialog* Model() const { return model_; }
    QWidget* Control(int id) const;
    // Carries out one autopilot step (or a test's action) on this window.
    bool Perform(const Step& step);
    // Runs the model modally in this window; its result.
    int RunModal();
    // Pushes every model state into the widgets.
    void SyncAll();
    // Shows the window where and as its model asks: at the model's position
    // when it is placed, maximised with WS_MAXIMIZE.
    void Present();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Build();
    void Sync(plat::Window& w);
    void OnEnded();
    void Detach();
    // Syncs a control once the event being handled is done.
    void SyncLater(int id);
    // A multi-line edit's text, and the model's scroll requests.
    void ShowEditText(plat::Window& w, QPlainTextEdit& edit);
    // A rich edit's document: read again when its text changed, and when
    // only formats changed, those runs formatted again.
    void ShowRichText(plat::Window& w, QTextBrowser& view);
    void ApplyScroll(plat::Window& w, QWidget* widget);

    // What each text control shows of its model: the text last put in (a
    // read-only edit), and the scroll requests carried out.
    struct Shown {
        plat::String text;
        uint32_t scrolls = 0;
    };
    std::map<int, Shown> shown_;
    // Controls that fill a resizable window's client area.
    std::vector<QWidget*> fill_;

    plat::Dialog* model_;
    std::map<int, QWidget*> widgets_;
    std::function<void(plat::Dialog&)> previousEnded_;
    QPointer<QEventLoop> loop_;
    bool syncing_ = false;
    bool ended_ = false;
    int inSignal_ = 0;  // depth of model calls made from a widget's signal
};

}  // namespace desk
