// RunXMIV: runs the loader script and the scripts named on the command
// line. The exit status is 0 when every script ran without an error and 1
// otherwise.
#include <vector>

#include "applib/ShellCore.h"
#include "platform/Console.h"
#include "platform/UnfinishedFiles.h"
#include "runner/RunnerApp.h"

int main(int argc, char** argv) {
    // A standard stream closed by whoever started the program is taken by
    // the null device before any file is opened, so that no file takes its
    // number and receives the program's console text.
    plat::HoldClosedStandardStreams();
    // Ctrl-C while a script's file or the run log is saved leaves no
    // temporary file behind.
    plat::RemoveUnfinishedFilesOnInterrupt();
    aRegisterVersionRecord(plat::String(), u"Run XMIV Scripts", u"RunXMIV");
    std::vector<plat::String> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(plat::String::FromUtf8(argv[i]));
    aRunnerApp app;
    return app.Run(arguments);
}
