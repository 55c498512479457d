// Scripts with more names than the interpreter's name cache has slots: each
// name is turned out of its slot before it is met again and given back
// with the hashes and the binding it had (mivInterpreter::KeptNames).
// Every case compiles a few hundred names and a body over all of them, runs
// the body four times with a change compiled before the second run, without
// a debugger and with a silent one (tests/engine/PathCompare.h), and must
// leave the same codes, stacks, dictionaries, failed objects and what a
// debugger attached midway is told. The changes redefine names, push
// dictionaries over them (with and without their own entries), take them
// off again, swap them, make a name a text (an error inside the body) or a
// procedure, and attach the debugger; the bodies assign the names, read
// them, run in a counted loop and break out of it midway.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

constexpr uint32_t kAttach = 9741;  // the midway debugger attached from here on
constexpr int kNames = 1000;        // well over the cache's 256 slots

std::u16string Letter(int i) { return std::u16string(std::u16string::size_type{1}, static_cast<char16_t>(u'a' + i % 26)); }
std::u16string Name(int i) { return u"n" + Letter(i) + Letter(i / 26) + Letter(i / 676); }

// `n := i ;` for every name, and t.
std::u16string Names() {
    std::u16string text = u"t := 0 ; ";
    for (int i = 0; i < kNames; ++i) text += Name(i) + u" := " + std::u16string(std::u16string::size_type{1}, static_cast<char16_t>(u'0' + i % 10)) + u" ; ";
    return text;
}

// One statement over every name, separated by commas (`step(i)`).
template <typename Step>
std::u16string OverAll(Step step) {
    std::u16string text;
    for (int i = 0; i < kNames; ++i) text += (i ? u" , " : u"") + step(Name(i));
    return text;
}

std::u16string Assigned(const std::u16string& n) { return u"`" + n + u" `:= `( `" + n + u" `+ 1 `)"; }
std::u16string Read(const std::u16string& n) { return u"`t `:= `( `t `+ `" + n + u" `)"; }

struct Body {
    const char* name;
    std::u16string text;  // defines p
};

std::vector<Body> Bodies() {
    std::u16string half;
    for (int i = 0; i < kNames / 2; ++i) half += (i ? u" , " : u"") + Assigned(Name(i));
    return {
        {"every name assigned", u"p := { " + OverAll(Assigned) + u" } ;"},
        {"every name read", u"p := { " + OverAll(Read) + u" } ;"},
        {"every name assigned in a counted loop", u"p := { `do_loops defr { " + OverAll(Assigned) + u" } 2 } ;"},
        {"a loop broken midway", u"p := { `do_loops defr { " + half + u" , `break } 3 } ;"},
    };
}

struct Change {
    const char* name;
    std::u16string text;  // compiled before the second run
};

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"nothing", u""},
        {"newer entries of two names", u"1000 ; \"nfaa\" ; new_dict_item ; 2000 ; \"nkpa\" ; new_dict_item ;"},
        {"a dictionary pushed with two of the names", u"new_dict \"over\" 10 ; nfaa := 100 ; nkpa := 7 ;"},
        {"an empty dictionary pushed", u"new_dict \"over\" 10 ;"},
        {"a dictionary pushed and taken off", u"new_dict \"over\" 10 ; nfaa := 100 ; set_stack 3 ; pop ; set_stack 1 ;"},
        {"the dictionaries swapped", u"new_dict \"over\" 10 ; nfaa := 100 ; set_stack 3 ; swap ; set_stack 1 ;"},
        {"a name made a text", u"nqja := \"text\" ;"},
        {"a name made a procedure", u"nhba := { 5 } ;"},
        {"the debugger attached", u"attach ;"},
    };
    return changes;
}

TEST(MivKeptNames, ManyNamesAgreeOnBothPaths) {
    const std::u16string names = Names();
    for (const Body& body : Bodies()) {
        for (const Change& change : Changes()) {
            for (const int32_t bound : {0, 5, 16}) {
                const std::string label = std::string(body.name) + ", " + change.name;
                const PathOutcome out =
                    CompareCompiledRuns(label, kAttach, u"defr := { `set_cur_act 4 } ; " + names + body.text, u"p", 4,
                                        1, change.text, bound);
                if (bound == 0 && std::string(change.name) == "nothing") {
                    EXPECT_EQ(out.codes, std::vector<mivResult>(4, mivRC::SUCCESS)) << label;
                }
            }
        }
    }
}

// Every dictionary on the dictionary stack (bottom first) with the names
// and values of its entries in the short form (no source positions, which
// a debugger present at compile time adds).
std::string ShortDictionaries(mivInterpreter& in) {
    std::string out;
    mivDictStack& stack = in.GetDictStack();
    for (int32_t d = stack.GetCount() - 1; d >= 0; --d) {
        const mivObject& o = *stack.At(d);
        if (o.GetType() != mivType::DICT) {
            out += "not a dictionary: " + Short(o) + "\n";
            continue;
        }
        const mivDictionary& dictionary = *o.GetDictionary();
        out += "dict " + Narrow(dictionary.name.View()) + "\n";
        for (int32_t i = 0; i < dictionary.GetCount(); ++i)
            out += "  " + Narrow(dictionary.EntryAt(i)->name.View()) + " = " + Short(dictionary.EntryAt(i)->object) + "\n";
    }
    return out;
}

// Statements compiled and run one by one at the script's level (the
// assignments of a compile, each a name met again after the others): the
// same text compiled without a debugger and with a silent one, the codes,
// stacks and dictionaries compared in the short form.
TEST(MivKeptNames, ManyNamesAssignedAtTheTopAgree) {
    std::u16string again;
    for (int i = 0; i < kNames; ++i) again += Name(i) + u" := ( " + Name(i) + u" + 1 ) ; ";
    for (const Change& change : Changes()) {
        if (std::u16string_view(change.text).find(u"attach") != std::u16string_view::npos) continue;
        // Assigned, changed, assigned twice more, changed again, assigned.
        const std::u16string text = Names() + again + change.text + again + again + change.text + again;
        std::string outcome[2];
        for (const bool debugger : {false, true}) {
            SilentDebugger silent;
            mivScopedDebugSlot slot(debugger ? &silent : nullptr);
            HookedInterpreter in;
            mivObject base = Make(mivCreate::DICT, mivValue(0u));
            base.GetDictionary()->name = u"base";
            ASSERT_EQ(in.GetDictStack().Push(base), mivRC::SUCCESS);
            mivCompileContext context;
            context.SetInterpreter(&in);
            const uint32_t failed = context.Compile(text.c_str());
            outcome[debugger] = std::to_string(failed) + "\n" + ShortStack(in.GetObjectStack()) + "\n" +
                                ShortDictionaries(in);
        }
        ExpectSameText(outcome[0], outcome[1], "outcomes", change.name);
    }
}

}  // namespace
