// Script dialogs shown by the desktop module (Qt offscreen): a modal one
// driven by the autopilot through its controls, a modeless one driven by
// its widgets, with the bound values read back from the bindings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSlider>

#include "../DialogTemplateBytes.h"
#include "DesktopTestSupport.h"
#include "commands/CommandTestSupport.h"
#include "commands/ScriptDialog.h"
#include "desktop/Autopilot.h"
#include "desktop/DialogWindow.h"
#include "engine/StackArgs.h"

namespace {

using namespace cmdtest;

// Builds an extended template whose control ids (1, 2 and 101 to 113) are the ones that the
// bindings and autopilot steps below refer to; 110 to 113 form two radio pairs, A1/A2 and B1/B2.
dlgbytes::Dialog Form() {
    dlgbytes::Dialog d;
    d.extended = true;
    d.style |= 0x10000000;  // WS_VISIBLE
    d.caption = u"Script form";
    // Item 105 carries a class name text, and the tests find that control as a QSlider through
    // DialogWindow::Control.
    d.items = {
        {0x50010001, 10, 100, 50, 14, 1, 0x80, u"", u"OK"},
        {0x50010000, 70, 100, 50, 14, 2, 0x80, u"", u"Cancel"},
        {0x50810080, 10, 10, 80, 12, 101, 0x81, u"", u""},
        {0x50010003, 10, 52, 80, 10, 102, 0x80, u"", u"Check"},
        {0x50010000, 100, 10, 80, 20, 105, -1, u"msctls_trackbar32", u""},
        {0x50210003, 100, 35, 80, 50, 106, 0x85, u"", u""},
        {0x50A10001, 100, 60, 80, 30, 107, 0x83, u"", u""},
        {0x50030009, 10, 70, 40, 10, 110, 0x80, u"", u"A1"},
        {0x50010009, 10, 80, 40, 10, 111, 0x80, u"", u"A2"},
        {0x50030009, 60, 70, 40, 10, 112, 0x80, u"", u"B1"},
        {0x50010009, 60, 80, 40, 10, 113, 0x80, u"", u"B2"},
    };
    return d;
}

// Every test starts with an application, a "main" dictionary and the two handler names registered,
// and ends with the autopilot steps cleared and retired dialogs freed.
class ScriptDialogWindow : public CommandTest {
protected:
    ScriptDialogWindow() : service_(&windows) {
        // The application has to exist before any dialog widget is made.
        desktest::EnsureApp();
        PushDict(u"main");
        // Host gets this fixture back as its void pointer and casts it.
        interpreter.SetHostCallback(&ScriptDialogWindow::Host, this);
        // Both handler names hold the same procedure, which executes code 165; Host tells the two
        // calls apart by the depth of the stack.
        EXPECT_EQ(interpreter.SetVariable(u"onInit", Proc(Exe(165))), mivRC::SUCCESS);
        EXPECT_EQ(interpreter.SetVariable(u"onCommand", Proc(Exe(165))), mivRC::SUCCESS);
        // Command 170 receives the pair of handler names, and it runs before any Create call.
        Push(Seq(Str(u"onInit"), Str(u"onCommand")));
        EXPECT_EQ(Run(170), mivRC::SUCCESS);
    }
    ~ScriptDialogWindow() override {
        // Clearing the steps keeps one test's autopilot script from replaying in the next. The
        // retired dialogs are freed, then Qt handles the events that this leaves.
        desk::SetSteps(QString());
        mvFreeRetiredDialogs();
        QApplication::processEvents();
    }
    // The init handler fills the lists and writes the bindings again; the
    // command handler leaves every command to the dialog.
    static int Host(void* self) {
        auto* t = static_cast<ScriptDialogWindow*>(self);
        // A single entry (the handle) marks the init call. A command call brings three more
        // entries under the handle, and the else branch pops and ignores them.
        const bool init = t->Stack().GetCount() == 1;
        mivObject handle;
        EXPECT_EQ(t->Stack().Pop(handle), mivRC::SUCCESS);
        if (init) {
            for (const char16_t* item : {u"Alpha", u"Beta", u"Gamma"}) {
                // Each item goes to the combo box 106 with operation 600 and to the list 107 with
                // operation 700, through command 172, whose result is popped and dropped.
                for (int op : {600, 700}) {
                    t->Push(Seq(Str(item)), Int(op == 600 ? 106 : 107), Int(handle.GetInt()), Int(op));
                    EXPECT_EQ(t->Run(172), mivRC::SUCCESS);
                    t->PopInt();
                }
            }
            // Operation 4 runs only after both lists are full. A binding such as 106's "Beta" or
            // 107's index can then pick an entry that did not exist when the dialog was made.
            t->Push(Seq(), Int(handle.GetInt()), Int(4));
            EXPECT_EQ(t->Run(171), mivRC::SUCCESS);
        } else {
            mivObject skip;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(t->Stack().Pop(skip), mivRC::SUCCESS);
        }
        // The return value is mivPushInt's result code. The answer itself goes on the stack: -1
        // after init, 0 after a command.
        return static_cast<int>(mivPushInt(t->Stack(), init ? -1 : 0));
    }
    int32_t Create(mivObject bindings, bool modal) {
        // As in the later calls, the last pushed integer picks the operation of command 171.
        // Operation 1 takes 40, the template image, the bindings and the modal flag, plus a null,
        // and leaves the new dialog's handle, which the tests expect to be above zero.
        Push(Seq(Int(40), Mem(dlgbytes::Image(40, dlgbytes::Template(Form()))), std::move(bindings),
                 Int(modal ? 1 : 0)),
             Null(), Int(1));
        EXPECT_EQ(Run(171), mivRC::SUCCESS);
        return PopInt();
    }

