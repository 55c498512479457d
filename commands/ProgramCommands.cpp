// Programs and code: 160 starts a program and goes on at once, 161 starts
// one and waits until it has ended (pumping the thread's pending messages
// meanwhile), 162 loads a script from a file or a MEM buffer and runs it in
// this interpreter, on the caller's stacks and dictionaries.
//
// Programs start through the program launcher: the command line is split
// into arguments by the Windows rules and started directly, never through a
// shell, looked up in the folders of PATH only (never the current folder);
// every child is reaped. A program that cannot be started pushes its
// Windows error number (2 for a missing program), never fails the command.
//
// 162 takes a MEM's bytes over without copying: the buffer, and every
// object sharing it, is empty afterwards. Text runs through the compiler of
// command state 162 (a build without one answers GENERAL_ERR); compiled code
// through a binary code reader made for the one command. Runs nested inside
// runs are bounded (kMaxRunCodeDepth): past the bound the innermost run
// ends with GENERAL_ERR instead of overflowing the native stack. A file
// that cannot be read throws the file layer's fatal error out of the
// command, for the shell (or the API object's guard) to report. A script
// file that runs and ends with an error is told to the interpreter
// (ScriptFileFailed), so that a shell can name the script in its report.
#include "commands/AppInterpreter.h"
#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "engine/BinaryReader.h"
#include "engine/CompileContext.h"
#include "engine/ObjectStack.h"
#include "engine/SourceFile.h"
#include "foundation/ProgramLauncher.h"
#include "foundation/TextBuffer.h"

namespace {

// How deep command 162 may nest inside itself (each level holds a whole
// compilation or code reading on the native stack).
constexpr int kMaxRunCodeDepth = 64;
int g_runCodeDepth = 0;

class RunCodeLevel {
public:
    RunCodeLevel() noexcept : entered_(g_runCodeDepth < kMaxRunCodeDepth) {
        if (entered_) ++g_runCodeDepth;
    }
    ~RunCodeLevel() {
        if (entered_) --g_runCodeDepth;
    }
    RunCodeLevel(const RunCodeLevel&) = delete;
    RunCodeLevel& operator=(const RunCodeLevel&) = delete;
    bool Entered() const noexcept { return entered_; }

private:
    bool entered_;
};

[[nodiscard]] mivResult PopCommandLine(mivObjectStack& stack, plat::String& line) {
    mivObject object;
    const mivResult rc = mivPopTyped(stack, object, mivType::STR);
    if (rc == mivRC::SUCCESS) line = object.GetString();
    return rc;
}

}  // namespace

// 160: [STR command line] -> INT 0, or the error number of a failed start
[[nodiscard]] mivResult mivCmdStartProgram(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String line;
    const mivResult rc = PopCommandLine(stack, line);
    if (rc != mivRC::SUCCESS) return rc;
    qelProgramLauncher launcher;
    return mivPushInt(stack, static_cast<int32_t>(launcher.Start(line)));
}

// 161: [STR command line] -> INT 0 once the program has ended, or the error
// number of a failed start
[[nodiscard]] mivResult mivCmdRunProgram(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    plat::String line;
    const mivResult rc = PopCommandLine(stack, line);
    if (rc != mivRC::SUCCESS) return rc;
    qelProgramLauncher launcher;
    return mivPushInt(stack, static_cast<int32_t>(launcher.RunAndPump(line)));
}

// 162: [STR file path] or [MEM script image] -> whatever the script leaves
[[nodiscard]] mivResult mivCmdRunCode(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject argument;
    rc = stack.Pop(argument);
    if (rc != mivRC::SUCCESS) return rc;

    mivSourceFile image;
    if (argument.GetType() == mivType::STR) {
        image.inputPath = argument.GetString();
        image.ReadInput();
        interpreter.ScriptFileRead(argument.GetString());
    } else if (argument.GetType() == mivType::MEM) {
        qelTextBuffer* buffer = argument.GetTextBuffer();
        if (buffer != nullptr && buffer->GetLength() > 0) {
            const uint32_t length = buffer->GetLength();
            void* block = buffer->TakeBlock();
            image.Assign(block, length, false);
        }
    } else {
        return mivRC::BAD_OBJ_TYPE;
    }

    RunCodeLevel level;
    if (!level.Entered()) return mivInterpreter::kTooDeep;

    const bool file = argument.GetType() == mivType::STR;
    switch (image.DetectKind()) {
        case mivSourceFile::kText: {
            auto* compiler = static_cast<mivCompileContext*>(interpreter.GetCommandState(162));
            if (compiler == nullptr) return mivRC::GENERAL_ERR;
            compiler->SetInterpreter(&interpreter);
            if (file) compiler->sourceName = argument.GetString();
            const mivResult result = compiler->Compile(image.GetSourceText());
            if (file && mivIsError(result))
                interpreter.ScriptFileFailed(argument.GetString(), result, compiler);
            return result;
        }
        case mivSourceFile::kCompiledCode: {
            mivBinaryReader reader;
            reader.SetInterpreter(&interpreter);
            image.SetReadOffset(0);
            const mivResult result = reader.ReadAndRun(image);
            if (file && mivIsError(result))
                interpreter.ScriptFileFailed(argument.GetString(), result, nullptr);
            return result;
        }
        default: return mivRC::GENERAL_ERR;
    }
}
