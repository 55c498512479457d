// mivCompileContext: the base of the system's compilers.
//
// One context owns the definitions table and the inclusion table of a
// compilation, runs the passes (preprocess, compile MIV text, translate the
// parse list) through virtual operations that subclasses replace, and hands
// every object it emits to hooks as text or straight to an attached
// interpreter, which executes it at once. It also maps positions in the
// expanded text back to files and lines.
//
// Virtual operations in slot order: Compile (the compile driver),
// Preprocess, CompileText (the tokenizer), TokenHook, TextHook,
// LoadInclusion, LineAt, and the destructor.
//
// The preprocessor's members are implemented in engine/Preprocessor.cpp.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Definitions.h"
#include "engine/HookToken.h"
#include "engine/Object.h"
#include "engine/ResultCodes.h"
#include "engine/SourceFile.h"
#include "foundation/ByteBuffer.h"
#include "foundation/FieldString.h"
#include "platform/String.h"

class mivInterpreter;
class mivParseList;
class mivParseNode;
class mivConditionBrackets;

class mivCompileContext {
public:
    // Bit of `flags`: the tokenizer folds names to lower case.
    static constexpr uint32_t kLowerCaseNames = 1;
    // Deepest nesting of "::include" that the preprocessor follows.
    static constexpr int32_t kMaxInclusionDepth = 64;
    // Deepest nesting of operators inside one "::ifdef" condition.
    static constexpr int32_t kMaxConditionDepth = 200;

    mivCompileContext();
    virtual ~mivCompileContext();
    mivCompileContext(const mivCompileContext&) = delete;
    mivCompileContext& operator=(const mivCompileContext&) = delete;

    // ---- virtual operations, in slot order ----

