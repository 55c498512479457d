// The syntax checker: block pairing, the statement checks of the check hook
// (errors first, then warnings), the "do" diagnosis and the hand-over to
// the viewer model.
#include "compiler/SyntaxChecker.h"

#include <vector>

#include "compiler/CompilerTranslator.h"
#include "compiler/ErrorDetails.h"
#include "engine/ParseList.h"

namespace {

// The cast does no check, so it assumes the node is a mivParseNode; it is used to read a token's
// text, offset and length.
const mivParseNode* Tok(const qelNode* node) { return static_cast<const mivParseNode*>(node); }

// Answers false for null, so callers can pass the results of Prev, Next or a match without testing
// them first. Otherwise it needs a token of type 24 whose text equals text exactly, with case
// counted.
bool IsWord(const qelNode* node, std::u16string_view text) {
    return node != nullptr && node->GetType() == 24 && Tok(node)->TextView() == text;
}
// Tests type and value together. FindUnpairedBlock pushes a kBrace of value 1 as an opener and
// lets a kBrace of value 2 pop one. A null node answers false.
bool IsCode(const qelNode* node, uint16_t type, intptr_t value) {
    return node != nullptr && node->GetType() == type && node->GetValue() == value;
}

// Token types the checks test.
constexpr uint16_t kCommand = 4;
constexpr uint16_t kSquare = 35;
constexpr uint16_t kBrace = 36;
constexpr uint16_t kParen = 37;
// kMarker tokens carry a statement value in GetValue, and StepsOf, CheckMarker and CheckWarnings
// switch on that value.
constexpr uint16_t kMarker = 101;

// One check of a statement marker: its pattern and code; an "at once"
// check adds its entry and lets the next check run, any other failing
// check ends the checks of the marker.
struct Step {
    // Handed to MatchPattern starting at the marker token. A failed match tells through reached
    // where it stopped.
    const char16_t* pattern;
    // The entry code added when the pattern fails. Every step below uses a code in 1000..1065.
    int32_t code;
    // True: the failure is recorded and the next step still runs, so one marker can give several
    // entries. False: a failure ends the marker's steps.
    bool atOnce;
};

// The argument pattern of insertions, element assignments and appends.
constexpr const char16_t* kTargetArgument =
    u"PB[V{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}{“[”F}{“(”F}{“{”F}{“((”N[“if¤”“when¤”]PF}]";
// The second step of the values 32, 33, 43 and 46, each time with its own code.
constexpr const char16_t* kValueArgument = u"N[V{“[”F}{“((”N“$¤”PF}{“(”F}]";
// The single step of value 14 (code 1020).
constexpr const char16_t* kWhenWords =
    u"N~[“then”“else”“when¤”“endwhen¤”“is”“=”“!=”“<”“>”“<=”“>=”]>[“is”“=”“!=”“<”“>”“<=”“>=”]"
    u"N~[“then”“else”“when¤”“endwhen¤”“is”“=”“!=”“<”“>”“<=”“>=”]>“then”N“{”>"
    u"(~[“then”“else”“when¤”“endwhen¤”“is”“=”“!=”“<”“>”“<=”“>=”]>“then”N“{”>)"
    u"[{“else”N“{”>}*]“endwhen¤”";
// Shared by values 29 and 31, which report 1035 and 1036.
constexpr const char16_t* kExitIfArgument =
    u"N[{“not”N}*][VI{“(”F}{“{”F}{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}]";

// The checks of each marker value, in order.
std::vector<Step> StepsOf(intptr_t value) {
    // Values without a case answer no steps, so CheckMarker adds nothing for them. Values 1 and 15
    // are handled before StepsOf is reached.
    switch (value) {
    case 2: return {{u"N“{”", 1003, false}};
    case 3:
        // Only the middle step runs at once. A failed first step ends the checks with 1004 alone,
        // while a failed second step records 1005 and the third is still tried.
        return {{u"N“(”", 1004, false}, {u"NN(VN)“)”", 1005, true}, {u"N>“{”", 1006, false}};
    case 4:
        return {{u"P[V“))”“)”]", 1064, true},
                {u"N(VN“.”N)[“{”{VN~{[“++¤”“--¤”]N“))”N“.¤”}P}{“((”N~[“|¤”“~¤”]}]", 1065, false}};
    case 5: return {{u"NV", 1007, false}, {u"NN“(”", 1008, false}};
    case 6: return {{u"PV", 1007, false}, {u"N“(”", 1008, false}};
    case 7:
        return {{u"N[V{“[”F}{“{”F}{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}{“(”F}]", 1009, true},
                {u"N>[V{“[”F}{“((”N“$¤”PF}{“(”F}]", 1010, false}};
    case 8:
        return {{u"PB{“((”N“$¤”PF}", 1009, true}, {u"N[V{“[”F}{“((”N“$¤”PF}{“(”F}]", 1010, false}};
    case 9:
        return {{u"N[VT{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}]", 1011, true},
                {u"N>[IV{“((”N[“$¤”“|¤”“%¤”{>“.¤”PB}]PF}{“(”F}]", 1012, false}};
    case 10: return {{u"N[VT{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}]", 1013, false}};
    case 11: return {{u"N[VID{“((”N[“$¤”“|¤”“%¤”{>“.¤”PB}]PF}{“(”F}]", 1014, false}};
    case 13:
        return {{u"{N[{“not”N}*]~[“then”“else”“endif¤”]}", 1015, false},
                {u"N([{“not”N}*]~“then”>“then”N“{”>)[{“else”N“{”>}*]“endif¤”", 1016, false},
                {u"N([{“not”N}*][VI{“(”F}{“{”F}{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}]NN>)[{“else”N>}*]“endif¤”",
                 1017, false}};
    case 14: return {{kWhenWords, 1020, false}};
    case 28: return {{u"N“;”", 1033, false}};
    case 30: return {{u"N“;”", 1034, false}};
    case 29: return {{kExitIfArgument, 1035, false}};
    case 31: return {{kExitIfArgument, 1036, false}};
    // The first two steps run at once, so a bad target and a bad value are both reported. The last
    // step is reported only if the earlier steps give no entry or all run at once, which they do
    // here.
    case 32: return {{kTargetArgument, 1037, true}, {kValueArgument, 1038, true}, {u"N>“:=”", 1039, false}};
    case 33: return {{kTargetArgument, 1040, true}, {kValueArgument, 1041, true}, {u"N>“:=”", 1042, false}};
    case 43: return {{kTargetArgument, 1043, true}, {kValueArgument, 1044, true}, {u"N>“:=”", 1045, false}};
    case 46: return {{kTargetArgument, 1046, true}, {kValueArgument, 1047, true}, {u"N>“+=”", 1048, false}};
    case 34: return {{u"PV", 1049, false}};
    // Six values map onto consecutive codes: 35 gives 1052, 38 gives 1055 and 40 gives 1057.
    case 35: case 36: case 37: case 38: case 39: case 40:
        return {{u"PV", static_cast<int32_t>(1052 + (value - 35)), false}};
    case 47: return {{u"PV", 1050, false}};
    case 48: return {{u"PV", 1051, false}};
    case 41: return {{kTargetArgument, 1058, false}};
    case 42: return {{kTargetArgument, 1059, false}};
    case 44: return {{u"PV", 1060, true}, {u"N[IV{“((”N[“$¤”“|¤”]PF}{“(”F}]", 1061, false}};
    case 45: return {{u"PV", 1062, true}, {u"N“:=”", 1063, false}};
    // An empty list, so CheckMarker's loop runs zero times.
    default: return {};
    }
}

// The argument pattern of "from", "to" and "step".
constexpr const char16_t* kRangeArgument =
    u"*[IV{“((”N[“|¤”“$¤”“%¤”“~¤”{>“.¤”PB}]PF}{“(”F}{“{”F}{“((”N[“if¤”“when¤”]PF}"
    u"{“((”N[“if¤”“when¤”]PF}]N";

}  // namespace

