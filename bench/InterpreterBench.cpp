// The interpreter on typical work, with objects built in code as a compiler
// would emit them: a counted loop of additions, a recursive Fibonacci
// through a procedure looked up by name, building a long sequence, and
// dictionary look-ups and stores. Each benchmark reports the time per
// operation ("per_op").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/DebugDialog.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "tests/engine/ObjectBuilders.h"

namespace {

using namespace mivIntrinsic;
using namespace enginetest;

void Push(mivInterpreter& in, mivObject o) { static_cast<void>(in.GetObjectStack().Push(o)); }

mivDictionary& NewDict(mivInterpreter& in) {
    mivObject dict = Dict();
    mivDictionary& d = *dict.GetDictionary();
    static_cast<void>(in.GetDictStack().Push(dict));
    return d;
}

void Check(benchmark::State& state, mivResult result) {
    if (result != mivRC::SUCCESS) state.SkipWithError(("result " + std::to_string(result)).c_str());
}

void PerOp(benchmark::State& state, double ops) {
    state.counters["per_op"] =
        benchmark::Counter(ops, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// acc = acc + 1, ten million times, with acc in a dictionary:
//   do n times { (acc + 1) "acc" ASN_DICT_ITEM }
void BM_CountedAdditions(benchmark::State& state) {
    const int32_t n = 10'000'000;
    mivInterpreter in;
    for (auto _ : state) {
        mivDictionary& d = NewDict(in);
        d.Add(u"acc", Int(0));
        Push(in, Int(n));
        Push(in, Proc(Cmdi(START_OP), Opri(mivOp::ADD), Cmd(u"acc"), Int(1), Cmdi(END_OP),
                      Str(u"acc"), Cmdi(ASN_DICT_ITEM)));
        mivObject loop = Cmdi(DO_LOOPS);
        Check(state, loop.Execute(in));
        if (d.Find(u"acc")->object.GetInt() != n) state.SkipWithError("wrong sum");
        in.GetDictStack().Truncate(1);
    }
    PerOp(state, n);
}
BENCHMARK(BM_CountedAdditions)->Unit(benchmark::kMillisecond);

// The same count kept on the object stack (no names at all):
//   acc: do n times { (1 + copy of acc) swap pop }
void BM_CountedAdditionsOnStack(benchmark::State& state) {
    const int32_t n = 10'000'000;
    mivInterpreter in;
    for (auto _ : state) {
        Push(in, Int(0));
        Push(in, Int(n));
        Push(in, Proc(Cmdi(START_OP), Opri(mivOp::ADD), Int(1), Int(3), Cmdi(COPY_ANY),
                      Cmdi(END_OP), Cmdi(SWAP), Cmdi(POP)));
        mivObject loop = Cmdi(DO_LOOPS);
        Check(state, loop.Execute(in));
        if (in.GetObjectStack().Top()->GetInt() != n) state.SkipWithError("wrong sum");
        in.GetObjectStack().Truncate(1);
    }
    PerOp(state, n);
}
BENCHMARK(BM_CountedAdditionsOnStack)->Unit(benchmark::kMillisecond);

// The same loop with a debugger present and running silently (the state a
// debugged run is in after Silent Continue): the hooks' cost beyond the
// empty slot of the benchmark above.
class NoInputView : public mivDebugView {
public:
    void Pump(mivDebugDialog& dialog, int) override { dialog.OnSilentContinue(); }
};

void BM_CountedAdditionsOnStackSilentDebugger(benchmark::State& state) {
    const int32_t n = 10'000'000;
    mivInterpreter in;
    NoInputView view;
    mivDebugDialog dialog;
    dialog.Attach(&in, &view);
    dialog.OnSilentContinue();
    mivScopedDebugSlot slot(&dialog);
    for (auto _ : state) {
        Push(in, Int(0));
        Push(in, Int(n));
        Push(in, Proc(Cmdi(START_OP), Opri(mivOp::ADD), Int(1), Int(3), Cmdi(COPY_ANY),
                      Cmdi(END_OP), Cmdi(SWAP), Cmdi(POP)));
        mivObject loop = Cmdi(DO_LOOPS);
        Check(state, loop.Execute(in));
        if (in.GetObjectStack().Top()->GetInt() != n) state.SkipWithError("wrong sum");
        in.GetObjectStack().Truncate(1);
    }
    PerOp(state, n);
}
BENCHMARK(BM_CountedAdditionsOnStackSilentDebugger)->Unit(benchmark::kMillisecond);

// fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), through the name "fib".
mivObject Fib() {
    // n on the stack.
    auto nMinus = [](int32_t k) {
        return Proc(Cmdi(START_OP), Opri(mivOp::SUB), Int(k), Int(3), Cmdi(COPY_ANY), Cmdi(END_OP));
    };
    mivObject lessThanTwo =
        Proc(Cmdi(START_OP), Opri(mivOp::LESS), Int(2), Int(3), Cmdi(COPY_ANY), Cmdi(END_OP));
    mivObject recurse = Proc(nMinus(1), Cmd(u"fib"), Cmdi(SWAP), nMinus(2), Cmd(u"fib"),
                             Cmdi(SWAP), Cmdi(POP),                       // f1 f2
                             Cmdi(START_OP), Int(3), Int(1), Cmdi(ROLL),  // M f1 f2
                             Opri(mivOp::ADD), Cmdi(END_OP));
    return Proc(AsData(Seq(std::move(lessThanTwo), Proc(), std::move(recurse))), Cmdi(IF_THEN));
}

int32_t FibOf(int32_t n) { return n < 2 ? n : FibOf(n - 1) + FibOf(n - 2); }
int64_t FibCalls(int32_t n) { return n < 2 ? 1 : 1 + FibCalls(n - 1) + FibCalls(n - 2); }

void BM_RecursiveFibonacci(benchmark::State& state) {
    const int32_t n = 27;
    mivInterpreter in;
    NewDict(in).Add(u"fib", Fib());
    for (auto _ : state) {
        Push(in, Int(n));
        mivObject call = Cmd(u"fib");
        Check(state, call.Execute(in));
        if (in.GetObjectStack().Top()->GetInt() != FibOf(n)) state.SkipWithError("wrong fib");
        in.GetObjectStack().Truncate(1);
    }
    PerOp(state, static_cast<double>(FibCalls(n)));  // per call
    state.counters["calls"] = static_cast<double>(FibCalls(n));
}
BENCHMARK(BM_RecursiveFibonacci)->Unit(benchmark::kMillisecond);

// [ 1 .. 100000 ] built with START_SEQ, a counted loop and END_SEQ.
void BM_BuildSequence(benchmark::State& state) {
    const int32_t n = 100'000;
    mivInterpreter in;
    for (auto _ : state) {
        mivObject start = Cmdi(START_SEQ);
        Check(state, start.Execute(in));
        Push(in, Int(n));
        Push(in, Int(1));
        Push(in, Int(1));
        Push(in, Proc());
        mivObject loop = Cmdi(DO_FOR);
        Check(state, loop.Execute(in));
        mivObject end = Cmdi(END_SEQ);
        Check(state, end.Execute(in));
        if (in.GetObjectStack().Top()->GetSequence()->GetCount() != n) state.SkipWithError("count");
        in.GetObjectStack().Truncate(1);
    }
    PerOp(state, n);
}
BENCHMARK(BM_BuildSequence)->Unit(benchmark::kMillisecond);

// One million look-ups by name and one million stores by name in a
// dictionary of 100 names: do n times { v37 "v42" ASN_DICT_ITEM }.
void BM_DictionaryLookupAndStore(benchmark::State& state) {
    const int32_t n = 1'000'000;
    mivInterpreter in;
    mivDictionary& d = NewDict(in);
    for (int i = 0; i < 100; ++i) {
        const std::string name = "v" + std::to_string(i);
        d.Add(plat::String::FromUtf8(name).View(), Int(i));
    }
    for (auto _ : state) {
        Push(in, Int(n));
        Push(in, Proc(Cmd(u"v37"), Str(u"v42"), Cmdi(ASN_DICT_ITEM)));
        mivObject loop = Cmdi(DO_LOOPS);
        Check(state, loop.Execute(in));
    }
    if (d.Find(u"v42")->object.GetInt() != 37) state.SkipWithError("store");
    PerOp(state, 2.0 * n);  // per look-up or store
}
BENCHMARK(BM_DictionaryLookupAndStore)->Unit(benchmark::kMillisecond);

}  // namespace
