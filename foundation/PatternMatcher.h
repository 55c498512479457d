// The matcher of the system's own pattern language: backtracking over "#"
// (optional) and "$" (lazy repetition), committed alternatives and groups,
// possessive and counted repetition, character classes, sub-patterns stored
// by number, and numbered captures 0-9.
//
// A match always starts at the first character of the subject; mode 1 asks
// for a match of a prefix of the subject, mode 2 (the default) for the whole
// subject. A surrogate pair counts as one character. Offsets are UTF-16
// units from the start of the subject.
//
// Patterns and subjects may come from scripts: the matcher bounds both its
// recursion depth and the work of one match. A match that would exceed them
// ends as no match, and LimitReached() says so. Malformed patterns are not
// diagnosed: they simply match less (see the .cpp for the rules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/RefCounted.h"
#include "platform/String.h"

class qelByteBuffer;
class qelOwnerPtrList;

// A reference-counted state that can be shared by several holders and copied
// before a holder writes to it. The hold count tells how many handles hold
// the state as a value.
class qelPatternState : public qelRefCounted {
public:
    qelPatternState() noexcept = default;
    ~qelPatternState() override;

    // A new state (reference count 1) with a copy of this state's content;
    // the base class has no content and answers null.
    virtual qelPatternState* Clone();
    // Extension slot; does nothing.
    virtual void StateHook() {}

    // Remembers the hold count and sets it to the reference count, so that
    // every holder copies before writing; Thaw puts the remembered count
    // back.
    void Freeze() noexcept;
    void Thaw() noexcept;

    uint16_t holdCount = 0;
    int16_t savedHoldCount = -1;
    qelPatternState* sharedCopy = nullptr;
};

// The slot indexes of the captures that are open, innermost last.
class qelCaptureStack : public qelPatternState {
public:
    qelCaptureStack() = default;
    ~qelCaptureStack() override;

    qelPatternState* Clone() override;

    void Push(int32_t slot) { openSlots.push_back(slot); }
    // The innermost open slot, removed; -1 when none is open.
    int32_t Pop() noexcept;
    int32_t GetDepth() const noexcept { return static_cast<int32_t>(openSlots.size()); }

    std::vector<int32_t> openSlots;
};

class qelPattern {
public:
    // flags bit 0: keep a capture stack, so captures nest properly.
    static constexpr uint32_t kCaptureStack = 0x1;
    // flags bit 28: the matcher owns the sub-pattern store (set by StoreText).
    static constexpr uint32_t kOwnsStore = 0x10000000;

    static constexpr int32_t kModePrefix = 1;
    static constexpr int32_t kModeWhole = 2;

    // Bounds of one match: nesting of sequences (each "#", "$", group,
    // alternative, sub-pattern and negation adds a level), elementary steps,
    // and capture slots.
    static constexpr int kMaxDepth = 1000;
    static constexpr uint64_t kDefaultStepLimit = 20000000;
    static constexpr int32_t kMaxSlots = 1 << 20;

    qelPattern();
    virtual ~qelPattern();
    qelPattern(const qelPattern&) = delete;
    qelPattern& operator=(const qelPattern&) = delete;

    // The subject is not copied: it must stay valid while Match runs.
    const char16_t* SetSubject(const char16_t* text) noexcept;
    // The subject becomes the buffer's data (UTF-16, zero-terminated as the
    // buffer keeps it); returns that data.
    const char16_t* SetSubjectBuffer(qelByteBuffer& buffer) noexcept;
    const char16_t* GetSubject() const noexcept { return subject_; }

    // Copies the text into the sub-pattern store as the next sub-pattern
    // (the first stored text is sub-pattern 0) and returns the copy.
    const char16_t* StoreText(const char16_t* text);
    int32_t GetStoredCount() const noexcept;

    // Matches the pattern against the subject in the set mode. Returns the
    // subject position where the match ends, or null. After a match the
    // capture arrays describe the captures (see captureStarts); after no
    // match they are null; with no subject they hold only the null pointer.
    const char16_t* Match();

    // Number of entries of an int array before its -1 terminator.
    static int32_t CountIndexes(const int32_t* array) noexcept;

    // True when the last Match gave up because the pattern and subject
    // needed more depth or work than the bounds allow.
    bool LimitReached() const noexcept { return limitReached_; }

    uint32_t flags = 0;
    // Results of the last successful Match: C pointers followed by a null,
    // C being the highest capture number recorded plus 1. Entry n is an int
    // array holding, for every occurrence of capture n in the order the
    // captures were opened, its length (respectively start offset), ended
    // by -1. A capture never closed has length -1 - start. Owned by the
    // matcher; valid until the next Match or the destruction.
    int32_t** captureLengths = nullptr;
    int32_t** captureStarts = nullptr;
    plat::String pattern;
    int32_t mode = kModeWhole;
    // Elementary steps one Match may take before it gives up.
    uint64_t stepLimit = kDefaultStepLimit;

private:
    struct Slot {
        int32_t start;
        int32_t end;
        int32_t number;
    };
    struct Change {
        int32_t kind;
        int32_t slot;
        int32_t value;
    };
    struct Mark {
        int32_t top;
        size_t changes;
    };

    using Ptr = const char16_t*;

    void FreeResults() noexcept;
    void BuildResults();

    bool Step() noexcept;
    Mark MakeMark() const noexcept { return Mark{top_, changes_.size()}; }
    void Undo(const Mark& mark) noexcept;
    bool OpenCapture(int32_t number, Ptr at);
    void CloseCapture(Ptr at);

    Ptr MatchSequence(Ptr p, Ptr q, Ptr qEnd, int32_t matchMode);
    Ptr SequenceBody(Ptr p, Ptr q, Ptr qEnd, int32_t matchMode);
    Ptr MatchElement(Ptr x, Ptr xEnd, Ptr p);
    Ptr MatchBody(Ptr q, Ptr e, Ptr p);
    Ptr MatchNegation(Ptr q, Ptr e, Ptr p);
    Ptr MatchEscape(Ptr q, Ptr e, Ptr p) const;
    Ptr MatchSpecial(Ptr q, Ptr e, Ptr p);

    qelOwnerPtrList* store_ = nullptr;
    const char16_t* subject_ = nullptr;
    std::vector<Slot> slots_;
    int32_t top_ = -1;
    std::vector<Change> changes_;
    qelCaptureStack* stack_ = nullptr;
    int depth_ = 0;
    uint64_t steps_ = 0;
    bool limitReached_ = false;
};
