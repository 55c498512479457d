// Script dialogs through commands 170, 171 and 172 with templates built
// here (both forms), run through the recording window back end with
// scripted steps; the handlers are procedures that call back into the test
// (host callback 165), so each sees exactly what a script handler sees.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "../DialogTemplateBytes.h"
#include "CommandTestSupport.h"
#include "commands/ScriptDialog.h"
#include "engine/StackArgs.h"
#include "foundation/FatalError.h"
#include "platform/ProcessExit.h"
#include "platform/WindowService.h"
#include "tests/TempDir.h"

namespace {

using namespace cmdtest;

// These are the command numbers under test. 170 takes a SEQ of handler procedure names, 171 takes
// params, handle and operation, and 172 adds a control id between params and handle.
constexpr uint32_t kSetHandlers = 170, kOperate = 171, kControl = 172;
// Control ids as placed in Form; bindings, scripted steps and expected results all refer to them.
// The Escape case shows a close reported with id 2, the same as kCancel.
enum Id { kOk = 1, kCancel = 2, kEdit = 101, kCheck = 102, kRadio1 = 103, kRadio2 = 104, kSlider = 105,
          kCombo = 106, kList = 107, kDecEdit = 110, kStrEdit = 111, kLonely = 112 };

// Twelve items are laid out in one description, and extended only switches which template form the
// bytes take. The class ordinals 0x80, 0x81, 0x83 and 0x85 are the standard dialog-template atoms
// for button, edit, list box and combo box; the slider has -1 there and is named by class string
// instead.
dlgbytes::Dialog Form(bool extended) {
    dlgbytes::Dialog d;
    d.extended = extended;
    d.caption = u"Form";
    d.items = {
        {0x50010001, 10, 100, 50, 14, kOk, 0x80, u"", u"OK"},
        {0x50010000, 70, 100, 50, 14, kCancel, 0x80, u"", u"Cancel"},
        {0x50810080, 10, 10, 80, 12, kEdit, 0x81, u"", u""},
        {0x50810080, 10, 24, 80, 12, kDecEdit, 0x81, u"", u""},
        {0x50810080, 10, 38, 80, 12, kStrEdit, 0x81, u"", u""},
        {0x50010003, 10, 52, 80, 10, kCheck, 0x80, u"", u"Check"},
        {0x50030009, 10, 64, 80, 10, kRadio1, 0x80, u"", u"One"},
        {0x50010009, 10, 76, 80, 10, kRadio2, 0x80, u"", u"Two"},
        {0x50010000, 100, 10, 80, 20, kSlider, -1, u"msctls_trackbar32", u""},
        {0x50210003, 100, 35, 80, 50, kCombo, 0x85, u"", u""},
        {0x50A10001, 100, 60, 80, 30, kList, 0x83, u"", u""},
        {0x50010009, 100, 90, 80, 10, kLonely, 0x80, u"", u"No group"},
    };
    return d;
}

// A binding is a three-element SEQ {id, kind, value}. The modal test shows kind 1 keeping the
// value's type: Int 12 reads back as the integer 34, and Str "abc" reads back as the string
// 'typed'.
mivObject Binding(int id, int kind, mivObject value) { return Seq(Int(id), Int(kind), std::move(value)); }

uint32_t g_exitCode = 0;
int g_exits = 0;
// Installed as the process exit hook, so a handler failure that would end the process only records
// its code and count, and the test keeps running.
void RecordExit(uint32_t code) {
    g_exitCode = code;
    ++g_exits;
}

class DialogTest : public CommandTest {
protected:
    // windows_ takes the address of windows, which is declared earlier and so is already built.
    // Declaration order also destroys windows_ first, so the service is restored before the
    // recorder goes away.
    DialogTest() : windows_(&windows) {
        PushDict(u"main");
        interpreter.SetHostCallback(&DialogTest::Host, this);
        // EXPECT is used because gtest's fatal ASSERT needs a void function, which a constructor
        // is not. Both handler variables hold procedures that run host callback 165, which lands
        // in Host.
        EXPECT_EQ(interpreter.SetVariable(u"onInit", Proc(Exe(165))), mivRC::SUCCESS);
        EXPECT_EQ(interpreter.SetVariable(u"onCommand", Proc(Exe(165))), mivRC::SUCCESS);
        previousExit_ = plat::SetProcessExitHook(&RecordExit);
        g_exits = 0;
        g_exitCode = 0;
    }
    ~DialogTest() override {
        plat::SetProcessExitHook(previousExit_);
        // A dialog ended inside its own handler stays counted until mvFreeRetiredDialogs runs, as
        // the modeless test shows, so the fixture frees them to keep one test from leaking into
        // the next.
        mvFreeRetiredDialogs();
    }

