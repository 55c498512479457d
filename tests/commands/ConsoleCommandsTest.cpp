// Console commands (156 read a line, 157 open and write, 158 close) on the
// in-memory console.
#include <gtest/gtest.h>

#include <string>

#include "foundation/FatalError.h"
#include "platform/Console.h"
#include "platform/Program.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Int;
using cmdtest::Null;
using cmdtest::Str;

// Built on DispatcherTest, so a failing command comes back as a result code. The console member is
// declared before scope_, so it is built first and outlives the scope that installs it as the
// console service.
class ConsoleCommandsTest : public cmdtest::DispatcherTest {
protected:
    ConsoleCommandsTest() : scope_(&console) {}

    // Runs a command that must end with a fatal error; answers its code and
    // system error.
    std::pair<int32_t, uint32_t> RunFatal(uint32_t code) {
        // A fatal error arrives as a thrown qelFatalError pointer. Its code and system error are
        // copied before Delete, and {0, 0} means the command returned normally instead.
        try {
            Run(code);
        } catch (qelFatalError* err) {
            const std::pair<int32_t, uint32_t> result{err->code, err->systemError};
            err->Delete();
            return result;
        }
        return {0, 0};
    }

    plat::MemoryConsole console;

private:
    plat::ScopedConsoleService scope_;
};

// Command 157 opens the console under the application name and writes the prompt. Command 156,
// given an empty prompt, reads into a STR without a second allocation or raise.
TEST_F(ConsoleCommandsTest, PromptThenAnswerOnTheSameLine) {
    Push(Str(u"Name: "));
    ASSERT_EQ(Run(157), mivRC::SUCCESS);
    EXPECT_EQ(console.Output(), u"Name: ");  // no line end added
    EXPECT_EQ(console.Title(), plat::GetApplicationName());
    console.AddInput(u"Ada");
    Push(Str(u""));
    ASSERT_EQ(Run(156), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"Ada");
    EXPECT_EQ(console.Output(), u"Name: ");
    EXPECT_EQ(console.Allocations(), 1);  // later commands only write
    EXPECT_EQ(console.Raised(), 1);
    EXPECT_EQ(Depth(), 0);
}

// A NULL above a STR makes that STR the title instead of output. Command 156 takes the same form
// and still reads the line.
TEST_F(ConsoleCommandsTest, NullThenTitleSetsTheTitleOnly) {
    Push(Str(u"My Title"), Null());
    ASSERT_EQ(Run(157), mivRC::SUCCESS);
    EXPECT_EQ(console.Title(), u"My Title");
    EXPECT_EQ(console.Output(), u"");
    EXPECT_EQ(Depth(), 0);

    console.AddInput(u"x");
    Push(Str(u"Other"), Null());
    ASSERT_EQ(Run(156), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"x");
    EXPECT_EQ(console.Title(), u"Other");
}

TEST_F(ConsoleCommandsTest, ReadLines) {
    struct Case {
        const char* name;
        std::u16string typed;
        std::u16string pushed;
    };
    // In the last case 3000 typed units come back as the first 2500, so a longer line is cut at
    // that length.
    const Case cases[] = {
        {"only Enter", u"", u""},
        {"one character", u"y", u"y"},
        {"a long line is cut", std::u16string(3000, u'k'), std::u16string(2500, u'k')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.AddInput(c.typed);
        Push(Str(u"? "));
        ASSERT_EQ(Run(156), mivRC::SUCCESS);
        EXPECT_EQ(PopStr(), c.pushed);
        EXPECT_EQ(Depth(), 0);
    }
}

// Command 158 frees the console. The next 157 counts a second allocation and falls back to the
// application name, since no title was given.
TEST_F(ConsoleCommandsTest, CloseThenOpenMakesAFreshConsole) {
    Push(Str(u"t"), Null());
    ASSERT_EQ(Run(157), mivRC::SUCCESS);
    ASSERT_EQ(Run(158), mivRC::SUCCESS);
    EXPECT_FALSE(console.HasConsole());
    EXPECT_EQ(console.Frees(), 1);
    Push(Str(u"again"));
    ASSERT_EQ(Run(157), mivRC::SUCCESS);
    EXPECT_EQ(console.Allocations(), 2);
    EXPECT_EQ(console.Title(), plat::GetApplicationName());
    EXPECT_EQ(Run(158), mivRC::SUCCESS);
    EXPECT_EQ(Run(158), mivRC::SUCCESS);  // closing twice is harmless
}

// Even with a bad argument, command 156 opens the console first and pops the argument. For 157,
// the INT under the NULL is popped as well, leaving the stack empty.
TEST_F(ConsoleCommandsTest, ArgumentErrorsComeAfterTheConsoleIsOpen) {
    Push(Int(4));
    EXPECT_EQ(Run(156), mivRC::BAD_OBJ_TYPE);
    EXPECT_TRUE(console.HasConsole());
    EXPECT_EQ(Depth(), 0);  // the INT is gone
    EXPECT_EQ(console.Output(), u"");

    EXPECT_EQ(Run(157), mivRC::EMPTY_STACK);
    Push(Int(1), Null());
    EXPECT_EQ(Run(157), mivRC::BAD_OBJ_TYPE);  // the NULL is dropped, then no STR
    EXPECT_EQ(Depth(), 0);
    Push(Null());
    EXPECT_EQ(Run(157), mivRC::EMPTY_STACK);
}

// Each failure setting makes the command throw qelErrPlatformCall carrying that system error. Each
// setting is reset afterwards so the next block reaches its own failure.
TEST_F(ConsoleCommandsTest, ConsoleFailuresAreFatal51) {
    {
        console.failAllocate = plat::ERROR_ACCESS_DENIED;
        Push(Str(u"x"));
        const auto [code, system] = RunFatal(157);
        EXPECT_EQ(code, qelErrPlatformCall);
        EXPECT_EQ(system, plat::ERROR_ACCESS_DENIED);
        console.failAllocate = 0;
        // Empties the stack in case the failed allocation left the STR behind.
        Stack().Truncate(Depth());
    }
    {
        console.failWrite = plat::ERROR_BROKEN_PIPE;
        Push(Str(u"x"));
        const auto [code, system] = RunFatal(157);
        EXPECT_EQ(code, qelErrPlatformCall);
        EXPECT_EQ(system, plat::ERROR_BROKEN_PIPE);
        console.failWrite = 0;
    }
    {
        // The prompt is still written before the failed read, and the prompt STR is gone from the
        // stack.
        console.failRead = plat::ERROR_HANDLE_EOF;
        Push(Str(u"prompt> "));
        const auto [code, system] = RunFatal(156);
        EXPECT_EQ(code, qelErrPlatformCall);
        EXPECT_EQ(system, plat::ERROR_HANDLE_EOF);
        EXPECT_EQ(console.Output(), u"prompt> ");  // written before the read
        EXPECT_EQ(Depth(), 0);
    }
}

}  // namespace
