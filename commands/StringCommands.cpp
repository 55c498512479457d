// String positions, substrings and editing: 110 substring (simple and list
// forms), 111 overwrite (simple and list forms), 114 insert, 115 cut,
// 116 length in units, 133 character span, 134 character count.
//
// Positions and counts are UTF-16 units from 0 unless said otherwise. The
// editing commands change the STR on top of the stack in place (texts are
// shared copy-on-write, so other holders keep the old text). A cut that
// would split a surrogate pair gives BAD_OBJ_VAL.
//
// Counts below 0 (defined here, nothing is ever duplicated):
//   110, 115   a count of 0 or below cuts nothing: the empty text;
//   111        a count below 0 removes nothing: the replacement is inserted
//              at the position.
#include <cstdint>
#include <vector>

#include "commands/Chars.h"
#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "foundation/StringOps.h"

namespace {


// Longest text an edit may build (units); longer results are refused with
// BAD_OBJ_VAL instead of claiming gigabytes for padding.
constexpr int64_t kMaxTextUnits = 0x10000000;

// The run of at most c units from unit p of the text: empty for p < 0, p at
// or past the end, or c of 0 or below; a run reaching past the end stops
// there. `first` and `length` receive the run.
void CutRun(std::u16string_view text, int32_t p, int32_t c, int32_t& first, int32_t& length) {
    const int64_t size = static_cast<int64_t>(text.size());
    first = 0;
    length = 0;
    if (p < 0 || p >= size || c <= 0) return;
    first = p;
    const int64_t rest = size - p;
    length = static_cast<int32_t>(c < rest ? c : rest);
}

// The cut as a text; BAD_OBJ_VAL when it would split a surrogate pair.
[[nodiscard]] mivResult CutText(const plat::String& text, int32_t p, int32_t c, plat::String& out) {
    int32_t first = 0;
    int32_t length = 0;
    CutRun(text.View(), p, c, first, length);
    const std::u16string_view run = text.View().substr(static_cast<size_t>(first),
                                                       static_cast<size_t>(length));
    if (!mivIsValidText(run)) return mivRC::BAD_OBJ_VAL;
    out = length == text.GetLength() ? text : plat::String(run);
    return mivRC::SUCCESS;
}

// A pair {position, count} of a span list.
[[nodiscard]] mivResult ReadPair(const mivObject& entry, int32_t& first, int32_t& second) {
    if (entry.GetType() != mivType::SEQ || entry.GetSequence() == nullptr)
        return mivRC::BAD_OBJ_TYPE;
    const mivSequence& pair = *entry.GetSequence();
    const mivObject* a = pair.At(0);
    const mivObject* b = pair.At(1);
    if (a == nullptr || b == nullptr) return mivRC::FEW_SEQ_ELMS;
    if (a->GetType() != mivType::INT || b->GetType() != mivType::INT) return mivRC::BAD_OBJ_TYPE;
    first = a->GetInt();
    second = b->GetInt();
    return mivRC::SUCCESS;
}

// One pair of the list form of 110 as a STR appended to `out`; an empty
// pair gives the empty text, a negative position counts as 0.
[[nodiscard]] mivResult CutPair(const plat::String& text, const mivObject& entry, mivSequence& out) {
    if (entry.GetType() != mivType::SEQ || entry.GetSequence() == nullptr)
        return mivRC::BAD_OBJ_TYPE;
    plat::String piece;
    if (entry.GetSequence()->GetCount() > 0) {
        int32_t p = 0;
        int32_t c = 0;
        mivResult rc = ReadPair(entry, p, c);
        if (rc != mivRC::SUCCESS) return rc;
        if ((rc = CutText(text, p < 0 ? 0 : p, c, piece)) != mivRC::SUCCESS) return rc;
    }
    mivObject object;
    object.SetString(mivCreate::STR, piece);
    out.MoveIn(object);
    return mivRC::SUCCESS;
}

int32_t SubstringList(mivObjectStack& stack) {
    mivObject spans;
    mivResult rc = stack.Pop(spans);
    if (rc != mivRC::SUCCESS) return rc;
    const mivSequence& list = *spans.GetSequence();
    const int32_t count = list.GetCount();
    mivObject result;
    result.Set(mivCreate::SEQ, mivValue(static_cast<uint32_t>(count)));
    if (count == 0) return stack.Push(result);

    mivObject source;
    if ((rc = mivPopTyped(stack, source, mivType::STR)) != mivRC::SUCCESS) return rc;
    const plat::String& text = source.GetString();

    // The first entry tells flat pairs from groups of pairs.
    const mivObject& first = *list.At(0);
    if (first.GetType() != mivType::SEQ || first.GetSequence() == nullptr)
        return mivRC::BAD_OBJ_TYPE;
    const mivObject* lead = first.GetSequence()->At(0);
    bool grouped = false;
    if (lead != nullptr) {
        if (lead->GetType() == mivType::SEQ)
            grouped = true;
        else if (lead->GetType() != mivType::INT)
            return mivRC::BAD_OBJ_TYPE;
    }

    mivSequence& out = *result.GetSequence();
    for (int32_t i = 0; i < count; ++i) {
        const mivObject& entry = *list.At(i);
        if (!grouped) {
            if ((rc = CutPair(text, entry, out)) != mivRC::SUCCESS) return rc;
            continue;
        }
        if (entry.GetType() != mivType::SEQ || entry.GetSequence() == nullptr)
            return mivRC::BAD_OBJ_TYPE;
        const mivSequence& group = *entry.GetSequence();
        const int32_t pairs = group.GetCount();
        mivObject pieces;
        pieces.Set(mivCreate::SEQ, mivValue(static_cast<uint32_t>(pairs)));
        for (int32_t j = 0; j < pairs; ++j) {
            if ((rc = CutPair(text, *group.At(j), *pieces.GetSequence())) != mivRC::SUCCESS)
                return rc;
        }
        out.MoveIn(pieces);
    }
    return stack.Push(result);
}

// The check after an edit in place: a text left with a lone surrogate is
// dropped from the stack and the result is BAD_OBJ_VAL.
int32_t CheckEdited(mivObjectStack& stack, const mivObject& top) {
    if (mivIsValidText(top.GetString().View())) return mivRC::SUCCESS;
    const mivResult rc = stack.Drop();
    return rc != mivRC::SUCCESS ? rc : mivRC::BAD_OBJ_VAL;
}

int32_t OverwriteList(mivObjectStack& stack) {
    mivObject spans;
    mivResult rc = stack.Pop(spans);
    if (rc != mivRC::SUCCESS) return rc;
    const mivSequence& list = *spans.GetSequence();
    const int32_t count = list.GetCount();
    if (count == 0) return stack.Drop();

    uint8_t type = 0;
    if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    mivObject replacement;
    if (type != mivType::STR && type != mivType::SEQ) return mivRC::BAD_OBJ_TYPE;
    if ((rc = stack.Pop(replacement)) != mivRC::SUCCESS) return rc;
    std::vector<std::u16string_view> texts;
    if (type == mivType::SEQ) {
        const mivSequence& items = *replacement.GetSequence();
        texts.reserve(static_cast<size_t>(items.GetCount()));
        for (int32_t i = 0; i < items.GetCount(); ++i) {
            const mivObject& item = *items.At(i);
            if (item.GetType() != mivType::STR) return mivRC::BAD_OBJ_TYPE;
            texts.push_back(item.GetString().View());
        }
    }
    mivObject* top = nullptr;
    if ((rc = mivTopText(stack, top)) != mivRC::SUCCESS) return rc;
    const std::u16string_view text = top->GetString().View();
    const int64_t size = static_cast<int64_t>(text.size());

    // Spans in units of the text before the change: ascending, without
    // overlap, inside the text, one replacement each (or one for all);
    // anything else is refused with the text unchanged.
    if (type == mivType::SEQ && static_cast<int64_t>(texts.size()) != count)
        return mivRC::BAD_OBJ_VAL;
    std::vector<int32_t> offsets(static_cast<size_t>(count));
    std::vector<int32_t> lengths(static_cast<size_t>(count));
    int64_t previousEnd = 0;
    int64_t total = size;
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 0;
        int32_t length = 0;
        if ((rc = ReadPair(*list.At(i), offset, length)) != mivRC::SUCCESS) return rc;
        if (offset < previousEnd || length < 0 || static_cast<int64_t>(offset) + length > size)
            return mivRC::BAD_OBJ_VAL;
        previousEnd = static_cast<int64_t>(offset) + length;
        offsets[static_cast<size_t>(i)] = offset;
        lengths[static_cast<size_t>(i)] = length;
        const std::u16string_view with =
            type == mivType::SEQ ? texts[static_cast<size_t>(i)] : replacement.GetString().View();
        total += static_cast<int64_t>(with.size()) - length;
    }
    if (total > kMaxTextUnits) return mivRC::BAD_OBJ_VAL;