    // Slot 0: the compile driver. Compiles a zero-terminated UTF-16 text
    // and emits its objects; returns the filtered result.
    [[nodiscard]] virtual mivResult Compile(const char16_t* text);
    // Slot 1: the preprocessor (engine/Preprocessor.cpp). Appends to output
    // a text of the same length as text (plus the texts of inclusions) in
    // which white space, comments, directives and untaken branches are TABs,
    // then a zero unit (not counted). Sets the error position on failure.
    [[nodiscard]] virtual mivResult Preprocess(qelByteBuffer& output, mivDefinitions& definitions,
                                 mivInclusionTable& inclusions, const char16_t* text);
    // Slot 2: the tokenizer: one parse node per token of the preprocessed
    // text (for the default compile driver, integers that follow one
    // another share one run node).
    [[nodiscard]] virtual mivResult CompileText(mivParseList* list, const char16_t* text,
                                  mivDefinitions& definitions);
    // Slot 3: every emitted object as (creation code, value) when hooks are
    // on. Base: nothing.
    virtual void TokenHook(uint32_t code, mivValue value);
    // Slot 4: every emitted object as MIV token text when hooks are on.
    // Base: nothing.
    virtual void TextHook(const plat::String& tokenText);
    // A string token for the hooks with its whole text, zeros included
    // (TokenHook's value ends at the first zero); a zero unit follows the
    // text. Base: TokenHook with the text's characters.
    virtual void StringTokenHook(uint32_t code, std::u16string_view text);
    // The hooks' part of emitting a string token (TextHook, then
    // StringTokenHook), when hooks are on; text as for StringTokenHook.
    void EmitTextToHooks(uint32_t code, std::u16string_view text);
    // A run of emitted objects, in their order, when hooks are on and no
    // interpreter takes them (the compact form's walk gathers them, see
    // mivHookRun). Base: each one as Emit hands it to the hooks (TextHook,
    // then TokenHook), a string as EmitTextToHooks does.
    virtual void TokenRunHook(const mivHookToken* tokens, size_t count);
    // Slot 5: fills output with the text of the named inclusion (nameLength
    // characters of name). Base: an empty text (one zero unit), result 0.
    [[nodiscard]] virtual mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                                    int32_t nameLength);
    // Slot 6: 1 + the number of line feeds among text[0..offset], stopping
    // at a zero.
    virtual int32_t LineAt(const char16_t* text, uint32_t offset);

    // ---- the compile driver's helpers ----

    // Compile (slot 0) for a caller that gives its text up: the text is let
    // go as soon as the compilation has normalised it, so that a large
    // script is not held twice while it is tokenized and run.
    [[nodiscard]] mivResult CompileGivenText(plat::String&& text);
    // The same for a text held by a buffer (text points into it) that the
    // caller gives up: the buffer is freed once the text is normalised.
    [[nodiscard]] mivResult CompileGivenBuffer(qelByteBuffer& owner, const char16_t* text);

    // Attaches the interpreter that receives the objects (not owned).
    void SetInterpreter(mivInterpreter* target) noexcept { interpreter = target; }
    mivInterpreter* GetInterpreter() const noexcept { return interpreter; }

    // Hooks and/or the interpreter receive one object.
    [[nodiscard]] mivResult Emit(uint32_t code, mivValue value);
    // The interpreter's current position for the next object.
    void SetSourcePosition(uint32_t offset, uint32_t length);
    // Appends text to buffer with CR LF and lone CR as LF, then a zero unit
    // that is part of the buffer's length.
    static void AppendNormalizedText(qelByteBuffer& buffer, const char16_t* text);
    // Writes the `length` units of text to out with CR LF and lone CR made
    // line feeds; returns the units written (never more than length).
    static size_t NormalizeLineEnds(char16_t* out, const char16_t* text, size_t length) noexcept;

    // The source map: the file (empty for the main text) and the offset
    // within that file's text of an offset of the expanded text.
    struct SourceLocation {
        plat::String fileName;
        uint32_t offset = 0;
        int32_t entry = -1;  // index of the containing inclusion entry, -1 for the main text
    };
    static SourceLocation LocateInInclusions(uint32_t offset, mivInclusionTable& table);
    // The text stored for the first inclusion of that exact name, or null.
    const char16_t* FindInclusionText(std::u16string_view fileName);
    // The line of an offset of the expanded text within its own file; 0 when
    // there is no text. Virtual: a context that keeps its main text
    // elsewhere while the parse list runs answers from there.
    virtual int32_t LineAtOffset(uint32_t offset);

    // ---- the MIV text compiler (engine/Tokenizer.cpp, engine/ParseList.cpp,
    //      engine/CompileDriver.cpp) ----

    // Makes a parse node of a kind (mivParseNode::Kind) with its token code,
    // length and offset, and appends it to the list (which then remembers
    // it as its position). For the number codes (2, 30) value points to the
    // double, for the string codes (3..7, 13, 24..28) to a plat::String;
    // both are copied into the node. Other values are stored as they are (a
    // byte buffer of codes 10 and 33 passes to the node).
    mivParseNode* MakeNode(int32_t kind, intptr_t value, uint16_t code, uint32_t length,
                           uint32_t offset, mivParseList* list);
    mivParseNode* MakeTextNode(int32_t kind, const plat::String& text, uint16_t code,
                               uint32_t length, uint32_t offset, mivParseList* list);
    // Binds the list to this context and the interpreter and translates it:
    // every object is emitted (Emit) as its statement is walked.
    [[nodiscard]] mivResult RunParseList(mivParseList* list, mivInterpreter* target);
    // The typed token at text[offset] as a new node, or null (the error
    // position then holds the token).
    mivParseNode* ReadTypedToken(const char16_t* text, uint32_t offset, mivParseList* list);
    // The label of `length` units at text[offset] (from the backtick) as a
    // new node, or null.
    mivParseNode* ReadLabel(const char16_t* text, uint32_t offset, uint32_t length,
                            mivParseList* list);
    // Length of the valid name at text (up to the first delimiter of the
    // set; null: the token delimiters), or 0 (error offset 0, error length
    // the token length). Mode 1 operator and typed names, mode 2 command
    // names and labels.
    int32_t ValidNameLength(const char16_t* text, int32_t mode, const char16_t* delimiters);
    // The operator (1..14) or intrinsic command (100..147) code of a
    // lower-case name; 0 for any other name.
    static int32_t OperatorCode(std::u16string_view name);
    // The object as MIV token text (empty without an interpreter).
    plat::String FormatToken(uint32_t code, mivValue value);

    // What the default driver makes of the result of a translated parse
    // list: errors pass; of the control codes BREAK, EXIT_APP, ERR_BREAK,
    // 0x80030006 and ABORT pass, the others (GO_END, END, DONEXT, EXITDO)
    // become SUCCESS.
    [[nodiscard]] static mivResult FilterDriverResult(mivResult result) noexcept;

    // The last error of a compilation by the default driver, kept after the
    // driver has cleared the error position: the result code, the position
    // in the expanded text, and the file (empty for the main text), offset
    // within that file's text and line it maps to.
    struct ErrorRecord {
        mivResult code = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        plat::String fileName;
        uint32_t fileOffset = 0;
        int32_t line = 0;
    };
    ErrorRecord lastError;

    // The file whose text the next Compile reads, set by the caller that
    // read it (empty for a text from elsewhere). A debugger reads it when
    // the compilation reports its text; the compilation then empties it.
    plat::String sourceName;

    // The error position as start and end offsets (end = start + length).
    uint32_t ErrorStart() const noexcept { return errorOffset; }
    uint32_t ErrorEnd() const noexcept { return errorOffset + errorLength; }

    // Most characters of definition values that references may expand in
    // one compilation (references nest, so a few short definitions could
    // otherwise expand to an exponential size).
    static constexpr uint64_t kMaxExpansion = 4u * 1024u * 1024u;

    // ---- the preprocessor's parts (engine/Preprocessor.cpp) ----

    // Directive recognisers: the directive's length when the word at text
    // (up to the first of " \t\r\n" or the end) is exactly that directive,
    // else 0.
    static int32_t IsIfdef(const char16_t* text, const char16_t* whiteSpace = nullptr);
    static int32_t IsElse(const char16_t* text, const char16_t* whiteSpace = nullptr);
    static int32_t IsElsedef(const char16_t* text, const char16_t* whiteSpace = nullptr);
    static int32_t IsEndif(const char16_t* text, const char16_t* whiteSpace = nullptr);
    static int32_t IsThen(const char16_t* text, const char16_t* whiteSpace = nullptr);

    // Evaluates the condition that starts at text (after "::ifdef" or
    // "::elsedef" and its white space): value, and length up to "::then".
    // Error positions are set relative to text; NO_PP_THEN leaves the
    // position to the caller (it points at the directive).
    [[nodiscard]] mivResult ParseCondition(bool& value, uint32_t& length, const char16_t* text,
                             mivDefinitions& definitions, const char16_t* whiteSpace = nullptr);

    // One field of a condition: offset relative to the condition start,
    // and length.
    struct ConditionField {
        uint32_t offset;
        uint32_t length;
    };
    // Evaluates the expression at fields[index] (moving index past it).
    // Error positions relative to the condition start.
    [[nodiscard]] mivResult EvaluateCondition(bool& value, size_t& index, const char16_t* condition,
                                uint32_t conditionLength,
                                const std::vector<ConditionField>& fields,
                                mivDefinitions& definitions, int32_t depth = 0);

    // The pre-scan of a working copy: comment blocks become blanks; every
    // quoted string outside them must be complete. The text's length, or
    // minus the offset of the first quote that opens an unterminated string.
    static int64_t CheckQuotesAndComments(char16_t* text);
    // The same for the first n units of text (no zero among them).
    static int64_t CheckQuotesAndComments(char16_t* text, uint64_t n);

    // ---- data: the switches of a compilation, the error position, then
    // the state of the compilation under way ----

    uint32_t flags = 0;
    // Parse lists that allow it get plain MIV text in compact form
    // (engine/CompactMiv.h); off: always nodes (to compare the two).
    bool compactText = true;
    // Hand emitted objects to the interpreter.
    uint8_t execute = 1;
    // Format emitted objects as text for the hooks.
    uint8_t hooks = 0;
    // Set while RunParseList runs a list that runs once (compactAllowed):
    // the nodes of a block's elements go as soon as they have run (emitted
    // objects hold copies of what they need), so that a long literal list
    // gives its room to what its run makes.
    bool dropRunElements = false;
    // Position of the failing token or directive, in characters of the
    // expanded text; the flag tells that a position was set.
    uint32_t errorOffset = 0;
    uint32_t errorLength = 0;
    uint8_t errorFlag = 0;
    // The interpreter's source index of the text being compiled.
    int32_t sourceIndex = -1;
    // Names (separated by blanks) defined empty at the start of every
    // compilation.
    qelFieldString predefinedNames;
    mivDefinitions definitions;
    mivInclusionTable inclusions;
    mivParseList* currentParseList = nullptr;
    // The normalised text of the compilation under way.
    const char16_t* currentText = nullptr;
    mivInterpreter* interpreter = nullptr;

    // Sets the error position (flag set).
    void SetErrorPosition(uint32_t offset, uint32_t length) noexcept {
        errorOffset = offset;
        errorLength = length;
        errorFlag = 1;
    }
    void ClearErrorPosition() noexcept {
        errorOffset = 0;
        errorLength = 0;
        errorFlag = 0;
    }

