// mivObject: the value of the MIV interpreter.
//
// Every entry of the interpreter's stacks, every element of a sequence or
// procedure and every value held in a dictionary is one mivObject. It is a
// fixed 24-byte record: an 8-byte value word, then the type, action and
// attached-procedure pair sharing 32 bits, then the source position (text
// offset, token length, source index). The payload is owned through the
// value word according to the type:
//
//   NIL                 owns nothing; the value word is meaningless
//   INT, MARK, NULL,
//   EXE, CMDI, OPRI,
//   CMDL, OPRL          a plain 32-bit value in the low half of the word
//   DEC                 the double itself, kept inside the word (no cell, no
//                       allocation; every copy has its own value)
//   STR, CMD, OPR       a plat::String (one pointer, shared text)
//   SEQ, PROC           a mivSequence*, shared by its reference count
//   DICT                a mivDictionary*, shared by its reference count
//   MEM                 a qelTextBuffer*, shared by its qelRefCounted count
//   above 16            whatever the custom-type handler keeps there
//
// Copy semantics (chosen for speed; the containers move elements as raw
// bytes): the object is moved as its 24 bytes, and ownership is managed by
// its own operations only. There is no C++ copy constructor. operator=
// (const&) is the explicit copy of the language (shares containers, bumps a
// count); the move constructor and move assignment are TakeFrom (no count
// changes). Pushes and pops move the bytes and leave the source NIL.
// SetType(NIL) without Clear disowns the payload: whoever copied the bytes
// before owns it now.
//
// Walks over nested data share one bound, mivObject::kMaxNesting: deep
// copies, equality and linking walk their containers with a list of their
// own (no native recursion) and stop with BAD_OBJ_VAL past that many levels
// (in particular at a sequence that contains itself); a deep copy leaves the
// target unchanged then. The bound lies above the block nesting the compiler
// accepts, so whatever compiles can be copied, compared and linked.
// Releasing deeply nested data does not recurse without bound either: past
// a depth the release is deferred and finished iteratively by the outermost
// Clear.
//
// What Object.cpp uses of the payload classes (engine/Sequence.h,
// engine/Dictionary.h, foundation/TextBuffer.h):
//   mivSequence(uint32_t capacity)     new empty sequence, count 1 (0 = default)
//   mivDictionary(uint32_t capacity)   new empty unnamed dictionary, count 1
//   AddRef(), Release()                32-bit counts; Release destroys at 0
//   mivSequence::At, AppendNil         the elements of a sequence
//   mivDictionary::EntryAt, AppendEntryLike, name
//                                      a dictionary's entries (names and
//                                      hashes copied, objects NIL)
//   qelTextBuffer(capacity), Assign(const qelTextBuffer&),
//   TakeOver(qelByteBuffer*, bool release), AddRef(), Release()
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/DebugSlot.h"
#include "engine/ResultCodes.h"
#include "engine/Vocabulary.h"
#include "platform/String.h"

class mivSequence;
class mivDictionary;
class mivObjectStack;
class mivDictLinkTable;
class mivInterpreter;
class qelTextBuffer;
class qelByteBuffer;

// Creation codes of mivObject::Set; the compilers use the same codes as
// token codes.
namespace mivCreate {
inline constexpr uint8_t NIL = 0;  // type byte only: disowns, releases nothing
inline constexpr uint8_t INT = 1;
inline constexpr uint8_t DEC = 2;   // value: const double*
inline constexpr uint8_t STR = 3;   // value: const char16_t* (copied)
inline constexpr uint8_t SEQ = 4;   // value: block capacity (0 = default 10)
inline constexpr uint8_t PROC = 5;  // value: block capacity
inline constexpr uint8_t CMD = 6;   // value: const char16_t* name
inline constexpr uint8_t CMDL = 7;  // value: dictionary link
inline constexpr uint8_t CMDI = 8;  // value: intrinsic command code
inline constexpr uint8_t OPR = 9;   // value: const char16_t* name
inline constexpr uint8_t OPRL = 10;
inline constexpr uint8_t OPRI = 11;  // value: operator code
inline constexpr uint8_t DICT = 12;  // value: block capacity
inline constexpr uint8_t MARK = 13;
inline constexpr uint8_t MEM = 14;  // value: byte capacity (0 = 50000)
inline constexpr uint8_t NUL = 15;  // the NULL type
inline constexpr uint8_t EXE = 16;
inline constexpr uint8_t MEM_TAKEOVER = 31;  // value: qelByteBuffer* handed over
inline constexpr uint8_t CMD_LABEL = 32;     // data objects of the executable types
inline constexpr uint8_t CMDI_LABEL = 33;
inline constexpr uint8_t OPR_LABEL = 34;
inline constexpr uint8_t OPRI_LABEL = 35;
}  // namespace mivCreate