// Only command tokens can switch. Callers start each scan with the stretch off, so tokens before
// the first "@@XMIV-V1@@" command are never examined.
int32_t aXmivStretchSwitch(const qelNode* node) {
    if (node == nullptr || node->GetType() != kCommand) return -1;
    const std::u16string_view text = Tok(node)->TextView();
    if (text == u"@@XMIV-V1@@") return 1;
    if (text == u"@@MIV-V1@@") return 0;
    return -1;
}

// The compiler's report names a missing inclusion file (after the listing
// that gives its line): the translator does not show it first.
aSyntaxChecker::aSyntaxChecker() { showMissingInclusion = false; }
aSyntaxChecker::~aSyntaxChecker() = default;

// Adds without looking for duplicates. hasError is set by any code that aIsSyntaxError counts as
// an error; warnings 2000..2999 alone leave it 0.
void aSyntaxChecker::AddEntry(int32_t code, int32_t start, int32_t end) {
    aSyntaxEntry entry;
    entry.code = code;
    entry.start = start;
    entry.end = end;
    entries.Add(entry);
    if (aIsSyntaxError(code)) hasError = 1;
}

// A null node gives the range -1..-1 instead of failing. This happens, for example, for a brace
// whose forward partner is null.
void aSyntaxChecker::AddEntryAt(int32_t code, const qelNode* node) {
    if (node == nullptr) {
        AddEntry(code, -1, -1);
        return;
    }
    const auto* tok = Tok(node);
    // The end is exclusive in the examined text: a token at offset 40 with length 5 gives 40..45.
    AddEntry(code, static_cast<int32_t>(tok->offset), static_cast<int32_t>(tok->offset + tok->Length()));
}

