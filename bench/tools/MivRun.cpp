// MivRun: compiles and runs one MIV text file with an application
// interpreter and prints what the bench script needs:
//
//   MivRun FILE            prints the INT left on top of the stack;
//   MivRun --count FILE    runs with a counting debugger attached (every
//                          action goes through the general path) and prints
//                          the number of executed objects as well;
//   MivRun --resident FILE prints, after the INT, the resident size in KB
//                          once the run is over (interpreter still alive),
//                          counted page by page from /proc/self/smaps_rollup
//                          (the kernel's peak figures are kept in batches
//                          and can be off by a hundred KB or more).
//
// The exit status is 0 when the run succeeded and left an INT on top.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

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

// Resident size in KB (the "Rss:" line of /proc/self/smaps_rollup); -1 when
// it cannot be read. Plain reads into a buffer on the stack, so that the
// measuring itself brings in next to nothing.
long ResidentKb() {
    char text[2048];
    const int fd = open("/proc/self/smaps_rollup", O_RDONLY);
    if (fd < 0) return -1;
    size_t used = 0;
    ssize_t got;
    while (used + 1 < sizeof text && (got = read(fd, text + used, sizeof text - 1 - used)) > 0)
        used += static_cast<size_t>(got);
    close(fd);
    text[used] = '\0';
    const char* rss = std::strstr(text, "\nRss:");
    return rss != nullptr ? std::strtol(rss + 5, nullptr, 10) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    bool count = false;
    bool resident = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--count") == 0) {
        count = true;
        ++arg;
    } else if (arg < argc && std::strcmp(argv[arg], "--resident") == 0) {
        resident = true;
        ++arg;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: MivRun [--count | --resident] FILE\n");
        return 2;
    }
    // The file's bytes are read once and let go before compiling, and the
    // text is given to the compilation, so that the peak memory shown is
    // the compiler's and the interpreter's. The runner's own reading should
    // not add to that peak: plain stdio reads straight into the string (file
    // streams, seeks and a buffer on the stack all bring in pages of code or
    // stack the workloads never need).
    plat::String text;
    {
        std::string bytes;
        std::FILE* file = std::fopen(argv[arg], "rb");
        bool read = file != nullptr;
        if (read) {
            size_t used = 0;
            for (size_t room = 4096;; room *= 2) {
                bytes.resize(used + room);
                const size_t got = std::fread(bytes.data() + used, 1, room, file);
                used += got;
                if (got < room) break;
            }
            bytes.resize(used);
            read = std::ferror(file) == 0;
            std::fclose(file);
        }
        if (!read) {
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
    // The text goes once the compilation has its own copy.
    const mivResult result = context.CompileGivenText(std::move(text));
    const mivObject* top = interpreter.GetObjectStack().Top();
    if (result != mivRC::SUCCESS || top == nullptr || top->GetType() != mivType::INT) {
        std::fprintf(stderr, "run failed: result 0x%08X\n", static_cast<unsigned>(result));
        return 1;
    }
    std::printf("%d\n", top->GetInt());
    if (count) std::printf("%llu\n", static_cast<unsigned long long>(counter.executed));
    if (resident) std::printf("%ld\n", ResidentKb());
    return 0;
}
