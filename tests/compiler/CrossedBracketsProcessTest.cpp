// XMIVCompiler on scripts whose brackets of different kinds cross
// ("[ { ] }") many times inside a block, run under a memory limit: the
// translation ends with a syntax error and the program with exit status 1,
// where the number of items statement preparation made used to double with
// every crossing (gigabytes from a few dozen bytes).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LimitedRun.h"
#include "TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
#define XMIV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XMIV_TEST_ASAN 1
#endif
#endif

namespace {

constexpr rlim_t kMemoryLimitMb = 768;

// Runs XMIVCompiler in folder with the arguments, its address space (or,
// under the address sanitizer, whose shadow memory needs a vast address
// space, its resident size) limited to kMemoryLimitMb and its processor
// time to two minutes. Returns the exit status (128 + signal when killed).
int RunCompilerLimited(const std::string& folder, const std::vector<std::string>& args) {
#ifdef XMIV_TEST_ASAN
    return compilertest::RunCompilerLimited(
        folder, args,
        {"ASAN_OPTIONS=hard_rss_limit_mb=" + std::to_string(kMemoryLimitMb) +
         ":detect_leaks=0:allocator_may_return_null=1"},
        120, 0);
#else
    return compilertest::RunCompilerLimited(folder, args, {}, 120, kMemoryLimitMb);
#endif
}

std::string Repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

class CompilerCrossedBrackets : public xmivtest::TempDirTest {};

}  // namespace

TEST_F(CompilerCrossedBrackets, ManyCrossingsEndWithASyntaxError) {
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"crossings", "{" + Repeat("[{]}", 6) + ";} ;\n"},
        {"crossings in a statement", "x := 1 ;\ny := { z := " + Repeat("[{]}", 8) + " ; } ;\n"},
        {"crossings in a branch", "x := 1 ;\nif (x > 0) then { y := 2 ; {" + Repeat("[{]}", 8) + ";} ; } endif ;\n"},
        {"nested crossings", "{" + Repeat("[", 40) + "{]}" + Repeat("{]}", 39) + ";} ;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("a.xmiv", "[*::10XMIV-SOURCE-V1::*]\n" + c.body);
        const int status = RunCompilerLimited(Dir(), {"BINARY", "SRC_FILES=a.xmiv", "QUIET_RUN"});
        const std::string output = Get(".output");
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find("Syntax error"), std::string::npos) << output;
        EXPECT_FALSE(Has("a.bmiv"));
    }
}