// reached is overwritten even on success. Callers use it only after a failure and fall back to the
// marker when it is null.
bool aSyntaxChecker::Matches(qelNode* node, const char16_t* pattern, qelNode*& reached) {
    bool ok = false;
    reached = MatchPattern(node, pattern, ok);
    return ok;
}

// ------------------------------------------------------------------ Check

mivResult aSyntaxChecker::Check(const char16_t* text, const plat::String& definitions,
                                qelStringList& inclusionFolders) {
    // Every per-check field is reset, so one checker can run Check more than once.
    // entries.RemoveAll also clears prepared.
    hasError = 0;
    inclusionMessage.Empty();
    entries.RemoveAll();
    errorCount = 0;
    warningCount = 0;
    inclusionDirectories.CopyAll(inclusionFolders);
    predefinedNames = plat::String(u" ") + definitions;
    ClearErrorPosition();
    execute = 0;
    const mivResult result = Compile(text);
    // kFound from CompileText means its entries are already recorded. Any other non-zero result
    // becomes one entry at the error position.
    if (result != 0 && result != kFound)
        AddEntry(static_cast<int32_t>(result), static_cast<int32_t>(ErrorStart()),
                 static_cast<int32_t>(ErrorEnd()));
    // Entries can exist with result 0 (warnings only, since CheckStatements answers 0 then). The
    // viewer still runs, and the answer is kFound.
    if (!entries.IsEmpty()) {
        ShowResults(text);
        return kFound;
    }
    // Without entries, a non-zero result here can only be kFound. This happens after a rejected
    // "do" in which every "do" in an XMIV stretch passes the diagnosis.
    return result == 0 ? 0 : kFound;
}

mivResult aSyntaxChecker::Preprocess(qelByteBuffer& output, mivDefinitions& defs,
                                     mivInclusionTable& table, const char16_t* text) {
    const mivResult result = mivTranslator::Preprocess(output, defs, table, text);
    // Copied whatever Preprocess answered, so ShowResults and Check's caller can read the
    // inclusions after the base is done.
    inclusionTable.Assign(table);
    return result;
}

