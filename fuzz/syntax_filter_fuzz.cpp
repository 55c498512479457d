// Fuzz target for the warning-filter file of XMIVCompiler SYNTAX ("F:
// path"): the bytes are the filter file as a user hands it over, in any
// encoding. The viewer reads it, takes the known warnings of one source from
// it, files that source's warnings anew and rewrites the file, as a SYNTAX
// run does. Never a crash, a hang or a read outside the data; a file that
// cannot be used is left as it was; a rewritten file reads back with the
// source's warnings exactly as filed.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "compiler/ErrorDetails.h"
#include "compiler/SyntaxEntry.h"
#include "fuzz/FuzzSupport.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536 || Folder().empty()) return 0;
    static SilentMessageBox boxes;
    static plat::ScopedMessageBoxService useBoxes(&boxes);
    const std::string path = Folder() + "/warnings.txt";
    if (!WriteFile(path, data, size)) return 0;
    const std::string before(reinterpret_cast<const char*>(data), size);
    // The examined source: a name the fuzzer's files may also name.
    static const plat::String source = plat::String::FromUtf8(Folder() + "/a.xmiv");

    aSyntaxEntryArray found;
    for (int32_t i = 0; i < 3; ++i) {
        aSyntaxEntry entry;
        entry.code = i == 1 ? 1001 : 2000 + i;  // warnings and one error
        entry.line = 10 * i + 1;
        entry.file = i == 2 ? plat::String(u"inc \u00E9\u03B1.xmiv") : source;
        found.Add(entry);
    }
    {
        aErrorDetails details;
        details.filterPath = plat::String::FromUtf8(path);
        details.sourcePath = &source;
        details.entries = &found;
        details.LoadFilterLines();
        aSyntaxEntryArray known;
        aErrorDetails::ReadFilterBlock(known, details.filterLines, source);
        for (const aSyntaxEntry& e : known) Check(e.file.GetLength() >= 0);
        const bool unusable = details.filterUnusable;
        details.WriteFilterFile();
        if (unusable) {
            Check(ReadFile(path) == before);
            return 0;
        }
    }
    // Read back: the source's block holds its two warnings as filed.
    aErrorDetails again;
    again.filterPath = plat::String::FromUtf8(path);
    again.sourcePath = &source;
    again.LoadFilterLines();
    Check(!again.filterUnusable);
    aSyntaxEntryArray known;
    aErrorDetails::ReadFilterBlock(known, again.filterLines, source);
    int32_t count = 0;
    for (const aSyntaxEntry& e : known) {
        Check(e.code == 2000 || e.code == 2002);
        ++count;
    }
    Check(count == 2);
    return 0;
}
