// XMIVCompiler: checks script files and converts them between .xmiv, .miv,
// .pmiv and .bmiv, driven by keyword-arguments on its command line or in
// argument files. The program's arguments are joined by blanks into the
// command line that the keyword-argument parser reads (write a value with
// blanks in quotes inside one argument: 'SRC_FILES="my script.xmiv"').
// Exit status: 0 when no error was reported or logged, 1 otherwise.
#include "compiler/CompilerApp.h"
#include "platform/Console.h"
#include "platform/String.h"
#include "platform/UnfinishedFiles.h"

int main(int argc, char** argv) {
    // A standard stream closed by whoever started the program is taken by
    // the null device before any file is opened, so that no file takes its
    // number and receives the program's console text.
    plat::HoldClosedStandardStreams();
    // Ctrl-C while an output or the log is saved leaves no temporary file
    // behind.
    plat::RemoveUnfinishedFilesOnInterrupt();
    plat::String commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += u" ";
        commandLine += plat::String::FromUtf8(argv[i]);
    }
    aCompilerApp::RegisterVersionRecord();
    aCompilerApp app;
    return app.Run(commandLine);
}