mivResult aSyntaxChecker::LoadInclusion(qelByteBuffer& output, const char16_t* name,
                                        int32_t nameLength) {
    // The name is noted before the base loads it, so a name is noted even when loading then fails.
    inclusionNotes.Note(inclusionDirectories, name, nameLength);
    return mivTranslator::LoadInclusion(output, name, nameLength);
}

mivResult aSyntaxChecker::CompileText(mivParseList* list, const char16_t* text,
                                      mivDefinitions& defs) {
    // A null list answers GENERAL_ERR, not kFound, so Check records it as an entry at the error
    // position.
    if (list == nullptr) return mivRC::GENERAL_ERR;
    // 1. Tokens.
    mivResult result = mivCompileContext::CompileText(list, text, defs);
    // The entry is added here and kFound is answered, so Check does not add the tokenizer's code a
    // second time.
    if (result != 0) {
        AddEntry(static_cast<int32_t>(result), static_cast<int32_t>(ErrorStart()),
                 static_cast<int32_t>(ErrorEnd()));
        return kFound;
    }
    // 2. Block pairing, before the passes group the blocks.
    bool unpaired = false;
    struct Pair {
        std::u16string_view open, close;
        int32_t closeCode, openCode;
    };
    // Both pairs are scanned even when the first fails. A close word found unpaired takes 1018 or
    // 1021, and an unpaired opener takes 1019 or 1022.
    for (const Pair& p : {Pair{u"if", u"endif", 1018, 1019}, Pair{u"when", u"endwhen", 1021, 1022}}) {
        if (qelNode* bad = FindUnpairedBlock(*list, p.open, p.close)) {
            AddEntryAt(IsWord(bad, p.close) ? p.closeCode : p.openCode, bad);
            unpaired = true;
        }
    }
    // Translation is skipped, so the passes never see unpaired blocks.
    if (unpaired) return kFound;
    // 3. The passes, with the hook after pass 26 in place of pass 27.
    {
        // The options go back on every way out, a fatal error included.
        struct Restore {
            uint32_t& options;
            uint32_t saved;
            ~Restore() { options = saved; }
        } restore{options, options};
        // The three flags are set only for this Translate call.
        options |= kSkipArgumentChecks | kCallCheckHook | kTreeFilled;
        result = mivTranslator::Translate(list, text, defs);
    }
    // 4. A rejected "do": the first bad one in the text explains it.
    if (result == mivRC::BS_DO) {
        // Tracks stretches like the other scans, so only a "do" inside an XMIV stretch is
        // diagnosed.
        bool xmiv = false;
        for (qelNode* n = list->First(); n != nullptr; n = n->Next()) {
            const int32_t sw = aXmivStretchSwitch(n);
            if (sw >= 0) xmiv = sw == 1;
            if (!xmiv || !IsWord(n, u"do")) continue;
            qelNode* reached = nullptr;
            // Only the first rejected "do" gets an entry. If none is rejected, no entry is added
            // and kFound is still answered.
            const int32_t code = CheckDoStatement(n, reached);
            if (code != 0) {
                AddEntryAt(code, reached != nullptr ? reached : n);
                break;
            }
        }
    } else if (result != 0 && result != kFound) {
        // 5. Any other failure of the translator.
        AddEntry(static_cast<int32_t>(result), static_cast<int32_t>(ErrorStart()),
                 static_cast<int32_t>(ErrorEnd()));
    }
    // Every non-zero result, BS_DO included, maps to kFound, because its entry, where one exists,
    // is already recorded.
    return result != 0 ? kFound : 0;
}

// ------------------------------------------------------------ block pairing

