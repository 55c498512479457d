// mivTranslator: the XMIV translator.
//
// XMIV is the block-structured source language; MIV the stack language the
// interpreter executes. The translator is a compile context that accepts
// both: every text (the main text and each "::include" file) is wrapped in
// language marker lines and, when it is XMIV source (it begins with the
// source marker "[*::10XMIV-SOURCE-V1::*]" and a line feed), spaced so that
// the MIV tokenizer can read it; then preprocessed and tokenized into a
// token tree; then rewritten in 29 passes of pattern matching and template
// rewriting from XMIV constructs into MIV tokens and calls of MIV routines
// whose names begin with "@:". Those routines are defined by a loader script
// or an inclusion library; the translator only emits their names.
//
// The token tree uses two codes of its own while the passes run: 100, the
// grouping markers "((" (value 1) and "))" (value 2), and 101, keyword nodes
// (value = keyword code). Neither leaves the translator.
//
// Patterns and templates (TranslatorPatterns.h) are interpreted by
// MatchPattern and Rewrite (TranslatorMatch.cpp); the passes are in
// TranslatorPasses.cpp.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/ParseList.h"
#include "engine/ResultCodes.h"
#include "engine/TranslatorPatterns.h"
#include "foundation/ByteBuffer.h"
#include "foundation/NameTable.h"
#include "foundation/NodeList.h"
#include "foundation/PtrList.h"
#include "foundation/StringList.h"
#include "platform/String.h"

struct mivCompiledPattern;
struct mivPatternLiteral;

class mivTranslator : public mivCompileContext {
public:
    // Option flags.
    static constexpr uint32_t kSkipArgumentChecks = 1;  // skip pass 27
    static constexpr uint32_t kCallCheckHook = 2;       // CheckHook after pass 26
    static constexpr uint32_t kTreeFilled = 4;          // Translate does not tokenize
    // The template letter "L" always counts markers node by node (the
    // linear linking is left out; for comparing the two).
    static constexpr uint32_t kCountedLinks = 8;
    // Passes 1 and 2 and the look for the words of passes 3 to 26 walk the
    // tree each on its own (the first pass's walk answering for the other
    // two where it can is left out; for comparing the two).
    static constexpr uint32_t kSeparateFirstWalks = 16;
    // Deepest nesting of brackets, braces and parentheses a tree may have:
    // the passes and the statement preparation recurse along it.
    static constexpr int32_t kMaxNesting = 200;
    // Deepest recursion of the pattern element "@".
    static constexpr int32_t kMaxMatchDepth = 2 * kMaxNesting + 16;
    // The creation kind of InsertToken that makes a plain node directly.
    static constexpr int32_t kPlainKind = 20;

    mivTranslator();
    ~mivTranslator() override;
    mivTranslator(const mivTranslator&) = delete;
    mivTranslator& operator=(const mivTranslator&) = delete;

    // ---- virtual operations ----

