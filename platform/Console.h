// The process's console: its own terminal streams (standard output and
// standard input), or an in-memory console for tests. There are no console
// windows here: "allocating" a console marks it in use and gives it the
// application's name as its title, which the service keeps.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/String.h"

namespace plat {

class ConsoleService {
public:
    virtual ~ConsoleService() = default;
    // True while a console is in use.
    virtual bool HasConsole() const = 0;
    // Puts a console in use with the given title; false (and the last error
    // set) when it cannot be had (a terminal console: neither standard
    // output nor standard input is open).
    virtual bool Allocate(const String& title) = 0;
    virtual bool SetTitle(const String& title) = 0;
    virtual String Title() const = 0;
    // Writes the text; false (and the last error set) on failure.
    virtual bool Write(std::u16string_view text) = 0;
    // Reads one line without its line break, at most maxUnits UTF-16 units
    // (the rest of a longer line is dropped); false (and the last error set)
    // on failure or at the end of the input before any character.
    virtual bool ReadLine(String& line, int maxUnits) = 0;
    // Brings the console to the top, restored (nothing for a terminal).
    virtual void BringToTop() {}
    // Releases the console.
    virtual void Free() = 0;
};

// Standard output and standard input of the process. The title is kept; when
// standard output is a terminal it is also shown with the xterm title
// sequence (control characters removed).
class TerminalConsole : public ConsoleService {
public:
    TerminalConsole(int outFd = 1, int inFd = 0) : outFd_(outFd), inFd_(inFd) {}
    bool HasConsole() const override { return allocated_; }
    bool Allocate(const String& title) override;
    bool SetTitle(const String& title) override;
    String Title() const override { return title_; }
    bool Write(std::u16string_view text) override;
    bool ReadLine(String& line, int maxUnits) override;
    void Free() override;

private:
    bool WriteBytes(const char* data, size_t size);
    int outFd_;
    int inFd_;
    bool allocated_ = false;
    String title_;
};

// A console in memory: everything written is kept, lines are read from a
// script, and each operation can be made to fail with an error code.
class MemoryConsole : public ConsoleService {
public:
    bool HasConsole() const override { return allocated_; }
    bool Allocate(const String& title) override;
    bool SetTitle(const String& title) override;
    String Title() const override { return title_; }
    bool Write(std::u16string_view text) override;
    bool ReadLine(String& line, int maxUnits) override;
    void BringToTop() override { ++raised_; }
    void Free() override;

    void AddInput(std::u16string_view line) { input_.emplace_back(line); }
    const std::u16string& Output() const { return output_; }
    void ClearOutput() { output_.clear(); }
    int Allocations() const { return allocations_; }
    int Raised() const { return raised_; }
    int Frees() const { return frees_; }

    // A non-zero code makes the operation fail with that last error.
    uint32_t failAllocate = 0;
    uint32_t failWrite = 0;
    uint32_t failRead = 0;

private:
    bool allocated_ = false;
    String title_;
    std::u16string output_;
    std::deque<std::u16string> input_;
    int allocations_ = 0;
    int raised_ = 0;
    int frees_ = 0;
};

// Standard input, output and error (descriptors 0, 1 and 2) that are closed
// when a program starts are each taken by the null device, opened to close
// on exec, so that no file the program opens later gets their number: a file
// given descriptor 1 would receive what is written to standard output, one
// given descriptor 0 would be read as standard input. Such a stream still
// counts as closed for the terminal console (IsStandardStreamHeld), and a
// started program still finds it closed. Called once, first in main, before
// any file is opened or thread started.
void HoldClosedStandardStreams();
// True for descriptor 0, 1 or 2 when HoldClosedStandardStreams took it.
bool IsStandardStreamHeld(int fd);

// The service in force: the one installed, else the process's terminal
// streams.
ConsoleService& Console();
// Installs a service (null restores the terminal streams); returns the
// previous installed one.
ConsoleService* SetConsoleService(ConsoleService* service);

class ScopedConsoleService {
public:
    explicit ScopedConsoleService(ConsoleService* service) : previous_(SetConsoleService(service)) {}
    ~ScopedConsoleService() { SetConsoleService(previous_); }
    ScopedConsoleService(const ScopedConsoleService&) = delete;
    ScopedConsoleService& operator=(const ScopedConsoleService&) = delete;

private:
    ConsoleService* previous_;
};

}  // namespace plat