    // Host records up to four stack entries, top first, in seen, then pops the handle. The first
    // call is taken as init, and later calls with at least three entries left are commands whose
    // id, code and control are popped and logged. The answer comes from onCommand (0 when unset)
    // or onInit (-1 when unset).
    static int Host(void* self) {
        auto* t = static_cast<DialogTest*>(self);
        // Init: [handle]; command: [control] [code] [id] [handle].
        t->seen.clear();
        for (int32_t d = 0; d < t->Stack().GetCount() && d < 4; ++d) t->seen.push_back(Show(*t->Stack().At(d)));
        mivObject handle;
        EXPECT_EQ(t->Stack().Pop(handle), mivRC::SUCCESS);
        int answer = -1;
        // inCommand is set by the first call and never cleared here, so a test that runs a second
        // dialog's init must reset it itself, as the modal test does on each pass.
        if (t->Stack().GetCount() >= 3 && t->inCommand) {
            mivObject id, code, control;
            EXPECT_EQ(t->Stack().Pop(id), mivRC::SUCCESS);
            EXPECT_EQ(t->Stack().Pop(code), mivRC::SUCCESS);
            EXPECT_EQ(t->Stack().Pop(control), mivRC::SUCCESS);
            t->calls.push_back({id.GetInt(), code.GetInt(), Show(control)});
            answer = t->onCommand ? t->onCommand(handle.GetInt(), id.GetInt(), code.GetInt()) : 0;
        } else {
            t->inCommand = true;
            answer = t->onInit ? t->onInit(handle.GetInt()) : -1;
        }
        // A nonzero hostResult is returned as the callback's status with nothing pushed, and
        // leaveString pushes text where an integer answer belongs; the failure test uses both to
        // make a handler fail.
        if (t->hostResult != 0) return t->hostResult;
        if (t->leaveString) {
            mivObject text = Str(u"oops");
            return static_cast<int>(t->Stack().Push(text));
        }
        // The push's result code becomes the callback's status, so a successful answer returns
        // SUCCESS.
        return static_cast<int>(mivPushInt(t->Stack(), answer));
    }

    void SetHandlers() {
        Push(Seq(Str(u"onInit"), Str(u"onCommand")));
        ASSERT_EQ(Run(kSetHandlers), mivRC::SUCCESS);
    }
    // Operation 1; the handle (0 on failure) and the result code.
    mivResult Create(const std::vector<uint8_t>& image, int id, mivObject bindings, bool modal, int32_t& handle) {
        Push(Seq(Int(id), Mem(image), std::move(bindings), Int(modal ? 1 : 0)), Null(), Int(1));
        const mivResult rc = Run(kOperate);
        handle = rc == mivRC::SUCCESS ? PopInt() : 0;
        return rc;
    }
    mivResult Operate(int32_t handle, int op, mivObject params) {
        // The operation number is pushed last, so it sits on top, with the handle below it and the
        // params SEQ below that.
        Push(std::move(params), Int(handle), Int(op));
        return Run(kOperate);
    }
    mivResult Control(int32_t handle, int id, int op, mivObject params) {
        Push(std::move(params), Int(id), Int(handle), Int(op));
        return Run(kControl);
    }
    int32_t ControlInt(int32_t handle, int id, int op, mivObject params) {
        EXPECT_EQ(Control(handle, id, op, std::move(params)), mivRC::SUCCESS);
        return PopInt();
    }
    // Fill appends three strings to both the combo (600) and the list (700). The modal test calls
    // it from init so that the combo and list bindings have items to select.
    void Fill(int32_t handle) {
        for (const char16_t* t : {u"Alpha", u"Beta", u"Gamma"}) {
            ControlInt(handle, kCombo, 600, Seq(Str(t)));
            ControlInt(handle, kList, 700, Seq(Str(t)));
        }
    }
    // There is no null check here: this may be called only while the handle still names a live
    // dialog.
    plat::Dialog& Model(int32_t handle) { return *mvFindDialog(handle)->Model(); }