    // Slot 0: normalise, wrap, preprocess, translate; then the tree is run
    // (see Compile in Translator.cpp).
    [[nodiscard]] mivResult Compile(const char16_t* text) override;
    // Slot 1: the base preprocessor, then the language flag of the text
    // that was wrapped last is popped.
    [[nodiscard]] mivResult Preprocess(qelByteBuffer& output, mivDefinitions& definitions,
                         mivInclusionTable& inclusions, const char16_t* text) override;
    // Slot 5: finds, reads and wraps one "::include" file.
    [[nodiscard]] mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                            int32_t nameLength) override;
    // While the tree runs the main text is lastText_ (kept while a debugger
    // is present): a failure's line for the debugger comes from there, as
    // RecordFailure's does.
    int32_t LineAtOffset(uint32_t offset) override;
    // Slot 6: the line of an offset, not counting the language marker lines.
    int32_t LineAt(const char16_t* text, uint32_t offset) override;
    // Slot 2: mivTranslator::Translate; TranslateText calls it through this
    // slot, so a subclass may replace the translation step.
    [[nodiscard]] mivResult CompileText(mivParseList* list, const char16_t* text,
                          mivDefinitions& definitions) override {
        return Translate(list, text, definitions);
    }
    // Slot 8: called after pass 26 when option bit 1 is set. Returns 0.
    [[nodiscard]] virtual mivResult CheckHook(qelNodeList& tree);

    // ---- translation ----

    // Slot 2's work: tokenize (unless kTreeFilled), check brackets, run the
    // 29 passes and the clean-up walks. Sets the error position on failure.
    [[nodiscard]] mivResult Translate(mivParseList* tree, const char16_t* text, mivDefinitions& definitions);
    // Replaces the buffer's contents with the wrapped form of text (followed
    // by a zero unit that is part of the buffer's length) and pushes the
    // text's language.
    void WrapSourceText(qelByteBuffer& buffer, const char16_t* text);
    // The wrapped form of text (without the zero that ends a buffer's text);
    // pushes the text's language as WrapSourceText does.
    std::u16string WrappedText(const char16_t* text);
    // For MIV text: its normalised and wrapped form straight into lastText_
    // (the language pushed as WrapSourceText does); false, and nothing
    // changed, for XMIV text.
    bool WrapMivText(const char16_t* text);
    // Normalises, wraps, preprocesses and translates text into tree, as the
    // compile driver does, without running anything. Clears the definitions
    // first and defines the predefined names. textOwner, when given, is the
    // buffer that holds text: it is freed as soon as the text is copied.
    [[nodiscard]] mivResult TranslateText(const char16_t* text, mivParseList& tree,
                                          qelByteBuffer* textOwner = nullptr);
    // The tree written out as MIV text, one blank between tokens; with
    // skipMarkers the language marker statements are left out. Markers are
    // written "((" and "))", keyword nodes "¤" and their code.
    static plat::String DumpTree(const qelNodeList& tree, bool skipMarkers = false);
    // The text of one token as DumpTree writes it.
    static plat::String TokenText(const qelNode* node);

    // ---- patterns and templates ----

    qelNode* MatchPattern(qelNode* node, const char16_t* pattern, bool& success);
    bool MatchPattern(qelNode* node, mivXT pattern) {
        bool ok = false;
        MatchPattern(node, mivTranslatorText(pattern), ok);
        return ok;
    }
    bool MatchLiteral(const qelNode* node, const char16_t* literal, int32_t length) const;
    static int32_t ElementLength(const char16_t* text);
    qelNode* Rewrite(qelNode* node, const char16_t* rewriteTemplate,
                     std::span<const int32_t> values = {},
                     std::span<const char16_t* const> names = {},
                     std::span<const char16_t* const> strings = {});
    qelNode* Rewrite(qelNode* node, mivXT rewriteTemplate,
                     std::initializer_list<int32_t> values = {},
                     std::initializer_list<const char16_t*> names = {},
                     std::initializer_list<const char16_t*> strings = {}) {
        return Rewrite(node, mivTranslatorText(rewriteTemplate),
                       std::span<const int32_t>(values.begin(), values.size()),
                       std::span<const char16_t* const>(names.begin(), names.size()),
                       std::span<const char16_t* const>(strings.begin(), strings.size()));
    }
    qelNode* InsertToken(int32_t kind, intptr_t value, uint16_t code, uint32_t offset,
                         uint32_t length, qelNode* reference, const plat::String* text = nullptr,
                         double number = 0.0);
    static qelNode* TakeLinks(qelNode* oldNode, qelNode* newNode);
    static bool IsIdentifier(const char16_t* text, int32_t length);
    // The same answer, every unit read as a character of any script (the
    // general way IsIdentifier takes for words beyond ASCII).
    static bool IsIdentifierGeneral(const char16_t* text, int32_t length);
    static bool IsReservedWord(const char16_t* text, int32_t length);
    // The passes among 3 to 26 that rewrite a name of this text (bit n for
    // pass n).
    static uint32_t PassesOfWord(std::u16string_view word);

    // ---- the passes (TranslatorPasses.cpp) ----

    qelNode* SplitWord(qelNodeList& tree, qelNode* node);
    qelNode* GroupPathAssignment(qelNodeList& tree, qelNode* node);
    qelNode* SeparateStatements(qelNode* opener);
    qelNode* PrepareItem(qelNode* node);
    qelNode* QuoteSequence(qelNode* opener);
    qelNode* DeferBlock(qelNode* opener);
    qelNode* QuoteItem(qelNode* node);
    mivParseNode* QuotedBracket(qelNode* bracket);
    // Whether a statement's ";" ends its block (the pattern
    // X::PrepEndsBlock, answered directly).
    static bool EndsBlock(const qelNode* node);
    // The pattern X::PrepPlainSequence matched at a node, answered directly
    // (statement preparation asks it of every "[" item): on success the
    // closing "]" where the match ended, else the node itself.
    qelNode* MatchPlainSequence(qelNode* node, bool& success);
    // The patterns that pass 28 runs over the items of a condition list
    // (X::GenCondNotPattern, X::GenCondRestPattern, X::GenWhenKeysPattern),
    // answered directly: the same stop node and success as MatchPattern.
    // Any other pattern goes to MatchPattern.
    qelNode* MatchConditionItems(qelNode* node, mivXT pattern, bool& success);
    // The patterns of data paths (X::Dot1Pattern to X::Dot6Pattern,
    // X::GenPathSteps, X::GenPathAfterStep, X::IsName, X::CheckPath, and the
    // one-literal X::IsBlock, X::GenPathIsCall, X::GenPathIsInc, X::GenPathIsDec),
    // answered directly: the same stop node, success and count of matches
    // that left the tree (leftTree) as MatchPattern. Any other pattern goes
    // to MatchPattern.
    qelNode* MatchPathPattern(qelNode* node, mivXT pattern, bool& success);
    // Pass 9 at a ".": X::Dot1Pattern to X::Dot6Pattern tried in order, as
    // MatchPathPattern answers each: the index (0 to 5) of the first that
    // matches and, in end, its stop node; -1 when none does. leftTree counts
    // the patterns tried that left the tree, as trying them one by one does.
    int32_t MatchDotPatterns(qelNode* node, qelNode*& end);
    // The pattern X::CheckIf that pass 27 matches at the keyword of every
    // "if", answered directly: the same stop node, success and count of
    // matches that left the tree (leftTree) as MatchPattern.
    qelNode* MatchIfArguments(qelNode* node, bool& success);
    // The pattern X::DoShape that pass 19 matches at every "do", answered
    // directly in the same way.
    qelNode* MatchDoShape(qelNode* node, bool& success);
    // The pattern X::CheckDo that pass 27 matches at every "do", answered
    // directly in the same way.
    qelNode* MatchDoArguments(qelNode* node, bool& success);
    // The pattern X::CheckFunction that pass 27 matches at every "fnt:",
    // answered directly in the same way.
    qelNode* MatchFunctionArguments(qelNode* node, bool& success);

    // Whether every bracket and grouping marker of the tree (codes 35, 36,
    // 37 and 100 with value 1 or 2) is linked to its partner of the same code
    // and all these pairs nest properly: a block of such a tree can be
    // stepped over whole by the template letter "L".
    // The nodes of ignored are left out.
    static bool MarkersNestProperly(const qelNodeList& tree, std::span<qelNode* const> ignored = {});

    // ---- data ----

    // How many "L" links were found by stepping over blocks (instead of
    // counting markers node by node) since construction.
    uint64_t linearLinks = 0;

    // A list that runs as it is made (mivParseList::compactAllowed) is
    // translated in groups of whole statements as the tokenizer reads them:
    // once at least this many tokens are read and every bracket is closed
    // at a ";", the group is translated and handed over to the list's
    // compact form (engine/CompactMiv.h), and its nodes go, so that a large
    // script never holds its whole token tree. Nothing runs before every
    // group is translated. A group that fails, or a whole that would not
    // pass (a step budget of the whole tree), makes the text be translated
    // again as one tree, which reports as it always has. 0: always one tree.
    uint32_t groupTokens = kGroupTokens;
    static constexpr uint32_t kGroupTokens = 2048;
    // A text of at least this many units (preprocessed) that the tokenizer
    // has read three quarters of without a group made (one long statement:
    // a long literal list) is translated as one tree, and the text it has
    // read goes as it reads on (its nodes make the tree; no translation
    // again from the text can be needed). 0: never.
    uint32_t releaseTextFrom = kReleaseTextFrom;
    static constexpr uint32_t kReleaseTextFrom = uint32_t{1} << 16;
    // Units of preprocessed text let go that way, since construction.
    uint64_t releasedTextUnits = 0;
    // Units of preprocessed text kept a byte each once read and made into
    // groups (the same setting: a text of at least releaseTextFrom units),
    // since construction.
    uint64_t narrowedTextUnits = 0;
    // Matches and templates whose moves left the tree (or that gave up at
    // the deepest nesting), since construction: a group of statements whose
    // translation looked beyond its own nodes is translated again as part
    // of the whole tree.
    uint64_t leftTree = 0;
    // Lists translated in groups, and translated again as one tree, since
    // construction.
    uint64_t groupedLists = 0;
    uint64_t regroupedLists = 0;

    qelStringList inclusionDirectories;
    plat::String inclusionMessage;
    // A missing inclusion file is shown as a fatal error (code 18) before
    // LoadInclusion answers NO_INCL_FILE; an owner that reports the result
    // itself, with the inclusion message, clears this so it is shown once.
    bool showMissingInclusion = true;
    qelNameTable tokenTable;
    // Byte flags, 1 = XMIV source: one entry per text being wrapped and
    // preprocessed, on top of the entry 0 of construction.
    qelPtrList languageFlags;
    uint32_t options = 0;
    // Matcher state: the outermost pattern of the match under way (for "@")
    // and the nesting depth of MatchPattern calls.
    const char16_t* outermostPattern = nullptr;
    int32_t matchDepth = 0;

