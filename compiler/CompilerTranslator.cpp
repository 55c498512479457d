/*
 * Adapts the translator to the compiler. The token hooks pass tokens on to tokenSink when one is
 * set, and each inclusion load first records, through aInclusionNotes, which file the name
 * resolves to. The notes keep the device and inode of each file found in the set that read points
 * to.
 */
#include "compiler/CompilerTranslator.h"

#include "engine/SourceFile.h"
#include "platform/File.h"

namespace {

// Makes the protected FindInclusionPath callable here, on a finder given the translator's folders.
class aInclusionFinder : public mivSourceFile {
public:
    using mivSourceFile::FindInclusionPath;
};

}  // namespace

// Each name is looked up once; a name not found now is forgotten again, so a later mention retries
// it. A negative length means the name ends at its first null.
void aInclusionNotes::Note(qelStringList& folders, const char16_t* name, int32_t nameLength) {
    if (read == nullptr) return;
    if (name == nullptr) name = u"";
    if (nameLength < 0) nameLength = static_cast<int32_t>(std::char_traits<char16_t>::length(name));
    const std::u16string_view written(name, static_cast<size_t>(nameLength));
    if (!names_.emplace(written).second) return;
    aInclusionFinder finder;
    finder.inclusionDirectories.CopyAll(folders);
    const qelFilePath found = finder.FindInclusionPath(plat::String(written));
    if (found.IsEmpty()) {
        // Not there now: asked again if it is met again.
        names_.erase(std::u16string(written));
        return;
    }
    plat::FileInfo info;
    if (plat::GetFileInfo(found.Text(), &info)) read->insert({info.device, info.inode});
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
    // Noted before loading, against the translator's current inclusionDirectories.
    inclusionNotes.Note(inclusionDirectories, name, nameLength);
    return mivTranslator::LoadInclusion(output, name, nameLength);
}

void aCompilerTranslator::TokenRunHook(const mivHookToken* tokens, size_t count) {
    if (tokenSink != nullptr) tokenSink->PutTokens(tokens, count);
}
