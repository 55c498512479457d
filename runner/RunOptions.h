// The runner's command-line options: the command line matched against the
// runner's syntax string by the keyword-argument parser, and the results
// that the run sequence, the run log and the error report read.
//
// JoinArguments makes the command-line text from a program's argument
// vector: the arguments joined by one blank, an argument holding a blank
// put in double quotes unless it has the form KEYWORD=value (so
// 'SCRIPTS=a.xmiv one two' gives the script a.xmiv the argument "one two").
#pragma once

#include <vector>

#include "platform/String.h"

class aRunOptions {
public:
    static const char16_t kSyntax[];

    static plat::String JoinArguments(const std::vector<plat::String>& arguments);

    // Parses the command line; false with errorText set when the syntax
    // does not accept it.
    bool Parse(const plat::String& commandLine);

    plat::String commandLine;
    plat::String errorText;
    bool autoLog = true;
    plat::String logFile;         // absolute, when LOG_FILE= is given
    plat::String loaderArgument;  // the first positional value as written
    bool noLoader = false;
    bool debug = false;
    bool solo = false;
    bool about = false;
    bool start = false;
    bool noExitMsg = false;
    plat::String incDirs;
    plat::String ppDefs;
    std::vector<plat::String> scripts;  // SCRIPTS= values as written
};