// The value word: 64 bits, so that it holds a pointer or a double. Every
// store writes the whole word (integers are zero-extended), and every read
// takes its part from `raw`.
union mivValue {
    uint64_t raw;
    void* ptr;
    double dec;

    constexpr mivValue() noexcept : raw(0) {}
    constexpr mivValue(int32_t v) noexcept : raw(static_cast<uint32_t>(v)) {}  // NOLINT
    constexpr mivValue(uint32_t v) noexcept : raw(v) {}                        // NOLINT
    mivValue(const void* p) noexcept : raw(reinterpret_cast<uintptr_t>(p)) {}  // NOLINT
    mivValue(std::nullptr_t) noexcept : raw(0) {}                              // NOLINT

    static mivValue FromRaw(uint64_t bits) noexcept {
        mivValue v;
        v.raw = bits;
        return v;
    }
    static mivValue FromDouble(double d) noexcept {
        mivValue v;
        std::memcpy(&v.raw, &d, sizeof d);
        return v;
    }

    int32_t AsInt() const noexcept { return static_cast<int32_t>(static_cast<uint32_t>(raw)); }
    uint32_t AsUInt() const noexcept { return static_cast<uint32_t>(raw); }
    void* AsPointer() const noexcept { return reinterpret_cast<void*>(static_cast<uintptr_t>(raw)); }
    template <class T>
    T* As() const noexcept {
        return static_cast<T*>(AsPointer());
    }
    double AsDouble() const noexcept {
        double d;
        std::memcpy(&d, &raw, sizeof d);
        return d;
    }
};
static_assert(sizeof(mivValue) == 8);

class mivObject;

// Handler of the types above 16 and of the action EXCUST: one process-wide
// handler behind one slot. The default handler answers BAD_OBJ_TYPE from
// CheckAction and Execute and does nothing in the others.
class mivCustomTypeHandler {
public:
    virtual ~mivCustomTypeHandler() = default;
    // Whether SET_CUR_ACT may give that action to an object of that type.
    [[nodiscard]] virtual mivResult CheckAction(uint8_t action, uint8_t type);
    // The payload part of operator= (target already holds source's bytes).
    virtual void Copy(mivObject& target, const mivObject& source);
    // The payload part of DeepCopy (target already holds source's bytes).
    virtual void DeepCopy(mivObject& target, const mivObject& source);
    // StoreAction with 0.
    virtual void SetDefaultAction(mivObject& object, uint8_t action);
    // The payload part of Clear (the object still has its type).
    virtual void Destroy(mivObject& object);
    // AdvanceAction.
    virtual void AdvanceAction(mivObject& object, uint8_t action);
    // Action EXCUST.
    [[nodiscard]] virtual mivResult Execute(mivObject& object, mivInterpreter& interpreter);
};

// The handler in the slot (never null).
mivCustomTypeHandler& mivGetCustomTypeHandler() noexcept;
// Puts a handler into the slot (null puts the default back); returns the
// previous one.
mivCustomTypeHandler* mivSetCustomTypeHandler(mivCustomTypeHandler* handler) noexcept;