    // Declared before service_, so it is built first and outlives the scoped service that is given
    // its address.
    desk::QtWindows windows;

private:
    plat::ScopedWindowService service_;
};

// A binding is a sequence of control id, kind and value, and the dialog writes its results into
// the value element.
mivObject Binding(int id, int kind, mivObject value) { return Seq(Int(id), Int(kind), std::move(value)); }

TEST_F(ScriptDialogWindow, ModalDialogDrivenThroughItsControls) {
    mivObject bindings = Seq(Binding(101, 1, Int(12)), Binding(102, 3, Int(0)), Binding(106, 6, Str(u"Beta")),
                             Binding(107, 7, Int(0)), Binding(105, 5, Int(40)));
    mivObject keep;
    // keep names the same sequence as bindings, so the dialog's writes are still visible here
    // after bindings is moved into Create.
    keep = bindings;
    const int32_t handle = Create(std::move(bindings), true);
    ASSERT_GT(handle, 0);
    // Traced step by step: field 101 gets 34, and check 102 goes from 0 to 1. Combo 106 takes
    // index 2 of Alpha, Beta, Gamma, which is Gamma, and list 107 takes index 1. click=1 presses
    // OK. Slider 105 is never touched and keeps 40.
    desk::SetSteps(QStringLiteral("text=101:34;click=102;select=106:2;select=107:1;click=1"));
    // Operation 2 runs the modal dialog through these steps and leaves 1 once click=1 has pressed
    // the OK button.
    Push(Seq(), Int(handle), Int(2));
    ASSERT_EQ(Run(171), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 1);
    EXPECT_EQ(Show(keep), "{{101, 1, 34}, {102, 3, 1}, {106, 6, 'Gamma'}, {107, 7, 1}, {105, 5, 40}}");
}

TEST_F(ScriptDialogWindow, RadioGroupsAreIndependent) {
    mivObject bindings = Seq(Binding(110, 4, Int(0)), Binding(112, 4, Int(1)));
    mivObject keep;
    keep = bindings;
    const int32_t handle = Create(std::move(bindings), true);
    // A click in the second group leaves the first group's choice alone.
    desk::SetSteps(QStringLiteral("click=111;click=112;click=1"));
    Push(Seq(), Int(handle), Int(2));
    ASSERT_EQ(Run(171), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 1);
    // A radio binding holds the index of the chosen button in its group. Binding 110 goes from A1
    // (0) to A2 (1), and 112 goes from B2 (1) to B1 (0).
    EXPECT_EQ(Show(keep), "{{110, 4, 1}, {112, 4, 0}}");
}

TEST_F(ScriptDialogWindow, ModelessDialogReadBackAndEnded) {
    mivObject bindings = Seq(Binding(105, 5, Int(10)), Binding(101, 1, Str(u"start")));
    mivObject keep;
    keep = bindings;
    const int32_t handle = Create(std::move(bindings), false);
    Push(Seq(), Int(handle), Int(2));
    ASSERT_EQ(Run(171), mivRC::SUCCESS);
    // For a modeless dialog, operation 2 returns -1 at once and the window stays open.
    EXPECT_EQ(PopInt(), -1);
    // Lets Qt show the window before the top-level widgets are searched for it.
    QApplication::processEvents();
    desk::DialogWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<desk::DialogWindow*>(w); d && d->isVisible()) window = d;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Script form"));
    auto* slider = qobject_cast<QSlider*>(window->Control(105));
    ASSERT_NE(slider, nullptr);
    // The slider starts at the bound value 10, so the later 66 can only come from setValue.
    EXPECT_EQ(slider->value(), 10);
    slider->setValue(66);
    // Operation 3 takes the controls' values into the bindings.
    Push(Seq(), Int(handle), Int(3));
    ASSERT_EQ(Run(171), mivRC::SUCCESS);
    EXPECT_EQ(Show(keep), "{{105, 5, 66}, {101, 1, 'start'}}");
    // Operation 5 ends it: the window goes.
    Push(Seq(), Int(handle), Int(5));
    ASSERT_EQ(Run(171), mivRC::SUCCESS);
    QApplication::processEvents();
    // Ending only schedules the deletion. Sending the deferred deletes makes the window actually
    // go before the visibility check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bool open = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<desk::DialogWindow*>(w) && w->isVisible()) open = true;
    EXPECT_FALSE(open);
}

}  // namespace

