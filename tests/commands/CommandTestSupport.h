// Shared support of the built-in command tests: object builders and a
// fixture that runs commands through the interpreter (an EXE object with
// action EXINTR, executed as a script's command object is).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/TextBuffer.h"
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

using Bytes = std::vector<uint8_t>;

// A MEM object holding the bytes.
inline mivObject Mem(const Bytes& bytes) {
    mivObject o;
    o.Set(mivCreate::MEM, mivValue(16u));
    if (!bytes.empty())
        o.GetTextBuffer()->Assign(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    return o;
}
// The bytes of a MEM object.
inline Bytes BytesOf(const mivObject& mem) {
    const qelTextBuffer* b = mem.GetTextBuffer();
    return Bytes(b->GetBytes(), b->GetBytes() + b->GetLength());
}

// A text with the units outside printable ASCII shown as \uXXXX.
inline std::string ShowText(std::u16string_view text) {
    std::string out;
    for (char16_t u : text) {
        if (u >= 0x20 && u < 0x7F) {
            out.push_back(static_cast<char>(u));
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(u));
            out += buffer;
        }
    }
    return out;
}

// A compact text of an object: 5, 2.5, 'text', {1, 2}, P{...}, NULL, M1, ...
inline std::string Show(const mivObject& o, int depth = 0) {
    if (depth > 20) return "...";
    switch (o.GetType()) {
    case mivType::INT: return std::to_string(o.GetInt());
    case mivType::DEC: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", o.GetDec());
        return buffer;
    }
    case mivType::STR: return "'" + ShowText(o.GetString().View()) + "'";
    case mivType::CMD: return "CMD:" + o.GetString().ToUtf8();
    case mivType::OPR: return "OPR:" + o.GetString().ToUtf8();
    case mivType::CMDL: return "CMDL";
    case mivType::OPRL: return "OPRL";
    case mivType::NUL: return "NULL";
    case mivType::MARK: return "M" + std::to_string(o.GetUInt());
    case mivType::MEM: return "MEM";
    case mivType::SEQ:
    case mivType::PROC: {
        std::string text = o.GetType() == mivType::PROC ? "P{" : "{";
        const mivSequence& s = *o.GetSequence();
        for (int32_t i = 0; i < s.GetCount(); ++i) {
            if (i) text += ", ";
            text += Show(*s.At(i), depth + 1);
        }
        return text + "}";
    }
    case mivType::DICT: return "DICT";
    default: return "T" + std::to_string(o.GetType());
    }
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
    // Empties the object stack.
    void Clear() { Stack().Truncate(Stack().GetCount()); }
    // The object stack from the bottom up, "|"-separated (see Show).
    std::string StackText() {
        std::string text;
        for (int32_t d = Stack().GetCount() - 1; d >= 0; --d) {
            text += Show(*Stack().At(d));
            if (d) text += "|";
        }
        return text;
    }
    const mivObject& Top() { return *Stack().Top(); }
    // The bytes of the MEM on top of the stack.
    Bytes TopBytes() { return BytesOf(Top()); }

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

// The same, for tests that call the dispatcher directly
// (mivAppInterpreter::ExecuteCustom): a failing command is not reported as
// a failed command object is.
class DispatcherTest : public CommandTest {
protected:
    mivResult Run(uint32_t code) { return interpreter.ExecuteCustom(code); }
};

}  // namespace cmdtest