qelNode* aSyntaxChecker::FindUnpairedBlock(qelNodeList& tree, std::u16string_view open,
                                           std::u16string_view close) {
    // Holds open words and opening braces in the order seen. The stack persists across stretches,
    // while tokens outside a stretch are skipped.
    std::vector<qelNode*> stack;
    bool xmiv = false;
    for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
        const int32_t sw = aXmivStretchSwitch(n);
        if (sw >= 0) xmiv = sw == 1;
        if (!xmiv) continue;
        if (IsWord(n, open) || IsCode(n, kBrace, 1)) {
            stack.push_back(n);
        } else if (IsWord(n, close)) {
            // A close word with nothing open, or with a brace innermost, is itself unpaired. For
            // example, in "if { endif", the "endif" is returned.
            if (stack.empty() || stack.back()->GetType() == kBrace) return n;
            stack.pop_back();
        } else if (IsCode(n, kBrace, 2)) {
            // A closing brace with nothing open ends the whole scan and reports nothing.
            if (stack.empty()) return nullptr;  // brace balance is the tokenizer's concern
            qelNode* top = stack.back();
            stack.pop_back();
            // An opener still open when its enclosing brace closes is returned. In "if { if }
            // endif", the inner "if" is returned.
            if (top->GetType() != kBrace) return top;
        }
    }
    while (!stack.empty() && stack.back()->GetType() == kBrace) stack.pop_back();
    return stack.empty() ? nullptr : stack.back();
}

// --------------------------------------------------------- statement checks

void aSyntaxChecker::CheckMarker(qelNode* marker) {
    const intptr_t value = marker->GetValue();
    qelNode* reached = nullptr;
    // For value 1, the second pattern is tried only once the first passes, so at most one of 1001
    // and 1002 is added.
    if (value == 1) {
        // An empty size "||" is reported at the token before the marker.
        if (!Matches(marker, u"N~“|”", reached)) {
            AddEntryAt(1001, marker->Prev() != nullptr ? marker->Prev() : marker);
        } else if (!Matches(marker, u"N(~[ID“;”“,”“|”]>)“|”", reached)) {
            AddEntryAt(1002, reached != nullptr ? reached : marker);
        }
        return;
    }
    // Value 15 is diagnosed from the marker itself, with the same codes the BS_DO diagnosis uses.
    if (value == 15) {
        const int32_t code = CheckDoStatement(marker, reached);
        if (code != 0) AddEntryAt(code, reached != nullptr ? reached : marker);
        return;
    }
    for (const Step& step : StepsOf(value)) {
        // A matching step continues to the next one. A failing step reports at reached, or at the
        // marker when the match got nowhere.
        if (Matches(marker, step.pattern, reached)) continue;
        AddEntryAt(step.code, reached != nullptr ? reached : marker);
        if (!step.atOnce) break;
    }
}

