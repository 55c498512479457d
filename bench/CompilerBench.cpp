// Compile throughput of XMIVCompiler's BINARY mode on a large generated
// XMIV script (about 4 MB of assignments, strings, numbers and comments):
//   - BM_XMIVCompilerBinary: the program started as a process (read,
//     translate, write compiled code, pack, safe save, log);
//   - BM_TranslateAndWrite: the translator handing its tokens to the binary
//     code writer, in process (no file, no packing);
//   - BM_WriterOnly: the binary code writer alone on the recorded tokens.
// Each reports bytes of source per second.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/BinaryWriter.h"
#include "compiler/CompilerTranslator.h"
#include "engine/ParseList.h"
#include "foundation/ByteBuffer.h"
#include "platform/String.h"

// The process environment, from which only HOME and PATH are passed on to the spawned compiler.
extern char** environ;

namespace {

// The header line comes first and counts toward the size. Lines are appended until the size
// reaches bytes, so the result overshoots by at most one line. The names repeat on cycles of 100,
// 50, 30 and 20 indices.
std::string GenerateXmiv(size_t bytes) {
    std::string text = "[*::10XMIV-SOURCE-V1::*]\n";
    char line[256];
    for (int i = 0; text.size() < bytes; ++i) {
        std::snprintf(line, sizeof line,
                      "v%d := %d + w%d * 3 ; s%d := \"text %d\" ; [* note *] f%d := 2.5 ;\n",
                      i % 100, i, i % 50, i % 30, i, i % 20);
        text += line;
    }
    return text;
}

// The text is built on first use only (4u << 20 is 4,194,304 bytes) and is shared by all three
// benchmarks. Its size is also the byte count that each one reports.
const std::string& Source() {
    static const std::string text = GenerateXmiv(4u << 20);
    return text;
}

// Records the tokens a translation hands on (strings and names copied).
class Recorder : public aBinaryWriter {
public:
    // text and number hold copies, so a token stays usable after the translation that produced it
    // is gone.
    struct Token {
        uint32_t code;
        mivValue value;
        std::u16string text;
        double number = 0.0;
    };
    // For string and name codes the text is copied, and for DEC the double is copied. MEM_TAKEOVER
    // tokens are not recorded.
    void PutToken(uint32_t code, mivValue value) override {
        Token t{code, value, {}, 0.0};
        if (code == mivCreate::STR || code == mivCreate::CMD || code == mivCreate::OPR ||
            code == mivCreate::CMD_LABEL || code == mivCreate::OPR_LABEL)
            t.text = value.As<const char16_t>();
        if (code == mivCreate::DEC) t.number = *value.As<const double>();
        if (code == mivCreate::MEM_TAKEOVER) return;
        tokens.push_back(std::move(t));
    }
    void PutTokens(const mivHookToken* run, size_t count) override {
        // As the hooks one by one: a string to PutTextToken, the rest here.
        for (size_t i = 0; i < count; ++i) {
            if (run[i].code == mivCreate::STR) PutTextToken(run[i].code, run[i].Text());
            else PutToken(run[i].code, run[i].value);
        }
    }
    std::vector<Token> tokens;
};

// The translation runs once, before timing, inside its own block, so the translator is destroyed
// before the loop. Only the writer's work is timed.
void BM_WriterOnly(benchmark::State& state) {
    const plat::String text = plat::String::FromUtf8(Source());
    Recorder recorder;
    {
        aCompilerTranslator translator;
        translator.ForwardTo(&recorder);
        mivParseList tree;
        if (translator.TranslateText(text.c_str(), tree) != 0 ||
            translator.RunParseList(&tree, nullptr) != 0) {
            state.SkipWithError("translation failed");
            return;
        }
    }
    aBinaryWriter writer;
    for (auto _ : state) {
        // Each iteration writes one whole module from the same recorded tokens.
        writer.BeginModule();
        for (auto& t : recorder.tokens) {
            mivValue v = t.value;
            // The value is pointed at the recorder's own copy, including an empty STR, so the
            // writer reads data that outlives the translator.
            if (!t.text.empty() || t.code == mivCreate::STR) v = mivValue(t.text.c_str());
            // A DEC value is passed as a pointer to the stored double.
            if (t.code == mivCreate::DEC) v = mivValue(static_cast<const void*>(&t.number));
            writer.PutToken(t.code, v);
        }
        writer.EndModule();
        benchmark::DoNotOptimize(writer.GetOutput()->GetLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Source().size()));
    state.counters["tokens"] = static_cast<double>(recorder.tokens.size());
}

// The translator, writer and parse list are all built inside the loop, so their construction is
// part of the timing.
void BM_TranslateAndWrite(benchmark::State& state) {
    const plat::String text = plat::String::FromUtf8(Source());
    for (auto _ : state) {
        aCompilerTranslator translator;
        aCompilerBinaryWriter writer;
        translator.ForwardTo(&writer);
        writer.BeginModule();
        mivParseList tree;
        mivResult r = translator.TranslateText(text.c_str(), tree);
        if (r == 0) r = translator.RunParseList(&tree, nullptr);
        // The module is ended before the result is checked, so a failed translation still closes
        // it.
        writer.EndModule();
        if (r != 0) {
            state.SkipWithError("translation failed");
            return;
        }
        benchmark::DoNotOptimize(writer.GetOutput()->GetLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Source().size()));
}

// Each iteration starts the compiler as a separate process on a source file written once to a
// fresh temporary folder.
void BM_XMIVCompilerBinary(benchmark::State& state) {
    char folder[] = "/tmp/xmiv-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = folder;
    std::ofstream(dir + "/big.xmiv", std::ios::binary) << Source();
    const std::string program = std::string(XMIV_BENCH_BIN_DIR) + "/XMIVCompiler";
    // XDG_RUNTIME_DIR points into the temporary folder, and the cleanup below removes the lock
    // file from there.
    const std::string runtime = "XDG_RUNTIME_DIR=" + dir;
    const std::string src = "SRC_FILES=" + dir + "/big.xmiv";
    const std::string out = "OUT_FILE=" + dir + "/big.bmiv";
    const std::string log = "LOG_FILE=" + dir + "/bench.log";
    std::vector<std::string> envStrings = {"XMIV_UI=batch", runtime};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("HOME=", 0) == 0 || std::string(*e).rfind("PATH=", 0) == 0)
            envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    // BINARY mode, with the source, output and log as NAME=value arguments. QUIET_RUN and
    // NO_EXIT_MSG are passed as well.
    const char* argv[] = {program.c_str(), "BINARY", src.c_str(), out.c_str(), log.c_str(),
                          "QUIET_RUN", "NO_EXIT_MSG", nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char* const*>(argv),
                        envp.data()) != 0) {
            state.SkipWithError("cannot start XMIVCompiler");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A non-zero exit status or a process that did not exit normally stops the benchmark with
        // an error.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("XMIVCompiler failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Source().size()));
    // The folder is emptied file by file, because rmdir removes only an empty folder.
    std::remove((dir + "/big.xmiv").c_str());
    std::remove((dir + "/big.bmiv").c_str());
    std::remove((dir + "/bench.log").c_str());
    std::remove((dir + "/XMIVCOMPILER.lock").c_str());
    ::rmdir(folder);
}

BENCHMARK(BM_WriterOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TranslateAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
// The work runs in a child process, so wall-clock time is measured instead of this process's CPU
// time.
BENCHMARK(BM_XMIVCompilerBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
