// MivRun: compiles and runs one MIV text file with an application
// interpreter and prints what the bench script needs:
//
//   MivRun FILE            prints the INT left on top of the stack;
//   MivRun --count FILE    runs with a counting debugger attached (every
//                          action goes through the general path) and prints
//                          the number of executed objects as well.
//
// The exit status is 0 when the run succeeded and left an INT on top.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "commands/AppInterpreter.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/ObjectStack.h"
#include "platform/String.h"

namespace {

// Counts the execution reports and nothing else.
class ExecutionCounter : public mivDebugHooks {
public:
    void OnAction(const mivObject&, int32_t action) override {
        if (action == mivDebugAction::EXEC) ++executed;
    }
    bool IsRunningSilently() const override { return true; }
    uint64_t executed = 0;
};

}  // namespace

int main(int argc, char** argv) {
    bool count = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--count") == 0) {
        count = true;
        ++arg;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: MivRun [--count] FILE\n");
        return 2;
    }
    // The file's bytes are read once and let go before compiling, so that
    // the peak memory shown is the compiler's and the interpreter's.
    plat::String text;
    {
        std::ifstream file(argv[arg], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[arg]);
            return 2;
        }
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        file.seekg(0, std::ios::beg);
        std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
        if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            std::fprintf(stderr, "cannot read %s\n", argv[arg]);
            return 2;
        }
        text = plat::String::FromUtf8(bytes);
    }

    ExecutionCounter counter;
    mivScopedDebugSlot slot(count ? &counter : nullptr);
    mivAppInterpreter interpreter;
    mivCompileContext context;
    context.SetInterpreter(&interpreter);
    const mivResult result = context.Compile(text.c_str());
    const mivObject* top = interpreter.GetObjectStack().Top();
    if (result != mivRC::SUCCESS || top == nullptr || top->GetType() != mivType::INT) {
        std::fprintf(stderr, "run failed: result 0x%08X\n", static_cast<unsigned>(result));
        return 1;
    }
    std::printf("%d\n", top->GetInt());
    if (count) std::printf("%llu\n", static_cast<unsigned long long>(counter.executed));
    return 0;
}