    // One pass over the text.
    std::u16string built;
    built.reserve(static_cast<size_t>(total));
    size_t position = 0;
    for (int32_t i = 0; i < count; ++i) {
        const size_t offset = static_cast<size_t>(offsets[static_cast<size_t>(i)]);
        built.append(text.substr(position, offset - position));
        built.append(type == mivType::SEQ ? texts[static_cast<size_t>(i)]
                                          : replacement.GetString().View());
        position = offset + static_cast<size_t>(lengths[static_cast<size_t>(i)]);
    }
    built.append(text.substr(position));
    top->GetString() = plat::String(std::u16string_view(built));
    return CheckEdited(stack, *top);
}

}  // namespace

[[nodiscard]] mivResult mivCmdStrSubstring(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    if (type == mivType::SEQ) return SubstringList(stack);

    int32_t p = 0;
    if ((rc = mivPopInt(stack, p)) != mivRC::SUCCESS) return rc;
    int32_t c = 1;
    if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    if (type == mivType::INT) {
        if ((rc = mivPopInt(stack, c)) != mivRC::SUCCESS) return rc;
    } else if (type != mivType::STR) {
        return mivRC::BAD_OBJ_TYPE;
    }
    mivObject* top = nullptr;
    if ((rc = mivTopText(stack, top)) != mivRC::SUCCESS) return rc;
    plat::String piece;
    if ((rc = CutText(top->GetString(), p, c, piece)) != mivRC::SUCCESS) return rc;
    return mivPushString(stack, piece);
}

