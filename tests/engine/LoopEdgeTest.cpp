// Edge cases of the execution loop at the places where its frames differ
// from nested runs: the nesting bound reached by names of data, by empty
// bodies and by a body that grew, a body cut and run again while an outer
// run of it waits, a control command's condition named, a loop whose
// condition and body share one sequence. Each runs on both paths (no
// debugger: the loop; a silent debugger: the nested runs), which must
// agree. Then the native stack check on a second thread.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Interpreter.h"
#include "engine/Sequence.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;
using namespace mivIntrinsic;
using Codes = std::vector<mivResult>;

mivObject& EntryObject(mivInterpreter& in, const char16_t* name) {
    return in.GetDictStack().FindDictEntry(std::u16string_view(name))->object;
}

TEST(MivLoopEdges, BothPathsAgree) {
    const struct {
        const char* name;
        PathScenario scenario;
    } cases[] = {
        {"a body cut and run again while an outer run of it waits",
         [](HookedInterpreter& in, Codes& codes) {
             auto armed = std::make_shared<bool>(false);
             in.hooks[9101] = [armed](HookedInterpreter& h) -> mivResult {
                 if (!*armed) return mivRC::SUCCESS;
                 *armed = false;
                 mivSequence& body = *EntryObject(h, u"body").GetSequence();
                 body.Reset();
                 mivObject hook = Proc(Exe(9101));
                 body.MoveIn(hook);
                 for (int i = 0; i < 2; ++i) {
                     mivObject element = Int(100 + i);
                     body.MoveIn(element);
                 }
                 return Cmd(u"body").Execute(h);
             };
             mivObject body = Proc(Proc(Exe(9101)));
             for (int i = 1; i < 30; ++i) {
                 mivObject element = Int(i);
                 body.GetSequence()->MoveIn(element);
             }
             body.GetSequence()->Compact();
             Define(in, u"body", std::move(body));
             codes.push_back(Cmd(u"body").Execute(in));
             codes.push_back(Cmd(u"body").Execute(in));
             in.GetObjectStack().Truncate(in.GetObjectStack().GetCount());
             *armed = true;
             codes.push_back(Cmd(u"body").Execute(in));
         }},
        {"a name of data at the nesting bound",
         [](HookedInterpreter& in, Codes& codes) {
             in.SetMaxDepth(16);
             Define(in, u"five", Int(5));
             Define(in, u"rec", Proc(Cmd(u"five"), Cmd(u"rec")));
             for (int i = 0; i < 3; ++i) codes.push_back(Cmd(u"rec").Execute(in));
         }},
        {"an empty body run by a control command at the nesting bound",
         [](HookedInterpreter& in, Codes& codes) {
             in.SetMaxDepth(16);
             Define(in, u"rec", Proc(AsData(Proc()), Cmdi(EXEC), Cmd(u"rec")));
             for (int i = 0; i < 3; ++i) codes.push_back(Proc(Cmd(u"rec")).Execute(in));
         }},
        {"a failing condition named in DO_WHILE",
         [](HookedInterpreter& in, Codes& codes) {
             Define(in, u"cond", Proc(Cmdi(POP)));
             Define(in, u"loopbody", Proc(Int(1)));
             for (int i = 0; i < 3; ++i) {
                 in.GetObjectStack().Truncate(in.GetObjectStack().GetCount());
                 codes.push_back(Proc(AsData(Cmd(u"cond")), AsData(Cmd(u"loopbody")), Cmdi(DO_WHILE)).Execute(in));
             }
         }},
        {"a body that grew, calling itself at the nesting bound",
         [](HookedInterpreter& in, Codes& codes) {
             in.SetMaxDepth(16);
             in.hooks[9102] = [](HookedInterpreter& h) -> mivResult {
                 mivSequence& body = *EntryObject(h, u"rec").GetSequence();
                 for (int i = 0; i < 15; ++i) {
                     mivObject element = Int(0);
                     body.MoveIn(element);
                 }
                 return mivRC::SUCCESS;
             };
             Define(in, u"rec", Proc(Exe(9102), Cmd(u"rec")));
             codes.push_back(Proc(Cmd(u"rec")).Execute(in));
         }},
        {"DO_WHILE whose condition and body share one sequence",
         [](HookedInterpreter& in, Codes& codes) {
             auto calls = std::make_shared<int>(0);
             in.hooks[9103] = [calls](HookedInterpreter& h) -> mivResult {
                 ++*calls;
                 if (*calls == 4) return mivRC::BAD_OBJ_VAL;
                 if (*calls % 2 == 1) {
                     mivObject one = Int(1);
                     return h.GetObjectStack().Push(one);
                 }
                 return mivRC::SUCCESS;
             };
             mivObject condition = AsData(Proc(Exe(9103)));
             mivObject body;
             body = condition;
             body.SetPosition(77, 3, 5);
             codes.push_back(Proc(condition, body, Cmdi(DO_WHILE)).Execute(in));
         }},
    };
    for (const auto& c : cases) CompareOnBothPaths(c.name, c.scenario);
}

// The native stack check on a thread other than the one the interpreter
// first ran on: with about 100 KB of a 1 MB stack left, no level is entered.
struct DeepRun {
    mivInterpreter* interpreter;
    bool entered;
};

[[gnu::noinline]] bool EnterAfter(mivInterpreter& in, int kilobytes) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(kilobytes);
    if (kilobytes > 0) {
        const bool entered = EnterAfter(in, kilobytes - 1);
        pad[1] = pad[0];
        return entered;
    }
    const bool entered = in.EnterLevel();
    if (entered) in.LeaveLevel();
    return entered;
}

void* RunDeep(void* argument) {
    auto* run = static_cast<DeepRun*>(argument);
    run->entered = EnterAfter(*run->interpreter, 900);
    return nullptr;
}

bool EntersDeepOnASmallThread(mivInterpreter& in) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1024 * 1024);
    DeepRun run{&in, true};
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attr, RunDeep, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return run.entered;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(MivLoopEdges, NativeStackCheckedOnEveryThread) {
    // The sanitizer's frames are larger than the measured 900 KB allows.
    if (kSanitized) GTEST_SKIP() << "frames of the sanitizer build";
    {
        mivInterpreter fresh;
        EXPECT_FALSE(EntersDeepOnASmallThread(fresh));
    }
    mivInterpreter used;
    EXPECT_TRUE(used.EnterLevel());
    used.LeaveLevel();
    EXPECT_FALSE(EntersDeepOnASmallThread(used));
    // Back on the first thread, levels are entered again.
    EXPECT_TRUE(used.EnterLevel());
    used.LeaveLevel();
}

}  // namespace
