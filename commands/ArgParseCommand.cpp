// 190: the keyword-argument parser for scripts. Mode 1 parses an argument
// text against a main syntax and named sub-syntaxes and pushes the result
// as nested sequences (then INT -1), or the parser's error lines (then
// INT 0); mode 2 pushes the usage text of the syntaxes; other modes do
// nothing. Parse errors are data for the script, not result codes.
//
// Result as objects: a SEQ with one SEQ per keyword group in the parser's
// order, each holding the keyword (STR) and then the values: a STR, or for
// a value that a sub-syntax parsed, a SEQ of the same form. Nesting is
// bounded by the parser (qelNamedArgParser::kMaxNesting).
#include "commands/AppInterpreter.h"
#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/ArgParser.h"

namespace {

// The syntax list and the optional arguments that set up the parser.
struct ParserSetup {
    bool haveSpecial = false;
    plat::String special;
    bool haveOptions = false;
    int32_t options = 0;
    mivObject syntaxList;
};

[[nodiscard]] mivResult PopOptionalText(mivObjectStack& stack, bool& given, plat::String& out) {
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS || type != mivType::STR) return rc;
    mivObject object;
    rc = stack.Pop(object);
    if (rc != mivRC::SUCCESS) return rc;
    given = true;
    out = object.GetString();
    return mivRC::SUCCESS;
}

// Options, special characters and the syntaxes into a fresh parser.
[[nodiscard]] mivResult SetUp(qelNamedArgParser& parser, const ParserSetup& setup) {
    const mivSequence* list = setup.syntaxList.GetSequence();
    if (list == nullptr || list->GetCount() == 0) return mivRC::FEW_SEQ_ELMS;
    const mivObject* main = list->At(0);
    if (main->GetType() != mivType::STR) return mivRC::BAD_OBJ_TYPE;
    for (int32_t i = 1; i < list->GetCount(); ++i) {
        if (list->At(i)->GetType() != mivType::STR) return mivRC::BAD_OBJ_TYPE;
    }
    if (setup.haveOptions) parser.flags = static_cast<uint32_t>(setup.options);
    if (setup.haveSpecial && !setup.special.IsEmpty()) {
        // Position by position; "0" keeps that position's default.
        const plat::String& s = setup.special;
        if (s.GetLength() > 0 && s[0] != u'0') parser.itemSeparators = plat::String(s[0], 1);
        if (s.GetLength() > 1 && s[1] != u'0') parser.valueSeparator = s[1];
        if (s.GetLength() > 2 && s[2] != u'0') parser.usageSeparator = plat::String(s[2], 1);
    }
    parser.syntax = main->GetString();
    for (int32_t i = 1; i < list->GetCount(); ++i) {
        plat::String name;
        plat::String syntax;
        parser.SplitSyntaxRef(name, syntax, list->At(i)->GetString());
        parser.AddSyntax(name, syntax);
    }
    return mivRC::SUCCESS;
}

// One result block as objects (see the file comment).
void BlockToSequence(qelNamedArgParser& parser, qelArgEntry* block, mivObject& out) {
    mivMakeSequence(out);
    if (block == nullptr) return;
    for (qelArgEntry* entry = block; *entry != nullptr; ++entry) {
        mivObject group;
        mivMakeSequence(group);
        for (char16_t** item = *entry; *item != nullptr; ++item) {
            mivObject element;
            // The keyword is never a nested block; values may be.
            if (item != *entry && parser.IsOwnText(*item)) {
                BlockToSequence(parser, reinterpret_cast<qelArgEntry*>(*item), element);
            } else {
                element.SetString(mivCreate::STR, plat::String(*item));
            }
            group.GetSequence()->MoveIn(element);
        }
        out.GetSequence()->MoveIn(group);
    }
}

[[nodiscard]] mivResult PopSetup(mivObjectStack& stack, ParserSetup& setup, bool withOptions) {
    mivResult rc = PopOptionalText(stack, setup.haveSpecial, setup.special);
    if (rc == mivRC::SUCCESS && withOptions) {
        uint8_t type = 0;
        rc = mivPeekType(stack, type);
        if (rc == mivRC::SUCCESS && type == mivType::INT) {
            setup.haveOptions = true;
            rc = mivPopInt(stack, setup.options);
        }
    }
    if (rc == mivRC::SUCCESS) rc = mivPopTyped(stack, setup.syntaxList, mivType::SEQ);
    return rc;
}

}  // namespace

// 190: mode 1: [STR text] [SEQ syntaxes] [INT options]? [STR special]? [INT 1]
//              -> SEQ result, INT -1; or SEQ of STR error lines, INT 0
//      mode 2: [SEQ syntaxes] [STR special]? [INT 2] -> STR usage
[[nodiscard]] mivResult mivCmdParseArguments(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t mode = 0;
    mivResult rc = mivPopInt(stack, mode);
    if (rc != mivRC::SUCCESS) return rc;
    if (mode != 1 && mode != 2) return mivRC::SUCCESS;

    ParserSetup setup;
    rc = PopSetup(stack, setup, mode == 1);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject text;
    if (mode == 1) {
        rc = mivPopTyped(stack, text, mivType::STR);
        if (rc != mivRC::SUCCESS) return rc;
    }
    qelNamedArgParser parser;
    rc = SetUp(parser, setup);
    if (rc != mivRC::SUCCESS) return rc;

    if (mode == 2) return mivPushString(stack, parser.GetAllUsage());

    parser.argumentText = text.GetString();
    qelArgEntry* block = parser.Parse();
    mivObject result;
    if (block == nullptr) {
        mivMakeSequence(result);
        for (int32_t i = 0; i < parser.allErrors.GetCount(); ++i) {
            mivObject line;
            line.SetString(mivCreate::STR, parser.allErrors.GetString(i));
            result.GetSequence()->MoveIn(line);
        }
        rc = stack.Push(result);
        return rc == mivRC::SUCCESS ? mivPushInt(stack, 0) : rc;
    }
    BlockToSequence(parser, block, result);
    rc = stack.Push(result);
    return rc == mivRC::SUCCESS ? mivPushInt(stack, -1) : rc;
}
