// Shared support of the built-in command tests: object builders and a
// fixture that runs commands through the interpreter (an EXE object with
// action EXINTR, executed as a script's command object is).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/AppInterpreter.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

namespace cmdtest {

inline mivObject Int(int32_t v) {
    mivObject o;
    o.Set(mivCreate::INT, mivValue(v));
    return o;
}
inline mivObject Dec(double v) {
    mivObject o;
    o.Set(mivCreate::DEC, mivValue(&v));
    return o;
}
inline mivObject Str(std::u16string_view text) {
    mivObject o;
    o.SetString(mivCreate::STR, plat::String(text));
    return o;
}
inline mivObject Null() {
    mivObject o;
    o.Set(mivCreate::NUL, mivValue(0));
    return o;
}
// An EXE object that runs a command when executed.
inline mivObject Exe(uint32_t code) {
    mivObject o;
    o.Set(mivCreate::EXE, mivValue(code));
    o.StoreAction(mivAction::EXINTR);
    return o;
}
template <class... Items>
mivObject Container(uint32_t code, Items&&... items) {
    mivObject o;
    o.Set(code, mivValue(0));
    (o.GetSequence()->MoveIn(items), ...);
    return o;
}
template <class... Items>
mivObject Seq(Items&&... items) {
    return Container(mivCreate::SEQ, std::forward<Items>(items)...);
}
template <class... Items>
mivObject Proc(Items&&... items) {
    return Container(mivCreate::PROC, std::forward<Items>(items)...);
}
// A SEQ of INT.
inline mivObject IntSeq(const std::vector<int32_t>& values) {
    mivObject o;
    o.Set(mivCreate::SEQ, mivValue(0));
    for (int32_t v : values) {
        mivObject e = Int(v);
        o.GetSequence()->MoveIn(e);
    }
    return o;
}

// A debugger that records what it is shown and can abort.
class RecordingDebugger : public mivDebugHooks {
public:
    struct Action {
        uint8_t type;
        std::u16string text;
        int32_t action;
    };
    void OnAction(const mivObject& object, int32_t action) override {
        Action a{object.GetType(), {}, action};
        if (object.IsText()) a.text = std::u16string(object.GetString().View());
        actions.push_back(std::move(a));
    }
    bool SetPaused(bool value) override {
        const bool previous = paused;
        paused = value;
        return previous;
    }
    std::vector<Action> actions;
    bool paused = false;
};

class CommandTest : public ::testing::Test {
protected:
    CommandTest() : boxes_(&messageBoxes), clock_(&clock), debugSlot_(nullptr) {}

    mivObjectStack& Stack() { return interpreter.GetObjectStack(); }

    // Pushes the objects in the order given: the last one ends on top.
    template <class... Items>
    void Push(Items&&... items) {
        (PushOne(items), ...);
    }
    void PushOne(mivObject& item) { ASSERT_EQ(Stack().Push(item), mivRC::SUCCESS); }
    void PushOne(mivObject&& item) { ASSERT_EQ(Stack().Push(item), mivRC::SUCCESS); }

    // Runs a command as the interpreter runs a command object.
    mivResult Run(uint32_t code) {
        mivObject command = Exe(code);
        return command.Execute(interpreter);
    }

    int32_t Depth() { return Stack().GetCount(); }
    const mivObject& Top() { return *Stack().Top(); }

    // Pops the top object, expecting the type.
    mivObject PopTyped(uint8_t type) {
        mivObject o;
        EXPECT_EQ(Stack().Pop(o), mivRC::SUCCESS);
        EXPECT_EQ(o.GetType(), type);
        return o;
    }
    int32_t PopInt() { return PopTyped(mivType::INT).GetInt(); }
    double PopDec() { return PopTyped(mivType::DEC).GetDec(); }
    std::u16string PopStr() {
        mivObject o = PopTyped(mivType::STR);
        return std::u16string(o.GetString().View());
    }
    // Pops a SEQ of INT and answers its values.
    std::vector<int32_t> PopIntSeq() {
        mivObject o = PopTyped(mivType::SEQ);
        std::vector<int32_t> values;
        if (o.GetType() != mivType::SEQ) return values;
        for (int32_t i = 0; i < o.GetSequence()->GetCount(); ++i) {
            const mivObject* e = o.GetSequence()->At(i);
            EXPECT_EQ(e->GetType(), mivType::INT);
            values.push_back(e->GetInt());
        }
        return values;
    }

    // Pushes a new dictionary with a name onto the dictionary stack.
    mivDictionary& PushDict(std::u16string_view name) {
        mivObject dict;
        dict.Set(mivCreate::DICT, mivValue(0));
        mivDictionary& d = *dict.GetDictionary();
        d.name = plat::String(name);
        EXPECT_EQ(interpreter.GetDictStack().Push(dict), mivRC::SUCCESS);
        return d;
    }

    plat::RecordingMessageBox messageBoxes;
    plat::ManualClock clock;
    mivAppInterpreter interpreter;

private:
    plat::ScopedMessageBoxService boxes_;
    plat::ScopedClock clock_;
    mivScopedDebugSlot debugSlot_;
};

}  // namespace cmdtest
