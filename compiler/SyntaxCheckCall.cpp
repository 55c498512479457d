// The call point of the syntax checker. Until the full checker answers
// here, the check translates the source (preprocessing and XMIV rewriting,
// nothing executed) and counts a failure as one error.
#include "compiler/CompilerApp.h"
#include "compiler/CompilerTranslator.h"
#include "engine/ParseList.h"

mivResult aRunSyntaxCheck(aSyntaxCheckRequest& request) {
    aCompilerTranslator translator;
    translator.inclusionDirectories.CopyAll(request.inclusionDirs);
    translator.predefinedNames = u" " + request.ppDefs;
    translator.ForwardTo(nullptr);
    mivParseList tree;
    const mivResult result = translator.TranslateText(request.text, tree);
    request.inclusions.Assign(translator.inclusions);
    request.errors = result != 0 ? 1 : 0;
    request.warnings = 0;
    return result;
}
