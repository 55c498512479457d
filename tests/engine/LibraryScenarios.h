// Scenarios for the fast-against-general tests of programs that use the
// run-time library: the library is compiled first, then each text in turn
// (XMIV when it begins with "X:", else MIV), and the descriptions are
// compared without the source indexes a debugger's compiles give objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/CycleCollector.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/Translator.h"
#include "platform/Console.h"
#include "platform/String.h"
#include "tests/engine/PathCompare.h"

namespace enginetest {

// The run-time library's text, read once from the source tree.
inline const plat::String& RuntimeLibrary() {
    static const plat::String text = [] {
        const char* root = std::getenv("XMIV_SOURCE_DIR");
        std::ifstream in(std::string(root != nullptr ? root : ".") + "/lib/xmiv-runtime.miv", std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        return plat::String::FromUtf8(read.str());
    }();
    return text;
}

// The hook that attaches the scenario's recording debugger (see
// HookedInterpreter) from where a script runs "custom 9105".
constexpr uint32_t kAttachDebugger = 9105;

// Loads the library, then compiles each text in turn, keeping the code of
// each; a positive maxDepth bounds the nesting that far below the start.
// The probe gets the console output, the current stack and the dictionary
// count.
inline PathScenario Texts(std::vector<std::string> texts, int32_t maxDepth = 0) {
    return [texts, maxDepth](HookedInterpreter& in, std::vector<mivResult>& codes) {
        plat::MemoryConsole console;
        plat::ScopedConsoleService scope(&console);
        mivTranslator translator;
        translator.SetInterpreter(&in);
        in.SetCompiler(&translator);
        in.hooks[kAttachDebugger] = [](HookedInterpreter& h) {
            mivDebugSlot = h.midwayDebugger;
            return mivRC::SUCCESS;
        };
        codes.push_back(translator.Compile(RuntimeLibrary().c_str()));
        if (maxDepth > 0) in.SetMaxDepth(in.GetDepth() + maxDepth);
        for (const std::string& text : texts) {
            const bool xmiv = text.rfind("X:", 0) == 0;
            const std::string source = xmiv ? "[*::10XMIV-SOURCE-V1::*]\n" + text.substr(2) : text;
            codes.push_back(translator.Compile(plat::String::FromUtf8(source).c_str()));
        }
        in.probe = plat::String(console.Output()).ToUtf8() + "|stack " +
                   std::to_string(in.GetCurrentStackId()) + "|dicts " +
                   std::to_string(in.GetDictStack().GetCount());
        in.SetMaxDepth(mivInterpreter::kDefaultMaxDepth);
        in.SetCompiler(nullptr);
    };
}

// For a debugger attached midway: the library and the texts are compiled
// (and their statements run) with the debug slot empty on both paths, so
// that their objects carry the same source indexes and a debugger reports
// the same levels; then the function "main" that the texts define is
// called, on the path under test.
inline PathScenario DefinedThenCalled(std::vector<std::string> texts) {
    return [texts](HookedInterpreter& in, std::vector<mivResult>& codes) {
        mivDebugHooks* const attached = mivDebugSlot;
        mivDebugSlot = nullptr;
        Texts(texts)(in, codes);
        plat::MemoryConsole console;
        plat::ScopedConsoleService scope(&console);
        mivDebugSlot = attached;
        mivObject call = Proc(Cmd(u"main"), Cmd(u"@:Call"));
        codes.push_back(call.Execute(in));
        in.probe += "|" + plat::String(console.Output()).ToUtf8() + "|stack " +
                    std::to_string(in.GetCurrentStackId()) + "|dicts " +
                    std::to_string(in.GetDictStack().GetCount());
    };
}

// A description without the source indexes of the positions: the compiler
// numbers its sources for a debugger, so objects compiled while one is
// attached carry other indexes. "@offset,length,index:" becomes
// "@offset,length:".
inline std::string WithoutSourceIndexes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] != '@') continue;
        size_t j = i + 1;
        int commas = 0;
        while (j < text.size() && text[j] != ':' && commas < 2) {
            if (text[j] == ',') ++commas;
            if (commas < 2) out += text[j];
            ++j;
        }
        if (commas == 2) {
            while (j < text.size() && text[j] != ':') ++j;
        }
        i = j - 1;
    }
    return out;
}

