// The parse list of the MIV text compiler.
//
// The tokenizer (mivCompileContext::CompileText) turns a text into a
// mivParseList, one node per token (the default compile driver's lists
// hold integers that follow one another in one run node); the compile
// driver then translates the list: the bracket structure is checked,
// assignments are reordered, and every statement is walked from its last
// token back to its first, each node emitting the objects it stands for
// through mivCompileContext::Emit.
// So the stack machine receives the operands before the command that uses
// them, while the elements of a sequence or procedure come in order.
//
// Node kinds (the number mivCompileContext::MakeNode takes; a node's
// `kind` selects how it translates):
//   1 kTyped          typed tokens, codes 1..13
//   2 kToken          plain tokens, codes 20..34
//   3 kOpenParen      "("  (code 37, value 1)
//   4 kCloseParen     ")"  (code 37, value 2)
//   5 kOpenBracket    "[" or "{"  (codes 35, 36, value 1)
//   6 kCloseBracket   "]" or "}"  (value 2)
//   7 kStatement      ";"  (code 38)
//   8 kComma          ","  (code 39)
//   9 kIntegerRun     integer literals that follow one another (code 29),
//                     made only by the MIV compile driver's tokenizer
//   0 kPlain          anything else; translates to nothing
//
// A node owns its value by token code: the string of codes 3..7, 13 and
// 24..28 (the value is the string's characters, which the node holds;
// Text() gives the string), the byte buffer of codes 10 and 33 until it is
// emitted (a reference), and the double of codes 2 and 30 (held in an
// 8-byte slot of its own, whose bytes the node's text shows as four units;
// the value points at it, Number() reads it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <type_traits>

#include "engine/Object.h"
#include "engine/ResultCodes.h"
#include "foundation/NodeList.h"
#include "platform/String.h"

class mivCompactMiv;
class mivCompileContext;
class mivInterpreter;
class mivParseList;

// Token codes of the parse nodes.
namespace mivTok {
inline constexpr uint16_t T_INT = 1;
inline constexpr uint16_t T_DEC = 2;
inline constexpr uint16_t T_STR = 3;
inline constexpr uint16_t T_CMD = 4;
inline constexpr uint16_t T_OPR = 5;
inline constexpr uint16_t T_LBC = 6;
inline constexpr uint16_t T_LBO = 7;
inline constexpr uint16_t T_MRK = 8;
inline constexpr uint16_t T_MEM = 9;
inline constexpr uint16_t T_MEMBYTES = 10;
inline constexpr uint16_t T_NUL = 11;
inline constexpr uint16_t T_EXE = 12;
inline constexpr uint16_t T_PAUSE = 13;
inline constexpr uint16_t ASSIGN = 20;       // ":=" 1, ":-" 2
inline constexpr uint16_t SYMBOL = 21;       // operator symbol, symbol index 1..12
inline constexpr uint16_t BRACKET_LABEL = 22;  // 1, 2, 50..55
inline constexpr uint16_t SYMBOL_LABEL = 23;   // symbol index 1..12
inline constexpr uint16_t NAME = 24;
inline constexpr uint16_t OPR_NAME = 25;     // "&name"
inline constexpr uint16_t CMD_LABEL = 26;    // "`name"
inline constexpr uint16_t OPR_LABEL = 27;    // "`&name"
inline constexpr uint16_t STRING = 28;
inline constexpr uint16_t INTEGER = 29;
inline constexpr uint16_t NUMBER = 30;
inline constexpr uint16_t MARK = 31;
inline constexpr uint16_t MEM = 32;
inline constexpr uint16_t MEMBYTES = 33;
inline constexpr uint16_t NUL = 34;
inline constexpr uint16_t SQUARE = 35;
inline constexpr uint16_t BRACE = 36;
inline constexpr uint16_t PAREN = 37;
inline constexpr uint16_t SEMICOLON = 38;
inline constexpr uint16_t COMMA = 39;
inline constexpr intptr_t OPEN = 1;
inline constexpr intptr_t CLOSE = 2;
}  // namespace mivTok

