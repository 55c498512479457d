// The debugger's window presenter as models: where the "MIV Debug" dialog
// stands, the SOURCE window's frame, the caption of the Do command's
// messages, and what the presenter asks of the panes while a run is traced
// (the actions field grows at its end and follows its last line; the
// SOURCE view scrolls to the mark).
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "TempDir.h"
#include "applib/DebugWindows.h"
#include "applib/ShellCore.h"
#include "engine/DebugDialog.h"
#include "platform/MessageBox.h"
#include "platform/Program.h"
#include "platform/WindowService.h"

namespace {

class WindowShell : public aShellApp {
public:
    WindowShell() : aShellApp(aShellSettings::Library()) {}
    void LogMessage(const plat::String&) override {}
    std::unique_ptr<aDebugPresenter> CreateDebugPresenter() override {
        return std::make_unique<aWindowDebugPresenter>();
    }
};

// Modeless windows on a screen of a given size; each pause of the debugger
// plays the next action, and Continue when none is left.
class ScreenWindows : public plat::RecordingWindows {
public:
    bool ShowModeless(plat::Dialog& dialog) override {
        RecordingWindows::ShowModeless(dialog);
        if (dialog.Id() == 101) debug = &dialog;
        if (dialog.Id() == 102) viewer = &dialog;
        return true;
    }
    void Pump() override {
        if (debug == nullptr || debug->Ended()) return;
        const plat::Window* label = debug->Item(aWindowDebugPresenter::kPausedLabel);
        if (label == nullptr || !label->IsVisible()) return;
        if (actions.empty()) {
            debug->Command(aWindowDebugPresenter::kContinue);
            return;
        }
        auto next = std::move(actions.front());
        actions.pop_front();
        next(*debug);
    }
    plat::Size ScreenSize() const override { return screen; }
    plat::Size screen;
    std::deque<std::function<void(plat::Dialog&)>> actions;
    plat::Dialog* debug = nullptr;
    plat::Dialog* viewer = nullptr;
};

class DebugWindowsModel : public xmivtest::TempDirTest {
protected:
    ScreenWindows windows;
    plat::ScopedWindowService scopedWindows{&windows};
    plat::RecordingMessageBox boxes{{plat::IDOK, plat::IDOK}};
    plat::ScopedMessageBoxService scopedBoxes{&boxes};
};

}  // namespace

TEST_F(DebugWindowsModel, TheDialogStandsAtTheLowerRightAndTheSourceIsAMaximisedFrame) {
    windows.screen = plat::Size{1920, 1080};
    WindowShell shell;
    shell.ConnectEngine();
    shell.SetDebug(true);
    ASSERT_NE(windows.debug, nullptr);
    ASSERT_NE(windows.viewer, nullptr);
    const plat::Rect debug = windows.debug->GetRect();
    EXPECT_TRUE(windows.debug->positioned);
    EXPECT_EQ(debug.left, 1920 - debug.Width() - 20);
    EXPECT_EQ(debug.top, 1080 - debug.Height() - 50);
    const uint32_t frame = windows.viewer->Style();
    EXPECT_EQ(frame & plat::WS_OVERLAPPEDWINDOW, plat::WS_OVERLAPPEDWINDOW);
    EXPECT_TRUE(frame & plat::WS_MAXIMIZE);
    EXPECT_FALSE(windows.viewer->positioned);
    // The view fills the frame.
    const plat::Window* view = windows.viewer->Item(aWindowDebugPresenter::kSourceText);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetRect().Width(), windows.viewer->GetRect().Width());
    EXPECT_EQ(view->GetRect().Height(), windows.viewer->GetRect().Height());
    shell.SetDebug(false);

    // A back end without a screen leaves the place to itself.
    windows.screen = plat::Size{};
    windows.debug = nullptr;
    shell.SetDebug(true);
    ASSERT_NE(windows.debug, nullptr);
    EXPECT_FALSE(windows.debug->positioned);
    shell.SetDebug(false);
}

TEST_F(DebugWindowsModel, DoMessagesCarryTheApplicationsName) {
    const plat::String saved = plat::GetApplicationName();
    plat::SetApplicationName(u"Debug Caption Test");
    WindowShell shell;
    shell.ConnectEngine();
    Put("a.miv", "1;\n");
    shell.SetDebug(true);
    windows.actions.push_back([](plat::Dialog& d) {
        d.SetItemText(aWindowDebugPresenter::kCommand, u"pop_the_stack_of_nothing pop;");
        d.Command(aWindowDebugPresenter::kDo);
    });
    EXPECT_EQ(shell.RunScriptFile(Path("a.miv"), nullptr), 0u);
    shell.SetDebug(false);
    plat::SetApplicationName(saved);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.View().substr(0, 21), u"Debug Command Error: ");
    EXPECT_EQ(boxes.Boxes()[0].caption, u"Debug Caption Test");
}

TEST_F(DebugWindowsModel, TheActionsFieldGrowsAtItsEndAndFollowsItsLastLine) {
    WindowShell shell;
    shell.ConnectEngine();
    std::string script = "[* a comment *]\r\n";
    for (int i = 0; i < 12; ++i) script += std::to_string(i) + ";\r\n";
    Put("a.miv", script);
    shell.SetDebug(true);
    ASSERT_NE(windows.debug, nullptr);
    plat::Window* pane = windows.debug->Item(aWindowDebugPresenter::kActions);
    plat::Window* view = windows.viewer->Item(aWindowDebugPresenter::kSourceText);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(view, nullptr);
    // Every text the field is given continues the one before, and each new
    // line comes with a request to show the end.
    plat::String before;
    int texts = 0;
    int continued = 0;
    uint32_t scrolls = pane->ScrollRequests();
    int endRequests = 0;
    pane->observer = [&](plat::Window& w) {
        if (w.ScrollRequests() != scrolls) {
            scrolls = w.ScrollRequests();
            if (w.ScrollTarget() == plat::Window::kScrollEnd) ++endRequests;
        }
        if (w.GetText() == before) return;
        ++texts;
        if (w.GetText().View().substr(0, before.View().size()) == before.View()) ++continued;
        before = w.GetText();
    };
    for (int i = 0; i < 8; ++i)
        windows.actions.push_back([&](plat::Dialog& d) {
            // The view was asked to show the mark where the document has it
            // (the text's CR characters left out).
            EXPECT_EQ(view->ScrollTarget(), aWindowDebugPresenter::MarkPosition(shell.GetTraceViewer()));
            d.Command(aWindowDebugPresenter::kStep);
        });
    EXPECT_EQ(shell.RunScriptFile(Path("a.miv"), nullptr), 0u);
    const size_t lines = shell.GetDebugDialog()->GetTraceLines().size();
    EXPECT_GT(lines, 8u);
    EXPECT_EQ(static_cast<size_t>(texts), lines);
    EXPECT_EQ(continued, texts);
    EXPECT_EQ(static_cast<size_t>(endRequests), lines);
    EXPECT_EQ(pane->GetText(), shell.GetDebugDialog()->GetTraceText());
    pane->observer = nullptr;
    shell.SetDebug(false);
}
