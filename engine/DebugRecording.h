// The recording presenter of the debugger: a queue of user actions played
// into the debug dialog while it pauses, a fake clock that the pause loop's
// waits advance, and a record of what the dialog and the trace viewer
// showed. It never hangs: when the dialog pauses with the queue empty, the
// presenter presses Continue (and notes that it ran dry).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/DebugDialog.h"
#include "engine/TraceViewer.h"
#include "platform/String.h"

class mivRecordingDebugView : public mivDebugView, public mivTraceView {
public:
    enum class Key { Step, Continue, Skip, SilentContinue, Abort, Do, ShowOnlyExec, ShowAll, Close };
    struct UserAction {
        Key key;
        plat::String command;  // Do: the command field
        int32_t caretLine = 0;  // Do: the caret's line
    };

    void Push(Key key) { queue.push_back(UserAction{key, plat::String(), 0}); }
    void PushDo(const plat::String& command, int32_t caretLine = 0) {
        queue.push_back(UserAction{Key::Do, command, caretLine});
    }

    void Pump(mivDebugDialog& dialog, int milliseconds) override {
        clock += milliseconds;
        ++pumps;
        if (!dialog.IsPaused() || dialog.IsStepRequested()) return;  // a continuing pass
        if (queue.empty()) {
            ranDry = true;
            dialog.OnContinue();
            return;
        }
        const UserAction action = queue.front();
        queue.pop_front();
        switch (action.key) {
        case Key::Step: dialog.OnStep(); break;
        case Key::Continue: dialog.OnContinue(); break;
        case Key::Skip: dialog.OnSkip(); break;
        case Key::SilentContinue: dialog.OnSilentContinue(); break;
        case Key::Abort: dialog.OnAbort(); break;
        case Key::Do:
            dialog.commandText = action.command;
            dialog.caretLine = action.caretLine;
            dialog.OnDo();
            break;
        case Key::ShowOnlyExec: dialog.SetShowOnlyExec(true); break;
        case Key::ShowAll: dialog.SetShowOnlyExec(false); break;
        case Key::Close: dialog.RequestClose(); break;
        }
    }
    void PausedChanged(mivDebugDialog& dialog, bool shown) override {
        if (shown) {
            ++pauses;
            const auto& lines = dialog.GetTraceLines();
            pausedAt.push_back(lines.empty() ? plat::String() : lines.back());
        }
    }
    void ShowMessage(mivDebugDialog&, const plat::String& text, bool error) override {
        messages.push_back(text);
        messageErrors.push_back(error);
    }
    void TextShown(mivTraceViewer& viewer) override { titles.push_back(viewer.GetTitle()); }
    void MarkChanged(mivTraceViewer& viewer) override {
        marks.push_back(Mark{viewer.GetTitle(), viewer.GetHighlightStart(),
                             viewer.GetHighlightLength(), viewer.GetMarkColour()});
    }
    void Beep(mivTraceViewer&) override { ++beeps; }

    struct Mark {
        plat::String title;
        int32_t start;
        int32_t length;
        uint32_t colour;
    };

    std::deque<UserAction> queue;
    int64_t clock = 0;  // milliseconds waited in pause loops
    int64_t pumps = 0;
    int32_t pauses = 0;
    bool ranDry = false;
    std::vector<plat::String> pausedAt;  // the last trace line at each pause
    std::vector<plat::String> messages;
    std::vector<bool> messageErrors;
    std::vector<plat::String> titles;
    std::vector<Mark> marks;
    int32_t beeps = 0;
};