    // Call holds one notification as Host saw it. control is the control value shown as text: the
    // control's one-based position in Form, or -1 for Escape.
    struct Call {
        int id, code;
        std::string control;
    };
    // windows is the recording back end. Its queued steps, texts and clicks play back in order
    // during a run, and Overruns() counts runs still open when the queue ran out.
    plat::RecordingWindows windows;
    std::function<int(int32_t)> onInit;
    std::function<int(int32_t, int, int)> onCommand;
    std::vector<Call> calls;
    std::vector<std::string> seen;
    bool inCommand = false;
    bool leaveString = false;
    int hostResult = 0;

private:
    plat::ScopedWindowService windows_;
    plat::ProcessExitHook previousExit_ = nullptr;
};

// Both a SEQ holding a non-string and a bare integer are type errors. The stored list still reads
// "onInit" afterwards, so a failed call changes nothing.
TEST_F(DialogTest, HandlerNamesAreReplacedWholeOrNotAtAll) {
    SetHandlers();
    auto* names = static_cast<qelStringList*>(interpreter.GetCommandState(170));
    ASSERT_EQ(names->GetCount(), 2);
    EXPECT_EQ(names->GetString(1), plat::String(u"onCommand"));
    Push(Seq(Str(u"a"), Int(3)));
    EXPECT_EQ(Run(kSetHandlers), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(names->GetString(0), plat::String(u"onInit"));
    Push(Int(3));
    EXPECT_EQ(Run(kSetHandlers), mivRC::BAD_OBJ_TYPE);
}

// The same bindings run through the plain and the extended template, and each pass resets the
// handler names, the init flag and the call log.
TEST_F(DialogTest, ModalRunExchangesEveryBindingKindInBothForms) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        SetHandlers();
        inCommand = false;
        calls.clear();
        mivObject bindings = Seq(Binding(kEdit, 1, Int(12)), Binding(kDecEdit, 2, Dec(2.5)),
                                 Binding(kStrEdit, 1, Str(u"abc")), Binding(kCheck, 3, Int(1)),
                                 Binding(kRadio1, 4, Int(1)), Binding(kSlider, 5, Int(30)),
                                 Binding(kCombo, 6, Str(u"beta")), Binding(kList, 7, Int(2)),
                                 Binding(kLonely, 4, Int(5)), Binding(kCheck, 3, Str(u"x")));
        mivObject keep;
        // keep shares the bindings SEQ, so after bindings is moved into Create the test can still
        // read the values the dialog writes back when OK is pressed.
        keep = bindings;
        int32_t handle = 0;
        ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(extended))), 300, std::move(bindings), true,
                         handle),
                  mivRC::SUCCESS);
        ASSERT_GT(handle, 0);
        int32_t initHandle = 0;
        onInit = [&](int32_t h) {
            initHandle = h;
            Fill(h);
            // Operation 4 runs again once the lists have items; the first step then finds combo
            // "beta" on index 1 ("Beta") and list index 2.
            EXPECT_EQ(Operate(h, 4, Seq()), mivRC::SUCCESS);  // the lists are filled now
            return 0;  // the handler keeps the focus where it is
        };
        onCommand = [](int32_t, int, int) { return 0; };
        windows.AddStep([&](plat::Dialog& d) {
            EXPECT_EQ(d.ItemText(kEdit), plat::String(u"12"));
            EXPECT_EQ(d.ItemText(kDecEdit), plat::String(u"2.5"));
            EXPECT_EQ(d.ItemText(kStrEdit), plat::String(u"abc"));
            EXPECT_EQ(d.Item(kCheck)->GetCheck(), 1);
            // The radio binding value 1 is an index into the One/Two group, so the second radio is
            // checked and the first is not.
            EXPECT_EQ(d.Item(kRadio1)->GetCheck(), 0);
            EXPECT_EQ(d.Item(kRadio2)->GetCheck(), 1);
            EXPECT_EQ(d.Item(kSlider)->Position(), 30);
            EXPECT_EQ(d.Item(kCombo)->Selection(), 1);
            EXPECT_EQ(d.Item(kList)->Selection(), 2);
            EXPECT_EQ(mvFindDialog(handle)->FocusId(), 0);
        });
        windows.AddText(kEdit, u"34");
        windows.AddText(kDecEdit, u" -1.25 ");
        windows.AddText(kStrEdit, u"typed");
        windows.AddStep([](plat::Dialog& d) {
            d.Item(kCheck)->SetCheck(0);
            d.Item(kRadio1)->SetCheck(1);
            d.Item(kRadio2)->SetCheck(0);
            d.Item(kSlider)->SetPosition(77);
            d.Item(kCombo)->SetSelection(2);
            d.Item(kList)->SetSelection(0);
        });
        windows.AddClick(kOk);
        Push(Seq(), Int(handle), Int(2));
        ASSERT_EQ(Run(kOperate), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), 1);
        EXPECT_EQ(initHandle, handle);
        // Traced: " -1.25 " is read as -1.25 despite the spaces, and checking kRadio1 gives index
        // 0. Combo selection 2 is written back as its text 'Gamma', while kLonely keeps 5 and the
        // second kCheck binding keeps 'x'.
        EXPECT_EQ(Show(keep),
                  "{{101, 1, 34}, {110, 2, -1.25}, {111, 1, 'typed'}, {102, 3, 0}, {103, 4, 0}, {105, 5, 77}, "
                  "{106, 6, 'Gamma'}, {107, 7, 0}, {112, 4, 5}, {102, 3, 'x'}}");
        // The three edits' change notifications, then OK.
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0].id, kEdit);
        EXPECT_EQ(calls[0].code, plat::EN_CHANGE);
        // The edit's control is shown as 3, its one-based place in Form's item list; OK, first in
        // the list, shows as 1.
        EXPECT_EQ(calls[0].control, "3");  // the edit is the dialog's third control
        EXPECT_EQ(calls[3].id, kOk);
        EXPECT_EQ(calls[3].control, "1");
        // The handle is gone with the run.
        EXPECT_EQ(Operate(handle, 21, Seq()), mivRC::BAD_OBJ_VAL);
        EXPECT_EQ(mvLiveDialogCount(), 0u);
    }
}

TEST_F(DialogTest, FocusRuleAndTextThatIsNotANumber) {
    SetHandlers();
    int32_t handle = 0;
    ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(false))), 300,
                     Seq(Binding(kEdit, 1, Int(1))), true, handle),
              mivRC::SUCCESS);
    onInit = [](int32_t) { return -1; };
    // Init answered -1, so focus goes to kOk, the first tab stop in Form.
    windows.AddStep([&](plat::Dialog&) { EXPECT_EQ(mvFindDialog(handle)->FocusId(), kOk); });
    windows.AddText(kEdit, u"12x");
    windows.AddClick(kOk);  // refused: the text is not an integer
    windows.AddStep([&](plat::Dialog& d) {
        // A refused OK leaves the dialog open, moves focus to the offending edit and shows one
        // message box.
        EXPECT_FALSE(d.Ended());
        EXPECT_EQ(mvFindDialog(handle)->FocusId(), kEdit);
    });
    windows.AddClick(kCancel);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 2);
    ASSERT_EQ(messageBoxes.Boxes().size(), 1u);
    EXPECT_EQ(messageBoxes.Boxes()[0].text, plat::String(u"Please enter an integer."));
}

