// Helpers of the compiler tests: a checker run on an XMIV snippet, with the
// entries as (code, line, file) triples.
#pragma once

#include <string>
#include <vector>

#include "compiler/SyntaxChecker.h"

namespace checker_test {

inline const std::u16string kMarker = u"[*::10XMIV-SOURCE-V1::*]\n";

struct Found {
    int32_t code;
    int32_t line;
    std::string file;
    bool operator==(const Found&) const = default;
};

inline std::string Narrow(const plat::String& s) { return s.ToUtf8(); }

struct Run {
    mivResult result = 0;
    std::vector<Found> found;
    int32_t errors = 0;
    int32_t warnings = 0;
    std::string Describe() const {
        std::string out;
        for (const Found& f : found)
            out += std::to_string(f.code) + "@" + std::to_string(f.line) + ":" + f.file + " ";
        return out;
    }
};

// Checks text (the XMIV marker is put in front unless raw) as the file
// "test.xmiv" with the inclusion folders given.
inline Run Check(const std::u16string& body, bool raw = false, const plat::String& folder = plat::String(),
                 const plat::String& filterPath = plat::String()) {
    aSyntaxChecker checker;
    const plat::String path(u"test.xmiv");
    checker.sourcePath = &path;
    checker.viewer.filterPath = filterPath;
    qelStringList folders;
    if (!folder.IsEmpty()) folders.Append(folder.c_str());
    const std::u16string text = raw ? body : kMarker + body;
    Run run;
    run.result = checker.Check(text.c_str(), plat::String(), folders);
    for (const aSyntaxEntry& e : checker.entries) run.found.push_back({e.code, e.line, Narrow(e.file)});
    run.errors = checker.errorCount;
    run.warnings = checker.warningCount;
    return run;
}

}  // namespace checker_test
