// The debugger's windows on the desktop (Qt offscreen) follow a run through
// a script longer than a screen, as a person steps it with the Step button:
// the Actions pane shows its newest line, the SOURCE window the marked token
// about half-way down; the dialog stands at the lower right of the screen
// and the SOURCE window is a maximised frame.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

#include <functional>
#include <string>

#include "DesktopTestSupport.h"
#include "TempDir.h"
#include "applib/DebugWindows.h"
#include "applib/ShellCore.h"
#include "desktop/DialogWindow.h"
#include "desktop/QtDC.h"
#include "engine/DebugDialog.h"
#include "platform/MessageBox.h"
#include "platform/WindowService.h"

namespace {

using P = aWindowDebugPresenter;

class WindowShell : public aShellApp {
public:
    WindowShell() : aShellApp(aShellSettings::Library()) {}
    void LogMessage(const plat::String&) override {}
    std::unique_ptr<aDebugPresenter> CreateDebugPresenter() override { return std::make_unique<P>(); }
};

desk::DialogWindow* OpenWindow(int templateId) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<desk::DialogWindow*>(w); d && d->isVisible() && d->Model() && d->Model()->Id() == templateId)
            return d;
    return nullptr;
}

// The desktop's windows; at each pause of the debugger the test acts on
// them as a person would (`atPause` is told how many pauses there were).
class PausingWindows : public desk::QtWindows {
public:
    void Pump() override {
        QtWindows::Pump();
        desk::DialogWindow* debug = OpenWindow(101);
        desk::DialogWindow* source = OpenWindow(102);
        if (!debug || !source) return;
        const plat::Window* label = debug->Model()->Item(P::kPausedLabel);
        if (!label || !label->IsVisible()) return;
        atPause(*debug, *source, ++pauses);
    }
    std::function<void(desk::DialogWindow&, desk::DialogWindow&, int)> atPause;
    int pauses = 0;
};

void Press(desk::DialogWindow& window, int id) {
    auto* button = qobject_cast<QAbstractButton*>(window.Control(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// A script with a long comment at its head, so its statements lie below
// the first screen of the SOURCE window. Its lines end in CR LF, which the
// view's document counts as one character.
std::string LongScript() {
    std::string s = "[* follow.miv: a script longer than a screen.\r\n\r\n";
    for (int i = 1; i <= 40; ++i)
        s += "   Line " + std::to_string(i) + " of the comment that heads the script; the statements follow it.\r\n";
    s += "*]\r\nnew_dict \"follow\" 10;\r\ntotal := 0;\r\n";
    for (int i = 1; i <= 60; ++i) s += "total := ( total + " + std::to_string(i) + " );\r\n";
    s += "total;\r\n";
    return s;
}

class DebugWindowsFollow : public xmivtest::TempDirTest {
protected:
    DebugWindowsFollow() { desktest::EnsureApp(); }
    ~DebugWindowsFollow() override {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PausingWindows windows;
    plat::ScopedWindowService scopedWindows{&windows};
    plat::RecordingMessageBox boxes;
    plat::ScopedMessageBoxService scopedBoxes{&boxes};
};

}  // namespace

TEST_F(DebugWindowsFollow, AfterThirtyStepsTheNewestLineAndTheMarkAreInView) {
    Put("follow.miv", LongScript());
    WindowShell shell;
    shell.ConnectEngine();
    shell.SetDebug(true);
    constexpr int kSteps = 30;
    bool looked = false;
    windows.atPause = [&](desk::DialogWindow& debug, desk::DialogWindow& source, int pause) {
        if (pause <= kSteps) {
            Press(debug, P::kStep);
            return;
        }
        if (looked) {
            Press(debug, P::kContinue);
            return;
        }
        looked = true;
        // The Actions pane: the whole trace, scrolled to its end, with the
        // newest line in view.
        auto* actions = qobject_cast<QPlainTextEdit*>(debug.Control(P::kActions));
        ASSERT_NE(actions, nullptr);
        QString trace = desk::ToQString(shell.GetDebugDialog()->GetTraceText().View());
        trace.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        EXPECT_EQ(actions->toPlainText(), trace);
        const QScrollBar* bar = actions->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0) << "the trace should be longer than the pane";
        EXPECT_EQ(bar->value(), bar->maximum());
        const QTextBlock newest = actions->document()->findBlockByNumber(actions->document()->blockCount() - 2);
        const QRect newestAt = actions->cursorRect(QTextCursor(newest));
        EXPECT_TRUE(actions->viewport()->rect().contains(newestAt.center()))
            << newest.text().toStdString() << " at " << newestAt.top();
        // The SOURCE window: the marked token (bold) far down the text,
        // about half-way down the view.
        auto* view = qobject_cast<QTextBrowser*>(source.Control(P::kSourceText));
        ASSERT_NE(view, nullptr);
        const int mark = P::MarkPosition(shell.GetTraceViewer());
        QTextCursor at(view->document());
        at.setPosition(mark + 1);
        EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold) << "no mark at " << mark;
        EXPECT_EQ(at.charFormat().background().color(), QColor(0xD7, 0xD7, 0xD7));
        at.setPosition(mark);
        const QRect markAt = view->cursorRect(at);
        const int height = view->viewport()->height();
        EXPECT_GT(at.blockNumber(), 45) << "the mark should lie below the first screen";
        EXPECT_GT(view->verticalScrollBar()->value(), 0);
        EXPECT_GE(markAt.top(), height / 4) << "mark at " << markAt.top() << " of " << height;
        EXPECT_LE(markAt.bottom(), height * 3 / 4) << "mark at " << markAt.top() << " of " << height;
        // Where the windows stand.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(debug.frameGeometry().topLeft(),
                  QPoint(screen.width() - debug.width() - 20, screen.height() - debug.height() - 50));
        EXPECT_TRUE(source.isMaximized());
        EXPECT_EQ(source.frameGeometry().size(), QGuiApplication::primaryScreen()->availableGeometry().size());
        EXPECT_EQ(view->geometry(), source.rect());
        desktest::KeepScreen(debug, "debug-window.png");
        desktest::KeepScreen(source, "debug-source.png");
        Press(debug, P::kContinue);
    };
    EXPECT_EQ(shell.RunScriptFile(Path("follow.miv"), nullptr), 0u);
    EXPECT_TRUE(looked) << "the run paused only " << windows.pauses << " times";
    shell.SetDebug(false);
}