// One created image is reused for three modal runs, each started with operation 2.
TEST_F(DialogTest, HandlerKeepsTheDialogOpenEscapeAndEndCodes) {
    SetHandlers();
    const auto image = dlgbytes::Image(300, dlgbytes::Template(Form(true)));
    int32_t handle = 0;
    // OK answered by the handler the first time: the dialog stays.
    ASSERT_EQ(Create(image, 300, Seq(), true, handle), mivRC::SUCCESS);
    int oks = 0;
    // The handler answers 1 for the first OK, which keeps the dialog open. It answers 0 for the
    // second, so default handling ends the run with 1, and oks reaches 2.
    onCommand = [&](int32_t, int id, int) { return id == kOk && ++oks == 1 ? 1 : 0; };
    windows.AddClick(kOk);
    windows.AddStep([](plat::Dialog& d) { EXPECT_FALSE(d.Ended()); });
    windows.AddClick(kOk);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 1);
    EXPECT_EQ(oks, 2);

    // Escape: id 2, code 0, -1 in place of the control; 0 ends with 2.
    calls.clear();
    ASSERT_EQ(Create(image, 300, Seq(), true, handle), mivRC::SUCCESS);
    windows.AddStep([](plat::Dialog& d) { d.Close(); });
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, 2);
    EXPECT_EQ(calls[0].code, 0);
    EXPECT_EQ(calls[0].control, "-1");
    // seen was filled before Host popped anything, so its first entry is the handle the handler
    // received on top.
    EXPECT_EQ(seen[0], std::to_string(handle));  // the handle on top

    // Operation 5 with 7 inside a handler.
    ASSERT_EQ(Create(image, 300, Seq(), true, handle), mivRC::SUCCESS);
    onCommand = [&](int32_t h, int, int) {
        // Operation 5 ends the dialog from inside a handler with the given code, and that code, 7,
        // is what the outer operation 2 returns.
        EXPECT_EQ(Operate(h, 5, Seq(Int(7))), mivRC::SUCCESS);
        return 1;
    };
    windows.AddClick(kLonely);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 7);
    EXPECT_EQ(windows.Overruns(), 0);
}

TEST_F(DialogTest, NotificationsCausedByTheHandlerAreNotPassedOn) {
    SetHandlers();
    int32_t handle = 0;
    ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(false))), 300, Seq(), true, handle),
              mivRC::SUCCESS);
    onCommand = [&](int32_t, int id, int) {
        // Notify called from inside a handler gets only default handling. It never reaches the
        // script, which is why three calls are logged, not four.
        if (id == kLonely) Model(handle).Notify(kEdit, plat::EN_CHANGE);  // nested: default only
        return 1;
    };
    windows.AddClick(kLonely);
    windows.AddStep([](plat::Dialog& d) { d.Notify(kSlider, 8); });  // scroll end
    windows.AddClick(kCancel);
    onInit = nullptr;
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    // Cancel was answered with 1, so the dialog stayed open until the steps ran out; the recorder
    // then ended it with 2 and counted one overrun.
    EXPECT_EQ(PopInt(), 2);  // the handler answered 1 for Cancel: ended by the overrun
    EXPECT_EQ(windows.Overruns(), 1);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].id, kLonely);
    EXPECT_EQ(calls[1].id, kSlider);
    EXPECT_EQ(calls[1].code, 8);
}

TEST_F(DialogTest, ModelessDialogEndedFromItsOwnHandler) {
    SetHandlers();
    int32_t handle = 0;
    ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(false))), 300, Seq(), false, handle),
              mivRC::SUCCESS);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    // The first operation 2 on a modeless dialog opens the window and returns -1; a second one
    // returns 0.
    EXPECT_EQ(PopInt(), -1);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);  // no resource data kept any more
    ASSERT_EQ(windows.Dialogs().size(), 1u);
    EXPECT_TRUE(windows.Dialogs()[0].modeless);
    // OK and Cancel do not close it.
    onCommand = [](int32_t, int, int) { return 0; };
    Model(handle).Command(kOk);
    Model(handle).Close();
    // Even with the handler answering 0, neither the OK command nor a close ends a modeless
    // dialog.
    EXPECT_FALSE(Model(handle).Ended());
    bool stillThere = false;
    onCommand = [&](int32_t h, int, int) {
        EXPECT_EQ(Operate(h, 5, Seq()), mivRC::SUCCESS);
        // The dialog still counts as live while its handler runs after operation 5. Afterwards the
        // handle no longer resolves, yet the dialog stays counted until mvFreeRetiredDialogs.
        stillThere = mvLiveDialogCount() == 1;
        return 1;
    };
    Model(handle).Command(kLonely);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(mvFindDialog(handle), nullptr);
    EXPECT_EQ(Operate(handle, 21, Seq()), mivRC::BAD_OBJ_VAL);
    mvFreeRetiredDialogs();
    EXPECT_EQ(mvLiveDialogCount(), 0u);
}

TEST_F(DialogTest, WithoutWindowsModalEndsWithMinusOneAndModelessWithZero) {
    SetHandlers();
    for (bool terminal : {false, true}) {
        plat::BatchWindows batch;
        plat::TerminalWindows term;
        // Each pass swaps in the batch or terminal back end for this scope only. service is
        // declared after batch and term, so it is destroyed first.
        plat::ScopedWindowService service(terminal ? static_cast<plat::WindowService*>(&term) : &batch);
        const auto image = dlgbytes::Image(300, dlgbytes::Template(Form(false)));
        int32_t handle = 0;
        ASSERT_EQ(Create(image, 300, Seq(), true, handle), mivRC::SUCCESS);
        ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), -1);
        ASSERT_EQ(Create(image, 300, Seq(), false, handle), mivRC::SUCCESS);
        ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), 0);
        // Operation 5 ends the modeless dialog so that mvFreeRetiredDialogs can release it after
        // the loop.
        ASSERT_EQ(Operate(handle, 5, Seq()), mivRC::SUCCESS);
    }
    mvFreeRetiredDialogs();
    EXPECT_EQ(mvLiveDialogCount(), 0u);
}

