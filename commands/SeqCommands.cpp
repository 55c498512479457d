// Sequence commands that run procedures: 70 push a run of elements, 71 map,
// 72 map over pairs, 73 filter, 80 reduce, 81 fold with COMBINE, 82 expand a
// tree depth first, 83 find a row, 84 zip and apply, 85 select rows.
//
// A procedure is run by executing a fresh copy (operator=) of the popped
// procedure object in the interpreter, so the kept object is never
// consumed. The first non-zero code (error or control code) ends a command
// and is returned as it is; what was pushed before stays on the stack.
//
// The procedure may change the very sequence being walked (it can reach it
// through another object sharing it). Each command holds its own reference
// to the sequence, takes the element count once before the loop and reads
// elements by index, stopping early at the current end; an element is
// copied out before the procedure runs.
#include <utility>
#include <vector>

#include "commands/CommandFrame.h"
#include "commands/Commands.h"
#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"

namespace {


// The value of the result mark of commands 70, 71 and 72.
constexpr uint32_t kResultMark = 1;

// Pops the procedure: PROC, CMD, CMDL, and CMDI unless refused.
[[nodiscard]] mivResult PopProcedure(mivObjectStack& stack, mivObject& procedure, bool allowIntrinsic = true) {
    const mivResult rc = stack.Pop(procedure);
    if (rc != mivRC::SUCCESS) return rc;
    switch (procedure.GetType()) {
    case mivType::PROC:
    case mivType::CMD:
    case mivType::CMDL: return mivRC::SUCCESS;
    case mivType::CMDI: return allowIntrinsic ? mivRC::SUCCESS : mivRC::BAD_OBJ_TYPE;
    default: return mivRC::BAD_OBJ_TYPE;
    }
}

bool IsSequenceType(const mivObject& object, bool allowProc) {
    if (object.GetSequence() == nullptr) return false;
    return object.GetType() == mivType::SEQ || (allowProc && object.GetType() == mivType::PROC);
}

// Pops a sequence argument (SEQ, or SEQ or PROC).
[[nodiscard]] mivResult PopSequence(mivObjectStack& stack, mivObject& sequence, bool allowProc) {
    const mivResult rc = stack.Pop(sequence);
    if (rc != mivRC::SUCCESS) return rc;
    return IsSequenceType(sequence, allowProc) ? mivRC::SUCCESS : mivRC::BAD_OBJ_TYPE;
}

// The top object when it is a sequence (SEQ, or SEQ or PROC), referenced
// from the stack top: it stays there, and `holder` keeps it while it is read.
[[nodiscard]] mivResult TopSequence(const mivObjectStack& stack, mivObject& holder, bool allowProc) {
    const mivObject* top = stack.Top();
    if (top == nullptr) return mivRC::EMPTY_STACK;
    if (!IsSequenceType(*top, allowProc)) return mivRC::BAD_OBJ_TYPE;
    holder = *top;
    return mivRC::SUCCESS;
}

// Pops the procedure and then the sequence it is to walk.
[[nodiscard]] mivResult PopProcedureAndSequence(mivObjectStack& stack, mivObject& procedure, mivObject& holder,
                                  bool allowProc) {
    const mivResult rc = PopProcedure(stack, procedure);
    return rc == mivRC::SUCCESS ? PopSequence(stack, holder, allowProc) : rc;
}

// Runs a fresh copy of the procedure.
[[nodiscard]] mivResult Run(const mivObject& procedure, mivAppInterpreter& interpreter) {
    mivObject run;
    run = procedure;
    return run.Execute(interpreter);
}

// Pushes a copy of an object.
[[nodiscard]] mivResult PushCopy(mivObjectStack& stack, const mivObject& object) {
    mivObject copy;
    copy = object;
    return stack.Push(copy);
}

[[nodiscard]] mivResult PushMark(mivObjectStack& stack) {
    mivObject mark;
    mark.Set(mivCreate::MARK, mivValue(kResultMark));
    return stack.Push(mark);
}

// Copies element i of the sequence out, when it still exists.
bool CopyElement(const mivSequence& sequence, int32_t i, mivObject& out) {
    const mivObject* element = sequence.At(i);
    if (element == nullptr) return false;
    out = *element;
    return true;
}

// Gathers the results of commands 71 and 72: everything above the nearest
// result mark becomes a new sequence of the given type (the oldest result
// first); results and mark leave the stack and the sequence is pushed.
[[nodiscard]] mivResult GatherResults(mivObjectStack& stack, uint8_t type) {
    const int32_t d = stack.FindMark(kResultMark);
    mivObject results;
    results.Set(type == mivType::PROC ? mivCreate::PROC : mivCreate::SEQ,
                mivValue(static_cast<uint32_t>(d)));
    mivSequence& list = *results.GetSequence();
    for (int32_t depth = d - 1; depth >= 0; --depth) list.MoveIn(*stack.At(depth));
    stack.Truncate(d + 1);
    return stack.Push(results);
}

// Commands 83 and 85: whether a row (which must be a SEQ) has the key at
// column k (from 1). A column below 1 matches no row.
[[nodiscard]] mivResult RowMatches(const mivObject& row, int32_t column, const mivObject& key, bool& match) {
    match = false;
    if (row.GetType() != mivType::SEQ || row.GetSequence() == nullptr) return mivRC::BAD_OBJ_TYPE;
    if (column < 1) return mivRC::SUCCESS;
    const mivObject* cell = row.GetSequence()->At(column - 1);
    match = cell != nullptr && key.IsEqual(*cell);
    return mivRC::SUCCESS;
}

// Pops the column, the key and (with pop) the table of commands 83 and 85;
// without pop the table is referenced from the stack top.
[[nodiscard]] mivResult PopRowQuery(mivObjectStack& stack, int32_t& column, mivObject& key, mivObject& table,
                      bool pop) {
    mivResult rc = mivPopInt(stack, column);
    if (rc == mivRC::SUCCESS) rc = stack.Pop(key);
    if (rc != mivRC::SUCCESS) return rc;
    return pop ? PopSequence(stack, table, false) : TopSequence(stack, table, false);
}

// Commands 83 and 85: hands each row of the table that has the key at the
// column to `found` (in order) until found answers false; the first row
// that is no SEQ ends the walk with BAD_OBJ_TYPE.
template <class Found>
[[nodiscard]] mivResult WalkMatchingRows(const mivSequence& rows, int32_t column, const mivObject& key,
                           Found&& found) {
    const int32_t count = rows.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const mivObject* row = rows.At(i);
        bool match = false;
        const mivResult rc = RowMatches(*row, column, key, match);
        if (rc != mivRC::SUCCESS) return rc;
        if (match && !found(*row)) break;
    }
    return mivRC::SUCCESS;
}

}  // namespace

