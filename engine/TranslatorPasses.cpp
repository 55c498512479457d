// The 29 translation passes and the statement preparation that follows
// them. Each pass walks the token tree where the language is XMIV, finds its
// key words, tests them with token patterns and edits the tree with rewrite
// templates (TranslatorPatterns.h): passes 1 to 26 group every recognised
// construct between "((" and "))" and replace its key word by a keyword
// node; pass 27 checks each keyword's arguments; pass 28 turns each keyword
// into MIV tokens and the name of an "@:" routine; pass 29 rejects reserved
// words left over.
#include <array>
#include <cassert>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "engine/TextScan.h"
#include "engine/Translator.h"
#include "foundation/Utilities.h"

using namespace std::string_view_literals;

namespace {

using X = mivXT;

mivParseNode* Tok(qelNode* node) { return static_cast<mivParseNode*>(node); }

bool IsName(const qelNode* node, std::u16string_view text) {
    return node != nullptr && node->GetType() == 24 &&
           mivSameText(static_cast<const mivParseNode*>(node)->TextView(), text);
}

bool IsCode(const qelNode* node, uint16_t code, intptr_t value) {
    return node != nullptr && node->GetType() == code && node->GetValue() == value;
}

qelNode* NextItem(const qelNode* node) { return node->GetForwardPartner()->Next(); }

const char16_t* Text(mivXT id) { return mivTranslatorText(id); }

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Walks over a whole tree by next links: the end is the list's tail sentinel
// (the next link of its last node), one compare a step where Next() looks
// one link further. Only for nodes that are linked in the tree.
const qelNodeBase* TailOf(const qelNodeList& tree) {
    return tree.First() != nullptr ? tree.Last()->GetNextLink() : nullptr;
}
qelNode* NextUpTo(const qelNode* node, const qelNodeBase* tail) {
    qelNodeBase* const next = node->GetNextLink();
    return next != tail ? static_cast<qelNode*>(next) : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ pass 1

namespace {

// The characters that split a word in pass 1.
constexpr auto kSplitsWord = [] {
    std::array<bool, 128> splits{};
    for (char16_t c : std::u16string_view(u"#$%.|~+-<")) splits[c] = true;
    return splits;
}();

// Whether a name holds one of them (most names hold none: pass 1 leaves
// them as they are).
inline bool HoldsWordSplit(std::u16string_view name) noexcept {
    for (const char16_t c : name)
        if (c < 128 && kSplitsWord[c]) return true;
    return false;
}

// Whether a name may be an assignment of pass 2 (all of its words end in "=").
inline bool EndsInEquals(std::u16string_view name) noexcept { return !name.empty() && name.back() == u'='; }

inline bool IsReservedWordView(std::u16string_view name) {
    return mivTranslator::IsReservedWord(name.data(), static_cast<int32_t>(name.size()));
}

}  // namespace

qelNode* mivTranslator::SplitWord(qelNodeList& tree, qelNode* node) {
    (void)tree;
    if (node == nullptr || node->GetType() != 24) return node;
    if (!HoldsWordSplit(Tok(node)->TextView())) return node;
    const plat::String word = Tok(node)->Text();  // a copy: the node may go
    const char16_t* t = word.c_str();
    const int32_t n = word.GetLength();

    // The pieces in order: a name's characters in the word, a string's
    // unquoted text (strings), or a splitting group's text (a literal,
    // whose nodes share the one string NameText keeps for it). A word has
    // few pieces: they are kept here without a list of their own.
    // (Plain members: the array below is left as it is until a piece is
    // put in, not cleared at every word.)
    struct Piece {
        uint16_t code;
        const char16_t* name;
        size_t nameLength;
        const char16_t* group;
        size_t string;
    };
    static constexpr size_t kPiecesHere = 16;
    Piece here[kPiecesHere];
    size_t count = 0;
    std::vector<Piece> more;
    std::vector<plat::String> strings;
    auto push = [&](const Piece& piece) {
        if (count < kPiecesHere) here[count] = piece;
        else more.push_back(piece);
        ++count;
    };
    int32_t start = 0;
    bool split = false;
    auto flushName = [&](int32_t end) {
        if (end > start) push({24, t + start, static_cast<size_t>(end - start), nullptr, 0});
    };
    auto flushNameOrString = [&](int32_t end) {
        if (end <= start) return;
        if (t[start] == u'"') {
            plat::String s(t + start, end - start);
            const char16_t* inner = qelUtilities::Unquote(s.GetBuffer(s.GetLength()), true);
            strings.emplace_back(inner);
            push({28, nullptr, 0, nullptr, strings.size() - 1});
        } else {
            push({24, t + start, static_cast<size_t>(end - start), nullptr, 0});
        }
    };
    auto group = [&](const char16_t* g) {
        push({24, nullptr, 0, g, 0});
        split = true;
    };

    int32_t i = 0;
    while (i < n) {
        const char16_t c = t[i];
        if (c == u'#') {
            flushName(i);
            const bool star = i + 1 < n && t[i + 1] == u'*';
            group(star ? u"#*" : u"#");
            i += star ? 2 : 1;
            start = i;
        } else if (c == u'$' || c == u'%' || c == u'.' || c == u'|' || c == u'~') {
            if (c == u'.' && i + 1 < n && IsAsciiDigit(t[i + 1])) {
                ++i;  // part of a number
                continue;
            }
            flushNameOrString(i);
            group(c == u'$' ? u"$" : c == u'%' ? u"%" : c == u'.' ? u"." : c == u'|' ? u"|" : u"~");
            ++i;
            start = i;
        } else if ((c == u'+' || c == u'-') && i > 0 && i + 1 < n && t[i + 1] == c && t[i - 1] != c) {
            flushName(i);
            group(c == u'+' ? u"++" : u"--");
            i += 2;
            start = i;
        } else if (c == u'<' && i + 1 < n && t[i + 1] == u'%') {
            flushName(i);
            const bool twice = i + 2 < n && t[i + 2] == u'%';
            group(twice ? u"<%%" : u"<%");
            i += twice ? 3 : 2;
            start = i;
        } else {
            ++i;
        }
    }
    if (!split) return node;

    // The rest: an integer, a decimal number or a name.
    mivParseNode* tok = Tok(node);
    qelNode* at = node;
    qelNode* first = nullptr;
    auto add = [&](uint16_t code, intptr_t value, const plat::String* text, double number) {
        qelNode* made = InsertToken(2, value, code, tok->offset, tok->Length(), at, text, number);
        if (first == nullptr) first = made;
        at = made;
    };
    for (size_t k = 0; k < count; ++k) {
        const Piece& p = k < kPiecesHere ? here[k] : more[k - kPiecesHere];
        if (p.group != nullptr) {
            add(p.code, 0, &NameText(p.group), 0.0);
        } else if (p.code == 28) {
            add(p.code, 0, &strings[p.string], 0.0);
        } else {
            add(p.code, 0, &PieceText(std::u16string_view(p.name, p.nameLength)), 0.0);
        }
    }
    if (n > start) {
        const plat::String& rest = PieceText(std::u16string_view(t + start, static_cast<size_t>(n - start)));
        const int32_t len = rest.GetLength();
        if (qelUtilities::ScanInteger(rest.c_str(), nullptr) == len) {
            // Decimal value modulo 2^32.
            uint32_t v = 0;
            int32_t k = 0;
            bool negative = false;
            if (rest[0] == u'+' || rest[0] == u'-') {
                negative = rest[0] == u'-';
                k = 1;
            }
            for (; k < len; ++k) v = v * 10u + static_cast<uint32_t>(rest[k] - u'0');
            if (negative) v = 0u - v;
            add(29, static_cast<intptr_t>(static_cast<int32_t>(v)), nullptr, 0.0);
        } else if (qelUtilities::ScanNumber(rest.c_str(), nullptr) == len) {
            std::string ascii = rest.ToUtf8();
            add(30, 0, nullptr, std::strtod(ascii.c_str(), nullptr));
        } else {
            add(24, 0, &rest, 0.0);
        }
    }
    RemoveNode(node);
    return first;
}

const plat::String& mivTranslator::PieceText(std::u16string_view text) {
    if (text.size() > kLongestPieceKept) {
        spareName_ = plat::String(text);
        return spareName_;
    }
    uint32_t h = 2166136261u;
    for (const char16_t c : text) h = (h ^ c) * 16777619u;
    plat::String& slot = pieceTexts_[(h * 0x9E3779B1u) >> 26];
    static_assert(kPieceTexts == 64);
    if (slot.View() != text) slot = plat::String(text);
    return slot;
}

// ------------------------------------------------------------------ pass 2

namespace {

// Whether a name or assignment token of pass 2 is an assignment (the
// pattern X::AssignmentOperators), decided without the pattern machine: its
// literals are ":-" and ":=" (assignment tokens, code 20) and the names
// below.
bool IsPathAssignmentOperator(const qelNode* node) {
    if (node->GetType() == 24) {
        static constexpr std::u16string_view kWords[] = {u"+=", u"-=", u"*=", u"/=", u"and=", u"or=", u"@="};
        const std::u16string_view w = static_cast<const mivParseNode*>(node)->TextView();
        // All of them end in "=" (most names are refused here).
        if (!EndsInEquals(w)) return false;
        bool listed = false;
        for (const auto& word : kWords) listed = listed || w == word;
        return listed;
    }
    // ":=" (value 1) and ":-" (value 2) are the pattern's token literals.
    return node->GetValue() == 1 || node->GetValue() == 2;
}

// The target pattern's four shapes need the target to be "#*" or ")", or
// the node before the target to be "." or "#": any other assignment (the
// common a := ...) is refused without the pattern machine.
bool MayHavePathTarget(const qelNode* node) {
    const qelNode* target = node->Prev();
    if (target == nullptr) return false;
    const qelNode* beforeTarget = target->Prev();
    return IsName(target, u"#*"sv) || IsCode(target, 37, 2) || IsName(beforeTarget, u"."sv) ||
           IsName(beforeTarget, u"#"sv);
}

// Whether pass 2 may rewrite at a node: what its step tests before it
// matches the target (a name or assignment token that is no assignment of
// a path is left as it is).
bool PathAssignmentMayAct(const qelNode* node) {
    const uint16_t type = node->GetType();
    return (type == 24 || type == 20) && IsPathAssignmentOperator(node) && MayHavePathTarget(node);
}

}  // namespace

qelNode* mivTranslator::GroupPathAssignment(qelNodeList& tree, qelNode* node) {
    (void)tree;
    if (node->GetType() == 24 || node->GetType() == 20) {
        if (!IsPathAssignmentOperator(node)) return node;
    } else if (!MatchPattern(node, X::AssignmentOperators)) {
        return node;
    }
    if (!MayHavePathTarget(node)) return node;
    bool ok = false;
    qelNode* r = MatchPattern(node, Text(X::PathTarget), ok);
    if (!ok || r->Next() == nullptr) return node;
    Rewrite(r->Next(), X::OpenBlock);
    // The target's assignment is closed into the block: a . { b := ; } v.
    // (A value that begins with a character access, as in a.b := s#1, is
    // closed the same way; the value stays where it is.)
    return Rewrite(node, X::PathAssignClose);
}

// ------------------------------------------------------------- passes 3-26

qelNode* mivTranslator::ApplyPass(qelNodeList& tree, int32_t pass, qelNode* node,
                                  mivResult& result, qelNode*& failNode) {
    const uint16_t type = node->GetType();
    if (pass == 1) return SplitWord(tree, node);
    if (pass == 2) return (type == 24 || type == 20) ? GroupPathAssignment(tree, node) : node;
    if (pass == 27) return type == 101 ? CheckArguments(node, result, failNode) : node;
    if (pass == 28) return type == 101 ? Generate(node) : node;
    if (pass == 29) {
        if (type >= 24 && type <= 27) {
            const std::u16string_view t = Tok(node)->TextView();
            if (IsReservedWord(t.data(), static_cast<int32_t>(t.size()))) {
                result = mivRC::BS_RES_WRD;
                failNode = node;
            }
        }
        return node;
    }
    if (type != 24) return node;
    const std::u16string_view w = Tok(node)->TextView();

    switch (pass) {
    case 3:
        if (w == u"void"sv && MatchPattern(node, X::VoidNotAssigned)) return Rewrite(node, X::Keyword, {49});
        return node;
    case 4:
        if (w == u"|"sv) return Rewrite(node, X::Size, {1}, {}, {u"|"});
        return node;
    case 5:
    case 6: {
        const bool inc = pass == 5;
        if (w != (inc ? u"++"sv : u"--"sv)) return node;
        const int32_t code = inc ? 47 : 48;
        if (MatchPattern(node, X::IncDecNotAfterPath)) return Rewrite(node, X::GroupBeforeKeyword, {code});
        return Rewrite(node, X::Keyword, {code});
    }
    case 7:
        if (w == u"data:"sv) return Rewrite(node, X::GroupFollowing, {2});
        return node;
    case 8:
        if (w == u"fnt:"sv) return Rewrite(node, X::FunctionDefinition, {3});
        return node;
    case 9: {
        if (w != u"."sv) return node;
        static constexpr struct {
            mivXT pattern, rewrite;
            int32_t values[2];
            int32_t count;
        } kDots[] = {
            {X::Dot1Pattern, X::Dot1Template, {5, 0}, 1}, {X::Dot2Pattern, X::Dot2Template, {8, 0}, 1},
            {X::Dot3Pattern, X::Dot3Template, {7, 0}, 1}, {X::Dot4Pattern, X::Dot4Template, {4, 6}, 2},
            {X::Dot5Pattern, X::Dot5Template, {4, 0}, 1}, {X::Dot6Pattern, X::Dot6Template, {4, 0}, 1},
        };
        // The first of the six patterns that matches (each tried as
        // MatchPathPattern answers it, the shared steps made once).
        qelNode* end = nullptr;
        const int32_t which = MatchDotPatterns(node, end);
        if (which < 0) return node;
        const auto& d = kDots[which];
        InsertToken(kPlainKind, 2, 100, Tok(node)->offset, Tok(node)->Length(), end);
        return Rewrite(node, Text(d.rewrite), std::span<const int32_t>(d.values, d.count));
    }
    case 10:
        if (w == u"$"sv) return Rewrite(node, X::GroupOperands, {5});
        return node;
    case 11:
        if (w == u"%"sv && MatchPattern(node, X::ElementNotAssigned)) return Rewrite(node, X::GroupOperands, {7});
        return node;
    case 12:
        if (w == u"#"sv && MatchPattern(node, X::CharNotAssigned)) return Rewrite(node, X::GroupOperands, {9});
        return node;
    case 13:
        if (w == u"#*"sv && MatchPattern(node, X::LastCharNotAssigned)) return Rewrite(node, X::GroupLastChar, {10});
        return node;
    case 14:
        if (w == u"~"sv) return Rewrite(node, X::GroupFollowing, {11});
        return node;
    case 15:
        if (w == u"@"sv) return Rewrite(node, X::Keyword, {12});
        return node;
    case 16:
        if (w == u"exitdo_if"sv) return Rewrite(node, X::GroupUpToSearch, {29}, {}, {u";"});
        if (w == u"exitdo"sv) return Rewrite(node, X::Keyword, {28});
        if (w == u"donext_if"sv) return Rewrite(node, X::GroupUpToSearch, {31}, {}, {u";"});
        if (w == u"donext"sv) return Rewrite(node, X::Keyword, {30});
        return node;
    case 17:
        if (w == u"if"sv) return Rewrite(node, X::GroupConditional, {13, 16}, {}, {u"endif"});
        return node;
    case 18:
        if (w == u"when"sv) return Rewrite(node, X::GroupConditional, {14, 17}, {}, {u"endwhen"});
        return node;
    case 19: {
        if (w != u"do"sv) return node;
        bool ok = false;
        qelNode* r = MatchDoShape(node, ok);
        if (!ok) {
            result = mivRC::BS_DO;
            failNode = r;
            return node;
        }
        qelNode* k = Rewrite(node, X::DoOpen, {15});
        Rewrite(r, X::DoClose);
        return k;
    }
    case 20:
        if (w == u"<%"sv) return Rewrite(node, X::GroupInsertion, {32});
        return node;
    case 21:
        if (w == u"<%%"sv) return Rewrite(node, X::GroupInsertion, {33});
        return node;
    case 22:
        if (w == u"@="sv) return Rewrite(node, X::GroupBeforeKeyword, {34});
        return node;
    case 23: {
        if (w == u"+="sv) {
            if (MatchPattern(node, X::TargetNotElement)) return Rewrite(node, X::GroupBeforeKeyword, {35});
            return node;
        }
        static constexpr std::u16string_view kOps[] = {u"-=", u"*=", u"/=", u"and=", u"or=", u"+:=", u"++:="};
        for (int32_t i = 0; i < 7; ++i)
            if (w == kOps[i]) return Rewrite(node, X::GroupBeforeKeyword, {36 + i});
        return node;
    }
    case 24:
        if (w == u"%"sv) return Rewrite(node, X::GroupInsertion, {MatchPattern(node, X::AssignedNext) ? 43 : 46});
        return node;
    case 25:
        if (w == u"#"sv) return Rewrite(node, X::GroupInsertion, {44});
        return node;
    case 26:
        if (w == u"#*"sv) return Rewrite(node, X::GroupLastCharAssign, {45});
        return node;
    default:
        return node;
    }
}

// ----------------------------------------------------------------- pass 27

qelNode* mivTranslator::CheckArguments(qelNode* k, mivResult& result, qelNode*& failNode) {
    struct Check {
        mivXT pattern;
        mivResult code;
    };
    auto run = [&](std::initializer_list<Check> checks) {
        for (const Check& c : checks) {
            bool ok = false;
            qelNode* stop = MatchPattern(k, Text(c.pattern), ok);
            if (!ok) {
                result = c.code;
                failNode = stop;
                return;
            }
        }
    };
    // The checks worked out by hand, failing where the table's would.
    auto direct = [&](qelNode* (mivTranslator::*match)(qelNode*, bool&), mivResult code) {
        bool ok = false;
        qelNode* stop = (this->*match)(k, ok);
        if (!ok) {
            result = code;
            failNode = stop;
        }
    };
    using namespace mivRC;
    switch (k->GetValue()) {
    case 1: run({{X::CheckSizeArgument, MISSING_ARG}, {X::CheckSizeShape, BA_SIZE}}); break;
    case 2: run({{X::CheckData, BS_DATA}}); break;
    case 3: direct(&mivTranslator::MatchFunctionArguments, BS_FNT); break;  // X::CheckFunction
    case 4: {  // X::CheckPath, every data path
        bool ok = false;
        qelNode* stop = MatchPathPattern(k, X::CheckPath, ok);
        if (!ok) {
            result = BS_SELN;
            failNode = stop;
        }
        break;
    }
    case 5: run({{X::CheckCall, BS_FNTCALL}}); break;
    case 7: run({{X::CheckElement, BA_SEACCESS}}); break;
    case 8: run({{X::CheckCallElement, BA_SEACCESS}}); break;
    case 9: run({{X::CheckChar, BA_SCACCESS}}); break;
    case 10: run({{X::CheckLastChar, BA_SCLACCESS}}); break;
    case 11: run({{X::CheckNeg, BA_NEG}}); break;
    case 13: direct(&mivTranslator::MatchIfArguments, BS_IF); break;  // X::CheckIf, every "if"
    case 14: run({{X::CheckWhen, BS_WHEN}}); break;
    case 15: direct(&mivTranslator::MatchDoArguments, BA_DO); break;  // X::CheckDo
    case 28: case 30: run({{X::CheckExit, BS_EXITDO_DONEXT}}); break;
    case 29: case 31: run({{X::CheckExitIf, BA_EXITDOIF_DONEXTIF}}); break;
    case 32: case 33: case 43:
        run({{X::CheckInsertion, BAD_ARG}, {X::AssignedNext, BAD_SYNTAX}});
        break;
    case 46: run({{X::CheckInsertion, BAD_ARG}, {X::AppendedNext, BAD_SYNTAX}}); break;
    case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 47: case 48:
        run({{X::CheckTarget, BAD_ARG}});
        break;
    case 41: run({{X::CheckSequence, BA_SEQAP}}); break;
    case 42: run({{X::CheckSequence, BA_COCOMB}}); break;
    case 44: run({{X::CheckCharAssign, BA_SCASN}, {X::AssignedNext, BS_SCASN}}); break;
    case 45: run({{X::CheckTarget, BA_SCLASN}, {X::LastCharAssignedNext, BS_SCLASN}}); break;
    default: break;  // 6, 12, 16, 17, 49: nothing to check
    }
    return k;
}

// ----------------------------------------------------------------- pass 28

qelNode* mivTranslator::Generate(qelNode* k) {
    const auto code = static_cast<int32_t>(k->GetValue());
    switch (code) {
    case 1: return Rewrite(k, X::GenSize, {}, {u"@:Size"});
    case 2: return Rewrite(k, X::GenReplace, {}, {u"@:DataDef"});
    case 3: return GenerateFunction(k);
    case 4: return GeneratePath(k);
    case 5: return Rewrite(k, X::GenCall, {}, {u"@:Call"});
    case 7: return Rewrite(k, X::GenReplace, {}, {u"@:GetElm"});
    case 8: return Rewrite(k, X::GenMoveReplace, {}, {u"@:GetElm"});
    case 9: return Rewrite(k, X::GenReplace, {}, {u"@:GetChar"});
    case 10: return Rewrite(k, X::GenLastChar, {}, {u"@:GetChar"});
    case 11: return Rewrite(k, X::GenReplace, {}, {u"@:Neg"});
    case 12: return Rewrite(k, X::GenReplace, {}, {u"@:Dupl"});
    case 13: return GenerateIf(k);
    case 14: return GenerateWhen(k);
    case 15: return GenerateDo(k);
    case 28: return Rewrite(k, X::GenReplace, {}, {u"@:_ExitDo"});
    case 29: return Rewrite(k, X::GenReplace, {}, {u"@:_ExitDoIf"});
    case 30: return Rewrite(k, X::GenReplace, {}, {u"@:_DoNext"});
    case 31: return Rewrite(k, X::GenReplace, {}, {u"@:_DoNextIf"});
    case 32: return Rewrite(k, X::GenMoveReplaceDrop, {}, {u"@:InsElm"});
    case 33: return Rewrite(k, X::GenMoveReplaceDrop, {}, {u"@:InsSeq"});
    case 34: return Rewrite(k, X::GenDupl, {}, {u"@:Dupl"});
    case 35:
    case 36: case 37: case 38: case 39: case 40: {
        // The target's name, read before the template changes the tree.
        qelNode* target = k->Prev();
        const plat::String name = target != nullptr && target->GetType() == 24 ? Tok(target)->Text()
                                                                                : plat::String();
        if (code == 35) return Rewrite(k, X::GenAdd, {}, {u"@:Add", name.c_str(), u"@:Dupl"});
        static constexpr const char16_t* kOps[] = {u"@:Sub", u"@:Mult", u"@:Div", u"@:And", u"@:Or"};
        return Rewrite(k, X::GenOperate, {}, {kOps[code - 36], name.c_str()});
    }
    case 41: return Rewrite(k, X::GenMoveReplace, {}, {u"@:Append"});
    case 42: return Rewrite(k, X::GenMoveReplace, {}, {u"@:Comb"});
    case 43: return Rewrite(k, X::GenMoveReplaceDrop, {}, {u"@:PutElm"});
    case 44: return Rewrite(k, X::GenCharAssign, {}, {u"@:PutChar"});
    case 45: return Rewrite(k, X::GenLastCharAssign, {}, {u"@:PutChar"});
    case 46: return Rewrite(k, X::GenElmAppend, {}, {u"@:ElmAppend", u"@:Dupl"});
    case 47: return Rewrite(k, X::GenLabelAfter, {}, {u"@:Inc"});
    case 48: return Rewrite(k, X::GenLabelAfter, {}, {u"@:Dec"});
    case 49: return Rewrite(k, X::GenReplace, {}, {u"@:Void"});
    default: return k;  // 6, 16, 17: consumed by their constructs
    }
}

qelNode* mivTranslator::GenerateFunction(qelNode* k) {
    qelNode* name = Rewrite(k, X::GenReplace, {}, {u"@:FntDef"});
    if (name == nullptr) return nullptr;
    qelNode* e = Rewrite(name, X::GenFntBrackets);
    if (e == nullptr) return name;
    // Each parameter name becomes a string followed by ",".
    qelNode* opener = e->GetBackwardPartner();
    for (qelNode* n = opener->Next(); n != nullptr && n != e;) {
        n = Rewrite(n, X::GenFntParameter);
        if (n == nullptr) return e;
        n = n->Next();
    }
    if (qelNode* last = e->Prev(); last != nullptr && last->GetType() == 39) RemoveNode(last);
    return e;
}

qelNode* mivTranslator::GeneratePath(qelNode* k) {
    bool ok = false;
    // (The one-literal patterns answered directly too.)
    const auto at = [this](qelNode* n, mivXT pattern) {
        bool matched = false;
        MatchPathPattern(n, pattern, matched);
        return matched;
    };
    qelNode* a = MatchPathPattern(k, X::GenPathSteps, ok);
    if (!at(a, X::IsBlock)) {
        a = MatchPathPattern(a, X::GenPathAfterStep, ok);
        if (at(a, X::GenPathIsCall)) {
            a = Rewrite(a, X::GenPathCall, {}, {u"@:Call"});
        } else if (at(a, X::GenPathIsInc)) {
            a = Rewrite(a, X::GenPathIncDec, {}, {u"@:Inc"});
        } else if (at(a, X::GenPathIsDec)) {
            a = Rewrite(a, X::GenPathIncDec, {}, {u"@:Dec"});
        } else {
            a = a->Prev() != nullptr ? Rewrite(a->Prev(), X::GenQuote) : nullptr;
        }
        if (a == nullptr) return k;
    }
    bool name = false;
    if (k->Next() != nullptr) MatchPathPattern(k->Next(), X::IsName, name);
    if (name) {
        for (qelNode* n = k->Next(); n != nullptr && n != a;) {
            n = Rewrite(n, X::GenPathStep);
            if (n == nullptr) return k;
            n = n->Next();
        }
        Rewrite(k, X::GenPathOpen, {}, {u"@:DoDataN"});
        return Rewrite(a, X::GenPathClose);
    }
    return Rewrite(k, X::GenMoveReplace, {}, {u"@:DoData"});
}

qelNode* mivTranslator::MatchConditionItems(qelNode* node, mivXT pattern, bool& success) {
    // The three patterns step over items (">") while an item is of the
    // kind they skip, then test the item where they stopped; a step off
    // the tree fails the whole match at its first node.
    // X::GenCondNotPattern  "*(~[“not”“]”]>)“not”": up to a "not" or "]", then "not";
    // X::GenCondRestPattern "*(“{”>)~“]”": over blocks, then no "]";
    // X::GenWhenKeysPattern "*([IDT“{”]>)~“]”": over numbers, strings and blocks, then no "]".
    auto skipped = [pattern](const qelNode* c) {
        switch (pattern) {
        case X::GenCondNotPattern: return !IsName(c, u"not"sv) && !IsCode(c, 35, 2);
        case X::GenCondRestPattern: return IsCode(c, 36, 1);
        default: {
            const uint16_t t = c->GetType();
            return t == 29 || t == 30 || t == 28 || IsCode(c, 36, 1);
        }
        }
    };
    if (pattern != X::GenCondNotPattern && pattern != X::GenCondRestPattern &&
        pattern != X::GenWhenKeysPattern)
        return MatchPattern(node, Text(pattern), success);
    success = false;
    if (node == nullptr) return node;
    qelNode* c = node;
    while (skipped(c)) {
        qelNode* next = NextItem(c);
        if (next == nullptr) return node;
        if (next == c) break;
        c = next;
    }
    success = pattern == X::GenCondNotPattern ? IsName(c, u"not"sv) : !IsCode(c, 35, 2);
    return c;
}

qelNode* mivTranslator::GenerateIf(qelNode* k) {
    qelNode* e = Rewrite(k, X::GenCondClose, {}, {u"@:_If"});
    if (e == nullptr || e->Next() == nullptr) return e;
    qelNode* s = e->Next()->GetBackwardPartner()->Next();
    if (s == nullptr) return e;
    // "then" and "else" go.
    for (qelNode* c = s; c != nullptr && c != e; c = NextItem(c)) {
        if (IsName(c, u"then"sv) || IsName(c, u"else"sv)) {
            qelNode* before = c->Prev();
            RemoveNode(c);
            c = before;
        }
    }
    // "not" and its condition become a block.
    bool ok = false;
    for (qelNode* c = s->Next(); c != nullptr;) {
        c = MatchConditionItems(c, X::GenCondNotPattern, ok);
        if (!ok) break;
        c = Rewrite(c, X::GenCondNot);
        if (c == nullptr) return e;
        c = c->Next();
    }
    // Every other condition becomes a block.
    for (qelNode* c = s->Next(); c != nullptr;) {
        c = MatchConditionItems(c, X::GenCondRestPattern, ok);
        if (!ok) break;
        c = Rewrite(c, X::GenCondBlock);
        if (c == nullptr) return e;
        c = c->Next();
    }
    if (s->Next() != nullptr) {
        for (qelNode* c = NextItem(s->Next()); c != nullptr && c != e;) {
            c = Rewrite(c, X::GenCondComma);
            if (c == nullptr) return e;
            c = NextItem(c);
        }
    }
    Rewrite(s, X::GenCondOpen);
    return s;
}

qelNode* mivTranslator::GenerateWhen(qelNode* k) {
    qelNode* e = Rewrite(k, X::GenCondClose, {}, {u"@:_When"});
    if (e == nullptr || e->Next() == nullptr) return e;
    qelNode* s = e->Next()->GetBackwardPartner()->Next();
    if (s == nullptr) return e;
    static constexpr const char16_t* kCompare[] = {u"@:_E", u"@:_NE", u"@:_L", u"@:_LE", u"@:_G", u"@:_GE"};
    for (qelNode* c = s; c != nullptr && c != e; c = NextItem(c)) {
        if (IsName(c, u"then"sv) || IsName(c, u"else"sv)) {
            qelNode* before = c->Prev();
            RemoveNode(c);
            c = before;
        } else if (IsName(c, u"is"sv)) {
            c = Rewrite(c, X::GenReplace, {}, {u"@:_E"});
        } else if (c->GetType() == 21 && c->GetValue() >= 6 && c->GetValue() <= 11) {
            c = Rewrite(c, X::GenReplace, {}, {kCompare[c->GetValue() - 6]});
        }
        if (c == nullptr) return e;
    }
    if (s->Next() == nullptr) return s;
    qelNode* b = NextItem(s->Next());
    if (b == nullptr || b == e) return s;
    bool ok = false;
    for (qelNode* c = b->Next(); c != nullptr;) {
        c = MatchConditionItems(c, X::GenWhenKeysPattern, ok);
        if (!ok) break;
        c = Rewrite(c, X::GenCondBlock);
        if (c == nullptr) return s;
        c = c->Next();
    }
    if (b->Next() != nullptr) {
        for (qelNode* c = NextItem(b->Next()); c != nullptr && c != e;) {
            c = Rewrite(c, X::GenCondComma);
            if (c == nullptr) return s;
            c = NextItem(c);
        }
    }
    Rewrite(b, X::GenCondOpen);
    return s;
}

qelNode* mivTranslator::InsertInteger(qelNode* reference, int32_t value, bool before) {
    auto* tok = Tok(reference);
    if (!before) return InsertToken(2, value, 29, tok->offset, tok->Length(), reference);
    qelNode* made = InsertToken(2, value, 29, tok->offset, tok->Length(), nullptr);
    if (reference->InsertBefore(made) == nullptr) {
        mivParseNode::Delete(made);
        return nullptr;
    }
    ++nodeCount_;
    return made;
}

qelNode* mivTranslator::GenerateDo(qelNode* k) {
    qelNode* d = Rewrite(k, X::GenReplace, {}, {u"@:Do"});
    if (d == nullptr || d->Next() == nullptr) return d;
    int32_t flags = 0;
    qelNode* a = d->Next();
    bool ok = false;
    qelNode* after = MatchPattern(a, Text(X::GenRepeat), ok);
    if (ok) {
        RemoveNode(a);
        a = after;
        if (IsCode(a, 36, 1)) Rewrite(a, X::GenRepeatNull);
        qelNode* count = InsertInteger(d, flags, false);
        return count != nullptr ? count->Next() : d;
    }
    if (MatchPattern(a, X::IsName)) {
        a = Rewrite(a, X::GenVariableLabel);
        static constexpr struct {
            mivXT pattern;
            int32_t standard;
        } kBounds[] = {{X::GenFrom, 1}, {X::GenTo, 2147483646}, {X::GenStep, 1}};
        for (const auto& bound : kBounds) {
            if (a == nullptr) return d;
            qelNode* value = MatchPattern(a, Text(bound.pattern), ok);
            if (ok) {
                RemoveNode(a);
                a = NextItem(value);
            } else {
                InsertInteger(a, bound.standard, true);
            }
        }
        flags |= 1;
    }
    if (a != nullptr) {
        qelNode* variable = MatchPattern(a, Text(X::GenWith), ok);
        if (ok) {
            RemoveNode(a);
            a = Rewrite(variable, X::GenWithVariable);
            flags |= 2;
        }
    }
    if (a != nullptr) {
        qelNode* condition = MatchPattern(a, Text(X::GenWhile), ok);
        if (ok) {
            RemoveNode(a);
            a = condition;
            if (IsName(a, u"not"sv)) a = Rewrite(a, X::GenCondNot);
            else if (!IsCode(a, 36, 1)) a = Rewrite(a, X::GenCondBlock);
            if (a != nullptr) a = NextItem(a);
            flags |= 4;
        }
    }
    if (flags == 0) InsertInteger(d, 1, false);
    return InsertInteger(d, flags, false);
}

// ------------------------------------------------------ statement preparation

qelNode* mivTranslator::SeparateStatements(qelNode* opener) { return SeparateStatementsAt(opener, 0); }
qelNode* mivTranslator::PrepareItem(qelNode* node) { return PrepareItemAt(node, 0); }

qelNode* mivTranslator::DeferBlock(qelNode* opener) {
    Rewrite(opener, X::PrepDefer, {}, {u"@:Defr"});
    return SeparateStatements(opener);
}

namespace {

// Whether an item stays unquoted: what the pattern X::PrepUnquoted tells,
// worked out directly (statement preparation asks it of every item). The
// target of an assignment (an identifier followed by ":=" or ":-"; with no
// node after the identifier the pattern runs off the tree and fails), or
// one of the routine names that the passes put in place of a statement.
bool IsUnquotedItem(const qelNode* node) {
    if (node->GetType() != 24) return false;
    const std::u16string_view text = static_cast<const mivParseNode*>(node)->TextView();
    // An identifier before an assignment, or one of these names (which are
    // no identifiers): the identifier test only where an assignment follows.
    const bool listed = text == u"@:_ExitDoIf"sv || text == u"@:_DoNextIf"sv || text == u"@:_ExitDo"sv ||
                        text == u"@:_DoNext"sv || text == u"@:FntDef"sv;
    const qelNode* next = node->Next();
    if (next != nullptr && next->GetType() == 20 && (next->GetValue() == 1 || next->GetValue() == 2))
        return listed || mivTranslator::IsIdentifier(text.data(), static_cast<int32_t>(text.size()));
    return listed;
}

}  // namespace

bool mivTranslator::EndsBlock(const qelNode* node) {
    // The pattern X::PrepEndsBlock, "N“}”BN~[“;”“,”]", worked out: a move
    // off the tree fails the match.
    const qelNode* closer = node->Next();
    if (!IsCode(closer, 36, 2)) return false;
    const qelNode* after = closer->GetBackwardPartner()->Next();
    return after != nullptr && !IsCode(after, 38, 0) && !IsCode(after, 39, 0);
}

qelNode* mivTranslator::MatchPlainSequence(qelNode* node, bool& success) {
    qelNode* stop = node;
    success = PlainSequenceAt(node, stop, 1) == Match::Ok;
    return success ? stop : node;
}

// The pattern X::PrepPlainSequence, "N(~[V“]”]~{“[”~@}[{“(”N}{>}])“]”",
// worked out; level is the depth of the match (1 for the outermost), which
// "@" bounds as the matcher does. A move off the tree ends the whole match
// (Abort). On Ok, stop is the closing "]".
mivTranslator::Match mivTranslator::PlainSequenceAt(qelNode* node, qelNode*& stop, int32_t level) {
    if (node == nullptr) return Match::Abort;
    qelNode* last = node->Next();  // N
    if (last == nullptr) return Match::Abort;
    // ( ... ): items while they are no identifier and no "]", a "[" only
    // when it is itself a plain sequence (stepped over to its "]"); then
    // into a "(" or over any other item.
    for (;;) {
        qelNode* c = last;
        const auto* tok = Tok(c);
        if ((c->GetType() == 24 && IsIdentifier(tok->TextChars(), static_cast<int32_t>(tok->TextView().size()))) ||
            IsCode(c, 35, 2))
            break;
        if (IsCode(c, 35, 1)) {
            if (level >= kMaxMatchDepth) return Match::Abort;
            qelNode* inner = c;
            const Match m = PlainSequenceAt(c, inner, level + 1);
            if (m == Match::Abort) return m;
            if (m == Match::Fail) break;
            c = inner;
        }
        c = IsCode(c, 37, 1) ? c->Next() : c->GetForwardPartner()->Next();
        if (c == nullptr) return Match::Abort;
        if (c == last) break;
        last = c;
    }
    stop = last;
    return IsCode(last, 35, 2) ? Match::Ok : Match::Fail;  // “]”
}

qelNode* mivTranslator::QuoteItem(qelNode* node) {
    if (IsUnquotedItem(node)) return node;
    // The template "`" on the node, where it only changes the node's type
    // or leaves it alone (every item but brackets and labels): done here.
    switch (const uint16_t t = node->GetType()) {
    case 4: case 5: case 20: case 21: case 24: case 25:
        node->SetType(static_cast<uint16_t>(t + 2));
        return node;
    case 35: case 36: case 37:
        // (What the template does with a bracket, without reading it.)
        return ReplaceNode(node, QuotedBracket(node));
    case 6: case 7: case 22: case 23: case 26: case 27:
        break;
    default:
        return node;
    }
    qelNode* r = Rewrite(node, X::GenQuote);
    return r != nullptr ? r : node;
}

qelNode* mivTranslator::QuoteSequence(qelNode* opener) {
    qelNode* closer = opener->GetForwardPartner();
    if (closer == opener) return opener;
    for (qelNode* c = opener->Next(); c != nullptr && c != closer;) {
        c = PrepareItem(c);
        if (c == nullptr) return closer;
        c = c->Next();
    }
    qelNode* r = Rewrite(opener, X::PrepQuoteSequence);
    return r != nullptr ? r : closer;
}

qelNode* mivTranslator::SeparateStatementsAt(qelNode* o, int32_t depth) {
    qelNode* e = o->GetForwardPartner();
    if (e == o) return o;  // an unpaired opener: nothing to prepare
    qelNodeList* tree = currentTree_;
    for (qelNode* c = o->Next(); c != nullptr && c != e;) {
        if (tree == nullptr || !PrepStep(c)) break;
        // The next ";" or "," of this block from c on, jumping over nested
        // groups: the search FindByType({38, 39}, kNextAfterPartner, e)
        // makes from c's previous node, written out (the position it leaves
        // is that node, or the separator found).
        qelNode* const before = c->Prev();
        tree->SetSearchPosition(before);
        qelNode* f = before != nullptr ? before->Next() : tree->First();
        for (; f != nullptr && f != e; f = f->NextAfterPartner()) {
            const uint16_t t = f->GetType();
            if (t == 38 || t == 39) break;
        }
        if (f == nullptr || f == e) break;
        tree->SetSearchPosition(f);
        if (f->GetType() == 39) {
            c = f;
        } else {
            while (c != nullptr && c != f) {
                c = PrepareItemAt(c, depth);
                if (c == nullptr) return e;
                c = c->Next();
            }
            if (c == nullptr) return e;
            if (EndsBlock(c)) c = Rewrite(c, X::PrepRemove);
            else c = Rewrite(c, X::PrepComma);
            if (c == nullptr) return e;
        }
        c = c->Next();
    }
    return e;
}

qelNode* mivTranslator::PrepareItemAt(qelNode* n, int32_t depth) {
    if (depth > 4 * kMaxNesting) return n->GetForwardPartner();  // cannot happen after the bracket check
    if (!PrepStep(n)) return nullptr;
    const qelNode* next = n->Next();
    const bool nextIsStatementEnd = next != nullptr && next->GetType() == 38;
    if (IsCode(n, 36, 1) && !nextIsStatementEnd) {
        Rewrite(n, X::PrepDefer, {}, {u"@:Defr"});
        return SeparateStatementsAt(n, depth + 1);
    }
    if (IsCode(n, 35, 1) && !nextIsStatementEnd) {
        bool ok = false;
        qelNode* r = MatchPlainSequence(n, ok);
        if (ok) {
            for (qelNode* c = n->Next(); c != nullptr && c != r;) {
                if (!PrepStep(c)) return nullptr;
                if (IsCode(c, 36, 1)) c = SeparateStatementsAt(c, depth + 1);
                c = c->Next();
            }
            return r;
        }
        qelNode* closer = n->GetForwardPartner();
        if (closer == n) return n;
        for (qelNode* c = n->Next(); c != nullptr && c != closer;) {
            c = PrepareItemAt(c, depth + 1);
            if (c == nullptr) return closer;
            c = c->Next();
        }
        qelNode* q = Rewrite(n, X::PrepQuoteSequence);
        return q != nullptr ? q : closer;
    }
    return QuoteItem(n);
}

// ------------------------------------------------------------ the walks

namespace {

// The names that passes 3 to 26 rewrite, each with its passes (bit n for
// pass n).
constexpr uint32_t PassBit(int32_t pass) { return uint32_t{1} << pass; }
struct WordPasses {
    std::u16string_view word;
    uint32_t passes;
};
constexpr WordPasses kWordPasses[] = {
    {u"|", PassBit(4)},         {u".", PassBit(9)},          {u"$", PassBit(10)},
    {u"%", PassBit(11) | PassBit(24)}, {u"#", PassBit(12) | PassBit(25)}, {u"~", PassBit(14)},
    {u"@", PassBit(15)},        {u"++", PassBit(5)},         {u"+=", PassBit(23)},
    {u"--", PassBit(6)},        {u"-=", PassBit(23)},        {u"#*", PassBit(13) | PassBit(26)},
    {u"if", PassBit(17)},       {u"do", PassBit(19)},        {u"<%", PassBit(20)},
    {u"@=", PassBit(22)},       {u"*=", PassBit(23)},        {u"/=", PassBit(23)},
    {u"<%%", PassBit(21)},      {u"or=", PassBit(23)},       {u"+:=", PassBit(23)},
    {u"void", PassBit(3)},      {u"fnt:", PassBit(8)},       {u"when", PassBit(18)},
    {u"and=", PassBit(23)},     {u"++:=", PassBit(23)},      {u"data:", PassBit(7)},
    {u"exitdo", PassBit(16)},   {u"donext", PassBit(16)},    {u"exitdo_if", PassBit(16)},
    {u"donext_if", PassBit(16)},
};

// The words by first character, and per pass the first characters of its
// words (all ASCII): most names are refused by one bit test.
struct WordIndex {
    // For each ASCII first character, the words that begin with it: a range
    // of order.
    std::array<uint8_t, 129> start{};
    std::array<uint8_t, std::size(kWordPasses)> order{};
    // Bit c of firsts[pass][c / 64]: a word of the pass begins with c.
    std::array<std::array<uint64_t, 2>, 32> firsts{};
    // Bit n of lengths[c]: a word of n units (under 32) begins with c.
    std::array<uint32_t, 128> lengths{};
};

constexpr WordIndex MakeWordIndex() {
    WordIndex index;
    uint8_t k = 0;
    for (char16_t c = 0; c < 128; ++c) {
        index.start[c] = k;
        for (uint8_t i = 0; i < std::size(kWordPasses); ++i)
            if (kWordPasses[i].word[0] == c) index.order[k++] = i;
    }
    index.start[128] = k;
    for (const WordPasses& w : kWordPasses) {
        const char16_t c = w.word[0];
        index.lengths[c] |= uint32_t{1} << w.word.size();
        for (int32_t pass = 0; pass < 32; ++pass)
            if ((w.passes & PassBit(pass)) != 0) index.firsts[pass][c / 64] |= uint64_t{1} << (c % 64);
    }
    return index;
}
constexpr WordIndex kWordIndex = MakeWordIndex();
static_assert(kWordIndex.start[128] == std::size(kWordPasses), "every word begins with an ASCII character");
static_assert([] {
    for (const WordPasses& w : kWordPasses)
        if (w.word.size() >= 32) return false;
    return true;
}(), "every word is shorter than 32 units");

// Whether some word begins with the text's first unit and is as long as it
// (what PassesOfWord looks up only when this holds).
inline bool MayBeWord(std::u16string_view w) {
    return !w.empty() && w[0] < 128 && w.size() < 32 && (kWordIndex.lengths[w[0]] >> w.size() & 1) != 0;
}

// Whether a word of the pass may begin with c.
inline bool MayBeWordOfPass(char16_t c, int32_t pass) {
    return c < 128 && (kWordIndex.firsts[static_cast<size_t>(pass & 31)][c / 64] >> (c % 64) & 1) != 0;
}

// Passes whose steps leave the walk at the node made of the taken one
// (keywords, conditionals, "do"), at the marker put right after it, or at
// or right past the node after it (data:, fnt:, ~, #* assigned): their
// words are indexed (the others search ahead, or move back over items).
constexpr uint32_t kIndexedPasses = PassBit(3) | PassBit(5) | PassBit(6) | PassBit(7) | PassBit(8) | PassBit(14) |
                                    PassBit(15) | PassBit(17) | PassBit(18) | PassBit(19) | PassBit(22) |
                                    PassBit(23) | PassBit(26);

}  // namespace

// The passes among 3 to 26 that rewrite a name of this text (bit n for pass
// n); 0 for any other text.
uint32_t mivTranslator::PassesOfWord(std::u16string_view w) {
    if (w.empty() || w[0] >= 128) return 0;
    const char16_t first = w[0];
    for (uint8_t k = kWordIndex.start[first]; k < kWordIndex.start[first + 1]; ++k) {
        const WordPasses& entry = kWordPasses[kWordIndex.order[k]];
        if (mivSameText(entry.word, w)) return entry.passes;
    }
    return 0;
}

bool mivTranslator::IndexedWordPass(int32_t pass) noexcept {
    return pass >= 0 && pass < 32 && (kIndexedPasses >> pass & 1) != 0;
}

namespace {

inline size_t WordSlot(const qelNode* node, size_t mask) noexcept {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
}

}  // namespace

void mivTranslator::IndexWords() {
    size_t size = 16;
    while (size < words_.size() * 2) size *= 2;
    wordSlots_.assign(size, 0);
    const size_t mask = size - 1;
    for (uint32_t i = 0; i < words_.size(); ++i) {
        size_t s = WordSlot(words_[i].node, mask);
        while (wordSlots_[s] != 0) s = (s + 1) & mask;
        wordSlots_[s] = i + 1;
    }
    wordsIndexed_ = true;
}

void mivTranslator::StrikeRemovedWords() noexcept {
    const size_t mask = wordSlots_.size() - 1;
    for (const qelNode* node : removed_) {
        for (size_t s = WordSlot(node, mask); wordSlots_[s] != 0; s = (s + 1) & mask) {
            IndexedWord& word = words_[wordSlots_[s] - 1];
            if (word.node == node) {
                word.node = nullptr;
                break;
            }
        }
    }
}

uint32_t mivTranslator::ScanWordPasses(const qelNodeList& tree) {
    uint32_t passes = 0;
    const qelNodeBase* const tail = TailOf(tree);
    for (const qelNode* n = tree.First(); n != nullptr; n = NextUpTo(n, tail)) {
        const uint16_t type = n->GetType();
        if (type == 24) {
            const std::u16string_view w = static_cast<const mivParseNode*>(n)->TextView();
            if (MayBeWord(w)) passes |= PassesOfWord(w);
        }
        else if (type == 101) keywordsMade_ = true;
    }
    return passes;
}

bool mivTranslator::LiteralRunsApply(const mivParseList& list) const {
    // Not for a tree a hook may edit or a debugger is shown.
    return list.compactAllowed && compactText && (options & kCallCheckHook) == 0 && mivDebugSlot == nullptr;
}

bool mivTranslator::RunsStayable(const mivParseList& tree) {
    if (groups_ != nullptr || !LiteralRunsApply(tree)) return false;
    // Every pass leaves such a tree as it is: square brackets, literals,
    // commas, statements, assignments that are no path's, and names that
    // no pass splits, rewrites or refuses. A run lies inside a sequence,
    // between its opener or a "," and a "," or its closer.
    int32_t depth = 0;
    for (const qelNode* n = tree.First(); n != nullptr; n = n->Next()) {
        const auto* tok = static_cast<const mivParseNode*>(n);
        switch (n->GetType()) {
        case mivTok::SQUARE:
            if (tok->kind == mivParseNode::kOpenBracket) ++depth;
            else if (tok->kind == mivParseNode::kCloseBracket && depth > 0) --depth;
            else return false;
            break;
        case mivTok::INTEGER:
            if (tok->kind == mivParseNode::kLiteralRun) {
                const qelNode* prev = n->Prev();
                const qelNode* next = n->Next();
                if (depth == 0 || prev == nullptr || next == nullptr) return false;
                if (!(IsCode(prev, mivTok::SQUARE, mivTok::OPEN) || prev->GetType() == mivTok::COMMA)) return false;
                if (!(IsCode(next, mivTok::SQUARE, mivTok::CLOSE) || next->GetType() == mivTok::COMMA)) return false;
            } else if (tok->kind != mivParseNode::kToken) {
                return false;
            }
            break;
        case mivTok::NUMBER:
        case mivTok::STRING:
            if (tok->kind != mivParseNode::kToken) return false;
            break;
        case mivTok::COMMA:
            if (tok->kind != mivParseNode::kComma) return false;
            break;
        case mivTok::SEMICOLON:
            if (tok->kind != mivParseNode::kStatement) return false;
            break;
        case mivTok::ASSIGN:
            if (tok->kind != mivParseNode::kToken || PathAssignmentMayAct(n)) return false;
            break;
        case mivTok::T_CMD:
            if (tok->kind != mivParseNode::kTyped) return false;
            break;
        case mivTok::NAME: {
            const std::u16string_view w = tok->TextView();
            if (tok->kind != mivParseNode::kToken || HoldsWordSplit(w) || (MayBeWord(w) && PassesOfWord(w) != 0) ||
                IsReservedWordView(w) || PathAssignmentMayAct(n))
                return false;
            break;
        }
        default: return false;
        }
    }
    return true;
}

void mivTranslator::SettleLiteralRuns(mivParseList& tree) {
    tree.holdsLiteralRuns = false;
    if (RunsStayable(tree)) return;
    for (qelNode* n = tree.First(); n != nullptr;) {
        auto* tok = static_cast<mivParseNode*>(n);
        n = tok->kind == mivParseNode::kLiteralRun ? tree.ExpandLiteralRun(tok) : n->Next();
    }
}

mivResult mivTranslator::RunPass(qelNodeList& tree, int32_t pass, qelNode*& failNode) {
    // A walk never needs more steps than a fixed multiple of the tree's size;
    // the budget guarantees an end whatever the input.
    // The linear "L" holds while the pass's edits keep the markers nested
    // properly. A pass that ends with the markers still nesting properly hands that
    // on to the next one (nothing edits the tree in between), which then
    // need not check it again; otherwise the first "L" of the pass checks.
    struct NestingScope {
        mivTranslator& self;
        ~NestingScope() {
            self.nestsAfterPass_ = self.nesting_ && self.nestingChecked_ && self.pending_.empty();
            self.LoseNesting();
        }
    } nestingScope{*this};
    nesting_ = (options & kCountedLinks) == 0 && currentTree_ == &tree;
    nestingChecked_ = nestsAfterPass_;
    pending_.clear();
    // The tree's size is kept as the edits go (nodeCount_), not counted
    // again at every pass.
    const uint64_t nodes = currentTree_ == &tree ? nodeCount_ : CountNodes(tree);
    assert(nodes == CountNodes(tree));
    uint64_t budget = 1024 + 16 * nodes;
    // The steps the pass took (statement groups add them up).
    struct Spent {
        uint64_t& out;
        const uint64_t& left;
        uint64_t start;
        ~Spent() { out = start - left; }
    } spent{lastPassSteps_, budget, budget};
    // The walk's search position is every node it steps on; only the last
    // one before a pass step or the walk's end can be seen, so it is set
    // there (lastStepped: a node stepped over since).
    qelNode* lastStepped = nullptr;
    struct Position {
        qelNodeList& tree;
        qelNode*& last;
        ~Position() {
            if (last != nullptr) tree.SetSearchPosition(last);
        }
    } position{tree, lastStepped};
    // Passes 1 and 3 to 26 rewrite names only (3 to 26 only the names that
    // are their words), pass 2 names and assignment tokens (type 20),
    // passes 27 and 28 keyword nodes, pass 29 types 24 to 27. Nodes of
    // other types are stepped over without a call; the walk is made once
    // for each of these kinds, so that the test is a constant one.
    const uint32_t passBit = uint32_t{1} << (pass & 31);
    // Where the walk begins (the tree's first node, or where an indexed
    // word pass hands on) and whether in an XMIV stretch.
    qelNode* walkFrom = tree.First();
    bool walkOn = startsInXmiv_;
    auto walk = [&]<int kKind, bool kCommands = true>() -> mivResult {
        bool on = walkOn;
        mivResult result = 0;
        // Whether the pass takes a node of this type.
        // Kind 0 is pass 1 that also notes, of every node the pass leaves
        // as it is (and of every node a step returns), what pass 2 and the
        // look for the words of passes 3 to 26 would find there: each node
        // of the tree after the pass is one of those, and what is before it
        // is as the pass leaves it.
        FirstWalk& first = firstWalk_;
        // (A word of an XMIV stretch is also indexed for passes 3 to 26.)
        auto note = [&first, this](uint16_t type, qelNode* n, bool xmiv) {
            if (type == 24) {
                const std::u16string_view w = static_cast<const mivParseNode*>(n)->TextView();
                if (MayBeWord(w)) {
                    const uint32_t passes = PassesOfWord(w);
                    first.words |= passes;
                    if (xmiv && (passes & kIndexedPasses) != 0) words_.push_back({n, passes & kIndexedPasses});
                }
                if (EndsInEquals(w) && PathAssignmentMayAct(n)) first.pathMayAct = true;
            } else if (type == 20) {
                if (PathAssignmentMayAct(n)) first.pathMayAct = true;
            } else if (type == 101) {
                first.keywords = true;
            }
        };
        auto takes = [&](uint16_t type, qelNode* n) __attribute__((always_inline)) {
            // (Pass 1 leaves a name without a splitting character as it is:
            // stepping over it is what taking it would do.)
            if constexpr (kKind == 0) {
                if (type == 24) {
                    const std::u16string_view w = Tok(n)->TextView();
                    if (HoldsWordSplit(w)) return true;
                    if (MayBeWord(w)) [[unlikely]] {
                        const uint32_t passes = PassesOfWord(w);
                        first.words |= passes;
                        if ((passes & kIndexedPasses) != 0) words_.push_back({n, passes & kIndexedPasses});
                    }
                    if (EndsInEquals(w) && PathAssignmentMayAct(n)) [[unlikely]] first.pathMayAct = true;
                } else if (type == 20 || type == 101) [[unlikely]] {
                    note(type, n, true);
                }
                return false;
            }
            else if constexpr (kKind == 1) return type == 24 && HoldsWordSplit(Tok(n)->TextView());
            // (Pass 2 leaves a name that does not end in "=" as it is.)
            else if constexpr (kKind == 2)
                return (type == 24 && EndsInEquals(Tok(n)->TextView())) || type == 20;
            else if constexpr (kKind == 3)
                return type == 24 && MayBeWordOfPass(*Tok(n)->TextChars(), pass) && MayBeWord(Tok(n)->TextView()) &&
                       (PassesOfWord(Tok(n)->TextView()) & passBit) != 0;
            else if constexpr (kKind == 27) return type == 101;
            // (Pass 29 only looks for a reserved word.)
            else {
                // (It also gathers the grouping markers for clean-up, which
                // comes next and removes them in the tree's order.)
                if (type == 100) [[unlikely]] {
                    NoteMarker(n);
                    return false;
                }
                return static_cast<uint16_t>(type - 24) <= 3 && IsReservedWordView(Tok(n)->TextView());
            }
        };
        // The list's tail sentinel: the next link of its last node.
        const qelNodeBase* const tail = tree.First() != nullptr ? tree.Last()->GetNextLink() : nullptr;
        for (qelNode* n = walkFrom; n != nullptr;) {
            uint16_t type = n->GetType();
            if (on && type != 4) {
                // Within a stretch the nodes the pass does not take are
                // stepped over here, up to the next one it takes or the next
                // marker (which the general steps below handle); the same
                // steps, the same budget, the same last node stepped over.
                qelNode* stepped = nullptr;
                // A stretch considers distinct linked nodes, at most the
                // tree's count (kept exact as the steps edit): with more
                // budget left than that it cannot run out within the
                // stretch, and the nodes are counted instead of tested
                // one by one; the last one stepped over is the node before
                // where the stretch stops (nothing edits the tree on the
                // way).
                if (budget > nodeCount_ && currentTree_ == &tree) {
                    qelNode* const start = n;
                    uint64_t considered = 1;
                    while (!takes(type, n)) {
                        qelNodeBase* const next = n->GetNextLink();
                        if (next == tail) {
                            stepped = n;
                            n = nullptr;
                            break;
                        }
                        n = static_cast<qelNode*>(next);
                        type = n->GetType();
                        // (A tree without typed commands has no node to
                        // stop at here: see noCommandNodes_.)
                        if constexpr (kCommands) {
                            if (type == 4) break;
                        } else {
                            assert(type != 4);
                        }
                        ++considered;
                    }
                    assert(considered < budget);
                    budget -= considered;
                    if (n != nullptr && n != start) stepped = static_cast<qelNode*>(n->GetPrevLink());
                } else {
                    for (;;) {
                        if (--budget == 0) [[unlikely]] {
                            if (stepped != nullptr) lastStepped = stepped;
                            failNode = n;
                            return mivRC::BAD_SYNTAX;
                        }
                        if (takes(type, n)) break;
                        stepped = n;
                        // n is linked: its next link is a node or the tail.
                        qelNodeBase* const next = n->GetNextLink();
                        if (next == tail) {
                            n = nullptr;
                            break;
                        }
                        n = static_cast<qelNode*>(next);
                        type = n->GetType();
                        if (type == 4) break;
                    }
                }
                if (stepped != nullptr) lastStepped = stepped;
                if (n == nullptr) break;
                if (type != 4) goto take;
            }
            if (type == 4) [[unlikely]] {
                const std::u16string_view t = Tok(n)->TextView();
                if (t == u"@@XMIV-V1@@"sv) on = true;
                else if (t == u"@@MIV-V1@@"sv) on = false;
            }
            if (!on) {
                if constexpr (kKind == 0) {
                    // (Pass 2 takes nothing here; the words are looked for.)
                    ++first.offNodes;
                    if (type == 24 || type == 101) note(type, n, false);
                } else if constexpr (kKind == 29) {
                    if (type == 100) NoteMarker(n);
                }
                n = n->Next();
                continue;
            }
            if (--budget == 0) [[unlikely]] {
                failNode = n;
                return mivRC::BAD_SYNTAX;
            }
            if (!takes(type, n)) {
                lastStepped = n;
                n = n->Next();
                continue;
            }
        take:
            lastStepped = nullptr;
            tree.SetSearchPosition(n);
            qelNode* r;
            if constexpr (kKind == 0 || kKind == 1) r = SplitWord(tree, n);
            else if constexpr (kKind == 2) r = GroupPathAssignment(tree, n);
            else if constexpr (kKind == 27) r = pass == 27 ? CheckArguments(n, result, failNode) : Generate(n);
            else r = ApplyPass(tree, pass, n, result, failNode);
            // A marker left without its partner: counting from here on.
            if (!pending_.empty()) LoseNesting();
            if (result != 0) return result;
            if (r == nullptr) {
                if constexpr (kKind == 0) first.valid = false;  // the rest was not looked at
                break;
            }
            if constexpr (kKind == 0) note(r->GetType(), r, true);
            n = r->Next();
            // The nodes the steps removed go every few steps, so that the pool
            // gives their room to the nodes the next steps make: nothing points
            // at them any more (links to a removed node are reset, the search
            // position has left it, and the walk goes on from n, taken before).
            if (removed_.size() >= kFreeRemovedAt) FreeRemoved();
        }
        return 0;
    };
    // A group without typed commands: the walks' stretches need not stop
    // for them.
    const bool commands = !noCommandNodes_ || currentTree_ != &tree;
    if (pass == 1) {
        firstWalk_ = FirstWalk{};
        words_.clear();
        if ((options & kSeparateFirstWalks) != 0 || currentTree_ != &tree) return walk.template operator()<1>();
        firstWalk_.valid = true;
        const mivResult result = commands ? walk.template operator()<0>() : walk.template operator()<0, false>();
        if (result != 0) firstWalk_.valid = false;
        return result;
    }
    if (pass == 2) return walk.template operator()<2>();
    if (pass >= 3 && pass <= 26 && wordsIndexed_ && IndexedWordPass(pass) && currentTree_ == &tree) {
        // The walk would step over every node up to the next word of the
        // pass that it reaches in an XMIV stretch and take it: the indexed
        // words are those, in the tree's order (no pass after the first
        // makes a name, moves one other than the node it takes and replaces
        // at once, or moves a typed command), less the ones removed since.
        // A step of these passes leaves the walk at the node it made of the
        // taken one or past it by at most the node that was after it (which
        // the walk then does not step on), so the words are reached in
        // order, once each, as the walk reaches them.
        uint64_t taken = 0;
        const qelNode* passed = nullptr;
        for (const IndexedWord& word : words_) {
            qelNode* const n = word.node;
            if ((word.passes & passBit) == 0 || n == nullptr || n == passed || !n->IsLinked()) continue;
            assert(n->GetType() == 24 && (PassesOfWord(Tok(n)->TextView()) & passBit) != 0);
            tree.SetSearchPosition(n);
            qelNode* const next = n->Next();
            mivResult result = 0;
            qelNode* const r = ApplyPass(tree, pass, n, result, failNode);
            ++taken;
            if (!pending_.empty()) LoseNesting();
            if (result != 0) return result;
            if (r == nullptr) break;
            passed = nullptr;
            if (next != nullptr && (r == next || r->Prev() == next)) {
                if (next->GetType() == 4) {
                    // A typed command stepped past leaves the walk in XMIV
                    // whatever it says: the walk goes on from there.
                    walkFrom = r->Next();
                    walkOn = true;
                    return walk.template operator()<3>();
                }
                passed = next;
            }
            if (removed_.size() >= kFreeRemovedAt) FreeRemoved();
        }
        // The walk steps on each node at most once (and the nodes it takes),
        // far fewer steps than any budget: this count stands for its steps
        // in the sums that are compared with budgets.
        assert(nodeCount_ + taken < budget);
        budget -= nodeCount_ + taken;
        return 0;
    }
    if (pass >= 3 && pass <= 26)
        return commands ? walk.template operator()<3>() : walk.template operator()<3, false>();
    if (pass == 27 || pass == 28)
        return commands ? walk.template operator()<27>() : walk.template operator()<27, false>();
    markers_.clear();
    markersGathered_ = currentTree_ == &tree;
    const mivResult result = commands ? walk.template operator()<29>() : walk.template operator()<29, false>();
    if (result != 0) markersGathered_ = false;
    return result;
}

void mivTranslator::NoteMarker(qelNode* marker) {
    if (!markersGathered_) return;
    // A tree of very many markers is walked for them instead (the list's
    // room stays small).
    if (markers_.size() >= kMarkersGathered) {
        markersGathered_ = false;
        markers_.clear();
        return;
    }
    markers_.push_back(marker);
}

void mivTranslator::PassOverUnchanged(qelNodeList& tree) {
#ifndef NDEBUG
    // The walk itself, which must take the same steps and leave the tree.
    const uint64_t nodes = nodeCount_;
    const bool nests = nestsAfterPass_;
    qelNode* failNode = nullptr;
    const mivResult result = RunPass(tree, 2, failNode);
    assert(result == 0 && nodeCount_ == nodes && removed_.empty());
    assert(lastPassSteps_ == nodes - firstWalk_.offNodes);
    nestsAfterPass_ = nests;
#endif
    // What RunPass leaves after a walk whose steps took every node of XMIV
    // stretches and left each as it was (the search position a walk leaves
    // is set again before anything reads it).
    const bool nesting = (options & kCountedLinks) == 0 && currentTree_ == &tree;
    nestsAfterPass_ = nesting && nestsAfterPass_;
    LoseNesting();
    lastPassSteps_ = nodeCount_ - firstWalk_.offNodes;
}

mivResult mivTranslator::CheckBrackets(qelNodeList& tree, qelNode*& failNode) {
#ifdef NDEBUG
    // A group of statements read whole had its brackets checked as its
    // nodes were read (below: what the walks find).
    if (BracketsOfGroup()) return 0;
#endif
    return CheckBracketsByWalks(tree, failNode);
}

mivResult mivTranslator::CheckBracketsByWalks(qelNodeList& tree, qelNode*& failNode) {
    static constexpr uint16_t kCodes[3] = {35, 36, 37};
    // One walk pairs the brackets (a stack per code), finds whether they
    // nest properly together (the linear "L" of the first pass needs that;
    // see LinkPending), checks the depth and counts the nodes (the passes
    // keep the count as they edit, nodeCount_). The pairs are linked after
    // the walk, and only when every closer found its opener and every
    // opener its closer: a mismatch takes the list's own pairing, which
    // names the failing node and leaves the links it leaves, with the
    // translator's facts of the tree as they were. A group of statements
    // had all that found as its nodes were read (debug builds walk as well
    // and compare).
#ifndef NDEBUG
    const bool fromGroup = BracketsOfGroup();
    const bool groupXmiv = treeHasXmiv_, groupMarkers = markersPossible_, groupNests = nestsAfterPass_;
    const uint64_t groupNodes = nodeCount_;
#endif
    std::vector<qelNode*> openOfCode[3];
    std::vector<std::pair<qelNode*, qelNode*>> pairs;
    int32_t depth = 0;
    // While the brackets nest properly, the open ones of every code
    // together, innermost last.
    std::vector<const qelNode*> open;
    bool nests = true;
    bool unmatched = false;
    qelNode* tooDeep = nullptr;
    uint64_t count = 0;
    bool hasXmiv = startsInXmiv_;
    bool markers = false;
    bool blockOpeners = false;
    const qelNodeBase* const tail = TailOf(tree);
    for (qelNode* n = tree.First(); n != nullptr; n = NextUpTo(n, tail)) {
        uint16_t t = n->GetType();
        // Most nodes are neither brackets nor markers nor typed commands:
        // they are only counted, in a loop of their own.
        while (static_cast<uint16_t>(t - 35) > 2 && t != 100 && t != 4) {
            ++count;
            n = NextUpTo(n, tail);
            if (n == nullptr) break;
            t = n->GetType();
        }
        if (n == nullptr) break;
        ++count;
        if (t < 35 || t > 37) {
            if (t == 100) {
                nests = false;
                markers = true;
            } else if (t == 4 && !hasXmiv) {
                hasXmiv = Tok(n)->TextView() == u"@@XMIV-V1@@"sv;
            }
            continue;
        }
        const intptr_t v = n->GetValue();
        if (v == 1) {
            openOfCode[t - 35].push_back(n);
            if (t == 36) blockOpeners = true;
            if (++depth > kMaxNesting && tooDeep == nullptr) tooDeep = n;
            if (nests) open.push_back(n);
            continue;
        }
        --depth;
        if (v != 2) {
            nests = false;
            continue;
        }
        if (openOfCode[t - 35].empty()) {
            unmatched = true;
            nests = false;
            continue;
        }
        qelNode* opener = openOfCode[t - 35].back();
        openOfCode[t - 35].pop_back();
        assert(!fromGroup || (n->GetBackwardPartner() == opener && opener->GetForwardPartner() == n));
        pairs.emplace_back(opener, n);
        // While they nest, the innermost open bracket of any code is the
        // innermost of its own: the pair closes it exactly when it is of
        // this code.
        if (nests) {
            if (open.empty() || open.back()->GetType() != t) {
                nests = false;
            } else {
                assert(open.back() == opener);
                open.pop_back();
            }
        }
    }
    if (unmatched || !openOfCode[0].empty() || !openOfCode[1].empty() || !openOfCode[2].empty()) {
#ifdef NDEBUG
        if (!bracketsBalanced_)
#endif
        {
            assert(!bracketsBalanced_);
            if (qelNode* failed = tree.PairNodesOfTypes(kCodes, 1, 2)) {
                failNode = failed;
                return mivRC::MISMATCHED_BRAKS;
            }
        }
    }
    for (const auto& [opener, closer] : pairs) {
        closer->SetBackwardPartner(opener);
        opener->SetForwardPartner(closer);
    }
    treeHasXmiv_ = hasXmiv;
    markersPossible_ = markers;
    blockOpeners_ = blockOpeners;
    if (tooDeep != nullptr) {
        assert(!fromGroup);
        failNode = tooDeep;
        return mivRC::BAD_SYNTAX;
    }
    nestsAfterPass_ = nests && open.empty();
    nodeCount_ = count;
#ifndef NDEBUG
    assert(!fromGroup || (treeHasXmiv_ == groupXmiv && markersPossible_ == groupMarkers &&
                          nestsAfterPass_ == groupNests && nodeCount_ == groupNodes));
#endif
    return 0;
}

uint64_t mivTranslator::CountNodes(const qelNodeList& tree) {
    uint64_t count = 0;
    for (const qelNode* n = tree.First(); n != nullptr; n = n->Next()) ++count;
    return count;
}

bool mivTranslator::PrepStep(qelNode* at) {
    if (prepSteps_ == 0) return false;
    if (--prepSteps_ == 0) {
        prepStopNode_ = at;
        return false;
    }
    return true;
}

mivResult mivTranslator::CleanUp(qelNodeList& tree, qelNode*& failNode) {
    // The markers go as the walk passes them (nothing links to a removed
    // one, and the walk holds only the node after it), so that their room
    // serves the nodes statement preparation makes. A tree that had none
    // and that no pass or hook edited (MIV text) is not walked for them.
    // Pass 29, the last one, gathered them as it went over the tree and
    // edited nothing: they go in the same order without a walk.
    if (markersGathered_ && markersPossible_) {
#ifndef NDEBUG
        size_t k = 0;
        for (const qelNode* n = tree.First(); n != nullptr; n = n->Next())
            if (n->GetType() == 100) assert(k < markers_.size() && markers_[k++] == n);
        assert(k == markers_.size());
#endif
        for (qelNode* marker : markers_) {
            RemoveNode(marker);
            if (removed_.size() >= kFreeRemovedAt) FreeRemoved();
        }
    } else {
        const qelNodeBase* const tail = TailOf(tree);
        for (qelNode* n = markersPossible_ ? tree.First() : nullptr; n != nullptr;) {
            qelNode* next = NextUpTo(n, tail);
            if (n->GetType() == 100) {
                RemoveNode(n);
                if (removed_.size() >= kFreeRemovedAt) FreeRemoved();
            }
            n = next;
        }
    }
    markers_.clear();
    markersGathered_ = false;
    FreeRemoved();
    // Blocks and sequences whose brackets cross (a "[" closed inside a "{"
    // that it opened) make the preparation come back to items it has
    // prepared already, each crossing doubling the visits: the steps are
    // bounded by a multiple of the tree's size, which properly nested
    // brackets never come near (each item is prepared once).
    const uint64_t prepBudget = 1024 + 16 * nodeCount_;
    lastPrepNodes_ = nodeCount_;
    prepSteps_ = prepBudget;
    prepStopNode_ = nullptr;
    // Without a pass or hook run since the bracket check (which would have
    // made markers possible), a tree that then held no "{" holds none now.
    const bool blocksPossible = markersPossible_ || blockOpeners_;
    for (qelNode* n = blocksPossible ? tree.First() : nullptr; n != nullptr && prepSteps_ != 0; n = n->Next()) {
        if (!IsCode(n, 36, 1)) continue;
        const qelNode* next = n->Next();
        if (next != nullptr && (next->GetType() == 38 || next->GetType() == 39)) continue;
        n = SeparateStatements(n);
        // What a prepared block removed goes before the next block makes
        // its nodes: only the block's closer (still in the tree) is held,
        // and the node where the steps ran out, once they have.
        if (removed_.size() >= kFreeRemovedAt && prepSteps_ != 0 && n->IsLinked()) FreeRemoved();
    }
    mivResult result = 0;
    if (prepSteps_ == 0) {
        // The error names the nearest node at or before the stop that came
        // from the text (nodes the passes made may have no length).
        failNode = prepStopNode_;
        for (qelNode* n = prepStopNode_; n != nullptr; n = n->Prev()) {
            if (Tok(n)->Length() > 0) {
                failNode = n;
                break;
            }
        }
        result = mivRC::BAD_SYNTAX;
    }
    lastPrepSteps_ = prepBudget - prepSteps_;
    prepSteps_ = kUnboundedPrep;
    prepStopNode_ = nullptr;
    // A group of statements goes to the compact form, which reads no
    // partner links, and its nodes are deleted right after: their links
    // are left as they are.
    if (groups_ == nullptr) {
        const qelNodeBase* const lastTail = TailOf(tree);
        for (qelNode* n = tree.First(); n != nullptr; n = NextUpTo(n, lastTail)) n->ResetPartners();
    }
    tree.SetSearchPosition(nullptr);
    return result;
}

mivResult mivTranslator::CheckHook(qelNodeList& tree) {
    (void)tree;
    return 0;
}

mivResult mivTranslator::Translate(mivParseList* list, const char16_t* text, mivDefinitions& defs) {
    if (list == nullptr) return mivRC::GENERAL_ERR;
    if (GroupsApply(*list)) return TranslateInGroups(*list, text, defs);
    mivParseList& tree = *list;
    currentTree_ = &tree;
    mivResult result = 0;
    if ((options & kTreeFilled) == 0) {
        struct Runs {
            mivParseList*& slot;
            ~Runs() { slot = nullptr; }
        } runs{literalRunList_};
        if (LiteralRunsApply(tree)) literalRunList_ = &tree;
        result = mivCompileContext::CompileText(list, text, defs);
        literalRunList_ = nullptr;
        if (tokenTextOwner_ != nullptr && tokenTextOwner_->GetText() == text) {
            tokenTextOwner_->Free();
            tokenTextOwner_ = nullptr;
        }
        if (result != 0) {
            currentTree_ = nullptr;
            FreeRemoved();
            return result;
        }
    }
    if (tree.holdsLiteralRuns) SettleLiteralRuns(tree);
    qelNode* failNode = nullptr;
    nestsAfterPass_ = false;
    result = CheckBrackets(tree, failNode);
    // A pass that would find nothing to rewrite is left out: passes 3 to 26
    // look for names of a few words each, which no pass makes (their
    // templates add brackets, markers and keyword nodes only), and passes 27
    // and 28 for keyword nodes. Each pass's removed nodes go when it ends.
    // A tree without XMIV stretches (MIV text) gives every pass nothing to
    // do at all.
    // (The bracket check's walk noted whether the tree has one, and whether
    // it holds grouping markers already.)
    const bool xmiv = result == 0 && treeHasXmiv_;
    uint32_t wordPasses = 0;
    keywordsMade_ = false;
    firstWalk_ = FirstWalk{};
    bool firstWalkServes = false;
    markersGathered_ = false;
    if (result != 0) nestsAfterPass_ = false;
    for (int32_t pass = 1; pass <= 29 && result == 0; ++pass) {
        if (pass == 27 && (options & kSkipArgumentChecks) != 0) continue;
        if (pass == 3 && xmiv) {
            // The walk of pass 1 looked at every name and keyword node that
            // pass 2 left (it makes none).
            if (firstWalkServes) {
                wordPasses = firstWalk_.words;
                if (firstWalk_.keywords) keywordsMade_ = true;
                assert(wordPasses == ScanWordPasses(tree));
                // (Not where a hook sees the tree after pass 26.)
                if (!words_.empty() && (options & kCallCheckHook) == 0 && currentTree_ == &tree) IndexWords();
            } else {
                wordPasses = ScanWordPasses(tree);
            }
        }
        const bool idle = !xmiv ||
                          (pass >= 3 && pass <= 26 && (wordPasses & (uint32_t{1} << pass)) == 0) ||
                          ((pass == 27 || pass == 28) && !keywordsMade_ &&
                           (options & kCallCheckHook) == 0);
        if (!idle) {
            markersPossible_ = true;
            const uint64_t nodes = nodeCount_;
            if (pass == 2 && firstWalk_.valid && !firstWalk_.pathMayAct) {
                // Pass 2 would take no step that edits: its walk is left out.
                PassOverUnchanged(tree);
                firstWalkServes = true;
            } else {
                result = RunPass(tree, pass, failNode);
                // Pass 2 puts in "{", ";" and "}" only: the names and keyword
                // nodes the walk of pass 1 found are still the tree's.
                if (pass == 2) firstWalkServes = firstWalk_.valid;
            }
            if (groups_ != nullptr) TallyPass(pass, nodes);
            if (result == 0) FreeRemoved();
        }
        if (pass == 26) wordsIndexed_ = false;
        if (result == 0 && pass == 26 && (options & kCallCheckHook) != 0) {
            nestsAfterPass_ = false;  // the hook may edit the tree
            markersPossible_ = true;
            result = CheckHook(tree);
            nodeCount_ = CountNodes(tree);
        }
    }
    wordsIndexed_ = false;
    if (result == 0) result = CleanUp(tree, failNode);
    if (result != 0 && failNode != nullptr) {
        const auto* tok = static_cast<const mivParseNode*>(failNode);
        SetErrorPosition(tok->offset, tok->Length());
    }
    currentTree_ = nullptr;
    FreeRemoved();
    return result;
}
