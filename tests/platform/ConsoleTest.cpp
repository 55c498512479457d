/*
 * Exercises the console service through TerminalConsole over plain pipe descriptors and through
 * MemoryConsole installed with ScopedConsoleService. The terminal tests cover UTF-8 output, a
 * title that is stored but not written when the output is no terminal, line reads with a length
 * cap and an end-of-input code, and the error codes set for invalid descriptors or a pipe without
 * a reader. The last test clears the service to show that Console() then answers with a
 * TerminalConsole.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/Console.h"
#include "platform/Errors.h"

namespace {

// A pipe whose ends are closed at the end of the test.
struct Pipe {
    // If pipe() fails, the test records the failure but the object is still built; both
    // descriptors then stay -1 and the close methods skip them.
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (fds[0] >= 0) close(fds[0]);
        fds[0] = -1;
    }
    void CloseWrite() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
    std::string ReadAll() {
        // Closing the write end first is what lets read return 0 and end the loop; with it open,
        // read would block once the data is drained.
        CloseWrite();
        std::string out;
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        return out;
    }
    int fds[2] = {-1, -1};
};

}  // namespace

TEST(TerminalConsole, WritesUtf8AndKeepsTheTitleOffTerminals) {
    Pipe out;
    Pipe in;
    plat::TerminalConsole console(out.fds[1], in.fds[0]);
    EXPECT_FALSE(console.HasConsole());
    ASSERT_TRUE(console.Allocate(u"App"));
    EXPECT_TRUE(console.HasConsole());
    EXPECT_EQ(console.Title(), u"App");
    // The title holds an escape sequence. Because out is a pipe and not a terminal, the test
    // expects it to be kept and not written, which ReadAll later confirms: only the Write text
    // comes out.
    EXPECT_TRUE(console.SetTitle(u"New\x1b]title"));  // not a terminal: kept, not written
    EXPECT_EQ(console.Title(), u"New\x1b]title");
    EXPECT_TRUE(console.Write(u"h\u00e9 \U0001F600\n"));
    // UTF-16 in, UTF-8 out: the accented letter becomes two bytes, and the emoji, a surrogate pair
    // in UTF-16, becomes four.
    EXPECT_EQ(out.ReadAll(), "h\xc3\xa9 \xf0\x9f\x98\x80\n");
    console.Free();
    EXPECT_FALSE(console.HasConsole());
}

TEST(TerminalConsole, ReadsLinesWithoutBreaksAndStopsAtTheEnd) {
    Pipe in;
    // The input holds a CRLF line, an LF line, a 20-character line and a last line with no break.
    // The write end is closed before reading, so the read after "last" meets the end.
    std::string data = "first\r\nsecond\n" + std::string(20, 'y') + "\nlast";
    ASSERT_EQ(write(in.fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    in.CloseWrite();
    plat::TerminalConsole console(1, in.fds[0]);
    plat::String line;
    ASSERT_TRUE(console.ReadLine(line, 5000));
    EXPECT_EQ(line, u"first");
    ASSERT_TRUE(console.ReadLine(line, 5000));
    EXPECT_EQ(line, u"second");
    // With a limit of 8, the first eight y's come back and the other twelve and their newline are
    // dropped, so the next read starts at "last".
    ASSERT_TRUE(console.ReadLine(line, 8));  // a longer line is cut; the rest is dropped
    EXPECT_EQ(line, u"yyyyyyyy");
    ASSERT_TRUE(console.ReadLine(line, 5000));
    EXPECT_EQ(line, u"last");
    // Clearing the error first shows that ReadLine itself set ERROR_HANDLE_EOF.
    plat::SetLastError(0);
    EXPECT_FALSE(console.ReadLine(line, 5000));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_HANDLE_EOF);
}

TEST(TerminalConsole, InvalidHandlesFail) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    // Opening and then closing gives a descriptor number that is unused at that moment.
    close(fd);  // fd is now invalid
    plat::TerminalConsole console(fd, fd);
    EXPECT_FALSE(console.Allocate(u"x"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_HANDLE);
    EXPECT_FALSE(console.Write(u"x"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_HANDLE);
    plat::String line;
    EXPECT_FALSE(console.ReadLine(line, 10));
}

TEST(TerminalConsole, WriteToAClosedPipeReportsTheError) {
    Pipe out;
    out.CloseRead();
    plat::TerminalConsole console(out.fds[1], 0);
    // Writing to a pipe without a reader raises SIGPIPE; ignore it here so
    // the write fails with EPIPE.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    // The previous SIGPIPE disposition is saved here and put back right after the write, so later
    // tests keep it.
    sigaction(SIGPIPE, &ignore, &previous);
    EXPECT_FALSE(console.Write(u"lost"));
    sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_BROKEN_PIPE);
}

TEST(MemoryConsole, RecordsAndFailsOnRequest) {
    plat::MemoryConsole console;
    plat::ScopedConsoleService scope(&console);
    EXPECT_EQ(&plat::Console(), &console);
    ASSERT_TRUE(plat::Console().Allocate(u"T"));
    EXPECT_TRUE(plat::Console().Write(u"ab"));
    EXPECT_EQ(console.Output(), u"ab");
    console.failWrite = plat::ERROR_DISK_FULL;
    EXPECT_FALSE(plat::Console().Write(u"c"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_DISK_FULL);
    EXPECT_EQ(console.Output(), u"ab");
    console.AddInput(u"line");
    plat::String line;
    // A limit of 2 cuts "line" to "li". The second read fails, so the rest of the line is not left
    // over as input.
    EXPECT_TRUE(plat::Console().ReadLine(line, 2));
    EXPECT_EQ(line, u"li");
    EXPECT_FALSE(plat::Console().ReadLine(line, 2));
}

TEST(ConsoleService, DefaultIsTheTerminal) {
    // SetConsoleService returns the service it replaces. That service is put back at the end so
    // other tests keep it.
    plat::ConsoleService* previous = plat::SetConsoleService(nullptr);
    EXPECT_NE(dynamic_cast<plat::TerminalConsole*>(&plat::Console()), nullptr);
    plat::SetConsoleService(previous);
}