[[nodiscard]] mivResult mivCmdStrOverwrite(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    if (type == mivType::SEQ) return OverwriteList(stack);

    int32_t p = 0;
    if ((rc = mivPopInt(stack, p)) != mivRC::SUCCESS) return rc;
    if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    int32_t c = 0;
    mivObject replacement;
    if (type == mivType::INT) {
        if ((rc = mivPopInt(stack, c)) != mivRC::SUCCESS) return rc;
        if ((rc = mivPopTyped(stack, replacement, mivType::STR)) != mivRC::SUCCESS) return rc;
    } else if (type == mivType::STR) {
        if ((rc = stack.Pop(replacement)) != mivRC::SUCCESS) return rc;
        c = replacement.GetString().GetLength();
    } else {
        return mivRC::BAD_OBJ_TYPE;
    }
    mivObject* top = nullptr;
    if ((rc = mivTopText(stack, top)) != mivRC::SUCCESS) return rc;
    plat::String& text = top->GetString();
    if (p < 0 || p >= text.GetLength()) return mivRC::SUCCESS;
    const int64_t removed = c < 0 ? 0 : (c < text.GetLength() - p ? c : text.GetLength() - p);
    if (static_cast<int64_t>(text.GetLength()) - removed + replacement.GetString().GetLength() >
        kMaxTextUnits)
        return mivRC::BAD_OBJ_VAL;
    qelStringOverwrite(text, p, c, replacement.GetString());
    return CheckEdited(stack, *top);
}

[[nodiscard]] mivResult mivCmdStrInsert(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    uint8_t type = 0;
    mivResult rc = mivPeekType(stack, type);
    if (rc != mivRC::SUCCESS) return rc;
    // An empty pad text gives the default pad, a blank.
    char16_t pad = u' ';
    if (type == mivType::STR) {
        mivObject padText;
        if ((rc = stack.Pop(padText)) != mivRC::SUCCESS) return rc;
        if (!padText.GetString().IsEmpty()) pad = padText.GetString()[0];
    } else if (type != mivType::INT) {
        return mivRC::BAD_OBJ_TYPE;
    }
    int32_t w = 0;
    if ((rc = mivPopInt(stack, w)) != mivRC::SUCCESS) return rc;
    if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    int32_t index = 0;
    int32_t width = -1;
    mivObject insert;
    if (type == mivType::INT) {
        if ((rc = mivPopInt(stack, index)) != mivRC::SUCCESS) return rc;
        if ((rc = mivPopTyped(stack, insert, mivType::STR)) != mivRC::SUCCESS) return rc;
        width = w;
    } else if (type == mivType::STR) {
        if ((rc = stack.Pop(insert)) != mivRC::SUCCESS) return rc;
        index = w;
    } else {
        return mivRC::BAD_OBJ_TYPE;
    }
    mivObject* top = nullptr;
    if ((rc = mivTopText(stack, top)) != mivRC::SUCCESS) return rc;
    plat::String& text = top->GetString();
    if (index < 0) return mivRC::SUCCESS;
    const int64_t inserted = width == -1 ? insert.GetString().GetLength() : (width < 0 ? 0 : width);
    const int64_t base = index > text.GetLength() ? index : text.GetLength();
    if (base + inserted > kMaxTextUnits) return mivRC::BAD_OBJ_VAL;
    qelStringInsert(text, insert.GetString(), index, width, pad);
    return CheckEdited(stack, *top);
}