// Shows a text in the debugger (when one is present) as a STR object at the
// interpreter's current position, pausing there: the debug pause text and
// the end of a compilation.
void mivShowDebugPause(mivInterpreter* interpreter, const char16_t* text);

// The operator code that a symbol index (1..12) stands for; 0 otherwise.
uint32_t mivSymbolOperator(intptr_t symbolIndex) noexcept;

// The entries of a run of literals, in chunks that grow with the run (the
// first holds four, each next one twice the last, up to 1,024): a run of a
// few elements takes little more than its entries (a deque took a 512-byte
// block and its map for each, which a long script of short sequences paid
// at every one), and a long run grows without moving what it holds.
template <typename Entry>
class mivRunEntries {
    static_assert(std::is_trivially_copyable_v<Entry>);
    struct Chunk {
        Chunk* next;
        Chunk* prev;
        uint32_t capacity;
        uint32_t count;
        Entry* Items() noexcept { return reinterpret_cast<Entry*>(this + 1); }
    };
    static_assert(sizeof(Chunk) % alignof(Entry) == 0);
    static constexpr uint32_t kFirstChunk = 4;
    static constexpr uint32_t kLargestChunk = 1024;

public:
    mivRunEntries() = default;
    mivRunEntries(const mivRunEntries&) = delete;
    mivRunEntries& operator=(const mivRunEntries&) = delete;
    ~mivRunEntries() {
        while (head_ != nullptr) {
            Chunk* next = head_->next;
            ::operator delete(head_);
            head_ = next;
        }
    }

    bool empty() const noexcept { return size_ == 0; }
    size_t size() const noexcept { return size_; }
    void push_back(const Entry& entry) {
        if (tail_ == nullptr || tail_->count == tail_->capacity) [[unlikely]] Grow();
        tail_->Items()[tail_->count++] = entry;
        ++size_;
    }
    Entry& front() noexcept { return head_->Items()[first_]; }
    void pop_front() noexcept {
        --size_;
        if (++first_ < head_->count) return;
        Chunk* next = head_->next;
        ::operator delete(head_);
        head_ = next;
        first_ = 0;
        if (head_ == nullptr) tail_ = nullptr;
        else head_->prev = nullptr;
    }

    // First to last.
    class Iterator {
    public:
        Iterator(Chunk* chunk, uint32_t index) noexcept : chunk_(chunk), index_(index) {}
        Entry& operator*() const noexcept { return chunk_->Items()[index_]; }
        Entry* operator->() const noexcept { return &chunk_->Items()[index_]; }
        Iterator& operator++() noexcept {
            if (++index_ == chunk_->count) {
                chunk_ = chunk_->next;
                index_ = 0;
            }
            return *this;
        }
        bool operator!=(const Iterator& other) const noexcept {
            return chunk_ != other.chunk_ || index_ != other.index_;
        }

    private:
        Chunk* chunk_;
        uint32_t index_;
    };
    // Last to first: the entry before index in its chunk.
    class ReverseIterator {
    public:
        ReverseIterator(const mivRunEntries* owner, Chunk* chunk, uint32_t index) noexcept
            : owner_(owner), chunk_(chunk), index_(index) {}
        Entry& operator*() const noexcept { return chunk_->Items()[index_ - 1]; }
        Entry* operator->() const noexcept { return &chunk_->Items()[index_ - 1]; }
        ReverseIterator& operator++() noexcept {
            if (--index_ == (chunk_ == owner_->head_ ? owner_->first_ : 0)) {
                chunk_ = chunk_->prev;
                index_ = chunk_ != nullptr ? chunk_->count : 0;
            }
            return *this;
        }
        bool operator!=(const ReverseIterator& other) const noexcept {
            return chunk_ != other.chunk_ || index_ != other.index_;
        }

