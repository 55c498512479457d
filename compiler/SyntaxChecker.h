// aSyntaxChecker: the work of the compiler's SYNTAX mode. It checks one
// XMIV source text without producing code and collects every error and
// warning it finds as an entry.
//
// It is a translator: the base preprocesses, tokenizes and runs the rewrite
// passes; the checker keeps a copy of the inclusion table after
// preprocessing, checks block pairing before the passes, diagnoses a bad
// "do" after them, and runs its statement checks in the check hook that the
// passes call after pass 26. Only tokens inside XMIV stretches (between the
// "@@XMIV-V1@@" and "@@MIV-V1@@" marker commands) are examined.
//
// Contract: set sourcePath (and the viewer settings) before Check. Check
// answers 999 when at least one entry exists (the viewer model then ran,
// headless or through the presenter, and errorCount / warningCount hold its
// counts), else the compile driver's result (0, or 999 after a failed "do"
// translation that the diagnosis does not explain). On 0 the inclusion
// table lists the included files.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "compiler/CompilerTranslator.h"
#include "compiler/SyntaxEntry.h"
#include "engine/Translator.h"
#include "foundation/StringList.h"
#include "platform/String.h"

class aErrorDetails;

// What presents the error and warning viewer: a terminal or batch listing,
// a test's script, later a window. Run returns when the viewer is closed.
class aSyntaxViewerPresenter {
public:
    virtual ~aSyntaxViewerPresenter() = default;
    virtual void Run(aErrorDetails& viewer) = 0;
};

// How the viewer of one check is set up.
struct aSyntaxViewerSettings {
    // The warning-filter file of the SYNTAX option "F:"; empty: none.
    plat::String filterPath;
    // Told when the filter file named does not exist (compilation log
    // record 64) and when it cannot be used (unreadable or unrecognised).
    std::function<void(const plat::String& path)> reportMissingFilter;
    std::function<void(const plat::String& message)> reportFilterProblem;
    // Asked once the check has read the source's inclusions, before the
    // filter file is used: true refuses it (the hook has reported why).
    std::function<bool(const plat::String& path)> refuseFilter;
    // Null: the viewer model runs headless (lines, files, filtering,
    // counts and the filter file, nothing shown).
    aSyntaxViewerPresenter* presenter = nullptr;
};

class aSyntaxChecker : public mivTranslator {
public:
    // The result of a check that found something.
    static constexpr mivResult kFound = 999;

    aSyntaxChecker();
    ~aSyntaxChecker() override;

    mivResult Check(const char16_t* text, const plat::String& definitions,
                    qelStringList& inclusionFolders);
    void AddEntry(int32_t code, int32_t start, int32_t end);

    // ---- the translator's slots ----
    mivResult Preprocess(qelByteBuffer& output, mivDefinitions& definitions,
                         mivInclusionTable& inclusions, const char16_t* text) override;
    // The translation step (tokenize, pair blocks, translate, diagnose do).
    mivResult CompileText(mivParseList* list, const char16_t* text,
                          mivDefinitions& definitions) override;
    mivResult CheckHook(qelNodeList& tree) override { return CheckStatements(tree); }
    // Notes the file found before it is read (aInclusionNotes).
    [[nodiscard]] mivResult LoadInclusion(qelByteBuffer& output, const char16_t* name,
                                          int32_t nameLength) override;

    // ---- the checks ----
    mivResult CheckStatements(qelNodeList& tree);
    // The first unpaired open or close word of the pair, or null.
    qelNode* FindUnpairedBlock(qelNodeList& tree, std::u16string_view open,
                               std::u16string_view close);
    // The diagnosis of a "do" statement from its word or marker: the code
    // (0 when accepted) and the token reached.
    int32_t CheckDoStatement(qelNode* doToken, qelNode*& reached);
    // Builds the viewer model over the examined text, runs it and takes its
    // counts; then the viewer rewrites the warning-filter file.
    void ShowResults(const char16_t* text);

    // ---- data ----
    aSyntaxEntryArray entries;
    // The path of the examined file (its text is the source path); null
    // when not set.
    const plat::String* sourcePath = nullptr;
    mivInclusionTable inclusionTable;
    aInclusionNotes inclusionNotes;
    int32_t errorCount = 0;
    int32_t warningCount = 0;
    uint8_t hasError = 0;
    aSyntaxViewerSettings viewer;

private:
    void AddEntryAt(int32_t code, const qelNode* node);
    void CheckMarker(qelNode* marker);
    void CheckWarnings(qelNode* node);
    bool Matches(qelNode* node, const char16_t* pattern, qelNode*& reached);
};

// True for the language marker command that switches XMIV stretches on
// (1), off (0); -1 for any other token.
int32_t aXmivStretchSwitch(const qelNode* node);