class mivObject {
public:
    // Nesting bound of deep copies, comparisons and link walks (see the
    // file comment): above the compiler's 1000 levels of blocks.
    static constexpr int kMaxNesting = 1100;
    // The code DeepCopy answers past the bound.
    static constexpr mivResult kCopyTooDeep = mivRC::BAD_OBJ_VAL;
    // What a deep copy duplicates. kAll: sequences, procedures,
    // dictionaries, buffers and custom payloads. kData (the inline
    // commands' copy): sequences, dictionaries and buffers; procedures and
    // custom payloads are shared, and the containers made are reported to
    // the debugger as created.
    enum class CopyMode : uint8_t { kAll, kData };

    // NIL, text offset 0, token length 0, source index -1.
    mivObject() noexcept : raw_(0) {}
    ~mivObject() { Clear(); }

    // No implicit copies: copying shares payloads and is asked for with
    // operator=. Moving is TakeFrom.
    mivObject(const mivObject&) = delete;
    mivObject(mivObject&& source) noexcept : raw_(0) { MoveInto(source); }
    mivObject& operator=(mivObject&& source) noexcept {
        TakeFrom(source);
        return *this;
    }

    // Copy: this object gets the source's five fields and a new reference
    // to its payload (DEC value, shared string, AddRef of a container or
    // buffer, the handler's Copy above 16). The old payload is released
    // only after the new reference exists, so the source may live inside
    // this object's payload.
    mivObject& operator=(const mivObject& source) {
        if (!HasPayload(type_)) {
            if (!HasPayload(source.type_)) {
                // Plain values on both sides: a copy of the bytes.
                if (&source == this) return *this;
                std::memcpy(static_cast<void*>(this), static_cast<const void*>(&source),
                            sizeof(mivObject));
                return *this;
            }
            if (IsTextType(source.type_)) {
                // Text into an object that owns nothing (the push of a
                // name or string): the bytes, then a new reference to the
                // shared text.
                std::memcpy(static_cast<void*>(this), static_cast<const void*>(&source),
                            sizeof(mivObject));
                new (&str_) plat::String(source.str_);
                return *this;
            }
        }
        return CopyFrom(source);
    }

    // Copy that duplicates containers and buffers (all levels; see
    // CopyMode). Answers SUCCESS, or kCopyTooDeep when the source nests
    // deeper than kMaxNesting (this object is then unchanged).
    [[nodiscard]] mivResult DeepCopy(const mivObject& source, CopyMode mode = CopyMode::kAll);

    // Move: the source's five fields come here and the source becomes NIL
    // with position 0, 0, -1; no count changes. The source may live inside
    // this object's payload.
    void TakeFrom(mivObject& source) noexcept {
        if (&source == this) return;
        if (!HasPayload(type_)) {
            // Nothing to release here: the bytes come straight in.
            MoveInto(source);
            return;
        }
        TakeFromOwner(source);
    }

    // TakeFrom for a source whose storage is dropped without being read
    // again (a stack slot just popped in place): the bytes come in and the
    // source is left as it is when this object owns nothing.
    void TakeDroppedBytes(mivObject& dropped) noexcept {
        if (!HasPayload(type_)) {
            std::memcpy(static_cast<void*>(this), static_cast<const void*>(&dropped), sizeof(mivObject));
            return;
        }
        TakeFromOwner(dropped);
    }

    // Releases the payload and makes the object NIL with position 0, 0, -1.
    // Nothing happens to a NIL object (its position stays). Value word,
    // action and attached pair are left as they were.
    void Clear() noexcept {
        if (type_ == mivType::NIL) return;
        if (!HasPayload(type_)) {
            type_ = mivType::NIL;
            ResetPosition();
            return;
        }
        if (IsTextType(type_)) {
            // A text's release reaches no other object: no detaching needed.
            ClearText();
            return;
        }
        ClearPayload();
    }

    // Clear for an object known to hold a text (STR, CMD, OPR).
    void ClearText() noexcept {
        type_ = mivType::NIL;
        ResetPosition();
        str_.~String();
    }

    // Makes the object from a creation code (low 8 bits) and a value.
    // Code 0 sets the type to NIL and releases nothing. Every other code
    // first clears the object and the attached pair; unknown codes leave it
    // NIL. Reports the creation to the debugger (CREA).
    void Set(uint32_t code, mivValue value);
    // Set for the text codes (STR, CMD, OPR and their labels) from a string
    // whose text is shared instead of copied.
    void SetString(uint32_t code, const plat::String& text);

