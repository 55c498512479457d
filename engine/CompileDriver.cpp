// The default compile driver of mivCompileContext and the emission of
// objects to the hooks and the attached interpreter.
#include <memory>
#include <utility>
#include <vector>

#include "engine/CompactMiv.h"
#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/ObjectText.h"
#include "engine/ParseList.h"
#include "engine/Vocabulary.h"
#include "foundation/ByteBuffer.h"

plat::String mivCompileContext::FormatToken(uint32_t code, mivValue value) {
    plat::String text;
    if (interpreter != nullptr) mivTokenText(*interpreter, text, code, value);
    return text;
}

namespace {
// The token text the hooks get without an interpreter to format it (made
// once at start-up: no first-use test at every object emitted).
const plat::String gEmptyTokenText;
inline const plat::String& EmptyTokenText() noexcept { return gEmptyTokenText; }
}  // namespace

mivResult mivCompileContext::Emit(uint32_t code, mivValue value) {
    if (hooks != 0) {
        if (interpreter != nullptr) TextHook(FormatToken(code, value));
        else TextHook(EmptyTokenText());
        TokenHook(code, value);
    }
    if (execute != 0 && interpreter != nullptr)
        return interpreter->Run(static_cast<uint8_t>(code), value);
    if (code == mivCreate::MEM_TAKEOVER) {
        // Nobody takes the byte buffer over.
        if (auto* buffer = value.As<qelByteBuffer>()) buffer->Release();
    }
    return mivRC::SUCCESS;
}

void mivCompileContext::EmitTextToHooks(uint32_t code, std::u16string_view text) {
    if (hooks == 0) return;
    if (interpreter != nullptr) TextHook(FormatToken(code, mivValue(static_cast<const void*>(text.data()))));
    else TextHook(EmptyTokenText());
    StringTokenHook(code, text);
}

void mivCompileContext::TokenRunHook(const mivHookToken* tokens, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const mivHookToken& token = tokens[i];
        if (token.code == mivCreate::STR) {
            EmitTextToHooks(token.code, token.Text());
            continue;
        }
        if (hooks == 0) continue;
        if (interpreter != nullptr) TextHook(FormatToken(token.code, token.value));
        else TextHook(EmptyTokenText());
        TokenHook(token.code, token.value);
    }
}

[[nodiscard]] mivResult mivEmitText(mivCompileContext& context, uint32_t code, const plat::String& text) {
    context.EmitTextToHooks(code, text.View());
    if (context.execute != 0 && context.interpreter != nullptr)
        return context.interpreter->RunText(static_cast<uint8_t>(code), text);
    return mivRC::SUCCESS;
}

void mivCompileContext::SetSourcePosition(uint32_t offset, uint32_t length) {
    if (interpreter != nullptr)
        interpreter->SetPosition(static_cast<int32_t>(offset), static_cast<int32_t>(length),
                                 interpreter->GetSourceIndex());
}

mivResult mivCompileContext::RunParseList(mivParseList* list, mivInterpreter* target) {
    if (list == nullptr) return mivRC::SUCCESS;
    list->context = this;
    list->interpreter = target;
    if (list->compact) {
        // The compact form runs once; it goes as it runs.
        const std::shared_ptr<mivCompactMiv> program = std::move(list->compact);
        return program->Run(*this);
    }
    struct Drop {
        bool& flag;
        bool saved;
        ~Drop() { flag = saved; }
    } drop{dropRunElements, dropRunElements};
    dropRunElements = list->compactAllowed;
    const mivResult result = static_cast<mivResult>(list->Translate(1, 0));
    // A list that runs as it is made runs once: its nodes go now, before
    // its owner's next steps (a module written out) need room of their own.
    if (list->compactAllowed) list->DeleteNodes();
    return result;
}

mivResult mivCompileContext::FilterDriverResult(mivResult result) noexcept {
    if (!mivIsControlCode(result)) return result;
    switch (result) {
        case mivRC::BREAK:
        case mivRC::EXIT_APP:
        case mivRC::ERR_BREAK:
        case 0x80030006u:
        // An abort asked for by the debugger ends the outer compilations
        // too: it is never turned into success.
        case mivRC::ABORT:
            return result;
        default:
            // GO_END, END, DONEXT, EXITDO and other control codes end the
            // compilation normally.
            return mivRC::SUCCESS;
    }
}

mivResult mivCompileContext::CompileGivenText(plat::String&& text) {
    plat::String given = std::move(text);
    givenText_ = &given;
    struct Reset {
        plat::String*& slot;
        ~Reset() { slot = nullptr; }
    } reset{givenText_};
    return Compile(given.c_str());
}

mivResult mivCompileContext::CompileGivenBuffer(qelByteBuffer& owner, const char16_t* text) {
    givenBuffer_ = &owner;
    struct Reset {
        qelByteBuffer*& slot;
        ~Reset() { slot = nullptr; }
    } reset{givenBuffer_};
    return Compile(text);
}

