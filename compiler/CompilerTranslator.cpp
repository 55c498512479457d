#include "compiler/CompilerTranslator.h"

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

void aCompilerTranslator::TokenRunHook(const mivHookToken* tokens, size_t count) {
    if (tokenSink != nullptr) tokenSink->PutTokens(tokens, count);
}
