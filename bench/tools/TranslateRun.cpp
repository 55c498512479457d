// TranslateRun: the translator alone on one script file, for the compile
// benchmark (bench/compile.sh) and for comparing what two builds make of
// the same inputs.
//
//   TranslateRun FILE          reads the file as the programs do (encoding
//                              detection, unpacking), then normalises,
//                              wraps, preprocesses, tokenizes and rewrites
//                              it into a token tree, which is neither
//                              compiled nor run; prints the tree's size
//   TranslateRun --dump FILE   the same, then prints the result code, the
//                              error position and the tree as MIV text
//   TranslateRun --fuzz FILE   a fuzz input of the translator's fuzz target
//                              (first byte: bit 0 adds the source marker,
//                              bit 1 skips the argument checks; the rest
//                              UTF-8, NUL read as blank), printed as --dump
//
// The exit status is 0 when the translation succeeded, 1 when it reported
// an error, 2 when the file cannot be used.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/DebugSlot.h"
#include "engine/ParseList.h"
#include "engine/SourceFile.h"
#include "engine/Translator.h"
#include "platform/MessageBox.h"
#include "platform/String.h"

namespace {

class SilentMessageBox : public plat::MessageBoxService {
public:
    int Show(const plat::String&, const plat::String&, uint32_t style) override {
        return plat::SafestAnswer(style);
    }
};

bool ReadBytes(const char* path, std::string& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const bool dump = argc == 3 && (std::strcmp(argv[1], "--dump") == 0 || std::strcmp(argv[1], "--fuzz") == 0);
    const bool fuzz = argc == 3 && std::strcmp(argv[1], "--fuzz") == 0;
    if (argc != 2 && !dump) {
        std::fprintf(stderr, "usage: TranslateRun [--dump | --fuzz] FILE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    static SilentMessageBox silent;
    plat::ScopedMessageBoxService scoped(&silent);
    mivScopedDebugSlot noDebugger(nullptr);
    mivTranslator translator;
    mivParseList tree;
    mivResult result;
    if (fuzz) {
        std::string bytes;
        if (!ReadBytes(path, bytes) || bytes.empty()) return 2;
        const unsigned flags = static_cast<unsigned char>(bytes[0]);
        std::string utf8 = bytes.substr(1);
        for (char& c : utf8)
            if (c == 0) c = ' ';
        plat::String text = plat::String::FromUtf8(utf8);
        if ((flags & 1) != 0) text = plat::String(u"[*::10XMIV-SOURCE-V1::*]\n") + text;
        translator.execute = 0;
        if ((flags & 2) != 0) translator.options |= mivTranslator::kSkipArgumentChecks;
        result = translator.TranslateText(text.c_str(), tree);
    } else {
        mivSourceFile file;
        file.inputPath = plat::String::FromUtf8(path);
        file.ReadInput();
        if (file.DetectKind() != mivSourceFile::kText) {
            std::fprintf(stderr, "%s is no script text\n", path);
            return 2;
        }
        // As XMIVCompiler does, the file's text goes once the translator
        // has its copy.
        result = translator.TranslateText(file.GetText(), tree, &file);
    }
    if (dump) {
        std::printf("result 0x%08X at %u-%u\n", static_cast<unsigned>(result),
                    static_cast<unsigned>(translator.ErrorStart()),
                    static_cast<unsigned>(translator.ErrorEnd()));
        std::fputs(mivTranslator::DumpTree(tree).ToUtf8().c_str(), stdout);
        std::fputc('\n', stdout);
    } else if (result != 0) {
        std::printf("translation failed: result 0x%08X\n", static_cast<unsigned>(result));
    } else {
        std::printf("%u\n", tree.CountNodes());
    }
    return result == 0 ? 0 : 1;
}