[[nodiscard]] mivResult mivCmdSeqPushRange(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t p = 0;
    int32_t c = 0;
    mivResult rc = mivPopInt(stack, p);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, c);
    mivObject holder;
    if (rc == mivRC::SUCCESS) rc = TopSequence(stack, holder, true);
    if (rc != mivRC::SUCCESS) return rc;
    const mivSequence& sequence = *holder.GetSequence();

    if ((rc = PushMark(stack)) != mivRC::SUCCESS) return rc;
    if (p <= 0) return mivRC::SUCCESS;
    // The count compares unsigned: a negative count copies to the end.
    const uint32_t count = static_cast<uint32_t>(c);
    for (uint32_t k = 0; k < count; ++k) {
        const int64_t index = static_cast<int64_t>(p) - 1 + k;
        if (index >= sequence.GetCount()) break;
        if ((rc = PushCopy(stack, *sequence.At(static_cast<int32_t>(index)))) != mivRC::SUCCESS)
            return rc;
    }
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivCmdSeqMap(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject procedure;
    mivObject holder;
    mivResult rc = PopProcedureAndSequence(stack, procedure, holder, true);
    if (rc == mivRC::SUCCESS) rc = PushMark(stack);
    if (rc != mivRC::SUCCESS) return rc;
    const mivSequence& sequence = *holder.GetSequence();
    const int32_t count = sequence.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        mivObject element;
        if (!CopyElement(sequence, i, element)) break;
        if ((rc = stack.Push(element)) != mivRC::SUCCESS) return rc;
        if ((rc = Run(procedure, interpreter)) != mivRC::SUCCESS) return rc;
    }
    return GatherResults(stack, holder.GetType());
}

[[nodiscard]] mivResult mivCmdSeqMapPairs(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject procedure;
    mivObject holder;
    mivResult rc = PopProcedureAndSequence(stack, procedure, holder, true);
    if (rc != mivRC::SUCCESS) return rc;
    const mivSequence& sequence = *holder.GetSequence();
    const int32_t count = sequence.GetCount();
    // An element without a partner is refused before anything is run.
    if (count % 2 != 0) return mivRC::FEW_SEQ_ELMS;
    if ((rc = PushMark(stack)) != mivRC::SUCCESS) return rc;
    for (int32_t i = 0; i + 1 < count; i += 2) {
        mivObject first;
        mivObject second;
        if (!CopyElement(sequence, i + 1, second) || !CopyElement(sequence, i, first)) break;
        if ((rc = stack.Push(second)) != mivRC::SUCCESS) return rc;
        if ((rc = stack.Push(first)) != mivRC::SUCCESS) return rc;
        if ((rc = Run(procedure, interpreter)) != mivRC::SUCCESS) return rc;
    }
    return GatherResults(stack, holder.GetType());
}

