#include "compiler/CompilerTranslator.h"

#include "engine/SourceFile.h"

namespace {

class aInclusionFinder : public mivSourceFile {
public:
    using mivSourceFile::FindInclusionPath;
};

}  // namespace

void aNoteInclusionFound(std::vector<plat::String>* read, qelStringList& folders,
                         const char16_t* name, int32_t nameLength) {
    if (read == nullptr) return;
    if (name == nullptr) name = u"";
    if (nameLength < 0) nameLength = static_cast<int32_t>(std::char_traits<char16_t>::length(name));
    aInclusionFinder finder;
    finder.inclusionDirectories.CopyAll(folders);
    const qelFilePath found = finder.FindInclusionPath(plat::String(name, nameLength));
    if (found.IsEmpty()) return;
    const qelFilePath full = found.GetFullPath();
    read->push_back(full.IsEmpty() ? plat::String(found.Text()) : plat::String(full.Text()));
}

aCompilerBinaryWriter::~aCompilerBinaryWriter() = default;

aCompilerTranslator::aCompilerTranslator() { showMissingInclusion = false; }

aCompilerTranslator::~aCompilerTranslator() = default;

void aCompilerTranslator::TokenHook(uint32_t code, mivValue value) {
    if (tokenSink != nullptr) tokenSink->PutToken(code, value);
}

void aCompilerTranslator::StringTokenHook(uint32_t code, std::u16string_view text) {
    if (tokenSink != nullptr) tokenSink->PutTextToken(code, text);
}

void aCompilerTranslator::TextHook(const plat::String& tokenText) { (void)tokenText; }

mivResult aCompilerTranslator::LoadInclusion(qelByteBuffer& output, const char16_t* name,
                                             int32_t nameLength) {
    aNoteInclusionFound(inclusionsRead, inclusionDirectories, name, nameLength);
    return mivTranslator::LoadInclusion(output, name, nameLength);
}

void aCompilerTranslator::TokenRunHook(const mivHookToken* tokens, size_t count) {
    if (tokenSink != nullptr) tokenSink->PutTokens(tokens, count);
}