// Adds only codes 2001..2007, so hasError and the result of CheckStatements stay unchanged.
void aSyntaxChecker::CheckWarnings(qelNode* n) {
    qelNode* reached = nullptr;
    if (n->GetType() == kMarker) {
        switch (n->GetValue()) {
        case 2: case 3: case 13: case 14: case 15:
            // Values 2, 3, 13, 14 and 15 share warning 2001, which is reported at the marker
            // itself and not at reached.
            if (!Matches(n, u"P>“;”", reached)) AddEntryAt(2001, n);
            break;
        case 47: case 48:
            if (!Matches(n, u"NN“;”", reached)) AddEntryAt(2001, n);
            break;
        case 4:
            if (!Matches(n,
                         u"~{P<FP[{“}”~{P“;”P[“:=”“:-”{“))”P[“:=”“+=¤”“-=¤”“*=¤”“/=¤”“and=¤”“or=¤”“@=¤”]}]}O}"
                         u"“++¤”“--¤”]NN~[“;”“.¤”]}",
                         reached))
                AddEntryAt(2001, n);
            break;
        case 41: case 42:
            // Values 41 and 42 report 2003, the same code as a square bracket whose second check
            // fails.
            if (!Matches(n, u"~{P“]”<“((”PVNN}", reached)) AddEntryAt(2003, reached != nullptr ? reached : n);
            break;
        default: break;
        }
        return;
    }
    if (IsCode(n, kSquare, 1)) {
        // Only one of 2002 and 2003 is added per bracket; the second check runs only when the
        // first passes.
        if (!Matches(n, u"~{N“]”<“:-”O}", reached))
            AddEntryAt(2002, reached != nullptr ? reached : n);
        else if (!Matches(n, u"~{>“:=”OPVN}", reached))
            AddEntryAt(2003, reached != nullptr ? reached : n);
        return;
    }
    if (IsCode(n, kBrace, 1)) {
        // The two brace checks run independently, so one brace can give both 2004 and 2005.
        if (!Matches(n, u"N(~[“,”“}”]>)“}”", reached)) AddEntryAt(2004, reached != nullptr ? reached : n);
        // 2005 is placed at the forward partner. A null partner gives the range -1..-1.
        if (!Matches(n, u"[{N“}”}{N[IDT]N“}”}{FP“;”}]", reached)) AddEntryAt(2005, n->GetForwardPartner());
        return;
    }
    if (IsCode(n, kParen, 1) && Matches(n, u"P~[{<“$¤”}[“$$¤”“fnt:¤”]]", reached)) {
        // An operator expression: exactly one operator and some argument.
        qelNode* closing = n->GetForwardPartner();
        // Without a distinct partner, nothing is counted and no warning is given.
        if (closing == nullptr || closing == n) return;
        int32_t operators = 0, arguments = 0;
        for (qelNode* t = n->Next(); t != nullptr && t != closing; t = t->NextAfterPartner()) {
            const uint16_t type = t->GetType();
            // Token types 21, 25 and 5 count as operators and every other token as an argument.
            // For example, a group with two operators and one argument gets 2006, and an empty
            // group gets both 2006 and 2007.
            if (type == 21 || type == 25 || type == 5) ++operators;
            else ++arguments;
        }
        if (operators != 1) AddEntryAt(2006, n);
        if (arguments == 0) AddEntryAt(2007, n);
    }
}

// Two full passes, so every error entry from the hook precedes every warning entry.
mivResult aSyntaxChecker::CheckStatements(qelNodeList& tree) {
    // Pass 1: errors.
    bool xmiv = false;
    for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
        const int32_t sw = aXmivStretchSwitch(n);
        if (sw >= 0) xmiv = sw == 1;
        if (!xmiv) continue;
        if (n->GetType() == kMarker) CheckMarker(n);
        if (IsCode(n, kParen, 1)) {
            // No comma at the top level of parentheses.
            qelNode* reached = nullptr;
            if (!Matches(n, u"N(~[“,”“)”]>)“)”", reached)) {
                // A match that ran off the list ends where it began.
                if (reached == nullptr || reached == n) AddEntryAt(static_cast<int32_t>(mivRC::MISMATCHED_BRAKS), n);
                else AddEntryAt(1067, reached);
            }
        }
        // "void" is reported wherever it appears inside a stretch, with no pattern to match.
        if (IsWord(n, u"void")) AddEntryAt(1066, n);
    }
    // Pass 2: warnings.
    xmiv = false;
    for (qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
        const int32_t sw = aXmivStretchSwitch(n);
        if (sw >= 0) xmiv = sw == 1;
        if (xmiv) CheckWarnings(n);
    }
    // Answers kFound only when an error code was recorded since Check reset hasError; warnings
    // alone answer 0.
    return hasError != 0 ? kFound : 0;
}

// ------------------------------------------------------------- do diagnosis