[[nodiscard]] mivResult mivCmdSeqFilter(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject procedure;
    mivObject holder;
    mivResult rc = PopProcedureAndSequence(stack, procedure, holder, false);
    if (rc != mivRC::SUCCESS) return rc;
    const mivSequence& sequence = *holder.GetSequence();
    mivObject kept;
    kept.Set(mivCreate::SEQ, mivValue(0));
    const int32_t count = sequence.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        mivObject element;
        if (!CopyElement(sequence, i, element)) break;
        if ((rc = PushCopy(stack, element)) != mivRC::SUCCESS) return rc;
        if ((rc = Run(procedure, interpreter)) != mivRC::SUCCESS) return rc;
        int32_t verdict = 0;
        if ((rc = mivPopInt(stack, verdict)) != mivRC::SUCCESS) return rc;
        if (verdict != 0) kept.GetSequence()->MoveIn(element);
    }
    kept.GetSequence()->Compact();
    return stack.Push(kept);
}

[[nodiscard]] mivResult mivCmdSeqReduce(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject procedure;
    mivObject holder;
    mivResult rc = PopProcedureAndSequence(stack, procedure, holder, false);
    if (rc != mivRC::SUCCESS) return rc;
    const mivSequence& sequence = *holder.GetSequence();
    const int32_t count = sequence.GetCount();
    mivObject accumulator;
    if (!CopyElement(sequence, 0, accumulator)) return mivRC::SUCCESS;
    for (int32_t i = 1; i < count; ++i) {
        mivObject element;
        if (!CopyElement(sequence, i, element)) break;
        if ((rc = stack.Push(element)) != mivRC::SUCCESS) return rc;
        if ((rc = stack.Push(accumulator)) != mivRC::SUCCESS) return rc;
        if ((rc = Run(procedure, interpreter)) != mivRC::SUCCESS) return rc;
        if ((rc = stack.Pop(accumulator)) != mivRC::SUCCESS) return rc;
    }
    return stack.Push(accumulator);
}

[[nodiscard]] mivResult mivCmdSeqCombineAll(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject holder;
    mivResult rc = PopSequence(stack, holder, true);
    if (rc != mivRC::SUCCESS) return rc;
    const mivSequence& sequence = *holder.GetSequence();
    const int32_t count = sequence.GetCount();
    mivObject accumulator;
    if (!CopyElement(sequence, 0, accumulator)) return mivRC::SUCCESS;
    if (count > 1) {
        // COMBINE appends to its left operand's container in place: the
        // accumulator gets a container of its own first, so the first
        // element of the walked sequence is not changed by the fold.
        const uint8_t type = accumulator.GetType();
        if (type == mivType::SEQ || type == mivType::PROC || type == mivType::DICT) {
            mivObject fresh;
            fresh.Set(type, mivValue(0));
            fresh.StoreAction(accumulator.GetAction());
            if (type == mivType::DICT && accumulator.GetDictionary() != nullptr)
                fresh.GetDictionary()->name = accumulator.GetDictionary()->name;
            mivObject result;
            if ((rc = result.Combine(fresh, accumulator)) != mivRC::SUCCESS) return rc;
            accumulator.TakeFrom(result);
        }
    }
    for (int32_t i = 1; i < count; ++i) {
        mivObject element;
        if (!CopyElement(sequence, i, element)) break;
        mivObject result;
        if ((rc = result.Combine(accumulator, element)) != mivRC::SUCCESS) return rc;
        accumulator.TakeFrom(result);
    }
    return stack.Push(accumulator);
}