    private:
        const mivRunEntries* owner_;
        Chunk* chunk_;
        uint32_t index_;
    };
    Iterator begin() const noexcept { return Iterator(head_, first_); }
    Iterator end() const noexcept { return Iterator(nullptr, 0); }
    ReverseIterator rbegin() const noexcept {
        return ReverseIterator(this, tail_, tail_ != nullptr ? tail_->count : 0);
    }
    ReverseIterator rend() const noexcept { return ReverseIterator(this, nullptr, 0); }

private:
    void Grow() {
        const uint32_t capacity =
            tail_ == nullptr ? kFirstChunk : (tail_->capacity < kLargestChunk ? tail_->capacity * 2 : kLargestChunk);
        auto* chunk = static_cast<Chunk*>(::operator new(sizeof(Chunk) + size_t{capacity} * sizeof(Entry)));
        chunk->next = nullptr;
        chunk->prev = tail_;
        chunk->capacity = capacity;
        chunk->count = 0;
        if (tail_ != nullptr) tail_->next = chunk;
        else head_ = chunk;
        tail_ = chunk;
    }

    Chunk* head_ = nullptr;
    Chunk* tail_ = nullptr;
    uint32_t first_ = 0;  // the head chunk's first entry not popped
    size_t size_ = 0;
};

// Integer literals that follow one another in a MIV text, held by one
// parse node (kind kIntegerRun, code INTEGER, which owns the run) instead
// of one node each: a script of a long sequence of numbers would otherwise
// need a 48-byte node per number. The node's offset and length are those
// of its last integer (the node a failing structure check names). The run
// translates as its integers' own nodes would, last first (statements are
// walked backwards).
struct mivIntegerRun {
    struct Entry {
        int32_t value;
        uint32_t offset;
        uint32_t length;
    };
    mivRunEntries<Entry> entries;
};

// Literal elements of a sequence that follow one another ("1 , "t2" ,
// 3.5"), held by one parse node (kind kLiteralRun, code INTEGER) instead of
// two nodes an element: a long sequence literal's tree is then a fraction
// of its size. Made by the tokenizer for a translator's list that runs once
// (mivCompileContext::literalRunList_); the translator turns the runs back
// into their nodes unless nothing but the emission reads them
// (mivTranslator::SettleLiteralRuns). The node's offset and length are
// those of its last literal. It translates as its elements would, in order
// (each is a whole element between two commas).
struct mivLiteralRun {
    // 16 bytes an element: a literal whose length or distance from the ","
    // before it does not fit stays a node of its own (CanHold).
    struct Entry {
        // INTEGER: the value; NUMBER: the double's bits; STRING: the
        // string's characters, whose reference the entry holds.
        intptr_t value;
        uint32_t offset;
        // Bits 0-1: the code less STRING's; bits 2-16: the length; bits 17-31:
        // how many units before offset the "," before this element stands
        // (0 for the first).
        uint32_t packed;

        static constexpr uint32_t kMaxField = 0x7FFF;
        static_assert(mivTok::INTEGER == mivTok::STRING + 1 && mivTok::NUMBER == mivTok::STRING + 2);
        static bool CanHold(uint32_t length, uint32_t commaDistance) noexcept {
            return (length | commaDistance) <= kMaxField;
        }
        // code: STRING, INTEGER or NUMBER; length and commaDistance as
        // CanHold allows.
        static Entry Make(intptr_t value, uint32_t offset, uint32_t length, uint32_t commaDistance,
                          uint16_t code) noexcept {
            return Entry{value, offset,
                         static_cast<uint32_t>(code - mivTok::STRING) | (length << 2) | (commaDistance << 17)};
        }
        uint16_t Type() const noexcept { return static_cast<uint16_t>(mivTok::STRING + (packed & 3)); }
        uint32_t Length() const noexcept { return (packed >> 2) & kMaxField; }
        // The offset of the "," before this element (the element's own for the first).
        uint32_t CommaOffset() const noexcept { return offset - (packed >> 17); }
    };
    mivRunEntries<Entry> entries;

    mivLiteralRun() = default;
    mivLiteralRun(const mivLiteralRun&) = delete;
    mivLiteralRun& operator=(const mivLiteralRun&) = delete;
    ~mivLiteralRun();
    // The nodes it stands for (each element and the commas between them).
    uint64_t NodeCount() const noexcept { return entries.empty() ? 0 : 2 * entries.size() - 1; }
};