int32_t aSyntaxChecker::CheckDoStatement(qelNode* doToken, qelNode*& reached) {
    // r, f, w and h record which clauses matched (repeat, variable, with, while). c holds the
    // first failing code, and once c is non-zero, later clauses are skipped.
    bool r = false, f = false, w = false, h = false;
    int32_t c = 0;
    // A null doToken leaves p null, so every step fails.
    qelNode* p = doToken != nullptr ? doToken->Next() : nullptr;
    // One step: match from p and move p to where the match got.
    auto step = [&](const char16_t* pattern) {
        // Once p is null, every later step fails, which leaves reached null for the caller's
        // fallback.
        if (p == nullptr) return false;
        bool ok = false;
        // p moves even when the match fails, so the next step starts where the failed match
        // stopped, not where it began.
        p = MatchPattern(p, pattern, ok);
        return ok;
    };
    // A failed argument match moves p, so the brace alternative is tried from where that match
    // stopped. If both fail, the code is 1023.
    if (step(u"“repeat”N")) {
        r = true;
        if (!step(u"*[IV{“((”N[“|¤”“$¤”“%¤”“~¤”{>“.¤”PB}]PF}{“(”F}{“((”N[“if¤”“when¤”]PF}]N") &&
            !step(u"“{”"))
            c = 1023;
    } else {
        // Each keyword is optional, but a keyword present with a bad argument gives 1025, 1026 or
        // 1027 for "from", "to" and "step".
        if (step(u"VN")) {
            f = true;
            if (step(u"“from”N") && !step(kRangeArgument)) c = 1025;
            if (c == 0 && step(u"“to”N") && !step(kRangeArgument)) c = 1026;
            if (c == 0 && step(u"“step”N") && !step(kRangeArgument)) c = 1027;
        }
        if (c == 0 && step(u"“with”N")) {
            w = true;
            if (!step(u"VN")) c = 1028;
            else if (!step(u"“of”N")) c = 1029;
            else if (!step(u"*[V{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}{“[”F}{“(”F}{“{”F}{“((”N[“if¤”“when¤”]PF}]N"))
                c = 1030;
        }
        if (c == 0 && step(u"“while”N")) {
            h = true;
            if (!step(u"*[{“not”N}*][VI{“(”F}{“{”F}{“((”N[“$¤”“%¤”{>“.¤”PB}]PF}{“((”N[“if¤”“when¤”]PF}]N"))
                c = 1031;
        }
    }
    // A missing body brace gives 1032 when some clause matched. When nothing matched, it gives
    // 1024: for example, "do" followed by something no clause matches and no brace.
    if (c == 0 && !step(u"“{”>")) c = (r || f || w || h) ? 1032 : 1024;
    // Can be null when a match ran off the list; both callers then fall back to the "do" token.
    reached = p;
    return c;
}

// ------------------------------------------------------------ show results

void aSyntaxChecker::ShowResults(const char16_t* text) {
    // The filter is refused once the check knows every file it read.
    if (!viewer.filterPath.IsEmpty() && viewer.refuseFilter &&
        viewer.refuseFilter(viewer.filterPath))
        viewer.filterPath.Empty();
    qelByteBuffer normalized;
    // A null text is treated as empty.
    AppendNormalizedText(normalized, text != nullptr ? text : u"");
    qelByteBuffer wrapped;
    {
        // The guard covers only the wrapping step.
        mivLanguageStackGuard guard(languageFlags);
        // Entry offsets refer to this wrapped text, so the viewer model must be given it and not
        // the raw text.
        WrapSourceText(wrapped, normalized.GetText());
    }
    aErrorDetails details;
    details.sourcePath = sourcePath;
    details.sourceText = plat::String(wrapped.GetText());
    details.inclusions = &inclusionTable;
    details.entries = &entries;
    // details holds pointers into this checker's fields, which stay valid because details is
    // destroyed before ShowResults returns.
    details.checker = this;
    details.filterPath = viewer.filterPath;
    details.reportMissingFilter = viewer.reportMissingFilter;
    details.reportFilterProblem = viewer.reportFilterProblem;
    details.LoadResources();
    // Without a presenter, InitDialog runs the model headless.
    if (viewer.presenter != nullptr) {
        viewer.presenter->Run(details);
    } else {
        details.InitDialog();
    }
    // Counts are taken after the presenter returns, and the checker's counts come from the viewer
    // model, not from entries directly.
    details.CountEntries();
    errorCount = details.errorCount;
    warningCount = details.warningCount;
    // The filter file is written last, after counting.
    details.WriteFilterFile();
}