    // --- fields ---
    uint8_t GetType() const noexcept { return type_; }
    // Stores the byte as given: no release, no check (0 disowns).
    void SetType(uint8_t type) noexcept { type_ = type; }
    uint8_t QueryAction() const noexcept { return action_; }
    // A non-zero action is stored as given; 0 stores the type's default.
    void StoreAction(uint8_t action);
    // Names used by the command library for the same two operations.
    uint8_t GetAction() const noexcept { return action_; }
    void SetAction(uint8_t action) { StoreAction(action); }
    // The type and the action in one word: type | action << 8, in one load
    // (the type byte lies at offset 8 with the action byte after it, on a
    // little-endian machine: asserted in MakePlainAt).
    uint16_t GetTypeAction() const noexcept {
        uint16_t both;
        std::memcpy(&both, reinterpret_cast<const unsigned char*>(this) + 8, sizeof both);
        return both;
    }
    mivValue GetValue() const noexcept { return mivValue::FromRaw(raw_); }
    // Stores the word as given; no ownership change.
    void SetValue(mivValue value) noexcept { raw_ = value.raw; }
    uint16_t GetAttachedProcs() const noexcept { return attached_; }
    void SetAttachedProcs(uint16_t pair) noexcept { attached_ = pair; }
    int32_t GetTextOffset() const noexcept { return textOffset_; }
    int32_t GetTokenLength() const noexcept { return tokenLength_; }
    int32_t GetSourceIndex() const noexcept { return sourceIndex_; }
    void SetPosition(int32_t textOffset, int32_t tokenLength, int32_t sourceIndex) noexcept {
        textOffset_ = textOffset;
        tokenLength_ = tokenLength;
        sourceIndex_ = sourceIndex;
    }
    void ResetPosition() noexcept { SetPosition(0, 0, -1); }

    // --- typed views of the value word (valid for the types named) ---
    int32_t GetInt() const noexcept { return static_cast<int32_t>(static_cast<uint32_t>(raw_)); }
    uint32_t GetUInt() const noexcept { return static_cast<uint32_t>(raw_); }
    // STR, CMD, OPR.
    const plat::String& GetString() const noexcept { return str_; }
    plat::String& GetString() noexcept { return str_; }
    // SEQ, PROC.
    mivSequence* GetSequence() const noexcept { return static_cast<mivSequence*>(ptr_); }
    // DICT.
    mivDictionary* GetDictionary() const noexcept { return static_cast<mivDictionary*>(ptr_); }
    // MEM.
    qelTextBuffer* GetTextBuffer() const noexcept { return static_cast<qelTextBuffer*>(ptr_); }
    bool IsNil() const noexcept { return type_ == mivType::NIL; }
    // Whether objects of the type own something through the value word
    // that must be shared, duplicated or released (STR, SEQ, PROC, CMD,
    // OPR, DICT, MEM and the custom types; DEC keeps its double in the
    // word and owns nothing).
    [[gnu::always_inline]] static constexpr bool HasPayload(uint8_t type) noexcept {
        return type > mivType::LAST_BUILTIN || ((kPayloadMask >> type) & 1u) != 0;
    }
    [[gnu::always_inline]] bool HasPayload() const noexcept { return HasPayload(type_); }
    // Whether the type keeps a plat::String in the value word (STR, CMD, OPR).
    static constexpr bool IsTextType(uint8_t type) noexcept {
        return type == mivType::STR || type == mivType::CMD || type == mivType::OPR;
    }
    // Makes a fresh object of a plain type in raw storage, or over an
    // object that owns nothing: the value word as given, the type, action
    // POBSTK, no attached procedures, position 0, 0, -1. That is what Set
    // makes of a NIL object (or of one that owns nothing and is not NIL)
    // while no debugger listens; the in-place fast paths use it with the
    // debug slot empty (nothing is reported).
    static mivObject* MakePlainAt(void* storage, uint8_t type, uint64_t raw) noexcept {
        // Three word stores: the value word; type, action, attached pair
        // and text offset; token length and source index.
        static_assert(std::endian::native == std::endian::little);
        static_assert(offsetof(mivObject, type_) == 8 && offsetof(mivObject, action_) == 9 &&
                      offsetof(mivObject, attached_) == 10 && offsetof(mivObject, textOffset_) == 12 &&
                      offsetof(mivObject, tokenLength_) == 16 && offsetof(mivObject, sourceIndex_) == 20);
        const uint64_t kinds = type | uint64_t{mivAction::POBSTK} << 8;
        const uint64_t position = uint64_t{0xFFFFFFFFu} << 32;
        unsigned char* bytes = static_cast<unsigned char*>(storage);
        std::memcpy(bytes, &raw, 8);
        std::memcpy(bytes + 8, &kinds, 8);
        std::memcpy(bytes + 16, &position, 8);
        return static_cast<mivObject*>(storage);
    }
    // Set(mivCreate::INT, value) (the creation report included), with a
    // fast way for an object that owns nothing while no debugger listens.
    void SetInt(int32_t value) {
        SetPlain(mivCreate::INT, mivType::INT, static_cast<uint32_t>(value));
    }
    // The same for Set(mivCreate::MARK, value).
    void SetMark(uint32_t value) { SetPlain(mivCreate::MARK, mivType::MARK, value); }
    bool IsSequence() const noexcept { return type_ == mivType::SEQ || type_ == mivType::PROC; }
    bool IsText() const noexcept {
        return type_ == mivType::STR || type_ == mivType::CMD || type_ == mivType::OPR;
    }