class mivParseNode : public qelNode {
public:
    enum Kind : uint8_t {
        kPlain = 0,
        kTyped = 1,
        kToken = 2,
        kOpenParen = 3,
        kCloseParen = 4,
        kOpenBracket = 5,
        kCloseBracket = 6,
        kStatement = 7,
        kComma = 8,
        kIntegerRun = 9,
        kLiteralRun = 10,
    };

    mivParseNode() noexcept = default;
    explicit mivParseNode(Kind nodeKind) noexcept : kind(nodeKind) {}
    // Inline, the common case without a call (the lists delete a node per
    // token).
    ~mivParseNode() {
        if (ownsText != 0) DropOwned();
        else if (kind == kIntegerRun || kind == kLiteralRun || OwnsBuffer(m_nType)) [[unlikely]] ReleaseHeld();
        if (shortLength_ == kLengthAside) [[unlikely]] DropLengthAside();
    }

    // Nodes come from a pool of blocks of the node size (a text makes one
    // node per token, and allocating them one by one dominated the time of
    // the tokenizer).
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;
    // Nodes live on the heap; lists and the translator delete them here.
    static void Delete(qelNode* node) noexcept { delete static_cast<mivParseNode*>(node); }

    // Mode 1 translates the node as a unit, mode 2 (closing brackets only)
    // the last element of the block; by the node's kind (plain nodes do
    // nothing).
    // The context receives the objects (none without one).
    int32_t Translate(int32_t mode, mivCompileContext* context);

    // Whether a token code owns a string / a byte buffer / a double.
    static bool OwnsString(uint16_t code) noexcept {
        return (code >= 3 && code <= 7) || code == 13 || (code >= 24 && code <= 28);
    }
    static bool OwnsBuffer(uint16_t code) noexcept { return code == 10 || code == 33; }
    static bool OwnsDouble(uint16_t code) noexcept { return code == 2 || code == 30; }

    // Stores the string of a string code; the value points at its text.
    void SetText(const plat::String& value);
    // SetText for a node that holds no text yet (the tokenizer's new
    // nodes): the characters shared without a call of its own.
    void SetFirstText(const plat::String& value) noexcept {
        qelNode::SetValue(reinterpret_cast<intptr_t>(plat::String::Hold(value)));
        ownsText = kOwnsString;
    }
    // Stores the double of a number code; the value points at it.
    void SetNumber(double value);
    // The string of a string code (SetText); empty when the node holds none.
    // A number's text is its double's bytes as four units (SetNumber).
    plat::String Text() const {
        return ownsText == kOwnsString   ? plat::String::Share(TextChars())
               : ownsText == kOwnsNumber ? plat::String(TextView())
                                         : plat::String();
    }
    std::u16string_view TextView() const noexcept {
        return ownsText == kOwnsString   ? plat::String::ViewOf(TextChars())
               : ownsText == kOwnsNumber ? std::u16string_view(TextChars(), sizeof(double) / sizeof(char16_t))
                                         : std::u16string_view();
    }
    const char16_t* TextChars() const noexcept {
        return ownsText != 0 ? reinterpret_cast<const char16_t*>(GetValue()) : u"";
    }
    // Sets the value of a node that holds no string (one that holds one
    // lets it go first).
    void SetValue(intptr_t value) noexcept {
        DropText();
        qelNode::SetValue(value);
    }

    mivParseNode* PrevNode() const noexcept { return static_cast<mivParseNode*>(Prev()); }
    mivParseNode* NextNode() const noexcept { return static_cast<mivParseNode*>(Next()); }

    // The run of a kIntegerRun node (its value), else null.
    mivIntegerRun* IntegerRun() const noexcept {
        return kind == kIntegerRun ? reinterpret_cast<mivIntegerRun*>(GetValue()) : nullptr;
    }

