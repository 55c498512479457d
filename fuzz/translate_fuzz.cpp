// Fuzz target for the XMIV translator: any text, with or without the source
// marker, is wrapped, preprocessed, tokenized and run through the 29 passes
// without executing anything. It must end with success or a result code,
// never crash, hang or touch memory it does not own. A tree translated with
// the argument checks holds none of the translator's own codes (markers 100,
// keywords 101); without them a malformed construct may keep its keyword.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"
#include "platform/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentMessageBox silent;
    static plat::ScopedMessageBoxService scoped(&silent);
    if (size == 0 || size > 8192) return 0;
    // First byte: bit 0 adds the source marker, bit 1 skips the argument
    // checks.
    const uint8_t flags = data[0];
    const plat::String text = ScriptText(data, size);

    mivTranslator translator;
    translator.execute = 0;
    if ((flags & 2) != 0) translator.options |= mivTranslator::kSkipArgumentChecks;
    mivParseList tree;
    const mivResult result = translator.TranslateText(text.c_str(), tree);
    if (result == 0) {
        for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
            Check((flags & 2) != 0 || (n->GetType() != 100 && n->GetType() != 101));
            Check(n->GetForwardPartner() == n && n->GetBackwardPartner() == n);
        }
        (void)mivTranslator::DumpTree(tree);
    }
    Check(translator.languageFlags.GetCount() == 1);
    return 0;
}