namespace {

// A combo box is one line high while closed: the template's height is its
// dropped list's, so the controls below it stay in view.
TEST_F(ScriptDialogWindow, ComboBoxIsOneLineHighAndLeavesTheControlsBelowIt) {
    mivObject bindings = Seq(Binding(101, 1, Str(u"Some text")), Binding(102, 3, Int(1)),
                             Binding(106, 6, Str(u"Beta")), Binding(107, 7, Int(2)), Binding(105, 5, Int(30)));
    // Created modeless, so the widgets can be measured while the dialog stays open.
    const int32_t handle = Create(std::move(bindings), false);
    Push(Seq(), Int(handle), Int(2));
    ASSERT_EQ(Run(171), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    QApplication::processEvents();
    desk::DialogWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<desk::DialogWindow*>(w); d && d->isVisible()) window = d;
    ASSERT_NE(window, nullptr);
    auto* combo = qobject_cast<QComboBox*>(window->Control(106));
    QWidget* list = window->Control(107);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(list, nullptr);
    // 50 dialog units (100 pixels) in the template: its list.
    EXPECT_EQ(combo->height(), combo->sizeHint().height());
    EXPECT_LT(combo->height(), 2 * combo->fontMetrics().height());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Beta"));
    // The list box below it is not covered.
    EXPECT_LE(combo->geometry().bottom(), list->geometry().top());
    EXPECT_FALSE(combo->geometry().intersects(list->geometry()));
    desktest::KeepScreen(*window, "script-dialog.png");
    Push(Seq(), Int(handle), Int(5));
    ASSERT_EQ(Run(171), mivRC::SUCCESS);
    QApplication::processEvents();
    // The deferred deletes are sent here too, so the window is gone before the fixture's
    // destructor frees retired dialogs.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