    // The run of a kLiteralRun node (its value), else null.
    mivLiteralRun* LiteralRun() const noexcept {
        return kind == kLiteralRun ? reinterpret_cast<mivLiteralRun*>(GetValue()) : nullptr;
    }
    // Whether this node is a literal the tokenizer made that a literal run
    // may take (an integer, decimal or string token of the text itself).
    bool IsRunLiteral() const noexcept {
        const uint16_t type = GetType();
        return kind == kToken && positionFlag == 0 &&
               (type == mivTok::INTEGER ? ownsText == 0
                : type == mivTok::NUMBER ? ownsText == kOwnsNumber
                                         : type == mivTok::STRING && ownsText == kOwnsString);
    }
    // Moves this literal's value into a run entry (IsRunLiteral); the node
    // holds nothing after.
    // (length: its Length(), which the caller checked with CanHold.)
    mivLiteralRun::Entry TakeRunEntry(uint32_t length, uint32_t commaDistance) noexcept;
    // A literal node made from a run entry, which it takes over, as the
    // tokenizer made it.
    static mivParseNode* FromRunEntry(const mivLiteralRun::Entry& entry);
    // Makes this node (a literal just taken, IsRunLiteral) the node of a run.
    void BecomeRun(mivLiteralRun* run) noexcept {
        kind = kLiteralRun;
        SetType(mivTok::INTEGER);
        qelNode::SetValue(reinterpret_cast<intptr_t>(run));
    }

    // The double of a number code (SetNumber); 0 for other codes.
    double Number() const noexcept {
        double value = 0.0;
        if (OwnsDouble(m_nType) && TextView().size() * sizeof(char16_t) == sizeof value)
            std::memcpy(&value, TextChars(), sizeof value);
        return value;
    }

    // The fields are ordered so that they fill the padding after the base
    // node's type, the three small ones in one byte: a node is 32 bytes
    // (parse lists hold one node per token).
    uint8_t kind : 4 = kPlain;
    // The offset was already moved to where a definition's value was
    // written (1; 2 marks the copy of a ";" that begins a statement group).
    uint8_t positionFlag : 2 = 0;
    // The value is a string's characters that this node holds (SetText,
    // kOwnsString) or a double in a slot of its own (SetNumber,
    // kOwnsNumber).
    uint8_t ownsText : 2 = 0;

private:
    uint8_t shortLength_ = 0;

public:
    uint32_t offset = 0;
    // The token's length in units: one byte in the node (a node is 32
    // bytes), a length of 255 units or more in a table aside.
    uint32_t Length() const noexcept {
        if (shortLength_ != kLengthAside) [[likely]] return shortLength_;
        return LengthAside();
    }
    void SetLength(uint32_t length) noexcept {
        if (length < kLengthAside && shortLength_ != kLengthAside) [[likely]] {
            shortLength_ = static_cast<uint8_t>(length);
            return;
        }
        SetLengthAside(length);
    }
    // Takes another node's length (a node just made: its own is short).
    void CopyLengthToNew(const mivParseNode& from) noexcept {
        shortLength_ = from.shortLength_;
        if (shortLength_ == kLengthAside) [[unlikely]] SetLengthAsideOfNew(from.LengthAside());
    }
    // Takes another node's length.
    void CopyLength(const mivParseNode& from) noexcept {
        if (from.shortLength_ != kLengthAside && shortLength_ != kLengthAside) [[likely]] {
            shortLength_ = from.shortLength_;
            return;
        }
        SetLengthAside(from.Length());
    }
    static constexpr uint8_t kOwnsString = 1;
    static constexpr uint8_t kOwnsNumber = 2;

private:
    static constexpr uint8_t kLengthAside = 0xFF;
    [[gnu::cold]] uint32_t LengthAside() const noexcept;
    [[gnu::cold]] void SetLengthAside(uint32_t length) noexcept;
    [[gnu::cold]] void SetLengthAsideOfNew(uint32_t length) noexcept;
    [[gnu::cold]] void DropLengthAside() noexcept;

    // Lets the string or number go that the value holds, if any.
    void DropText() noexcept {
        if (ownsText != 0) DropOwned();
    }
    void DropOwned() noexcept;
    // Lets an integer run or a byte buffer go that the value holds.
    void ReleaseHeld() noexcept;
    // Notes this node's position as the context's error position unless one
    // is set already.
    void NoteError(mivCompileContext* context) const;
    // Emits one object at this node's position.
    [[nodiscard]] mivResult EmitAt(mivCompileContext* context, uint32_t code, mivValue value) const;
    // Translate by kind.
    int32_t TranslateOpenParen(int32_t mode, mivCompileContext* context);
    int32_t TranslateCloseParen(int32_t mode, mivCompileContext* context);
    int32_t TranslateOpenBracket(int32_t mode, mivCompileContext* context);
    int32_t TranslateCloseBracket(int32_t mode, mivCompileContext* context);
    int32_t TranslateStatement(int32_t mode, mivCompileContext* context);
    int32_t TranslateComma(int32_t mode, mivCompileContext* context);
    int32_t TranslateIntegerRun(int32_t mode, mivCompileContext* context);
    int32_t TranslateLiteralRun(int32_t mode, mivCompileContext* context);
};
static_assert(sizeof(mivParseNode) <= 32);