    // --- DEC ---
    double GetDec() const noexcept { return dec_; }
    // Stores a double in the value word (the caller has cleared the object;
    // type and action are set separately).
    void SetDec(double value) noexcept { raw_ = mivValue::FromDouble(value).raw; }
    // Overwrites the double of a DEC object.
    void StoreDec(double value) noexcept { raw_ = mivValue::FromDouble(value).raw; }
    // The double as text with at most 15 significant digits.
    static plat::String DecText(double value);

    // The action step after a push or an execution (a = the action the
    // object had when it was pushed or executed).
    void AdvanceAction(uint8_t action) {
        if (type_ > mivType::LAST_BUILTIN) {
            AdvanceCustomAction(action);
            return;
        }
        switch (type_) {
        case mivType::STR:
            if (action == mivAction::EXDICT) action_ = mivAction::POBSTK;
            break;
        case mivType::PROC:
            if (action == mivAction::POBSTK) action_ = mivAction::EXMEBS;
            break;
        case mivType::CMD:
        case mivType::CMDL:
            if (action == mivAction::POBSTK) action_ = mivAction::EXDICT;
            break;
        case mivType::CMDI:
        case mivType::EXE:
            if (action == mivAction::POBSTK) action_ = mivAction::EXINTR;
            break;
        case mivType::OPR:
        case mivType::OPRL:
            if (action == mivAction::POBSTK) action_ = mivAction::POPSTK;
            else if (action == mivAction::POPSTK) action_ = mivAction::EXDICT;
            break;
        case mivType::OPRI:
            if (action == mivAction::POBSTK) action_ = mivAction::POPSTK;
            else if (action == mivAction::POPSTK) action_ = mivAction::EXINTR;
            break;
        case mivType::DICT:
            if (action == mivAction::POBSTK) action_ = mivAction::PDKSTK;
            break;
        default:
            break;
        }
    }