protected:
    // Indexes (into the inclusion table) of the inclusions whose texts are
    // being preprocessed, innermost last: an inclusion already on the chain
    // would include itself without end.
    std::vector<int32_t> inclusionChain_;
    // The bracket index of the condition being evaluated (ParseCondition).
    mivConditionBrackets* conditionBrackets_ = nullptr;

    // The tokenizer's parts (engine/Tokenizer.cpp): the tokenizer without
    // the per-compilation reset, and a definition reference ":NAME:".
    [[nodiscard]] mivResult TokenizeText(mivParseList* list, const char16_t* text, mivDefinitions& defs);
    [[nodiscard]] mivResult ReadReference(mivParseList* list, const char16_t* text, uint32_t offset,
                            uint32_t length, mivDefinitions& defs);
    // Fills lastError from the error position (the inclusions still known).
    void RecordError(mivResult result);
    // The main text's line ends: the offsets of the line feeds that LineAt
    // counts, in order (markerLines: the line feeds of the language marker
    // lines do not count, as in the translator's LineAt). A compilation
    // without a debugger keeps these in place of its main text once that
    // is preprocessed, so that a large script does not hold its text while
    // it is tokenized and run; lines are then found here (IndexedLineAt).
    void IndexLines(const char16_t* text, bool markerLines);
    // The same for a text of a known length (no zero among its units).
    void IndexLines(const char16_t* text, size_t length, bool markerLines);
    // LineAt of the indexed main text: 1 + the line ends at or before
    // offset.
    int32_t IndexedLineAt(uint32_t offset) const noexcept;
    std::vector<uint32_t> lineEnds_;
    bool linesIndexed_ = false;
    // What definition references may still expand in this compilation.
    uint64_t expansionBudget_ = kMaxExpansion;
    // The tokenizer puts integer literals that follow one another into one
    // run node (mivIntegerRun); set by the default compile driver, whose
    // parse list is translated as it is (the translator's passes need a
    // node per token).
    bool integerRuns_ = false;
    // The tokenizer folds literal elements of sequences that follow one
    // another in this list into literal runs (mivLiteralRun); set by a
    // translator for a list that runs once.
    mivParseList* literalRunList_ = nullptr;
    // The text that CompileGivenText was given, until it is normalised.
    plat::String* givenText_ = nullptr;
    // The buffer that CompileGivenBuffer was given, until the text is
    // normalised.
    qelByteBuffer* givenBuffer_ = nullptr;
    // Lets the given text go (called once the text is normalised).
    void ReleaseGivenText() noexcept;
    // Appends an integer literal to the list: to its last node when that is
    // a run of this text, else as a new run.
    void AppendInteger(mivParseList* list, uint32_t value, uint32_t offset, uint32_t length);
    // Scratch text of the string conversions.
    std::u16string scratch_;
    // The tokenizer calls StatementTokenized after every ";" and every 64th
    // opening bracket it appends to this list (a subclass that works on a
    // long text statement by statement); a result other than success ends
    // the tokenizing with it.
    mivParseList* statementList_ = nullptr;
    [[nodiscard]] virtual mivResult StatementTokenized(mivParseList* list);
    // Tokenizing readText_ for statementList_, the tokenizer calls TextRead
    // with its offset in units once it is at or past readReportAt_ (a
    // subclass may then let the text before it go; it sets the next place).
    const char16_t* readText_ = nullptr;
    uint32_t readReportAt_ = UINT32_MAX;
    virtual void TextRead(mivParseList* list, uint32_t offset);
};

// Gathers emitted objects for TokenRunHook: they are handed on whenever the
// run is full and at Flush. What a gathered value points at must last until
// then. (Not for MEM_TAKEOVER: Emit lets its buffer go after the hooks.)
class mivHookRun {
public:
    explicit mivHookRun(mivCompileContext& context) noexcept : context_(context) {}
    mivHookRun(const mivHookRun&) = delete;
    mivHookRun& operator=(const mivHookRun&) = delete;
    void Put(uint32_t code, mivValue value, uint32_t length = 0) {
        assert(code != mivCreate::MEM_TAKEOVER);
        tokens_[count_] = mivHookToken{code, length, value};
        if (++count_ == kTokens) [[unlikely]] Flush();
    }
    void Flush() {
        if (count_ == 0) return;
        const size_t count = count_;
        count_ = 0;
        context_.TokenRunHook(tokens_, count);
    }

private:
    static constexpr size_t kTokens = 256;
    mivCompileContext& context_;
    size_t count_ = 0;
    mivHookToken tokens_[kTokens];
};