void mivCompileContext::ReleaseGivenText() noexcept {
    if (givenBuffer_ != nullptr) {
        givenBuffer_->Free();
        givenBuffer_ = nullptr;
    }
    if (givenText_ == nullptr) return;
    *givenText_ = plat::String();
    givenText_ = nullptr;
}

mivResult mivCompileContext::Compile(const char16_t* text) {
    // 1. A compilation started from within another one (a script running
    // code) keeps the outer one's inclusions, parse list and text; they are
    // put back on every way out.
    definitions.Clear();
    struct Saved {
        mivCompileContext& context;
        mivInclusionTable inclusions;
        mivParseList* parseList;
        const char16_t* text;
        std::unique_ptr<mivParseList> list;
        std::vector<uint32_t> lineEnds;
        bool linesIndexed;
        ~Saved() {
            context.currentText = text;
            context.currentParseList = parseList;
            list.reset();
            context.inclusions.RemoveAll();
            context.inclusions.TakeAll(inclusions);
            context.lineEnds_ = std::move(lineEnds);
            context.linesIndexed_ = linesIndexed;
        }
    } saved{*this, {}, currentParseList, currentText, nullptr, std::move(lineEnds_), linesIndexed_};
    saved.inclusions.TakeAll(inclusions);
    lineEnds_.clear();
    linesIndexed_ = false;

    // 2. The parse list of this compilation.
    saved.list = std::make_unique<mivParseList>();
    currentParseList = saved.list.get();

    // 3. The predefined names.
    for (const std::u16string_view name : predefinedNames.Fields())
        definitions.Define(name, std::u16string_view(), 0);

    // 4. The source index: numbered while a debugger is present.
    mivInterpreter* target = interpreter;
    const int32_t savedContextIndex = sourceIndex;
    int32_t savedInterpreterIndex = -1;
    if (target != nullptr) {
        savedInterpreterIndex = target->GetSourceIndex();
        if (mivDebugSlot != nullptr) {
            const int32_t index = target->GetDebugSourceIndex() + 1;
            target->SetDebugSourceIndex(index);
            target->SetSourceIndex(index);
        } else {
            target->SetSourceIndex(-1);
        }
        sourceIndex = target->GetSourceIndex();
    }

    // 5. The normalised text (a text given up by the caller goes now).
    qelByteBuffer normalized;
    AppendNormalizedText(normalized, text);
    ReleaseGivenText();
    currentText = normalized.GetText();

    // 6. Preprocess and tokenize. The expanded text goes once it is
    // tokenized (the nodes keep what they need), before the parse list runs.
    // Without a debugger (which is shown the text) the normalised text goes
    // once it is preprocessed: its line index gives the lines of errors.
    mivResult result;
    {
        qelByteBuffer output;
        result = Preprocess(output, definitions, inclusions, currentText);
        if (mivDebugSlot == nullptr) {
            IndexLines(currentText, normalized.GetLength() / sizeof(char16_t) - 1, false);
            currentText = nullptr;
            normalized.Free();
        }
        if (result == mivRC::SUCCESS) {
            const char16_t* expanded = output.GetText();
            // This list is translated as it is: integers that follow one
            // another share one node.
            struct Runs {
                bool& flag;
                bool saved;
                ~Runs() { flag = saved; }
            } runs{integerRuns_, integerRuns_};
            integerRuns_ = true;
            result = CompileText(currentParseList, expanded != nullptr ? expanded : u"", definitions);
        }
    }

    // 7. The debugger learns the inclusions and the text.
    if (target != nullptr) {
        target->ReportInclusions(&inclusions);
        if (mivDebugSlot != nullptr) {
            const plat::String source(currentText);
            target->ReportSource(&source);
        } else {
            target->ReportSource(nullptr);
        }
    }
    sourceName.Empty();

    // 8. Translate the parse list: every object executes as it is emitted.
    if (result == mivRC::SUCCESS) {
        if (target != nullptr) target->ClearErrorReported();
        result = FilterDriverResult(RunParseList(currentParseList, target));
    }

    // The failure as file, line and offset, while the inclusions are known.
    if (result != mivRC::SUCCESS && !mivIsControlCode(result)) RecordError(result);

    // 9. The debugger shows the result.
    if (mivDebugHooks* debug = mivDebugSlot) debug->SetReturnCode(result);

    // 10. Back to the outer compilation's source index.
    if (target != nullptr) {
        target->SetSourceIndex(savedInterpreterIndex);
        sourceIndex = savedContextIndex;
        errorOffset = 0;
        errorLength = 0;
        if (savedInterpreterIndex == -1 && mivDebugSlot != nullptr)
            mivShowDebugPause(target, u"*** FINISH ***");
    }

    // 11. (Saved's destructor) the previous text, parse list and inclusions.
    return result;
}

void mivCompileContext::RecordError(mivResult result) {
    lastError.code = result;
    lastError.offset = errorOffset;
    lastError.length = errorLength;
    const SourceLocation location = LocateInInclusions(errorOffset, inclusions);
    lastError.fileName = location.fileName;
    lastError.fileOffset = location.offset;
    lastError.line = LineAtOffset(errorOffset);
}