    // --- defined with execution, linking and the operators ---
    [[nodiscard]] mivResult Execute(mivInterpreter& interpreter);
    [[nodiscard]] mivResult EvaluateOperator(mivInterpreter& interpreter) const;
    // Linking of names (engine/LinkTable.h): CMD and OPR become CMDL and
    // OPRL holding a link to the newest entry of their name on the
    // dictionary stack; containers link their elements. The forms with the
    // interpreter use its dictionary stack and link table.
    [[nodiscard]] mivResult Link(mivInterpreter& interpreter);
    [[nodiscard]] mivResult Unlink(mivInterpreter& interpreter);
    [[nodiscard]] mivResult Link(mivObjectStack& dictStack, mivDictLinkTable& table);
    [[nodiscard]] mivResult Unlink(mivDictLinkTable& table);
    // this := a op b; a and b may be this object; container operands are
    // changed in place and moved into the result.
    [[nodiscard]] mivResult Add(mivObject& a, mivObject& b);
    [[nodiscard]] mivResult Subtract(mivObject& a, mivObject& b);
    [[nodiscard]] mivResult Divide(mivObject& a, mivObject& b);
    [[nodiscard]] mivResult Multiply(mivObject& a, mivObject& b);
    [[nodiscard]] mivResult Power(mivObject& a, mivObject& b);
    [[nodiscard]] mivResult And(mivObject& a, mivObject& b);
    [[nodiscard]] mivResult Or(mivObject& a, mivObject& b);
    [[nodiscard]] mivResult Combine(mivObject& a, mivObject& b);
    // Truth of (this op b), this the left operand.
    bool IsEqual(const mivObject& b) const;
    bool IsLess(const mivObject& b) const;
    bool IsGreater(const mivObject& b) const;
    bool IsLessOrEqual(const mivObject& b) const;
    bool IsGreaterOrEqual(const mivObject& b) const;

    // The default action of a built-in type (0 for NIL and custom types).
    static uint8_t DefaultAction(uint8_t type) noexcept;

private:
    static constexpr uint32_t kPayloadMask =
        (1u << mivType::STR) | (1u << mivType::SEQ) | (1u << mivType::PROC) |
        (1u << mivType::CMD) | (1u << mivType::OPR) | (1u << mivType::DICT) |
        (1u << mivType::MEM);

    // Set for a creation code of a plain type whose action is POBSTK.
    void SetPlain(uint8_t code, uint8_t type, uint32_t value) {
        if (mivDebugSlot != nullptr || HasPayload(type_)) {
            Set(code, mivValue(value));
            return;
        }
        // What Set does here: Clear (a NIL object keeps its position), then
        // the new fields; the creation report has no listener.
        if (type_ != mivType::NIL) ResetPosition();
        raw_ = value;
        attached_ = 0;
        type_ = type;
        action_ = mivAction::POBSTK;
    }

    // AdvanceAction of a custom type (the handler's).
    void AdvanceCustomAction(uint8_t action);

    // The slow parts of Clear, TakeFrom and operator= (this object owns a
    // payload, or the source of a copy does).
    void ClearPayload() noexcept;
    void TakeFromOwner(mivObject& source) noexcept;
    mivObject& CopyFrom(const mivObject& source);

    // Copies the 24 bytes of source here and disowns source (NIL, position
    // 0, 0, -1). This object must own nothing.
    void MoveInto(mivObject& source) noexcept {
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&source), sizeof(mivObject));
        source.type_ = mivType::NIL;
        source.ResetPosition();
    }
    // Takes a new reference to the payload this object's bytes point to
    // (they were copied from source).
    void SharePayload(const mivObject& source);
    // Gives this object (holding source's bytes) its own payload where the
    // source's cannot nest (text, buffer, custom payload).
    void DuplicatePayload(const mivObject& source);
    // The walk of DeepCopy into `out` (NIL); false past the bound (out is
    // then NIL again).
    static bool CopyTree(mivObject& out, const mivObject& source, CopyMode mode);
    // Releases a payload held by a detached copy of the bytes.
    static void ReleasePayload(mivObject& detached) noexcept;
    void StoreText(plat::String&& text) noexcept;

    union {
        uint64_t raw_;
        void* ptr_;
        double dec_;
        plat::String str_;
    };
    uint8_t type_ = mivType::NIL;
    uint8_t action_ = mivAction::NOMACT;
    uint16_t attached_ = 0;
    int32_t textOffset_ = 0;
    int32_t tokenLength_ = 0;
    int32_t sourceIndex_ = -1;
};

static_assert(sizeof(mivObject) == 24, "mivObject is a 24-byte record");
static_assert(alignof(mivObject) == 8);
static_assert(sizeof(plat::String) == sizeof(uint64_t), "a string fits the value word");