// Runs the scenario on the fast path (empty debug slot) and on the general
// path (a silent debugger attached) and expects the same codes, stacks,
// failed objects, dictionaries, probes, flags and midway debugger records
// (descriptions compared without source indexes; the first record that
// differs is shown with its neighbours). `stack`, when given, is the short
// form the object stack must end with.
inline void ExpectSameScenarioOnBothPaths(const std::string& name, const PathScenario& scenario,
                                  const char* stack = nullptr) {
    const PathOutcome fast = RunOnPath(scenario, false, StartDictionary::kNone);
    const PathOutcome general = RunOnPath(scenario, true, StartDictionary::kNone);
    EXPECT_EQ(fast.codes, general.codes) << name;
    ExpectSameText(WithoutSourceIndexes(fast.stack), WithoutSourceIndexes(general.stack), "stacks", name);
    ExpectSameText(WithoutSourceIndexes(fast.operators), WithoutSourceIndexes(general.operators), "operator stacks",
                   name);
    ExpectSameText(WithoutSourceIndexes(fast.failed), WithoutSourceIndexes(general.failed), "failed objects", name);
    ExpectSameText(WithoutSourceIndexes(fast.dictionaries), WithoutSourceIndexes(general.dictionaries),
                   "dictionaries", name);
    ExpectSameText(fast.probe, general.probe, "probes", name);
    EXPECT_EQ(fast.flags, general.flags) << name;
    EXPECT_EQ(fast.trace.size(), general.trace.size()) << name;
    if (fast.trace.size() != general.trace.size()) {
        std::string tail;
        for (size_t k = 0; k < 14; ++k) {
            tail += "\n  " + (k < fast.trace.size() ? fast.trace[fast.trace.size() - 1 - k] : std::string()) +
                    "  |  " + (k < general.trace.size() ? general.trace[general.trace.size() - 1 - k] : std::string());
        }
        ADD_FAILURE() << name << ": the traces' ends (newest first):" << tail;
    }
    for (size_t i = 0; i < fast.trace.size() && i < general.trace.size(); ++i) {
        if (fast.trace[i] == general.trace[i]) continue;
        std::string around;
        for (size_t k = i >= 6 ? i - 6 : 0; k < i + 6 && k < fast.trace.size() && k < general.trace.size(); ++k)
            around += "\n  " + fast.trace[k] + "  |  " + general.trace[k];
        ADD_FAILURE() << name << ": the midway debugger's record " << i << " differs:" << around;
        break;
    }
    EXPECT_EQ(fast.depth, 0) << name;
    EXPECT_EQ(general.depth, 0) << name;
    if (stack != nullptr) {
        EXPECT_EQ(fast.shortStack, stack) << name;
    }
}

// A case of the tests built on the scenarios above: its name, its texts (see
// Texts) and the short form the object stack must end with (null: not
// checked).
struct TextCase {
    const char* name;
    std::vector<std::string> texts;
    const char* stack;
};

// Runs each case's texts on both paths, with the nesting bounded by a
// positive maxDepth (named in the case's name), or as DefinedThenCalled runs
// them where calledMain is set.
inline void ExpectSameCases(const std::vector<TextCase>& cases, int32_t maxDepth = 0, bool calledMain = false) {
    for (const TextCase& c : cases) {
        const std::string name = std::string(c.name) + (maxDepth > 0 ? " (bound " + std::to_string(maxDepth) + ")" : "");
        ExpectSameScenarioOnBothPaths(name, calledMain ? DefinedThenCalled(c.texts) : Texts(c.texts, maxDepth),
                                      c.stack);
    }
}

// Each case's run on either path lets go of every container it made.
inline void ExpectNoContainersLeft(const std::vector<TextCase>& cases) {
    for (const bool debugger : {false, true}) {
        for (const TextCase& c : cases) {
            const size_t before = mivLiveContainers();
            static_cast<void>(RunOnPath(Texts(c.texts), debugger));
            EXPECT_EQ(mivLiveContainers(), before) << c.name << (debugger ? " (debugger)" : "");
        }
    }
}

}  // namespace enginetest