[[nodiscard]] mivResult mivCmdSeqExpandTree(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject procedure;
    mivResult rc = PopProcedure(stack, procedure, false);
    if (rc != mivRC::SUCCESS) return rc;

    // Depth first, pre-order, without native recursion: each level keeps
    // the children of one node and the index of the next child. The depth
    // is bounded as the interpreter's nesting is (a node that is its own
    // descendant would otherwise go on for ever).
    struct Level {
        mivObject children;
        int32_t next = 0;
        int32_t count = 0;
    };
    const size_t maxDepth = static_cast<size_t>(interpreter.GetMaxDepth());
    mivObject listing;
    listing.Set(mivCreate::SEQ, mivValue(0));
    mivSequence& list = *listing.GetSequence();
    std::vector<Level> levels;

    // The node on top of the stack is listed, the procedure takes it and
    // leaves its children.
    auto expand = [&]() -> mivResult {
        const mivObject* node = stack.Top();
        if (node == nullptr) return mivRC::EMPTY_STACK;
        list.AppendShared(*node);
        mivResult result = Run(procedure, interpreter);
        if (result != mivRC::SUCCESS) return result;
        Level level;
        if ((result = PopSequence(stack, level.children, false)) != mivRC::SUCCESS) return result;
        if (levels.size() >= maxDepth) return mivInterpreter::kTooDeep;
        level.count = level.children.GetSequence()->GetCount();
        levels.push_back(std::move(level));
        return mivRC::SUCCESS;
    };

    if ((rc = expand()) != mivRC::SUCCESS) return rc;
    while (!levels.empty()) {
        Level& level = levels.back();
        mivObject child;
        if (level.next >= level.count ||
            !CopyElement(*level.children.GetSequence(), level.next, child)) {
            levels.pop_back();
            continue;
        }
        ++level.next;
        if ((rc = stack.Push(child)) != mivRC::SUCCESS) return rc;
        if ((rc = expand()) != mivRC::SUCCESS) return rc;
    }
    list.Compact();
    return stack.Push(listing);
}

[[nodiscard]] mivResult mivCmdSeqFindRow(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t column = 0;
    mivObject key;
    mivObject table;
    mivResult rc = PopRowQuery(stack, column, key, table, false);
    if (rc != mivRC::SUCCESS) return rc;
    const mivObject* hit = nullptr;
    rc = WalkMatchingRows(*table.GetSequence(), column, key, [&](const mivObject& row) {
        hit = &row;
        return false;
    });
    if (rc != mivRC::SUCCESS) return rc;
    if (hit != nullptr) return PushCopy(stack, *hit);
    mivObject none;
    none.Set(mivCreate::NUL, mivValue(0));
    return stack.Push(none);
}

[[nodiscard]] mivResult mivCmdSeqZipApply(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    mivObject procedure;
    int32_t n = 0;
    mivResult rc = PopProcedure(stack, procedure);
    if (rc == mivRC::SUCCESS) rc = mivPopInt(stack, n);
    if (rc != mivRC::SUCCESS) return rc;
    if (n < 1) return mivRC::BAD_OBJ_VAL;

    // sequences[0] lay on top; the pushes go from the deepest one up.
    std::vector<mivObject> sequences;
    int32_t m = 0;
    for (int32_t k = 0; k < n; ++k) {
        mivObject sequence;
        if ((rc = PopSequence(stack, sequence, true)) != mivRC::SUCCESS) return rc;
        const int32_t count = sequence.GetSequence()->GetCount();
        if (k == 0 || count < m) m = count;
        sequences.push_back(std::move(sequence));
    }
    for (int32_t i = 0; i < m; ++i) {
        // A run may have shortened one of the sequences: stop before pushing
        // anything of a row that no longer exists in all of them.
        for (const mivObject& sequence : sequences)
            if (i >= sequence.GetSequence()->GetCount()) return mivRC::SUCCESS;
        for (size_t k = sequences.size(); k-- > 0;) {
            if ((rc = PushCopy(stack, *sequences[k].GetSequence()->At(i))) != mivRC::SUCCESS)
                return rc;
        }
        if ((rc = Run(procedure, interpreter)) != mivRC::SUCCESS) return rc;
    }
    return mivRC::SUCCESS;
}

[[nodiscard]] mivResult mivCmdSeqSelectRows(mivAppInterpreter& interpreter) {
    mivObjectStack& stack = interpreter.GetObjectStack();
    int32_t column = 0;
    mivObject key;
    mivObject table;
    mivResult rc = PopRowQuery(stack, column, key, table, true);
    if (rc != mivRC::SUCCESS) return rc;
    mivObject selected;
    selected.Set(mivCreate::SEQ, mivValue(0));
    rc = WalkMatchingRows(*table.GetSequence(), column, key, [&](const mivObject& row) {
        selected.GetSequence()->AppendShared(row);
        return true;
    });
    if (rc != mivRC::SUCCESS) return rc;
    return stack.Push(selected);
}
