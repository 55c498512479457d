/*
 * Exercises the platform window layer: Dialog objects built from a DialogTemplate, the mapping of
 * dialog units to pixels, how commands reach the model and end a dialog, observer notices on every
 * control change, the window services that run modal dialogs without a screen, and the environment
 * checks that choose the user interface. RecordingWindows replays queued steps and records each
 * dialog it runs, while BatchWindows cancels at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Desktop.h"
#include "platform/WindowService.h"

using namespace plat;

namespace {

// OK (id 1) is the default push button, Cancel has id 2, 100 is an edit, and 101 is a disabled
// button used to show that disabled controls send no command.
DialogTemplate SmallTemplate() {
    DialogTemplate t;
    t.id = 77;
    t.caption = u"Small";
    t.cx = 100;
    t.cy = 50;
    t.controls = {
        {1, ControlKind::Button, u"OK", 10, 30, 40, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0},
        {2, ControlKind::Button, u"Cancel", 55, 30, 40, 14, WS_CHILD | WS_VISIBLE, 0},
        {100, ControlKind::Edit, u"", 10, 10, 80, 12, WS_CHILD | WS_VISIBLE | WS_BORDER, 0},
        {101, ControlKind::Button, u"Apply", 10, 10, 20, 10, WS_CHILD | WS_VISIBLE | WS_DISABLED, 0},
    };
    return t;
}

}  // namespace

TEST(Window, DialogUnitsBecomePixelsFromTheBaseUnits) {
    // Horizontal units are quarters of the base width and vertical ones eighths of its height: x
    // 10*7/4 = 17.5 rounds to 18, y 30*16/8 = 60, right 18 + 40*7/4 = 88, bottom 60 + 14*16/8 =
    // 88.
    EXPECT_EQ(DialogUnitsToPixels(10, 30, 40, 14, Size{7, 16}), (Rect{18, 60, 88, 88}));
    Dialog d(SmallTemplate());
    // The 100 by 50 unit dialog gives 175 by 100 pixels, matching base units of 7 by 16.
    EXPECT_EQ(d.GetRect(), (Rect{0, 0, 175, 100}));
    ASSERT_NE(d.Item(100), nullptr);
    EXPECT_EQ(d.Item(100)->Kind(), ControlKind::Edit);
    EXPECT_EQ(d.Item(999), nullptr);
    EXPECT_EQ(d.DefaultId(), 1);
}

TEST(Window, CommandsEndTheDialogUnlessTheModelTakesThem) {
    Dialog d(SmallTemplate());
    int seen = 0;
    // The handler returns true to keep a command; for any id it refuses, the dialog ends with that
    // id as its result.
    d.onCommand = [&](Dialog&, int id, int) {
        seen = id;
        return id == 1;  // the model keeps OK for itself
    };
    d.Command(1);
    EXPECT_FALSE(d.Ended());
    d.Command(101);  // disabled: no command
    EXPECT_EQ(seen, 1);
    // Close passes id 2 through onCommand, which refuses it, so the dialog ends with 2 and seen
    // becomes 2.
    d.Close();
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), 2);
    d.Command(1);  // an ended dialog takes nothing
    EXPECT_EQ(seen, 2);
}

TEST(Window, ObserverFollowsEveryChange) {
    Dialog d(SmallTemplate());
    int changes = 0;
    Window* edit = d.Item(100);
    // Each of the five calls below notifies once, including the out-of-range selection, which
    // leaves the selection at -1.
    edit->observer = [&](Window&) { ++changes; };
    d.SetItemText(100, u"abc");
    edit->Enable(false);
    Window::Row row;
    row.cells = {u"x"};
    edit->AddRow(row);
    edit->SetSelection(0);
    edit->SetSelection(5);
    EXPECT_EQ(edit->Selection(), -1);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(d.ItemText(100), u"abc");
}

TEST(Window, RecordingServiceRunsStepsAndNeverHangs) {
    // The scope installs rec as the window service for this test; DoModal then plays the queued
    // text and click instead of waiting for input.
    RecordingWindows rec;
    ScopedWindowService scope(&rec);
    Dialog d(SmallTemplate());
    bool inited = false;
    d.onInit = [&](Dialog&) { return inited = true; };
    rec.AddText(100, u"typed");
    rec.AddClick(1);
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_TRUE(inited);
    EXPECT_EQ(d.ItemText(100), u"typed");
    EXPECT_EQ(rec.Overruns(), 0);
    // Out of steps: cancelled and counted.
    EXPECT_EQ(d.DoModal(), 2);
    EXPECT_EQ(rec.Overruns(), 1);
    ASSERT_EQ(rec.Dialogs().size(), 2u);
    EXPECT_EQ(rec.Dialogs()[0].caption, u"Small");
    EXPECT_EQ(rec.Dialogs()[1].result, 2);
}

TEST(Window, BatchCancelsAtOnce) {
    BatchWindows batch;
    Dialog d(SmallTemplate());
    EXPECT_EQ(batch.RunModal(d), 2);
}

TEST(Desktop, XmivUiDecidesTheBackEnd) {
    struct Case {
        const char* value;
        UiChoice choice;
    };
    // The variable is saved and restored around the loop so that later tests see the original
    // value.
    const char* old = std::getenv("XMIV_UI");
    std::string saved = old ? old : "";
    for (const Case& c : {Case{"desktop", UiChoice::Desktop}, Case{"terminal", UiChoice::Terminal},
                          Case{"batch", UiChoice::Batch}}) {
        setenv("XMIV_UI", c.value, 1);
        EXPECT_EQ(ChooseUi(), c.choice) << c.value;
    }
    if (old) setenv("XMIV_UI", saved.c_str(), 1);
    else unsetenv("XMIV_UI");
}

TEST(Desktop, ADisplayIsOnlyTrustedWhenItsSocketExists) {
    std::string d = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    std::string w = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":987654", 1);
    EXPECT_FALSE(GraphicalSessionPresent());
    // With WAYLAND_DISPLAY unset, both this value and an empty one must report no graphical
    // session.
    setenv("DISPLAY", "", 1);
    EXPECT_FALSE(GraphicalSessionPresent());
    // An empty saved value is handled as unset when restoring.
    if (d.empty()) unsetenv("DISPLAY"); else setenv("DISPLAY", d.c_str(), 1);
    if (!w.empty()) setenv("WAYLAND_DISPLAY", w.c_str(), 1);
}

TEST(Desktop, TheModuleIsLookedForBesideTheBinary) {
    String p = DesktopModulePath();
    EXPECT_TRUE(p.ToUtf8().ends_with("/libxmiv_desktop.so")) << p.ToUtf8();
    // No test here loads the module, so DesktopLoaded reports false.
    EXPECT_FALSE(DesktopLoaded());
}