private:
    enum class Match { Ok, Fail, Abort };
    // The element lengths and literals worked out once for a text of the
    // pattern table (null for any other text), and the length of the
    // element at p of the pattern being matched.
    static const mivCompiledPattern* FindCompiled(const char16_t* pattern);
    int32_t LengthAt(const char16_t* p) const;
    // The passes among 3 to 26 that rewrite any name of a tree (notes
    // keyword nodes too).
    uint32_t ScanWordPasses(const qelNodeList& tree);
    // Literal runs (mivLiteralRun) for a list that runs once: whether the
    // tokenizer may make them, and, before the passes, their nodes back
    // unless the tree is one that no pass edits and whose runs are whole
    // elements of sequences (then only the emission reads them).
    bool LiteralRunsApply(const mivParseList& list) const;
    void SettleLiteralRuns(mivParseList& tree);
    bool RunsStayable(const mivParseList& tree);
    Match MatchElements(const char16_t* p, const char16_t* end, qelNode*& current,
                        qelNode* origin, bool stopOnFailure);
    bool SimpleElement(const char16_t*& p, qelNode*& current, qelNode* origin, bool& success, Match& m);
    Match MatchElement(const char16_t*& p, const char16_t* end, qelNode*& current,
                       qelNode* origin, bool& success);
    Match MatchTop(qelNode* node, const char16_t* pattern, qelNode*& stop);
    // The worked-out elements of compiled_ from i to end / the one at i
    // (i moves past it).
    Match RunOps(uint32_t i, uint32_t end, qelNode*& current, qelNode* origin);
    Match RunOp(uint32_t& i, qelNode*& current, qelNode* origin, bool& success);
    Match PlainSequenceAt(qelNode* node, qelNode*& stop, int32_t level);

    // One pass over the tree; the node returned by the pass is where the walk
    // goes on. Sets failNode and returns the error code on failure.
    [[nodiscard]] mivResult RunPass(qelNodeList& tree, int32_t pass, qelNode*& failNode);
    qelNode* ApplyPass(qelNodeList& tree, int32_t pass, qelNode* node, mivResult& result,
                       qelNode*& failNode);
    qelNode* CheckArguments(qelNode* keyword, mivResult& result, qelNode*& failNode);
    qelNode* Generate(qelNode* keyword);
    qelNode* GenerateFunction(qelNode* keyword);
    qelNode* GeneratePath(qelNode* keyword);
    qelNode* GenerateIf(qelNode* keyword);
    qelNode* GenerateWhen(qelNode* keyword);
    qelNode* GenerateDo(qelNode* keyword);
    qelNode* ReplaceNode(qelNode* oldNode, qelNode* newNode);
    void RemoveNode(qelNode* node);
    [[gnu::noinline, gnu::cold]] void KeepRemoved(qelNode* node);
    qelNode* InsertInteger(qelNode* reference, int32_t value, bool before);
    // Statement preparation with a nesting count (bounded by kMaxNesting
    // through the bracket check).
    qelNode* SeparateStatementsAt(qelNode* opener, int32_t depth);
    qelNode* PrepareItemAt(qelNode* node, int32_t depth);

    // The number of nodes of a tree, counted.
    static uint64_t CountNodes(const qelNodeList& tree);
    // Pairs the brackets of the tree and checks their nesting depth (and
    // counts its nodes into nodeCount_).
    [[nodiscard]] mivResult CheckBrackets(qelNodeList& tree, qelNode*& failNode);
    [[gnu::noinline]] mivResult CheckBracketsByWalks(qelNodeList& tree, qelNode*& failNode);
    // The clean-up walks after the passes; fails (BAD_SYNTAX, failNode where
    // it stopped) when statement preparation runs out of steps.
    [[nodiscard]] mivResult CleanUp(qelNodeList& tree, qelNode*& failNode);
    // One step of statement preparation at a node: false once the steps
    // CleanUp allows are used up (the preparation then unwinds).
    bool PrepStep(qelNode* at);

    // The string of a name that a template puts in ("C"): one string per
    // text, shared by all nodes of that name (nameTexts_ keys view the
    // strings they map to).
    [[gnu::noinline]] const plat::String& NameText(const char16_t* text);
    static constexpr size_t kNameTextsKept = 256;
    std::unordered_map<std::u16string_view, plat::String> nameTexts_;
    plat::String spareName_;
    // The string of a name piece of a word that pass 1 splits (a name
    // between groups, or the rest after the last one): the pieces repeat
    // from one statement to the next ("p5" "." "n"), so the strings of the
    // recent short ones are kept by their text's hash and shared by the
    // nodes (a string made per piece was most of a split's cost).
    const plat::String& PieceText(std::u16string_view text);
    static constexpr size_t kPieceTexts = 64;
    static constexpr size_t kLongestPieceKept = 32;
    plat::String pieceTexts_[kPieceTexts];
    // Strings of nameTexts_ that NameText gave, by the address of the text
    // asked for (the templates put in a few names again and again, from the
    // same texts): found again by comparing their characters with the text,
    // without hashing it.
    static constexpr size_t kRecentNames = 16;
    const plat::String* recentNames_[kRecentNames] = {};
    // The text the template letter "S" searched for last and its literal
    // (a search repeats its text from one statement to the next).
    [[gnu::noinline]] mivPatternLiteral SearchLiteral(std::u16string_view text);
    std::u16string lastSearchText_;
    bool lastSearchResolved_ = false;
    bool lastSearchInTable_ = false;
    uint32_t lastSearchCode_ = 0;
    // Pattern texts FindCompiled was asked about and its answers, by the
    // text's address (a few patterns are matched at node after node).
    static constexpr size_t kRecentPatterns = 16;
    struct RecentPattern {
        const char16_t* text = nullptr;
        const mivCompiledPattern* compiled = nullptr;
    };
    RecentPattern recentPatterns_[kRecentPatterns];

    // Destroys the nodes that RemoveNode kept; a pass does so whenever this
    // many have gathered.
    void FreeRemoved();
    static constexpr size_t kFreeRemovedAt = 64;

    // The template letter "L" on a node: links a marker to its partner as
    // counting markers of its code node by node finds it. While the
    // markers nest properly (nesting_) and the node's partner is a marker
    // of the same edit that has no partner yet (pending_), the blocks in
    // between are stepped over whole: a group's closer then costs the
    // number of items at its own level, not all nodes inside.
    void LinkMarker(qelNode* node);
    bool LinkPending(qelNode* node);
    // A marker was made (kept in pending_ until "L" links it) / an edit
    // may have broken the proper nesting of the markers.
    void NoteNewMarker(qelNode* node);
    [[gnu::noinline, gnu::cold]] void KeepPending(qelNode* node);
    void LoseNesting() noexcept {
        nesting_ = false;
        pending_.clear();
    }

    // Fills lastError (file and line of the failure) before the position
    // and the inclusions of a compilation are cleared.
    void RecordFailure(mivResult result);

    // Translating in groups of statements (groupTokens; Translator.cpp).
    struct GroupRun;
    bool GroupsApply(const mivParseList& list) const;
    [[nodiscard]] mivResult TranslateInGroups(mivParseList& list, const char16_t* text, mivDefinitions& defs);
    // The bracket check of a group from what was gathered as its nodes
    // were read (pairs linked, nesting, XMIV and grouping markers, the
    // count): false where that does not cover the tree.
    bool BracketsOfGroup();
    // The tokenizer read a ";": the group is translated once it is large
    // enough and closes every bracket.
    [[nodiscard]] mivResult StatementTokenized(mivParseList* list) override;
    // The tokenizer has read this far into a text of one long statement.
    void TextRead(mivParseList* list, uint32_t offset) override;
    // Translates the list's nodes as one group and hands them over; false
    // when the group fails or cannot take the compact form.
    bool TranslateGroup(mivParseList& list);
    // The read part of the text kept a byte a unit once groups are made
    // from it, and written back before it is read again (GroupRun).
    void NarrowRead(GroupRun& run, uint32_t groupEnd);
    void RestoreText(GroupRun& run, const char16_t* text) noexcept;
    // Adds a pass's steps and the tree's size at its start to the group
    // run's sums (the budget of the whole tree is checked on them).
    void TallyPass(int32_t pass, uint64_t nodes) noexcept;
    GroupRun* groups_ = nullptr;
    bool groupsOff_ = false;
    // What the walk of pass 1 found out for pass 2 and for the words of
    // passes 3 to 26 (RunPass): it went over the whole tree (valid); a node
    // that pass 2 may rewrite stands after pass 1 (pathMayAct); the passes
    // of 3 to 26 whose words are names of the tree after it, and whether
    // it holds a keyword node (what ScanWordPasses finds); the nodes the
    // walks leave out as MIV text.
    struct FirstWalk {
        bool valid = false;
        bool pathMayAct = false;
        bool keywords = false;
        uint32_t words = 0;
        uint64_t offNodes = 0;
    };
    FirstWalk firstWalk_;
    // The names of XMIV stretches that are words of the indexed passes, in
    // the tree's order, as the walk of pass 1 found them (with those passes
    // of each word). While `wordsIndexed_`, these passes, whose steps never
    // move the walk back nor past more than the node after the taken one
    // (IndexedWordPass), go from word to word instead of walking the tree;
    // a word a step removes is struck when its node is destroyed
    // (StrikeRemovedWords), by its place found in wordSlots_.
    struct IndexedWord {
        qelNode* node;
        uint32_t passes;
    };
    std::vector<IndexedWord> words_;
    std::vector<uint32_t> wordSlots_;
    bool wordsIndexed_ = false;
    static bool IndexedWordPass(int32_t pass) noexcept;
    void IndexWords();
    void StrikeRemovedWords() noexcept;
    // The grouping markers of the tree in its order, gathered by the walk
    // of pass 29 for clean-up (markersGathered_: all of them, and the tree
    // was not edited since); at most kMarkersGathered.
    void NoteMarker(qelNode* marker);
    std::vector<qelNode*> markers_;
    bool markersGathered_ = false;
    static constexpr size_t kMarkersGathered = size_t{1} << 15;
    // Pass 2 on a tree where it rewrites nothing, without its walk: the
    // steps and the state that the walk leaves (RunPass).
    void PassOverUnchanged(qelNodeList& tree);
    // The language of the tree's first node is XMIV (a group that follows
    // an XMIV marker); the passes' walks start with it.
    bool startsInXmiv_ = false;
    // The steps of the last pass / statement preparation, and the tree's
    // size when that preparation began.
    uint64_t lastPassSteps_ = 0;
    uint64_t lastPrepSteps_ = 0;
    uint64_t lastPrepNodes_ = 0;
    // The wrapped main text of the last translation while a debugger is
    // present (else only its line index is kept, lineEnds_).
    std::u16string lastText_;

    // The tree that Translate is working on (nodes do not know their list):
    // its search position follows inserted plain nodes and leaves removed
    // ones, and statement preparation searches it.
    qelNodeList* currentTree_ = nullptr;
    std::vector<qelNode*> removed_;
    // The number of nodes of currentTree_: counted by the bracket check,
    // then kept by every edit that links or unlinks a node (a pass's step
    // budget is a multiple of it).
    uint64_t nodeCount_ = 0;
    // The compiled form of the outermost pattern of the match under way.
    const mivCompiledPattern* compiled_ = nullptr;
    // The steps statement preparation may still take, and the node where it
    // ran out of them.
    static constexpr uint64_t kUnboundedPrep = ~uint64_t{0};
    uint64_t prepSteps_ = kUnboundedPrep;
    qelNode* prepStopNode_ = nullptr;
    // A keyword node was made (or found) in this translation.
    bool keywordsMade_ = false;
    // Set when a pass starts on a tree whose markers nest properly
    // (MarkersNestProperly), cleared by any edit that may break that and at
    // the end of the pass; the markers made by the edit under way that have
    // no partner yet.
    bool nesting_ = false;
    std::vector<qelNode*> pending_;
    // The last pass ended with the markers nesting properly; this pass has
    // checked that they do (or was handed that).
    bool nestsAfterPass_ = false;
    // The tree is a group of statements whose brackets of every kind were
    // found to pair as they were read (the bracket check need not count
    // them again).
    bool bracketsBalanced_ = false;
    // The tree is a group of statements every node of which was looked at
    // as it was read, none of them a typed command (code 4, the only code
    // that switches the language): the walks need not look for one (no
    // pass makes a node of that code).
    bool noCommandNodes_ = false;
    bool nestingChecked_ = false;
    // Noted by the bracket check's walk: the tree has an XMIV stretch; it
    // may hold grouping markers (it had some, or a pass or hook ran since).
    bool treeHasXmiv_ = false;
    bool markersPossible_ = false;
    // Noted by the same walk: the tree holds a block opener "{" (always
    // for a group). Statement preparation, which starts only at one, need
    // not walk a tree without any that nothing edited since.
    bool blockOpeners_ = true;
    // The buffer that holds the text TranslateText hands to the tokenizer:
    // freed once the text is tokenized.
    qelByteBuffer* tokenTextOwner_ = nullptr;
};