// Computes the object a token node (kinds 1 and 2) emits: SUCCESS with the
// creation code and value, or the error of a name that is the wrong kind
// (NOT_A_CMD, NOT_A_CMD_LBL, NOT_AN_OPR, NOT_AN_OPR_LBL). Code 13 answers
// SUCCESS with creation code 0 (nothing to emit).
[[nodiscard]] mivResult mivTokenObject(const mivParseNode& node, uint32_t& code, mivValue& value);

// Emits a text object as mivCompileContext::Emit does (the hooks get the
// code and the text's characters), but hands the interpreter the text with
// its length (mivInterpreter::RunText), so that a string holding zero units
// (the escape \0) runs whole (engine/CompileDriver.cpp).
[[nodiscard]] mivResult mivEmitText(mivCompileContext& context, uint32_t code, const plat::String& text);

class mivParseList : public qelNodeList {
public:
    // Deepest nesting of square-bracket and brace blocks that a list may
    // have: translating a block recurses into the blocks it contains.
    static constexpr int32_t kMaxNesting = 1000;

    mivParseList() noexcept = default;
    ~mivParseList() override;
    mivParseList(const mivParseList&) = delete;
    mivParseList& operator=(const mivParseList&) = delete;

    // Mode 1: checks the structure, reorders assignments and translates
    // every statement; the first failure ends it. Other modes answer 0.
    int32_t Translate(int32_t mode, intptr_t argument) override;

    // Deletes every node in one walk, without unlinking them one by one (as
    // the list's destruction does); the list is empty after.
    void DeleteNodes() noexcept;

    mivParseNode* FirstNode() const noexcept { return static_cast<mivParseNode*>(First()); }
    mivParseNode* LastNode() const noexcept { return static_cast<mivParseNode*>(Last()); }
    uint32_t CountNodes() const noexcept;
    // Folds the literal just appended (the list's search position), with
    // the "," before it, into the literal run before that or into a new one
    // made of the element before the "," (which follows a "[" or a ",");
    // nothing otherwise. Most literals follow no ",": one look here.
    void FoldLiteralRun() noexcept {
        const qelNode* const before = m_pSearchPos != nullptr ? m_pSearchPos->Prev() : nullptr;
        if (before != nullptr && before->GetType() == mivTok::COMMA) FoldAfterComma();
    }
    // Turns a run node back into the nodes it stands for; the node after
    // the last of them is returned.
    qelNode* ExpandLiteralRun(mivParseNode* run);

    // Bound by mivCompileContext::RunParseList.
    mivInterpreter* interpreter = nullptr;
    mivCompileContext* context = nullptr;
    // The tokenizer may give this list its text in compact form
    // (engine/CompactMiv.h) instead of nodes: set by a driver that runs the
    // list as it is made. RunParseList runs that form.
    bool compactAllowed = false;
    // The tokenizer made a literal run in this list (FoldLiteralRun).
    bool holdsLiteralRuns = false;
    // Nodes folded into literal runs since the reader of the list took
    // the count (two a literal: it and its ",").
    uint64_t foldedNodes = 0;
    std::shared_ptr<mivCompactMiv> compact;

protected:
    // The list's nodes are parse nodes on the heap.
    void DestroyNode(qelNode* node) noexcept override { mivParseNode::Delete(node); }

private:
    void FoldAfterComma() noexcept;
    // The structure checks and the reordering of assignments; the failing
    // node is returned through failNode.
    [[nodiscard]] mivResult Prepare(mivParseNode*& failNode);
};
