// CompileLibrary: the build step that compiles a MIV or XMIV text file (the
// XMIV run-time library) to compiled code, so that the default loader runs
// the compiled form instead of compiling the text at every start. It uses
// the compiler's own translator and binary code writer (what
// "XMIVCompiler BINARY" does), without the compiler program's shell, its
// single-instance lock or its log, so that builds never wait on a compiler
// run elsewhere. The code is packed as the compiler packs it (the readers
// recognise compiled code in its packed form).
//
// Usage: CompileLibrary SOURCE OUTPUT
// Exit status 0 when the output was written, 1 otherwise (with a message).
#include <cstdio>
#include <exception>

#include "compiler/CompilerTranslator.h"
#include "engine/CompileContext.h"
#include "engine/ParseList.h"
#include "engine/SourceFile.h"
#include "platform/String.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: CompileLibrary SOURCE OUTPUT\n");
        return 2;
    }
    try {
        mivSourceFile source;
        source.inputPath = plat::String::FromUtf8(argv[1]);
        source.ReadInput();
        source.SetReadOffset(0);
        if (source.DetectKind() != mivSourceFile::kText) {
            std::fprintf(stderr, "CompileLibrary: %s is no script text\n", argv[1]);
            return 1;
        }
        aCompilerTranslator translator;
        aCompilerBinaryWriter writer;
        translator.ForwardTo(&writer);
        writer.BeginModule();
        mivParseList tree;
        mivResult result = translator.TranslateText(source.GetSourceText(), tree, &source);
        if (result == 0) {
            result = translator.RunParseList(&tree, nullptr);
            result = mivCompileContext::FilterDriverResult(result);
        }
        writer.EndModule();
        if (result != 0) {
            std::fprintf(stderr, "CompileLibrary: %s does not compile (result 0x%08X)\n", argv[1],
                         static_cast<unsigned>(result));
            return 1;
        }
        if (writer.HasRefusedName()) {
            std::fprintf(stderr, "CompileLibrary: %s holds a name that compiled code cannot store: %s\n",
                         argv[1], writer.RefusedName().ToUtf8().c_str());
            return 1;
        }
        const qelRecordStream* stream = writer.GetOutput();
        mivSourceFile file;
        file.AppendBytes(stream->GetBytes(), stream->GetLength());
        file.kind = mivSourceFile::kCompiledCode;
        if (!file.Pack()) {
            std::fprintf(stderr, "CompileLibrary: cannot pack the code of %s\n", argv[1]);
            return 1;
        }
        file.outputPath = plat::String::FromUtf8(argv[2]);
        if (file.SafeSave(false, false) != 0) {
            std::fprintf(stderr, "CompileLibrary: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "CompileLibrary: %s: %s\n", argv[1], e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "CompileLibrary: cannot read %s\n", argv[1]);
        return 1;
    }
    return 0;
}
