// The MIV text compiler on typical work, the scripts written as MIV text
// (examples/bench_*.miv, which a user can read and run): a counted loop of
// 10,000,000 additions, recursive Fibonacci of 27, building a
// 100,000-element sequence, and dictionary look-ups and stores. Each is
// compiled and executed at once by an application interpreter; the check
// that it left the expected value on the stack is part of the run.
//
// The compile throughput is measured on a large generated MIV text: the
// tokenizer alone (on a text already in preprocessed form), and the whole
// compile driver (normalise, preprocess, tokenize, translate the parse list)
// with nothing executed. Both report bytes per second (one character of
// this ASCII text is one byte of a .miv file).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/ObjectStack.h"
#include "engine/ParseList.h"
#include "platform/String.h"

namespace {

std::filesystem::path ExamplesFolder() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "examples";
}

plat::String ReadExample(const char* file) {
    std::ifstream in(ExamplesFolder() / file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return plat::String::FromUtf8(buffer.str());
}

// Compiles and runs one example per iteration; the top of the stack must
// be the expected integer.
void RunExample(benchmark::State& state, const char* file, int32_t expected) {
    mivScopedDebugSlot noDebugger(nullptr);
    const plat::String text = ReadExample(file);
    if (text.IsEmpty()) {
        state.SkipWithError("example file missing");
        return;
    }
    for (auto _ : state) {
        mivAppInterpreter interpreter;
        mivCompileContext context;
        context.SetInterpreter(&interpreter);
        const mivResult result = context.Compile(text.c_str());
        const mivObject* top = interpreter.GetObjectStack().Top();
        if (result != 0 || top == nullptr || top->GetType() != mivType::INT ||
            top->GetInt() != expected) {
            state.SkipWithError("the script did not leave the expected value");
            return;
        }
        benchmark::DoNotOptimize(top);
    }
}

void BM_MivLoop10M(benchmark::State& state) { RunExample(state, "bench_loop.miv", 10000000); }
void BM_MivFib27(benchmark::State& state) { RunExample(state, "bench_fib.miv", 196418); }
void BM_MivSequence100k(benchmark::State& state) {
    RunExample(state, "bench_sequence.miv", 100000);
}
void BM_MivDictionary1M(benchmark::State& state) {
    RunExample(state, "bench_dict.miv", 2000000);
}

BENCHMARK(BM_MivLoop10M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MivFib27)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MivSequence100k)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MivDictionary1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// A large MIV text of the common token kinds; `separator` ends each
// statement (a TAB for the tokenizer alone, a line feed for the driver).
std::u16string GenerateText(size_t targetUnits, char16_t separator) {
    const char16_t* statements[] = {
        u"x\t:=\t(\t1\t+\t2\t*\t3\t);",
        u"[\t1\t,\t2.5\t,\t\"text\\n\"\t,\t'quoted'\t,\tname\t]\tpop;",
        u"{\t`copy_any\t3\t,\t`(\t`copy_any\t3\t`<\t2\t`)\t,\t`end_op\t`&add\t}\tpop;",
        u"INT:42\tDEC:1.5E3\tSTR:\"typed\"\tCMD:pop\tOPR:add\tMRK:0\tNUL:;",
        u"if_then\t[\t{\t`(\t`a\t`=\t`b\t`)\t}\t,\t{\t`c\t}\t,\t{\t`d\t}\t];",
        u"&0h0102030405060708\t&64\t`label\t`+\t!\t!2\t?\t0x7FFFFFFF\ttrue\tfalse;",
    };
    std::u16string text;
    text.reserve(targetUnits + 256);
    size_t n = 0;
    while (text.size() < targetUnits) {
        text += statements[n++ % std::size(statements)];
        text += separator;
    }
    return text;
}

constexpr size_t kThroughputText = 1024u * 1024u;

void BM_TokenizeThroughput(benchmark::State& state) {
    const std::u16string text = GenerateText(kThroughputText, u'\t');
    mivCompileContext context;
    for (auto _ : state) {
        mivParseList list;
        const mivResult result = context.CompileText(&list, text.c_str(), context.definitions);
        if (result != 0) {
            state.SkipWithError("the generated text did not tokenize");
            return;
        }
        state.counters["tokens"] = list.CountNodes();
        state.PauseTiming();
        list.DeleteAll();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_CompileDriverThroughput(benchmark::State& state) {
    const std::u16string text = GenerateText(kThroughputText, u'\n');
    mivCompileContext context;  // no interpreter: the objects go nowhere
    for (auto _ : state) {
        const mivResult result = context.Compile(text.c_str());
        if (result != 0) {
            state.SkipWithError("the generated text did not compile");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_TokenizeThroughput)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CompileDriverThroughput)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