TEST_F(DialogTest, MissingCutAndCorruptTemplates) {
    const auto tmpl = dlgbytes::Template(Form(true));
    const auto image = dlgbytes::Image(300, tmpl);
    int32_t handle = 0;
    // A missing template throws a qelFatalError pointer instead of returning. The lambda formats
    // code and message, releases the error with Delete and clears what the failed call left on the
    // stack.
    auto notFound = [&](const std::vector<uint8_t>& data, int id) -> std::string {
        try {
            (void)Create(data, id, Seq(), true, handle);
        } catch (qelFatalError* e) {
            std::string text = std::to_string(e->code) + " " + e->messageText.Text().ToUtf8();
            e->Delete();
            Clear();
            return text;
        }
        return "no fatal error";
    };
    EXPECT_EQ(notFound(image, 301), "18 dialog template (ID: 301) in resource data");
    // The template entry cut short inside its data: the walk finds nothing.
    auto cut = image;
    cut.resize(cut.size() - 8);
    EXPECT_EQ(notFound(cut, 300), "18 dialog template (ID: 300) in resource data");
    // An entry that claims fewer bytes than its template holds.
    auto shortened = image;
    const uint32_t shorter = static_cast<uint32_t>(tmpl.size() - 40);
    // The new length is written least significant byte first, one byte per pass of k.
    for (int k = 0; k < 4; ++k) shortened[32 + k] = static_cast<uint8_t>(shorter >> (8 * k));
    // A length that is present but too small is a value error, not the fatal "not found" error of
    // the two cases above.
    EXPECT_EQ(Create(shortened, 300, Seq(), true, handle), mivRC::BAD_OBJ_VAL);
    // An item count beyond the bytes.
    auto counted = image;
    counted[64 + 16] = 0xFF;
    counted[64 + 17] = 0xFF;
    EXPECT_EQ(Create(counted, 300, Seq(), false, handle), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(mvLiveDialogCount(), 0u);
    // Short and mistyped parameters.
    Push(Seq(Int(300), Mem(image)), Null(), Int(1));
    // The SEQ has two elements where four are needed, which gives FEW_SEQ_ELMS; a string where the
    // MEM belongs gives a type error.
    EXPECT_EQ(Run(kOperate), mivRC::FEW_SEQ_ELMS);
    Push(Seq(Int(300), Str(u"x"), Seq(), Int(1)), Null(), Int(1));
    EXPECT_EQ(Run(kOperate), mivRC::BAD_OBJ_TYPE);
}

TEST_F(DialogTest, ResourceDataEmptiedMeanwhileMakesNoWindow) {
    mivObject mem = Mem(dlgbytes::Image(300, dlgbytes::Template(Form(false))));
    Push(Seq(Int(300), mem, Seq(), Int(0)), Null(), Int(1));
    ASSERT_EQ(Run(kOperate), mivRC::SUCCESS);
    const int32_t handle = PopInt();
    // The script's buffer loses its bytes (as command 162 takes them).
    std::free(mem.GetTextBuffer()->TakeBlock());
    ASSERT_EQ(mem.GetTextBuffer()->GetLength(), 0u);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    // With no bytes left, operation 2 makes no window and returns 0, but operation 5 still
    // succeeds on the handle.
    EXPECT_EQ(PopInt(), 0);
    ASSERT_EQ(Operate(handle, 5, Seq()), mivRC::SUCCESS);
}

TEST_F(DialogTest, WindowOperationsAndArgumentErrors) {
    SetHandlers();
    int32_t handle = 0;
    ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(false))), 300, Seq(), false, handle),
              mivRC::SUCCESS);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    PopInt();
    // Operations 0, 6 and 24 succeed without pushing a result, which the depth check right after
    // confirms.
    for (int op : {0, 6, 24}) {
        EXPECT_EQ(Operate(handle, op, Seq()), mivRC::SUCCESS) << op;
    }
    EXPECT_EQ(Depth(), 0);
    ASSERT_EQ(Operate(handle, 20, Seq(Int(0))), mivRC::SUCCESS);
    // Traced: 20 with 0 answers -1, 21 then reads 0, and 20 with 1 answers that 0. So 20 answers
    // the state before its change and 21 reads the current one.
    EXPECT_EQ(PopInt(), -1);
    ASSERT_EQ(Operate(handle, 21, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    ASSERT_EQ(Operate(handle, 20, Seq(Int(1))), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    ASSERT_EQ(Operate(handle, 22, Seq()), mivRC::SUCCESS);
    const auto before = PopIntSeq();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(Operate(handle, 22, IntSeq({10, 20})), mivRC::SUCCESS);
    // Given a pair, operation 22 answers the pair it replaces; an empty SEQ only reads, and the
    // next read returns {10, 20}.
    EXPECT_EQ(PopIntSeq(), before);
    ASSERT_EQ(Operate(handle, 22, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(PopIntSeq(), (std::vector<int32_t>{10, 20}));
    // The template has no WS_VISIBLE: the window starts hidden.
    ASSERT_EQ(Operate(handle, 23, Seq(Int(-1))), mivRC::SUCCESS);
    // -1 only reads. Setting 5 answers the earlier 0 (hidden) and the next read gives -1, while
    // setting 0 answers -1 and the read after it gives 0.
    EXPECT_EQ(PopInt(), 0);
    ASSERT_EQ(Operate(handle, 23, Seq(Int(5))), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    ASSERT_EQ(Operate(handle, 23, Seq(Int(-1))), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    ASSERT_EQ(Operate(handle, 23, Seq(Int(0))), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    ASSERT_EQ(Operate(handle, 23, Seq(Int(-1))), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 0);
    // Operations 3 and 4 exchange nothing without bindings.
    EXPECT_EQ(Operate(handle, 3, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(Operate(handle, 4, Seq()), mivRC::SUCCESS);
    // Handles: NULL or 0 is a type error, a handle that names nothing a value error.
    Push(Seq(), Null(), Int(21));
    EXPECT_EQ(Run(kOperate), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Operate(0, 2, Seq()), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Operate(9999, 2, Seq()), mivRC::BAD_OBJ_VAL);
    Push(Seq(), Str(u"h"), Int(21));
    EXPECT_EQ(Run(kOperate), mivRC::BAD_OBJ_TYPE);
    Clear();
    Push(Int(21));
    // With only the operation on the stack the command finds nothing below it, and operation 20
    // with an empty SEQ has too few elements.
    EXPECT_EQ(Run(kOperate), mivRC::EMPTY_STACK);
    EXPECT_EQ(Operate(handle, 20, Seq()), mivRC::FEW_SEQ_ELMS);
    ASSERT_EQ(Operate(handle, 5, Seq()), mivRC::SUCCESS);
}

TEST_F(DialogTest, ControlOperationsAndMessagesOfEveryClass) {
    SetHandlers();
    int32_t handle = 0;
    ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(true))), 300, Seq(), false, handle),
              mivRC::SUCCESS);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    PopInt();
    // Enable, show, focus.
    EXPECT_EQ(ControlInt(handle, kEdit, 1, Seq(Int(0))), -1);
    EXPECT_EQ(ControlInt(handle, kEdit, 2, Seq()), 0);
    EXPECT_EQ(ControlInt(handle, kEdit, 3, Seq(Int(0))), -1);
    EXPECT_EQ(ControlInt(handle, kEdit, 4, Seq()), 0);
    // Setting focus answers the control that had it, kOk; id 0 with operation 5 then reads the
    // current focus, kEdit.
    EXPECT_EQ(ControlInt(handle, kEdit, 5, Seq()), kOk);  // focus was on the first tab stop
    EXPECT_EQ(ControlInt(handle, 0, 5, Seq()), kEdit);
    for (int op : {11, 499, 608}) EXPECT_EQ(Control(handle, kEdit, op, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Control(handle, 999, 1, Seq(Int(1))), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(Control(9999, kEdit, 2, Seq()), mivRC::BAD_OBJ_VAL);
    // Operation 10 needs three parameters, and its third must be an integer or a MEM, not a
    // string.
    EXPECT_EQ(Control(handle, kEdit, 10, IntSeq({0x0C, 0})), mivRC::FEW_SEQ_ELMS);
    EXPECT_EQ(Control(handle, kEdit, 10, Seq(Int(0x0C), Int(0), Str(u"x"))), mivRC::BAD_OBJ_TYPE);

    // Edit: WM_SETTEXT, WM_GETTEXT into a MEM (bounded by wParam and the MEM), WM_GETTEXTLENGTH.
    auto utf16 = [](std::u16string_view s) {
        Bytes b;
        for (char16_t c : s) {
            b.push_back(static_cast<uint8_t>(c));
            b.push_back(static_cast<uint8_t>(c >> 8));
        }
        b.push_back(0);
        b.push_back(0);
        return b;
    };
    EXPECT_EQ(ControlInt(handle, kEdit, 10, Seq(Int(0x0C), Int(0), Mem(utf16(u"hello")))), 1);
    EXPECT_EQ(Model(handle).ItemText(kEdit), plat::String(u"hello"));
    mivObject buffer = Mem(Bytes(8, 0xEE));
    mivObject shared;
    shared = buffer;
    // WM_GETTEXT allows 100 characters, but the 8-byte MEM holds only 3 plus the terminator. So 3
    // is answered and "hel" is copied; shared makes buffer see the write.
    EXPECT_EQ(ControlInt(handle, kEdit, 10, Seq(Int(0x0D), Int(100), shared)), 3);
    EXPECT_EQ(BytesOf(buffer), (Bytes{'h', 0, 'e', 0, 'l', 0, 0, 0}));
    EXPECT_EQ(ControlInt(handle, kEdit, 10, Seq(Int(0x0E), Int(0), Int(0))), 5);
    // Buttons: check state.
    EXPECT_EQ(ControlInt(handle, kCheck, 10, IntSeq({0xF1, 1, 0})), 0);
    EXPECT_EQ(ControlInt(handle, kCheck, 10, IntSeq({0xF0, 0, 0})), 1);
    EXPECT_EQ(ControlInt(handle, kRadio2, 10, IntSeq({0xF0, 0, 0})), 0);
    // Trackbar: range and position.
    ASSERT_EQ(Control(handle, kSlider, 500, IntSeq({10, 20})), mivRC::SUCCESS);
    EXPECT_EQ(ControlInt(handle, kSlider, 10, IntSeq({0x401, 0, 0})), 10);
    EXPECT_EQ(ControlInt(handle, kSlider, 10, IntSeq({0x402, 0, 0})), 20);
    EXPECT_EQ(ControlInt(handle, kSlider, 10, IntSeq({0x405, 1, 15})), 0);
    EXPECT_EQ(ControlInt(handle, kSlider, 10, IntSeq({0x400, 0, 0})), 15);
    // Static and group box: any other message answers 0.
    EXPECT_EQ(ControlInt(handle, kEdit, 10, IntSeq({0x147, 0, 0})), 0);

    // Combo box: the string operations and messages.
    EXPECT_EQ(ControlInt(handle, kCombo, 600, Seq(Str(u"Beta"))), 0);
    EXPECT_EQ(ControlInt(handle, kCombo, 600, Seq(Str(u"Alpha"))), 1);
    // Items keep their add order, Beta then Alpha. Inserting "Zero" at 0 gives Zero, Beta, Alpha,
    // while index 9 is out of range and answers -1.
    EXPECT_EQ(ControlInt(handle, kCombo, 601, Seq(Int(0), Str(u"Zero"))), 0);
    EXPECT_EQ(ControlInt(handle, kCombo, 601, Seq(Int(9), Str(u"x"))), -1);
    EXPECT_EQ(ControlInt(handle, kCombo, 602, Seq(Int(-1), Str(u"al"))), 2);
    // Operation 602 matches a prefix ("al" finds Alpha at 2), 603 needs the whole text but ignores
    // case, and 604 selects by prefix, so CB_GETCURSEL reads 0.
    EXPECT_EQ(ControlInt(handle, kCombo, 603, Seq(Int(-1), Str(u"al"))), -1);
    EXPECT_EQ(ControlInt(handle, kCombo, 603, Seq(Int(-1), Str(u"BETA"))), 1);
    EXPECT_EQ(ControlInt(handle, kCombo, 604, Seq(Int(-1), Str(u"ze"))), 0);
    EXPECT_EQ(ControlInt(handle, kCombo, 10, IntSeq({0x147, 0, 0})), 0);
    EXPECT_EQ(ControlInt(handle, kCombo, 10, IntSeq({0x146, 0, 0})), 3);
    mivObject item = Mem(Bytes(20, 0));
    shared = item;
    // CB_GETLBTEXT copies "Beta" (4 characters) into the 20-byte MEM, and byte 6 is the low byte
    // of its fourth character. A 4-byte MEM is too small and answers -2.
    EXPECT_EQ(ControlInt(handle, kCombo, 10, Seq(Int(0x148), Int(1), shared)), 4);
    EXPECT_EQ(BytesOf(item)[6], 'a');
    EXPECT_EQ(ControlInt(handle, kCombo, 10, Seq(Int(0x148), Int(1), Mem(Bytes(4, 0)))), -2);
    // Deleting index 0 answers the 2 items left, an index past the end answers -1, and 606 empties
    // the box.
    EXPECT_EQ(ControlInt(handle, kCombo, 605, Seq(Int(0))), 2);
    EXPECT_EQ(ControlInt(handle, kCombo, 605, Seq(Int(5))), -1);
    ASSERT_EQ(Control(handle, kCombo, 606, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(ControlInt(handle, kCombo, 10, IntSeq({0x146, 0, 0})), 0);
    EXPECT_EQ(Control(handle, kCombo, 600, Seq(Int(1))), mivRC::BAD_OBJ_TYPE);

    // List box: the same, with the horizontal extent after each change.
    auto extent = [&] { return ControlInt(handle, kList, 10, IntSeq({0x193, 0, 0})); };
    EXPECT_EQ(ControlInt(handle, kList, 700, Seq(Str(u"ab"))), 0);
    const int small = extent();
    EXPECT_GT(small, 0);
    EXPECT_EQ(ControlInt(handle, kList, 700, Seq(Str(u"a much longer item"))), 1);
    const int wide = extent();
    EXPECT_GT(wide, small);
    EXPECT_EQ(ControlInt(handle, kList, 701, Seq(Int(1), Str(u"mid"))), 1);
    // The list now holds ab, mid and the long item. Searching "A" from index 0 skips index 0 and
    // finds the long item at 2, so the search starts after the given index.
    EXPECT_EQ(ControlInt(handle, kList, 702, Seq(Int(0), Str(u"A"))), 2);
    EXPECT_EQ(ControlInt(handle, kList, 703, Seq(Int(-1), Str(u"MID"))), 1);
    EXPECT_EQ(ControlInt(handle, kList, 704, Seq(Int(-1), Str(u"mi"))), 1);
    EXPECT_EQ(ControlInt(handle, kList, 10, IntSeq({0x188, 0, 0})), 1);
    EXPECT_EQ(ControlInt(handle, kList, 705, Seq(Int(2))), 2);
    // Removing the long item shrinks the extent, but "mid" keeps it above the extent of "ab"
    // alone; emptying the list resets it to 0.
    EXPECT_LT(extent(), wide);
    EXPECT_GT(extent(), small);
    ASSERT_EQ(Control(handle, kList, 706, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(extent(), 0);
    EXPECT_EQ(ControlInt(handle, kList, 10, IntSeq({0x18B, 0, 0})), 0);
    ASSERT_EQ(Operate(handle, 5, Seq()), mivRC::SUCCESS);
}

TEST_F(DialogTest, DirectoryListingsInComboAndListBoxes) {
    SetHandlers();
    int32_t handle = 0;
    ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(false))), 300, Seq(), false, handle),
              mivRC::SUCCESS);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    PopInt();
    xmivtest::TempDir temp;
    ASSERT_TRUE(temp.Made());
    for (const char* name : {"/b.txt", "/a.TXT", "/c.log"}) {
        std::FILE* f = std::fopen((temp.Dir() + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::filesystem::create_directory(temp.Dir() + "/sub.txt");
    const plat::String pattern = plat::String::FromUtf8(temp.Dir() + "/*.txt");
    // Operation 707 answers the index of the last item it added: two .txt files (a.TXT matches
    // too), so 1. With 0x10 the folder is added as "[sub.txt]", giving three items.
    EXPECT_EQ(ControlInt(handle, kList, 707, Seq(Int(0), Str(pattern.View()))), 1);
    EXPECT_EQ(ControlInt(handle, kList, 703, Seq(Int(-1), Str(u"a.TXT"))), 0);
    EXPECT_EQ(ControlInt(handle, kList, 703, Seq(Int(-1), Str(u"b.txt"))), 1);
    // With folders: "[sub.txt]" joins the files.
    EXPECT_EQ(ControlInt(handle, kCombo, 607, Seq(Int(0x10), Str(pattern.View()))), 2);
    EXPECT_GE(ControlInt(handle, kCombo, 603, Seq(Int(-1), Str(u"[sub.txt]"))), 0);
    // Only folders.
    ASSERT_EQ(Control(handle, kCombo, 606, Seq()), mivRC::SUCCESS);
    // 0x8010 lists folders only, so the one entry is "[sub.txt]" at index 0 and the count is 1.
    EXPECT_EQ(ControlInt(handle, kCombo, 607, Seq(Int(0x8010), Str(pattern.View()))), 0);
    EXPECT_EQ(ControlInt(handle, kCombo, 10, IntSeq({0x146, 0, 0})), 1);
    // A "\" in the path is read as "/", in the folder's part and before the last one.
    ASSERT_EQ(Control(handle, kList, 706, Seq()), mivRC::SUCCESS);
    std::string backslashed = temp.Dir() + "\\*.txt";
    // Every '/' becomes '\\', including those inside the temporary folder's own path.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const plat::String backslashPattern = plat::String::FromUtf8(backslashed);
    EXPECT_EQ(ControlInt(handle, kList, 707, Seq(Int(0), Str(backslashPattern.View()))), 1);
    EXPECT_EQ(ControlInt(handle, kList, 703, Seq(Int(-1), Str(u"b.txt"))), 1);
    ASSERT_EQ(Control(handle, kCombo, 606, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(ControlInt(handle, kCombo, 607, Seq(Int(0x8010), Str(backslashPattern.View()))), 0);
    EXPECT_GE(ControlInt(handle, kCombo, 603, Seq(Int(-1), Str(u"[sub.txt]"))), 0);
    // A folder that does not exist.
    EXPECT_EQ(ControlInt(handle, kList, 707, Seq(Int(0), Str(u"/no/such/folder/*"))), -1);
    ASSERT_EQ(Operate(handle, 5, Seq()), mivRC::SUCCESS);
}

TEST_F(DialogTest, AFailingHandlerIsReportedAndEndsTheProcess) {
    SetHandlers();
    int32_t handle = 0;
    ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(false))), 300, Seq(), true, handle),
              mivRC::SUCCESS);
    onCommand = [](int32_t, int, int) { return 1; };
    leaveString = false;
    // The step turns on leaveString just before the click, so only the kLonely command's answer is
    // a string. The run then reports the failure in a message box, calls the exit hook with 1 and
    // returns -1.
    windows.AddStep([&](plat::Dialog&) { leaveString = true; });
    windows.AddClick(kLonely);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    EXPECT_EQ(g_exits, 1);
    EXPECT_EQ(g_exitCode, 1u);
    ASSERT_EQ(messageBoxes.Boxes().size(), 1u);
    EXPECT_FALSE(plat::ExitReason().IsEmpty());
    // The exit reason is the same text the message box showed.
    EXPECT_EQ(plat::ExitReason(), messageBoxes.Boxes()[0].text);
    Clear();

    // A control code has no message: it is reported as a fatal error.
    Clear();
    g_exits = 0;
    ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(false))), 300, Seq(), true, handle),
              mivRC::SUCCESS);
    onCommand = nullptr;
    // Here the callback returns EXIT_APP with nothing pushed. The run again ends through the exit
    // hook, and a second box holds the exit reason.
    windows.AddStep([&](plat::Dialog&) { hostResult = static_cast<int>(mivRC::EXIT_APP); });
    windows.AddClick(kLonely);
    ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), -1);
    hostResult = 0;
    EXPECT_EQ(g_exits, 1);
    ASSERT_EQ(messageBoxes.Boxes().size(), 2u);
    EXPECT_EQ(plat::ExitReason(), messageBoxes.Boxes()[1].text);
    Clear();

    // A binding that is not a SEQ, one that is too short, and a missing handler.
    leaveString = false;
    for (int k = 0; k < 3; ++k) {
        g_exits = 0;
        // Pass 0 has a binding that is not a SEQ, pass 1 one with only two elements, and pass 2
        // names a handler procedure that does not exist; each ends through the exit hook with 1
        // and answers -1.
        mivObject bindings = k == 0 ? Seq(Int(3)) : k == 1 ? Seq(IntSeq({kEdit, 1})) : Seq();
        if (k == 2) {
            Push(Seq(Str(u"noSuchHandler")));
            ASSERT_EQ(Run(kSetHandlers), mivRC::SUCCESS);
        }
        ASSERT_EQ(Create(dlgbytes::Image(300, dlgbytes::Template(Form(false))), 300, std::move(bindings), true,
                         handle),
                  mivRC::SUCCESS);
        ASSERT_EQ(Operate(handle, 2, Seq()), mivRC::SUCCESS);
        EXPECT_EQ(PopInt(), -1);
        EXPECT_EQ(g_exits, 1) << k;
        EXPECT_EQ(g_exitCode, 1u);
        Clear();
    }
}

}  // namespace
