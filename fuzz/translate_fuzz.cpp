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
#include "platform/MessageBox.h"
#include "platform/String.h"

namespace {

// Message boxes (a missing inclusion file) are answered silently.
class SilentMessageBox : public plat::MessageBoxService {
public:
    int Show(const plat::String&, const plat::String&, uint32_t style) override {
        return plat::SafestAnswer(style);
    }
};

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentMessageBox silent;
    static plat::ScopedMessageBoxService scoped(&silent);
    if (size == 0 || size > 8192) return 0;
    // First byte: bit 0 adds the source marker, bit 1 skips the argument
    // checks.
    const uint8_t flags = data[0];
    std::string utf8(reinterpret_cast<const char*>(data + 1), size - 1);
    for (char& c : utf8)
        if (c == 0) c = ' ';
    plat::String text = plat::String::FromUtf8(utf8);
    if ((flags & 1) != 0) text = plat::String(u"[*::10XMIV-SOURCE-V1::*]\n") + text;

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
