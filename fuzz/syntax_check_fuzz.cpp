// Fuzz target for the syntax checker of the compiler: any text, with or
// without the source marker, is checked with the viewer model running
// headless (lines, files, rows, the first row's description). It must end
// with 0 or 999, never crash, hang or touch memory it does not own, and the
// counts must agree with the entries.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compiler/SyntaxChecker.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"
#include "platform/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentMessageBox silent;
    static plat::ScopedMessageBoxService scoped(&silent);
    if (size == 0 || size > 8192) return 0;
    // First byte: bit 0 adds the source marker.
    const plat::String text = ScriptText(data, size);

    aSyntaxChecker checker;
    const plat::String path(u"fuzz.xmiv");
    checker.sourcePath = &path;
    qelStringList folders;
    const mivResult result = checker.Check(text.c_str(), plat::String(), folders);
    Check(result == 0 || result == aSyntaxChecker::kFound);
    Check(checker.errorCount + checker.warningCount == checker.entries.GetCount());
    if (result == 0) Check(checker.entries.IsEmpty());
    return 0;
}