[[nodiscard]] mivResult mivCmdStrCut(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t p = 0;
    int32_t c = 0;
    mivResult rc = mivPopInt(stack, p);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, c);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject* top = nullptr;
    if ((rc = mivTopText(stack, top)) != mivRC::SUCCESS) return rc;
    plat::String& text = top->GetString();
    int32_t first = 0;
    int32_t length = 0;
    CutRun(text.View(), p, c, first, length);
    plat::String piece;
    if ((rc = CutText(text, p, c, piece)) != mivRC::SUCCESS) return rc;
    if (length > 0) qelStringDelete(text, first, length);
    return mivPushString(stack, piece);
}

[[nodiscard]] mivResult mivCmdStrLength(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject* top = nullptr;
    const mivResult rc = mivTopText(stack, top);
    if (rc != mivRC::SUCCESS) return rc;
    return mivPushInt(stack, top->GetString().GetLength());
}

[[nodiscard]] mivResult mivCmdStrCharSpan(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t x = 0;
    mivResult rc = mivPopInt(stack, x);
    if (rc != mivRC::SUCCESS) return rc;
    uint8_t type = 0;
    if ((rc = mivPeekType(stack, type)) != mivRC::SUCCESS) return rc;
    int32_t start = 0;
    int32_t n = x;
    if (type == mivType::INT) {
        start = x;
        if ((rc = mivPopInt(stack, n)) != mivRC::SUCCESS) return rc;
        if (n < -1) return mivRC::BAD_OBJ_VAL;
    } else if (type != mivType::STR) {
        return mivRC::BAD_OBJ_TYPE;
    }
    mivObject text;
    if ((rc = mivPopTyped(stack, text, mivType::STR)) != mivRC::SUCCESS) return rc;
    const std::u16string_view view = text.GetString().View();
    int32_t units = 0;
    if ((rc = mivCharSpan(units, start, n, view)) != mivRC::SUCCESS) return rc;
    int32_t begin = 0;
    if (start < 0) {
        // Where the counted characters begin: -start characters from unit 0
        // (the smallest integer has no positive counterpart; walking to the
        // end is the same for it).
        const int32_t lead = start == INT32_MIN ? -1 : -start;
        if ((rc = mivCharSpan(begin, 0, lead, view)) != mivRC::SUCCESS) return rc;
    }
    if ((rc = stack.Push(text)) != mivRC::SUCCESS) return rc;
    if ((rc = mivPushInt(stack, units)) != mivRC::SUCCESS) return rc;
    if (start < 0) rc = mivPushInt(stack, begin);
    return rc;
}

namespace {

// Command 134's general run: the text popped, counted and pushed back (the
// debugger sees both), then its count.
[[gnu::noinline]] mivResult CountCharsGeneral(mivObjectStack& stack) {
    mivObject text;
    mivResult rc = mivPopTyped(stack, text, mivType::STR);
    if (rc != mivRC::SUCCESS) return rc;
    const int32_t count = mivCountChars(text.GetString());
    if ((rc = stack.Push(text)) != mivRC::SUCCESS) return rc;
    return mivPushInt(stack, count);
}

}  // namespace

[[nodiscard]] mivResult mivCmdStrCharCount(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    // A text on top where no debugger is to see it popped and pushed back:
    // counted where it lies (the same text, its note of plain units kept
    // the same way; the stack's count of changes as the pop and the push
    // leave it), the count pushed above it.
    if (const mivObject* top = stack.InPlaceRun(1); top != nullptr && top->GetType() == mivType::STR) {
        const int32_t count = mivCountChars(top->GetString());
        stack.NoteTopReplaced();
        return mivPushInt(stack, count);
    }
    return CountCharsGeneral(stack);
}
