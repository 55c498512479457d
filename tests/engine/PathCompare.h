// Support of the tests that run the same work on the fast paths (empty
// debug slot) and on the general paths (a silent debugger attached) and
// compare what each left behind: full descriptions of objects and stacks,
// short readable forms for stating expected results, a silent and a
// recording debugger, an application interpreter whose EXE codes can be
// given to test hooks, and a runner of a program as one body or element by
// element.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "engine/Vocabulary.h"
#include "tests/engine/EngineTestSupport.h"

namespace enginetest {

// The six comparisons as a script writes them, with the names cases give them.
struct ComparisonWritten {
    const char16_t* op;
    const char* name;
};
inline constexpr ComparisonWritten kComparisonsWritten[] = {
    {u"=", "equal"},   {u"!=", "not equal"},     {u"<", "less"},
    {u">", "greater"}, {u"<=", "less or equal"}, {u">=", "greater or equal"}};

// An IF_THEN over the element a walk's body copies (`copy_any 3`) compared
// by `op` with the name `with`: the name `counter` counted up by 1 where it
// holds, by 10 where not; the element then dropped.
inline std::u16string CountedBothWays(const char16_t* op, const char16_t* with,
                                      const char16_t* counter) {
    const std::u16string c(counter);
    return u"`if_then [ { `( `copy_any 3 `" + std::u16string(op) + u" `" + with + u" `) } , { `" +
           c + u" `:= `( `" + c + u" `+ 1 `) } , { `" + c + u" `:= `( `" + c +
           u" `+ 10 `) } ] , `pop";
}

// A case's name made of `what` and `detail`, kept for the test's run.
inline const char* CaseName(const char* what, const char* detail) {
    static std::vector<std::unique_ptr<std::string>> kept;
    return kept.emplace_back(std::make_unique<std::string>(std::string(what) + ", " + detail))
        ->c_str();
}

// Compiles MIV text with the debug slot empty on both paths (the compiler
// notes source indices only for a debugger: the definitions are then the
// same on both).
inline void CompileText(mivCompileContext& context, const std::u16string& text) {
    mivDebugHooks* const held = mivDebugSlot;
    mivDebugSlot = nullptr;
    EXPECT_EQ(context.Compile(text.c_str()), 0u) << Narrow(text);
    mivDebugSlot = held;
}

// An object's type, action, attached procedures and source position.
inline std::string DescribeHeader(const mivObject& o) {
    return "t" + std::to_string(o.GetType()) + "a" + std::to_string(o.QueryAction()) + "p" +
           std::to_string(o.GetAttachedProcs()) + "@" + std::to_string(o.GetTextOffset()) + "," +
           std::to_string(o.GetTokenLength()) + "," + std::to_string(o.GetSourceIndex()) + ":";
}

// The sequences being described around an element, outermost first: a
// sequence met again inside itself is written as "^k" (k levels up)
// instead of once more, so that a list that holds itself is described in
// a size that grows with its elements, not with their power.
using DescribedPath = std::vector<const mivSequence*>;

inline int LevelsUp(const DescribedPath& path, const mivSequence* s) {
    for (size_t k = path.size(); k-- > 0;)
        if (path[k] == s) return static_cast<int>(path.size() - k);
    return 0;
}

// Everything about an object that execution can change, nested containers
// included (sequences to a bounded depth, dictionaries' entries to a
// smaller one).
inline std::string Describe(const mivObject& o, int depth, DescribedPath& path) {
    std::string out = DescribeHeader(o);
    switch (o.GetType()) {
    case mivType::DEC: {
        const double d = o.GetDec();
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        out += std::to_string(bits);
        break;
    }
    case mivType::STR:
    case mivType::CMD:
    case mivType::OPR:
        out += "\"";
        for (char16_t c : o.GetString().View()) out += std::to_string(c) + " ";
        out += "\"";
        break;
    case mivType::SEQ:
    case mivType::PROC: {
        const mivSequence& s = *o.GetSequence();
        if (const int up = LevelsUp(path, &s)) {
            out += "^" + std::to_string(up);
            break;
        }
        out += "[";
        if (depth < 6) {
            path.push_back(&s);
            for (int32_t i = 0; i < s.GetCount(); ++i) out += Describe(*s.At(i), depth + 1, path) + ";";
            path.pop_back();
        }
        out += "]";
        break;
    }
    case mivType::DICT: {
        const mivDictionary& d = *o.GetDictionary();
        out += "dict" + std::to_string(d.GetCount()) + "{" + Narrow(d.name.View()) + ":";
        if (depth < 2)
            for (int32_t i = 0; i < d.GetCount(); ++i)
                out += Narrow(d.EntryAt(i)->name.View()) + "=" +
                       Describe(d.EntryAt(i)->object, depth + 1, path) + ";";
        out += "}";
        break;
    }
    case mivType::NIL:
    case mivType::MEM: break;
    default: out += std::to_string(o.GetUInt()); break;
    }
    return out;
}

inline std::string Describe(const mivObject& o) {
    DescribedPath path;
    return Describe(o, 0, path);
}

// Every object of a stack, bottom first.
inline std::string DescribeStack(mivObjectStack& stack) {
    std::string out;
    for (int32_t d = stack.GetCount() - 1; d >= 0; --d) out += Describe(*stack.At(d)) + "\n";
    return out;
}

// A short readable form: 5, d:2.5, "text", name (CMD), opr:name, add (an
// operator), pop (an intrinsic), exe:9101, mark, null, nil, cmdl, oprl,
// dict, mem, [ ... ] (SEQ), { ... } (PROC); "/ACTION" follows an action that
// is not the type's own; a sequence inside itself is "^k" (k levels up).
inline std::string Short(const mivObject& o, int depth, DescribedPath& path) {
    std::string out;
    switch (o.GetType()) {
    case mivType::NIL: out = "nil"; break;
    case mivType::INT: out = std::to_string(o.GetInt()); break;
    case mivType::DEC: {
        char text[40];
        std::snprintf(text, sizeof text, "d:%g", o.GetDec());
        out = text;
        break;
    }
    case mivType::STR: out = "\"" + Narrow(o.GetString().View()) + "\""; break;
    case mivType::CMD: out = Narrow(o.GetString().View()); break;
    case mivType::OPR: out = "opr:" + Narrow(o.GetString().View()); break;
    case mivType::CMDL: out = "cmdl"; break;
    case mivType::OPRL: out = "oprl"; break;
    case mivType::CMDI:
    case mivType::OPRI: {
        const char16_t* name = mivOperatorName(o.GetUInt());
        out = name != nullptr ? Narrow(name) : "code" + std::to_string(o.GetUInt());
        for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        break;
    }
    case mivType::EXE: out = "exe:" + std::to_string(o.GetUInt()); break;
    case mivType::MARK:
        out = o.GetUInt() == 0 ? "mark" : "mark" + std::to_string(o.GetUInt());
        break;
    case mivType::NUL: out = "null"; break;
    case mivType::DICT: out = "dict"; break;
    case mivType::MEM: out = "mem"; break;
    case mivType::SEQ:
    case mivType::PROC: {
        const bool proc = o.GetType() == mivType::PROC;
        out = proc ? "{" : "[";
        const mivSequence* s = o.GetSequence();
        if (const int up = s != nullptr ? LevelsUp(path, s) : 0) {
            out = "^" + std::to_string(up);
            break;
        }
        if (s != nullptr && depth < 6) {
            path.push_back(s);
            for (int32_t i = 0; i < s->GetCount(); ++i)
                out += (i ? " " : "") + Short(*s->At(i), depth + 1, path);
            path.pop_back();
        }
        out += proc ? "}" : "]";
        break;
    }
    default: out = "type" + std::to_string(o.GetType()); break;
    }
    if (o.GetType() != mivType::NIL && o.QueryAction() != mivObject::DefaultAction(o.GetType())) {
        const char16_t* action = mivActionName(o.QueryAction());
        out += "/" + (action != nullptr ? Narrow(action) : std::to_string(o.QueryAction()));
    }
    return out;
}

inline std::string Short(const mivObject& o) {
    DescribedPath path;
    return Short(o, 0, path);
}

// The objects of a stack in the short form, bottom first, separated by
// blanks.
inline std::string ShortStack(mivObjectStack& stack) {
    std::string out;
    for (int32_t d = stack.GetCount() - 1; d >= 0; --d)
        out += (out.empty() ? "" : " ") + Short(*stack.At(d));
    return out;
}

// The elements of a sequence in the short form.
inline std::string ShortElements(const mivSequence& s) {
    std::string out;
    for (int32_t i = 0; i < s.GetCount(); ++i) out += (i ? " " : "") + Short(*s.At(i));
    return out;
}

// Every dictionary on the dictionary stack (bottom first) with every entry.
inline std::string DescribeDictionaries(mivInterpreter& in) {
    std::string out;
    mivDictStack& stack = in.GetDictStack();
    for (int32_t d = stack.GetCount() - 1; d >= 0; --d) {
        const mivObject& o = *stack.At(d);
        if (o.GetType() != mivType::DICT) {
            out += "not a dictionary: " + Describe(o) + "\n";
            continue;
        }
        out += "dict " + Narrow(o.GetDictionary()->name.View()) + " " + DescribeHeader(o) + "\n";
        const mivDictionary& dictionary = *o.GetDictionary();
        for (int32_t i = 0; i < dictionary.GetCount(); ++i) {
            const mivDictEntry& entry = *dictionary.EntryAt(i);
            out += "  " + Narrow(entry.name.View()) + " = " + Describe(entry.object) + "\n";
        }
    }
    return out;
}

// A debugger that records nothing and never pauses: its presence alone
// sends every execution down the general paths.
class SilentDebugger : public mivDebugHooks {
public:
    void OnAction(const mivObject&, int32_t) override {}
};

// A debugger that never pauses and writes down what it is told: every
// execution, creation, push and pop, the call depth changes and the error
// reports, one line each.
class RecordingDebugger : public mivDebugHooks {
public:
    void OnAction(const mivObject& object, int32_t action) override {
        const char* what = action == mivDebugAction::EXEC    ? "exec "
                           : action == mivDebugAction::CREA  ? "crea "
                           : action == mivDebugAction::PUSH  ? "push "
                           : action == mivDebugAction::PULL  ? "pull "
                           : action == mivDebugAction::BREAK ? "break "
                                                             : "action ";
        trace.push_back(what + Short(object));
    }
    void AddDepth(int32_t delta) override { trace.push_back("depth " + std::to_string(delta)); }
    void NotifyAction(const mivObject& object, int32_t action) override {
        trace.push_back("notify " + std::to_string(action) + " " + Short(object));
    }
    void SetReturnCode(mivResult code) override {
        trace.push_back("code " + std::to_string(code));
    }
    // Only the executions, in order.
    std::vector<std::string> Executions() const {
        std::vector<std::string> out;
        for (const std::string& line : trace)
            if (line.rfind("exec ", 0) == 0) out.push_back(line.substr(5));
        return out;
    }
    std::vector<std::string> trace;
};

// An EXE object: a command code run through the interpreter's dispatcher
// (built-in commands, or a test hook).
inline mivObject Exe(uint32_t code) {
    return WithAction(Make(mivCreate::EXE, mivValue(code)), mivAction::EXINTR);
}

// The application interpreter, with EXE codes that run test hooks.
class HookedInterpreter : public mivAppInterpreter {
public:
    using Hook = std::function<mivResult(HookedInterpreter&)>;
    mivResult ExecuteCustom(uint32_t code) override {
        auto it = hooks.find(code);
        if (it != hooks.end()) return it->second(*this);
        return mivAppInterpreter::ExecuteCustom(code);
    }
    // A code with no hook goes to the dispatcher as it is: its command may
    // run without it where the dispatcher's would.
    CustomCommand DirectCustom(uint32_t code) override {
        return hooks.count(code) != 0 ? nullptr : DispatcherCommand(code);
    }
    std::map<uint32_t, Hook> hooks;
    // Filled by a scenario with whatever else it wants compared.
    std::string probe;
    // The debugger a hook may attach midway (lives as long as the run).
    mivDebugHooks* midwayDebugger = nullptr;
};

// Names `attach` an EXE object whose hook, given `code`, attaches the
// interpreter's midway debugger (a script attaches it where it says so).
inline void DefineMidwayAttach(HookedInterpreter& in, uint32_t code) {
    in.hooks[code] = [](HookedInterpreter& h) {
        mivDebugSlot = h.midwayDebugger;
        return mivRC::SUCCESS;
    };
    Define(in, u"attach", Exe(code));
}

// What one run of a scenario left behind.
struct PathOutcome {
    std::vector<mivResult> codes;
    std::string stack;
    std::string operators;
    std::string failed;
    std::string dictionaries;
    std::string probe;
    uint32_t flags = 0;
    int32_t depth = 0;
    std::string shortStack;
    std::string shortFailed;  // top (the newest) first
    std::vector<std::string> trace;  // what the midway debugger was told
};

// A scenario: sets up a fresh interpreter, runs whatever it runs and keeps
// the code of each run.
using PathScenario = std::function<void(HookedInterpreter&, std::vector<mivResult>&)>;

// What the dictionary stack holds when a scenario starts: one empty
// dictionary named "base", or nothing.
enum class StartDictionary { kBase, kNone };

// Runs a program as one procedure body, or element by element (each a
// standalone execution, up to the first that fails), keeping the code of
// each execution.
inline void RunAsBodyOrElements(mivInterpreter& in, mivObject& program, bool asBody,
                                std::vector<mivResult>& codes) {
    if (asBody) {
        codes.push_back(program.Execute(in));
        return;
    }
    const mivSequence& s = *program.GetSequence();
    for (int32_t i = 0; i < s.GetCount(); ++i) {
        mivObject element;
        element = *s.At(i);
        const mivResult result = element.Execute(in);
        codes.push_back(result);
        if (result != mivRC::SUCCESS) break;
    }
}

// Runs a scenario in a fresh interpreter with the debug slot empty
// (debugger false) or holding a silent debugger (true).
inline PathOutcome RunOnPath(const PathScenario& scenario, bool debugger,
                             StartDictionary start = StartDictionary::kBase) {
    RecordingDebugger midway;
    SilentDebugger silent;
    mivScopedDebugSlot slot(debugger ? &silent : nullptr);
    PathOutcome out;
    {
        HookedInterpreter in;
        in.midwayDebugger = &midway;
        if (start == StartDictionary::kBase) {
            mivObject dictionary = Make(mivCreate::DICT, mivValue(0u));
            dictionary.GetDictionary()->name = u"base";
            static_cast<void>(in.GetDictStack().Push(dictionary));
        }
        scenario(in, out.codes);
        out.stack = DescribeStack(in.GetObjectStack());
        out.operators = DescribeStack(in.GetOperatorStack());
        out.failed = DescribeStack(in.GetFailedObjects());
        out.dictionaries = DescribeDictionaries(in);
        out.probe = in.probe;
        out.flags = in.GetFlags();
        out.depth = in.GetDepth();
        out.shortStack = ShortStack(in.GetObjectStack());
        mivObjectStack& failed = in.GetFailedObjects();
        for (int32_t d = 0; d < failed.GetCount(); ++d)
            out.shortFailed += (d ? " " : "") + Short(*failed.At(d));
    }
    out.trace = midway.trace;
    return out;
}

// Two descriptions that must be equal; a long difference is shown around
// its first differing character only.
inline void ExpectSameText(const std::string& fast, const std::string& general, const char* what,
                           const std::string& name) {
    if (fast == general) return;
    if (fast.size() + general.size() < 4000) {
        EXPECT_EQ(fast, general) << name << ": " << what;
        return;
    }
    size_t at = 0;
    while (at < fast.size() && at < general.size() && fast[at] == general[at]) ++at;
    const size_t from = at > 200 ? at - 200 : 0;
    ADD_FAILURE() << name << ": " << what << " differ at character " << at << " (lengths "
                  << fast.size() << " and " << general.size() << ")\n  fast:    ..."
                  << fast.substr(from, 400) << "\n  general: ..." << general.substr(from, 400);
}

// Runs a scenario on both paths and checks that they left the same.
// Answers the fast path's outcome, for checks of the expected state.
inline PathOutcome CompareOnBothPaths(const std::string& name, const PathScenario& scenario,
                                      StartDictionary start = StartDictionary::kBase) {
    const PathOutcome fast = RunOnPath(scenario, false, start);
    const PathOutcome general = RunOnPath(scenario, true, start);
    EXPECT_EQ(fast.codes, general.codes) << name;
    ExpectSameText(fast.stack, general.stack, "stacks", name);
    ExpectSameText(fast.operators, general.operators, "operator stacks", name);
    ExpectSameText(fast.failed, general.failed, "failed objects", name);
    ExpectSameText(fast.dictionaries, general.dictionaries, "dictionaries", name);
    ExpectSameText(fast.probe, general.probe, "probes", name);
    EXPECT_EQ(fast.flags, general.flags) << name;
    EXPECT_EQ(fast.trace, general.trace) << name;
    EXPECT_EQ(fast.depth, 0) << name;
    EXPECT_EQ(general.depth, 0) << name;
    return fast;
}

// The compiled-text scenario of the call and loop path tests, on both
// paths: the midway debugger's `attach` defined (hook `attachCode`),
// `setup` compiled, then `name` run `runs` times, `change` (when not empty)
// compiled before run `changeAt`, under the nesting bound `bound` (0: the
// default, and no " (bound N)" after the label).
inline PathOutcome CompareCompiledRuns(const std::string& label, uint32_t attachCode, const std::u16string& setup,
                                       const char16_t* name, int runs, int changeAt, const std::u16string& change,
                                       int32_t bound = 0) {
    return CompareOnBothPaths(label + (bound > 0 ? " (bound " + std::to_string(bound) + ")" : ""),
                              [&](HookedInterpreter& in, std::vector<mivResult>& codes) {
                                  DefineMidwayAttach(in, attachCode);
                                  mivCompileContext context;
                                  context.SetInterpreter(&in);
                                  CompileText(context, setup);
                                  if (bound > 0) in.SetMaxDepth(bound);
                                  for (int run = 0; run < runs; ++run) {
                                      if (run == changeAt && !change.empty()) CompileText(context, change);
                                      codes.push_back(Cmd(name).Execute(in));
                                  }
                              });
}

// The body that the newest entry of the name in the top dictionary holds
// (null when there is none).
inline mivSequence* TopBody(HookedInterpreter& h, std::u16string_view name) {
    const mivDictionary& names = *h.GetDictStack().Top()->GetDictionary();
    for (int32_t i = names.GetCount() - 1; i >= 0; --i)
        if (names.EntryAt(i)->name.View() == name) return names.EntryAt(i)->object.GetSequence();
    return nullptr;
}

// The last element of `body` dropped, as a script's edit drops it (how the
// loop tests shorten a body or a list while it runs); nothing when it is
// null or empty.
inline void DropLast(mivSequence* body) {
    if (body == nullptr || body->GetCount() == 0) return;
    body->EditAt(body->GetCount() - 1)->Clear();
    body->SetCount(body->GetCount() - 1);
}

// The first number of that body becomes the next number (how the loop
// tests edit a body while it runs); false when the body has no number.
inline bool BumpFirstNumber(HookedInterpreter& h, std::u16string_view name) {
    mivSequence* body = TopBody(h, name);
    if (body == nullptr) return false;
    for (int32_t k = 0; k < body->GetCount(); ++k) {
        if (body->At(k)->GetType() == mivType::INT) {
            *body->EditAt(k) = Int(body->At(k)->GetInt() + 1);
            return true;
        }
    }
    return false;
}

}  // namespace enginetest
