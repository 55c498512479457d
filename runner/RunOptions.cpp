/*
 * Parse matches the command line against kSyntax with the named-argument parser and copies each
 * group of the result into the option fields, reading the groups by index in the order the syntax
 * string lists them. JoinArguments goes the other way and rebuilds one line from an argument
 * vector, so that its quoting keeps each argument whole for Parse. When the parser rejects the
 * line, only commandLine and errorText change.
 */
#include "runner/RunOptions.h"

#include "applib/ShellCore.h"
#include "foundation/ArgParser.h"
#include "foundation/FilePath.h"

const char16_t aRunOptions::kSyntax[] =
    u"{/(#arg)}{AUTO_LOG/LOG_FILE=(#fpath)}{/NO_LOADER}{/DEBUG}{/SOLO}{/ABOUT}{/START}"
    u"{EXIT_MSG/NO_EXIT_MSG}{/INC_DIRS=(#incl-dir-file)}{/PPDEFS=(#pp_defs)}"
    u"{/SCRIPTS=(#script-path args,?)}";

namespace {

// "KEYWORD=..." with a keyword of letters, digits and underscores.
bool IsKeywordValue(const plat::String& argument) {
    int i = 0;
    while (i < argument.GetLength()) {
        const char16_t ch = argument[i];
        if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') ||
              (ch >= u'0' && ch <= u'9') || ch == u'_'))
            break;
        ++i;
    }
    // For "SCRIPTS=a b" the loop stops at the '=' (i is 7), so the result is true. For "=x" i
    // stays 0, and for "abc" i reaches the length, so both give false.
    return i > 0 && i < argument.GetLength() && argument[i] == u'=';
}

}  // namespace

plat::String aRunOptions::JoinArguments(const std::vector<plat::String>& arguments) {
    plat::String text;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += u" ";
        const plat::String& argument = arguments[i];
        const bool blank = argument.Find(u' ') >= 0 || argument.Find(u'\t') >= 0;
        // A KEYWORD=value argument stays unquoted because the syntax matches the keyword itself;
        // quotes around the whole argument would hide it. For example, "LOG_FILE=my log.txt" is
        // written as is.
        if (blank && !IsKeywordValue(argument)) {
            text += u"\"";
            text += argument;
            text += u"\"";
        } else {
            text += argument;
        }
    }
    return text;
}

bool aRunOptions::Parse(const plat::String& line) {
    commandLine = line;
    qelNamedArgParser parser;
    parser.flags = qelArgParser::kRemoveComments | qelArgParser::kLiterals;
    parser.syntax = kSyntax;
    parser.argumentText = line;
    qelArgEntry* block = parser.Parse();
    if (block == nullptr) {
        errorText.Empty();
        // Every parser error is kept, not just the first, joined by CR LF.
        for (int32_t i = 0; i < parser.allErrors.GetCount(); ++i) {
            if (i > 0) errorText += u"\r\n";
            errorText += parser.allErrors.GetText(i);
        }
        return false;
    }
    // A group missing from the line has a null block entry; within a group, index 0 is the keyword
    // matched and index 1 its value.
    auto keyword = [&](int group) -> plat::String {
        return block[group] && block[group][0] ? plat::String(block[group][0]) : plat::String();
    };
    auto value = [&](int group) -> plat::String {
        return block[group] && block[group][0] && block[group][1] ? plat::String(block[group][1])
                                                                  : plat::String();
    };
    loaderArgument = value(0);
    if (keyword(1) == u"LOG_FILE=") {
        autoLog = false;
        // The value is unquoted and made absolute here, so later changes of the current folder do
        // not move the log.
        logFile = qelFilePath(aShellApp::UnquoteValue(value(1), true)).GetFullPath();
    }
    noLoader = keyword(2) == u"NO_LOADER";
    debug = keyword(3) == u"DEBUG";
    solo = keyword(4) == u"SOLO";
    about = keyword(5) == u"ABOUT";
    start = keyword(6) == u"START";
    noExitMsg = keyword(7) == u"NO_EXIT_MSG";
    if (keyword(8) == u"INC_DIRS=") incDirs = aShellApp::UnquoteValue(value(8), true);
    if (keyword(9) == u"PPDEFS=") ppDefs = aShellApp::UnquoteValue(value(9), true);
    // Items follow the keyword from index 1 up to a null entry, and each one is appended to
    // scripts.
    if (keyword(10) == u"SCRIPTS=" && block[10])
        for (char16_t** item = block[10] + 1; *item; ++item) scripts.emplace_back(*item);
    return true;
}
