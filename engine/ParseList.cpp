// Parse nodes and the translation of a parse list into emitted objects.
#include "engine/ParseList.h"

#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/CompileContext.h"
#include "engine/DebugSlot.h"
#include "engine/Interpreter.h"
#include "engine/Vocabulary.h"
#include "foundation/ByteBuffer.h"
#include "platform/LargeBlocks.h"

namespace {

bool IsBlockOpener(const qelNode* node) noexcept {
    const uint16_t type = node->GetType();
    return (type == mivTok::SQUARE || type == mivTok::BRACE) && node->GetValue() == mivTok::OPEN;
}

bool IsBlockCloser(const qelNode* node) noexcept {
    const uint16_t type = node->GetType();
    return (type == mivTok::SQUARE || type == mivTok::BRACE) && node->GetValue() == mivTok::CLOSE;
}

mivParseNode* AsParseNode(qelNode* node) noexcept { return static_cast<mivParseNode*>(node); }

// Shows a text in the debugger as a paused STR object at the interpreter's
// current position (the debug pause text and the end of a compilation).
void ShowDebugPause(mivInterpreter* interpreter, const char16_t* text) {
    mivDebugHooks* debug = mivDebugSlot;
    if (debug == nullptr) return;
    mivObject object;
    object.Set(mivCreate::STR, mivValue(static_cast<const void*>(text)));
    if (interpreter != nullptr)
        object.SetPosition(interpreter->GetTextOffset(), interpreter->GetTokenLength(),
                           interpreter->GetSourceIndex());
    debug->SetSilent(false);
    debug->SetPaused(true);
    debug->SetSkipDepth(-1);
    debug->OnAction(object, mivDebugAction::BREAK);
}

}  // namespace

void mivShowDebugPause(mivInterpreter* interpreter, const char16_t* text) {
    ShowDebugPause(interpreter, text);
}

uint32_t mivSymbolOperator(intptr_t symbolIndex) noexcept {
    static constexpr uint32_t kOperators[13] = {
        0,
        mivOp::MULT,  mivOp::DIV,    mivOp::ADD,     mivOp::SUB,      mivOp::POWER,   mivOp::EQUAL,
        mivOp::N_EQUAL, mivOp::LESS, mivOp::LESS_EQ, mivOp::GREAT,    mivOp::GREAT_EQ, mivOp::COMBINE,
    };
    return symbolIndex >= 1 && symbolIndex <= 12 ? kOperators[symbolIndex] : 0;
}

// ------------------------------------------------------------- mivParseNode

namespace {

// Fixed-size slots in chunks of kChunkBytes, each chunk aligned to its
// size with its own list of freed slots and count of live ones: parse nodes
// (a text makes one per token, and allocating them one by one dominated the
// time of the tokenizer) and the doubles of number nodes (a string of its
// own per number cost five times the room, and a script of a long list of
// numbers holds one per element). A chunk whose last slot goes is kept for
// reuse while fewer than kKeptChunks are (fresh pages from the system cost
// far more than the tokenizing itself), else given back: nodes freed as a
// large compilation goes (groups of statements, a list's elements that have
// run) give their room back to the system. One thread compiles, so there is
// no lock.
template <size_t kSize, size_t kAlign, size_t kKeptChunks>
class SlotPool {
public:
    static constexpr size_t kChunkBytes = size_t{256} << 10;
    static constexpr size_t kSlot = (kSize + kAlign - 1) & ~(kAlign - 1);
    static_assert(kSlot >= sizeof(void*) && kAlign <= 64);

    // Take and Give inline with their rare paths out of line, so that they
    // save no registers.
    [[gnu::always_inline]] void* Take() {
        Chunk* chunk = current_;
        if (chunk == nullptr) [[unlikely]] chunk = current_ = NewChunk();
        void* slot = chunk->free;
        if (slot != nullptr) {
            chunk->free = *static_cast<void**>(slot);
        } else {
            slot = chunk->next;
            chunk->next += kSlot;
        }
        ++chunk->live;
        // A full chunk leaves the pool's sight until a slot of it goes.
        if (chunk->free == nullptr && chunk->next == End(chunk)) [[unlikely]] Filled(chunk);
        return slot;
    }
    [[gnu::always_inline]] void Give(void* slot) noexcept {
        Chunk* chunk = ChunkOf(slot);
        *static_cast<void**>(slot) = chunk->free;
        chunk->free = slot;
        if (--chunk->live != 0 && chunk->listed) [[likely]]
            return;
        Settle(chunk);
    }
    ~SlotPool() {
        if (current_ != nullptr) Free(current_);
        for (Chunk* chunk = partial_; chunk != nullptr;) {
            Chunk* next = chunk->nextPartial;
            Free(chunk);
            chunk = next;
        }
        for (Chunk* chunk : kept_) Free(chunk);
    }

private:
    struct Chunk {
        void* free = nullptr;  // freed slots of this chunk
        char* next = nullptr;  // the first slot never taken
        Chunk* prevPartial = nullptr;
        Chunk* nextPartial = nullptr;
        uint32_t live = 0;
        bool partial = false;  // on the list of chunks with room (not current_)
        bool listed = false;   // current_ or on that list (not full)
    };
    static constexpr size_t kFirstSlot = (sizeof(Chunk) + kSlot - 1) / kSlot * kSlot;
    static constexpr size_t kSlots = (kChunkBytes - kFirstSlot) / kSlot;

    static Chunk* ChunkOf(void* slot) noexcept {
        return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(slot) & ~(kChunkBytes - 1));
    }
    static char* End(Chunk* chunk) noexcept { return reinterpret_cast<char*>(chunk) + kFirstSlot + kSlots * kSlot; }
    static void Free(Chunk* chunk) noexcept { ::operator delete(chunk, std::align_val_t{kChunkBytes}); }
    static void Clear(Chunk* chunk) noexcept {
        *chunk = Chunk{};
        chunk->next = reinterpret_cast<char*>(chunk) + kFirstSlot;
    }

    // current_ is full: it leaves the pool's sight until a slot of it goes.
    [[gnu::noinline]] void Filled(Chunk* chunk) noexcept {
        chunk->listed = false;
        current_ = PopPartial();
    }
    // A chunk that was full has room again, or one that is not current_
    // has no slot in use.
    [[gnu::noinline]] void Settle(Chunk* chunk) noexcept {
        if (chunk == current_) return;
        if (chunk->live == 0) {
            if (chunk->partial) RemovePartial(chunk);
            Retire(chunk);
        } else if (!chunk->listed) {
            PushPartial(chunk);
        }
    }
    [[gnu::noinline]] Chunk* NewChunk() {
        if (kept_.capacity() < kKeptChunks) kept_.reserve(kKeptChunks);
        Chunk* chunk;
        if (!kept_.empty()) {
            chunk = kept_.back();
            kept_.pop_back();
        } else {
            chunk = new (::operator new(kChunkBytes, std::align_val_t{kChunkBytes})) Chunk;
        }
        Clear(chunk);
        chunk->listed = true;
        return chunk;
    }
    void Retire(Chunk* chunk) noexcept {
        if (kept_.size() < kKeptChunks) {
            kept_.push_back(chunk);  // within the reserved room
            return;
        }
        // Its pages go back to the system first: a chunk inside the heap
        // would keep them when freed.
        plat::ReleasePages(chunk, kChunkBytes);
        Free(chunk);
    }
    void PushPartial(Chunk* chunk) noexcept {
        chunk->partial = true;
        chunk->listed = true;
        chunk->prevPartial = nullptr;
        chunk->nextPartial = partial_;
        if (partial_ != nullptr) partial_->prevPartial = chunk;
        partial_ = chunk;
    }
    void RemovePartial(Chunk* chunk) noexcept {
        if (chunk->prevPartial != nullptr) chunk->prevPartial->nextPartial = chunk->nextPartial;
        else partial_ = chunk->nextPartial;
        if (chunk->nextPartial != nullptr) chunk->nextPartial->prevPartial = chunk->prevPartial;
        chunk->partial = false;
    }
    Chunk* PopPartial() noexcept {
        Chunk* chunk = partial_;
        if (chunk != nullptr) RemovePartial(chunk);
        return chunk;
    }

    Chunk* current_ = nullptr;  // the chunk slots are taken from
    Chunk* partial_ = nullptr;  // other chunks with free slots
    // Empty chunks kept for reuse (room for kKeptChunks reserved with the
    // first chunk, so that Retire never allocates).
    std::vector<Chunk*> kept_;
};

// Constant-initialised: no guard to test at every node made or freed, and
// ready before any other initialisation of the process could make a node.
// Up to four empty chunks of each are kept (256 KB): the groups of a large
// text reuse a few chunks over and over, and a tree that goes as its list
// runs gives the rest back while the run's objects grow.
constinit SlotPool<sizeof(mivParseNode), alignof(mivParseNode), 4> gPool;
constinit SlotPool<sizeof(double), alignof(double), 4> gNumbers;

SlotPool<sizeof(mivParseNode), alignof(mivParseNode), 4>& Pool() { return gPool; }

}  // namespace

// Under the address sanitizer every node is a heap block of its own, so
// that a use after free is found.
#if defined(__SANITIZE_ADDRESS__)
#define MIV_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIV_NODE_POOL 0
#endif
#endif
#ifndef MIV_NODE_POOL
#define MIV_NODE_POOL 1
#endif

void* mivParseNode::operator new(size_t size) {
    if (!MIV_NODE_POOL || size != sizeof(mivParseNode)) return ::operator new(size);
    return Pool().Take();
}

void mivParseNode::operator delete(void* block, size_t size) noexcept {
    if (block == nullptr) return;
    if (!MIV_NODE_POOL || size != sizeof(mivParseNode)) {
        ::operator delete(block);
        return;
    }
    Pool().Give(block);
}

namespace {

// The lengths of 255 units or more (long strings and names), by node.
struct LongLengths {
    std::mutex lock;
    std::unordered_map<const mivParseNode*, uint32_t> lengths;
};

LongLengths& Long() {
    static LongLengths* table = new LongLengths;  // lives to the process's end
    return *table;
}

}  // namespace

uint32_t mivParseNode::LengthAside() const noexcept {
    LongLengths& table = Long();
    const std::lock_guard<std::mutex> hold(table.lock);
    const auto it = table.lengths.find(this);
    return it != table.lengths.end() ? it->second : 0;
}

void mivParseNode::SetLengthAside(uint32_t length) noexcept {
    LongLengths& table = Long();
    const std::lock_guard<std::mutex> hold(table.lock);
    if (length < kLengthAside) {
        table.lengths.erase(this);
        shortLength_ = static_cast<uint8_t>(length);
        return;
    }
    table.lengths[this] = length;
    shortLength_ = kLengthAside;
}

void mivParseNode::SetLengthAsideOfNew(uint32_t length) noexcept {
    LongLengths& table = Long();
    const std::lock_guard<std::mutex> hold(table.lock);
    table.lengths[this] = length;
}

void mivParseNode::DropLengthAside() noexcept {
    LongLengths& table = Long();
    const std::lock_guard<std::mutex> hold(table.lock);
    table.lengths.erase(this);
    shortLength_ = 0;
}

void mivParseNode::ReleaseHeld() noexcept {
    if (kind == kIntegerRun) {
        delete IntegerRun();
        qelNode::SetValue(0);
    } else if (kind == kLiteralRun) {
        delete LiteralRun();
        qelNode::SetValue(0);
    } else if (OwnsBuffer(m_nType) && GetValue() != 0) {
        reinterpret_cast<qelByteBuffer*>(GetValue())->Release();
        qelNode::SetValue(0);
    }
}


void mivParseNode::SetText(const plat::String& value) {
    const char16_t* chars = plat::String::Hold(value);
    DropText();
    qelNode::SetValue(reinterpret_cast<intptr_t>(chars));
    ownsText = kOwnsString;
}

void mivParseNode::SetNumber(double value) {
    // The double in a slot of its own, whose bytes read as the four text
    // units the node's text is (nodes need no field of their own for the
    // number tokens).
    double* slot = MIV_NODE_POOL ? static_cast<double*>(gNumbers.Take()) : new double;
    *slot = value;
    DropText();
    qelNode::SetValue(reinterpret_cast<intptr_t>(slot));
    ownsText = kOwnsNumber;
}

mivLiteralRun::~mivLiteralRun() {
    for (const Entry& entry : entries)
        if (entry.Type() == mivTok::STRING) plat::String::Drop(reinterpret_cast<const char16_t*>(entry.value));
}

mivLiteralRun::Entry mivParseNode::TakeRunEntry(uint32_t length, uint32_t commaDistance) noexcept {
    mivLiteralRun::Entry entry = mivLiteralRun::Entry::Make(GetValue(), offset, length, commaDistance, GetType());
    if (ownsText == kOwnsNumber) {
        double number;
        std::memcpy(&number, TextChars(), sizeof number);
        std::memcpy(&entry.value, &number, sizeof number);
        DropOwned();
    } else if (ownsText == kOwnsString) {
        // The entry holds the string's characters now.
        ownsText = 0;
        qelNode::SetValue(0);
    }
    return entry;
}

mivParseNode* mivParseNode::FromRunEntry(const mivLiteralRun::Entry& entry) {
    auto* node = new mivParseNode(kToken);
    const uint16_t type = entry.Type();
    node->SetLength(entry.Length());
    node->offset = entry.offset;
    node->SetType(type);
    if (type == mivTok::NUMBER) {
        double number;
        std::memcpy(&number, &entry.value, sizeof number);
        node->SetNumber(number);
    } else {
        node->qelNode::SetValue(entry.value);
        if (type == mivTok::STRING) node->ownsText = kOwnsString;
    }
    return node;
}

void mivParseNode::DropOwned() noexcept {
    if (ownsText == kOwnsNumber) {
        double* slot = reinterpret_cast<double*>(GetValue());
        if (MIV_NODE_POOL) gNumbers.Give(slot);
        else delete slot;
    } else {
        plat::String::Drop(reinterpret_cast<const char16_t*>(GetValue()));
    }
    ownsText = 0;
    qelNode::SetValue(0);
}

void mivParseNode::NoteError(mivCompileContext* context) const {
    if (context == nullptr || context->errorLength != 0) return;
    context->errorOffset = offset;
    context->errorLength = Length();
    context->errorFlag = positionFlag;
}

mivResult mivParseNode::EmitAt(mivCompileContext* context, uint32_t code, mivValue value) const {
    if (context == nullptr) return mivRC::SUCCESS;
    context->SetSourcePosition(offset, Length());
    return context->Emit(code, value);
}

// ------------------------------------------------------------ token objects

[[nodiscard]] mivResult mivTokenObject(const mivParseNode& node, uint32_t& code, mivValue& value) {
    const intptr_t v = node.GetValue();
    value = mivValue();
    switch (node.GetType()) {
        case mivTok::T_INT:
        case mivTok::INTEGER:
            code = mivCreate::INT;
            value = mivValue(static_cast<uint32_t>(v));
            return mivRC::SUCCESS;
        case mivTok::T_DEC:
        case mivTok::NUMBER:
            code = mivCreate::DEC;
            value = mivValue(static_cast<const void*>(node.TextChars()));
            return mivRC::SUCCESS;
        case mivTok::T_STR:
        case mivTok::STRING:
            code = mivCreate::STR;
            value = mivValue(static_cast<const void*>(node.TextChars()));
            return mivRC::SUCCESS;
        case mivTok::T_CMD:
        case mivTok::NAME: {
            const int32_t op = mivCompileContext::OperatorCode(node.TextView());
            if (op == 0) {
                code = mivCreate::CMD;
                value = mivValue(static_cast<const void*>(node.TextChars()));
            } else if (op >= 100) {
                code = mivCreate::CMDI;
                value = mivValue(op);
            } else {
                return mivRC::NOT_A_CMD;
            }
            return mivRC::SUCCESS;
        }
        case mivTok::T_OPR:
        case mivTok::OPR_NAME: {
            const int32_t op = mivCompileContext::OperatorCode(node.TextView());
            if (op == 0) {
                code = mivCreate::OPR;
                value = mivValue(static_cast<const void*>(node.TextChars()));
            } else if (op < 100) {
                code = mivCreate::OPRI;
                value = mivValue(op);
            } else {
                return mivRC::NOT_AN_OPR;
            }
            return mivRC::SUCCESS;
        }
        case mivTok::T_LBC:
        case mivTok::CMD_LABEL: {
            const int32_t op = mivCompileContext::OperatorCode(node.TextView());
            if (op == 0) {
                code = mivCreate::CMD_LABEL;
                value = mivValue(static_cast<const void*>(node.TextChars()));
            } else if (op >= 100) {
                code = mivCreate::CMDI_LABEL;
                value = mivValue(op);
            } else {
                return mivRC::NOT_A_CMD_LBL;
            }
            return mivRC::SUCCESS;
        }
        case mivTok::T_LBO:
        case mivTok::OPR_LABEL: {
            const int32_t op = mivCompileContext::OperatorCode(node.TextView());
            if (op == 0) {
                code = mivCreate::OPR_LABEL;
                value = mivValue(static_cast<const void*>(node.TextChars()));
            } else if (op < 100) {
                code = mivCreate::OPRI_LABEL;
                value = mivValue(op);
            } else {
                return mivRC::NOT_AN_OPR_LBL;
            }
            return mivRC::SUCCESS;
        }
        case mivTok::T_MRK:
        case mivTok::MARK:
            code = mivCreate::MARK;
            value = mivValue(static_cast<uint32_t>(v));
            return mivRC::SUCCESS;
        case mivTok::T_MEM:
        case mivTok::MEM:
            code = mivCreate::MEM;
            value = mivValue(static_cast<uint32_t>(v));
            return mivRC::SUCCESS;
        case mivTok::T_MEMBYTES:
        case mivTok::MEMBYTES:
            code = mivCreate::MEM_TAKEOVER;
            value = mivValue(reinterpret_cast<const void*>(v));
            return mivRC::SUCCESS;
        case mivTok::T_NUL:
        case mivTok::NUL:
            code = mivCreate::NUL;
            value = mivValue(0u);
            return mivRC::SUCCESS;
        case mivTok::T_EXE:
            code = mivCreate::EXE;
            value = mivValue(static_cast<uint32_t>(v));
            return mivRC::SUCCESS;
        case mivTok::T_PAUSE:
            code = 0;
            return mivRC::SUCCESS;
        case mivTok::ASSIGN:
            code = mivCreate::CMDI;
            value = mivValue(v == 2 ? mivIntrinsic::NEW_DICT_ITEM : mivIntrinsic::ASN_DICT_ITEM);
            return mivRC::SUCCESS;
        case mivTok::SYMBOL:
            code = mivCreate::OPRI;
            value = mivValue(mivSymbolOperator(v));
            return mivRC::SUCCESS;
        case mivTok::BRACKET_LABEL: {
            uint32_t intrinsic = 0;
            switch (v) {
                case 1: intrinsic = mivIntrinsic::ASN_DICT_ITEM; break;
                case 2: intrinsic = mivIntrinsic::NEW_DICT_ITEM; break;
                case 50: intrinsic = mivIntrinsic::START_OP; break;
                case 51: intrinsic = mivIntrinsic::END_OP; break;
                case 52: intrinsic = mivIntrinsic::START_SEQ; break;
                case 53: intrinsic = mivIntrinsic::END_SEQ; break;
                case 54: intrinsic = mivIntrinsic::START_PROC; break;
                case 55: intrinsic = mivIntrinsic::END_PROC; break;
                default: break;
            }
            code = mivCreate::CMDI_LABEL;
            value = mivValue(intrinsic);
            return mivRC::SUCCESS;
        }
        case mivTok::SYMBOL_LABEL:
            code = mivCreate::OPRI_LABEL;
            value = mivValue(mivSymbolOperator(v));
            return mivRC::SUCCESS;
        default:
            // Not a token of the MIV text: nothing to emit.
            code = 0;
            return mivRC::SUCCESS;
    }
}

// ---------------------------------------------------------- the node kinds

namespace {

// Emission of one token node (kinds 1 and 2).
int32_t TranslateToken(mivParseNode& node, int32_t mode, mivCompileContext* context) {
    if (mode != 1) return 0;
    uint32_t code = 0;
    mivValue value;
    mivResult result = mivTokenObject(node, code, value);
    if (result == mivRC::SUCCESS) {
        if (context != nullptr) {
            context->SetSourcePosition(node.offset, node.Length());
            if (node.GetType() == mivTok::T_PAUSE) {
                ShowDebugPause(context->interpreter, node.TextChars());
            } else if (code != 0) {
                // A string runs with its length: "\0" inside it is kept.
                result = code == mivCreate::STR ? mivEmitText(*context, code, node.Text())
                                                : context->Emit(code, value);
                // The byte buffer went with the object (or was released).
                if (code == mivCreate::MEM_TAKEOVER) node.SetValue(0);
            }
        }
    }
    if (result != mivRC::SUCCESS && result != mivRC::END) {
        if (context != nullptr && context->errorLength == 0) {
            context->errorOffset = node.offset;
            context->errorLength = node.Length();
            context->errorFlag = node.positionFlag;
        }
    }
    return static_cast<int32_t>(result);
}

// Translates the nodes from `node` walking backwards (stepping over whole
// blocks) until the start, an error, or a node for which stop() is true.
template <class Stop>
int32_t WalkBackwards(qelNode* node, mivCompileContext* context, Stop stop) {
    while (node != nullptr && !stop(node)) {
        const int32_t result = AsParseNode(node)->Translate(1, context);
        if (result != 0) return result;
        node = node->PrevBeforePartner();
    }
    return 0;
}

}  // namespace

int32_t mivParseNode::Translate(int32_t mode, mivCompileContext* context) {
    switch (kind) {
        case kTyped:
        case kToken: return TranslateToken(*this, mode, context);
        case kOpenParen: return TranslateOpenParen(mode, context);
        case kCloseParen: return TranslateCloseParen(mode, context);
        case kOpenBracket: return TranslateOpenBracket(mode, context);
        case kCloseBracket: return TranslateCloseBracket(mode, context);
        case kStatement: return TranslateStatement(mode, context);
        case kComma: return TranslateComma(mode, context);
        case kIntegerRun: return TranslateIntegerRun(mode, context);
        case kLiteralRun: return TranslateLiteralRun(mode, context);
        default: return 0;
    }
}

int32_t mivParseNode::TranslateIntegerRun(int32_t mode, mivCompileContext* context) {
    if (mode != 1 || context == nullptr) return 0;
    const mivIntegerRun* run = IntegerRun();
    if (run == nullptr) return 0;
    // As each integer's own node (TranslateToken), last first.
    for (auto entry = run->entries.rbegin(); entry != run->entries.rend(); ++entry) {
        context->SetSourcePosition(entry->offset, entry->length);
        const mivResult result =
            context->Emit(mivCreate::INT, mivValue(static_cast<uint32_t>(entry->value)));
        if (result == mivRC::SUCCESS) continue;
        if (result != mivRC::END && context->errorLength == 0) {
            context->errorOffset = entry->offset;
            context->errorLength = entry->length;
            context->errorFlag = positionFlag;
        }
        return static_cast<int32_t>(result);
    }
    return 0;
}

int32_t mivParseNode::TranslateLiteralRun(int32_t mode, mivCompileContext* context) {
    if (mode != 1) return 0;
    mivLiteralRun* run = LiteralRun();
    if (run == nullptr) return 0;
    // Each element as its own node would (TranslateToken), in order: each
    // is a whole element, which the block's commas translate first to last.
    for (const mivLiteralRun::Entry& entry : run->entries) {
        mivParseNode node(kToken);
        const uint16_t type = entry.Type();
        node.SetLength(entry.Length());
        node.offset = entry.offset;
        node.SetType(type);
        if (type == mivTok::NUMBER) {
            double number;
            std::memcpy(&number, &entry.value, sizeof number);
            node.SetNumber(number);
        } else {
            // A string is shown, not taken: the entry keeps its hold.
            node.qelNode::SetValue(entry.value);
        }
        int32_t result;
        if (type == mivTok::STRING) {
            node.ownsText = kOwnsString;
            result = TranslateToken(node, mode, context);
            node.ownsText = 0;
            node.qelNode::SetValue(0);
        } else {
            result = TranslateToken(node, mode, context);
        }
        if (result != 0) return result;
    }
    return 0;
}

int32_t mivParseNode::TranslateOpenParen(int32_t mode, mivCompileContext* context) {
    if (mode != 1) return 0;
    // Read right to left, "(" closes the group.
    const mivResult result = EmitAt(context, mivCreate::CMDI, mivValue(mivIntrinsic::END_OP));
    if (result != 0) NoteError(context);
    return static_cast<int32_t>(result);
}

int32_t mivParseNode::TranslateCloseParen(int32_t mode, mivCompileContext* context) {
    if (mode != 1) return 0;
    const mivResult result = EmitAt(context, mivCreate::CMDI, mivValue(mivIntrinsic::START_OP));
    if (result != 0) NoteError(context);
    return static_cast<int32_t>(result);
}

int32_t mivParseNode::TranslateOpenBracket(int32_t mode, mivCompileContext* context) {
    if (mode != 1) return 0;
    const bool square = GetType() == mivTok::SQUARE;
    int32_t result = static_cast<int32_t>(EmitAt(context, mivCreate::CMDI, mivValue(square ? mivIntrinsic::START_SEQ : mivIntrinsic::START_PROC)));
    if (result == 0) {
        // Each "," of this block ends an element: it translates the element
        // before it. Nested square-bracket and brace blocks are jumped over.
        qelNode* closer = GetForwardPartner();
        for (qelNode* node = Next(); node != nullptr && node != closer;) {
            if (node->GetType() == mivTok::COMMA) {
                result = AsParseNode(node)->Translate(1, context);
                if (result != 0) break;
                if (context != nullptr && context->dropRunElements) {
                    // The elements up to this "," have run (blocks in them
                    // nest within them): their nodes go.
                    qelNode* const after = node->Next();
                    for (qelNode* done = Next(); done != after;) {
                        qelNode* const following = done->Next();
                        done->Unlink();
                        Delete(done);
                        done = following;
                    }
                    node = after;
                    continue;
                }
            }
            node = IsBlockOpener(node) ? node->NextAfterPartner() : node->Next();
        }
        // The last element.
        if (result == 0 && closer != this) result = AsParseNode(closer)->Translate(2, context);
    }
    if (result != 0) NoteError(context);
    return result;
}

int32_t mivParseNode::TranslateCloseBracket(int32_t mode, mivCompileContext* context) {
    int32_t result = 0;
    if (mode == 1) {
        qelNode* opener = GetBackwardPartner();
        if (opener != this) result = AsParseNode(opener)->Translate(1, context);
        if (result == 0) {
            const bool square = GetType() == mivTok::SQUARE;
            result = static_cast<int32_t>(EmitAt(context, mivCreate::CMDI, mivValue(square ? mivIntrinsic::END_SEQ : mivIntrinsic::END_PROC)));
        }
    } else if (mode == 2) {
        result = WalkBackwards(Prev(), context, [](const qelNode* node) {
            return node->GetType() == mivTok::COMMA || IsBlockOpener(node);
        });
    } else {
        return 0;
    }
    if (result != 0) NoteError(context);
    return result;
}

int32_t mivParseNode::TranslateStatement(int32_t mode, mivCompileContext* context) {
    if (mode != 1) return 0;
    return WalkBackwards(PrevBeforePartner(), context, [](const qelNode* node) {
        return node->GetType() == mivTok::SEMICOLON;
    });
}

int32_t mivParseNode::TranslateComma(int32_t mode, mivCompileContext* context) {
    if (mode != 1) return 0;
    return WalkBackwards(PrevBeforePartner(), context, [](const qelNode* node) {
        return node->GetType() == mivTok::COMMA || IsBlockOpener(node);
    });
}

// ------------------------------------------------------------- mivParseList

mivParseList::~mivParseList() { DeleteNodes(); }

void mivParseList::DeleteNodes() noexcept {
    // The nodes go in one walk, each as it is passed, without being
    // unlinked one by one (a list of a large script holds millions); the
    // list is empty before the first one goes.
    qelNode* node = First();
    OnNodesReleased();
    MakeEmpty();
    while (node != nullptr) {
        // The last node's next link is the old tail sentinel, which MakeEmpty
        // left with a null next link: Next() ends the walk there.
        qelNode* next = node->Next();
        // mivParseNode::Delete with the pool's release inline (no call per
        // node).
        auto* dead = static_cast<mivParseNode*>(node);
        dead->~mivParseNode();
        if (MIV_NODE_POOL)
            Pool().Give(dead);
        else
            ::operator delete(dead);
        node = next;
    }
}

void mivParseList::FoldAfterComma() noexcept {
    mivParseNode* const literal = LastNode();
    if (literal == nullptr || !literal->IsRunLiteral()) return;
    mivParseNode* const comma = literal->PrevNode();
    if (comma == nullptr || comma->kind != mivParseNode::kComma || comma->GetType() != mivTok::COMMA ||
        comma->positionFlag != 0)
        return;
    mivParseNode* const before = comma->PrevNode();
    if (before == nullptr) return;
    // A literal too long, or too far from its "," (or before it, text a
    // reference put in: the distance wraps round), for an entry stays a node.
    const uint32_t length = literal->Length();
    const uint32_t commaDistance = literal->offset - comma->offset;
    if (!mivLiteralRun::Entry::CanHold(length, commaDistance)) return;
    mivLiteralRun* run = before->LiteralRun();
    if (run == nullptr) {
        // The element before the "," is that literal alone.
        const mivParseNode* const opener = before->PrevNode();
        if (!before->IsRunLiteral() || opener == nullptr || opener->positionFlag != 0 ||
            !((opener->kind == mivParseNode::kOpenBracket && opener->GetType() == mivTok::SQUARE) ||
              (opener->kind == mivParseNode::kComma && opener->GetType() == mivTok::COMMA)))
            return;
        const uint32_t beforeLength = before->Length();
        if (!mivLiteralRun::Entry::CanHold(beforeLength, 0)) return;
        auto made = std::make_unique<mivLiteralRun>();
        made->entries.push_back(before->TakeRunEntry(beforeLength, 0));
        run = made.release();
        before->BecomeRun(run);
        holdsLiteralRuns = true;
    }
    run->entries.push_back(literal->TakeRunEntry(length, commaDistance));
    before->offset = literal->offset;
    before->CopyLength(*literal);
    comma->Unlink();
    literal->Unlink();
    mivParseNode::Delete(comma);
    mivParseNode::Delete(literal);
    foldedNodes += 2;
    SetSearchPosition(before);
}

qelNode* mivParseList::ExpandLiteralRun(mivParseNode* node) {
    mivLiteralRun* const run = node->LiteralRun();
    qelNode* const after = node->Next();
    if (run == nullptr) return after;
    // The nodes go in before the run node, each taking its entry over.
    while (!run->entries.empty()) {
        const mivLiteralRun::Entry entry = run->entries.front();
        run->entries.pop_front();
        node->InsertBefore(mivParseNode::FromRunEntry(entry));
        if (!run->entries.empty()) {
            auto* comma = new mivParseNode(mivParseNode::kComma);
            comma->SetLength(1);
            comma->offset = run->entries.front().CommaOffset();
            SetupNode(comma, 0, mivTok::COMMA);
            node->InsertBefore(comma);
        }
    }
    if (m_pSearchPos == node) m_pSearchPos = node->Prev();
    node->Unlink();
    mivParseNode::Delete(node);
    return after;
}

uint32_t mivParseList::CountNodes() const noexcept {
    uint32_t n = 0;
    for (qelNode* node = First(); node != nullptr; node = node->Next()) ++n;
    return n;
}

mivResult mivParseList::Prepare(mivParseNode*& failNode) {
    failNode = nullptr;

    // 1. Pairing of brackets, braces and parentheses.
    static constexpr uint16_t kBlockTypes[3] = {mivTok::SQUARE, mivTok::BRACE, mivTok::PAREN};
    if (qelNode* bad = PairNodesOfTypes(kBlockTypes, mivTok::OPEN, mivTok::CLOSE)) {
        failNode = AsParseNode(bad);
        return mivRC::MISMATCHED_BRAKS;
    }
    // One walk finds the first failure of each of the checks below; they
    // are reported in the order of the checks.
    //  - Blocks of different kinds must nest, not cross ("[ ( ] )"): the
    //    walks of the translation step from an opener to its partner and
    //    would otherwise leave the block. The nesting of blocks is bounded,
    //    since translating a block recurses into the blocks it holds. Both
    //    are reported at once, at the node where they are found.
    //  3. Every "," lies inside a square-bracket or brace block.
    //  4. No ";" inside any block or parenthesis.
    //  5. No "," right after an opener or right before a closer.
    //  6. No two commas in a row.
    mivParseNode* commaScope = nullptr;
    mivParseNode* semicolonScope = nullptr;
    mivParseNode* commaPosition = nullptr;
    mivParseNode* doubledComma = nullptr;
    {
        std::vector<qelNode*> open;
        int32_t blockDepth = 0;
        for (qelNode* node = First(); node != nullptr; node = node->Next()) {
            const uint16_t type = node->GetType();
            if (type == mivTok::SQUARE || type == mivTok::BRACE || type == mivTok::PAREN) {
                const bool block = type != mivTok::PAREN;
                if (node->GetValue() == mivTok::OPEN) {
                    open.push_back(node);
                    if (block && ++blockDepth > kMaxNesting) {
                        failNode = AsParseNode(node);
                        return mivRC::GENERAL_ERR;
                    }
                } else {
                    if (open.empty() || open.back() != node->GetBackwardPartner()) {
                        failNode = AsParseNode(node);
                        return mivRC::MISMATCHED_BRAKS;
                    }
                    if (block) --blockDepth;
                    open.pop_back();
                }
            } else if (type == mivTok::SEMICOLON) {
                if (!open.empty() && semicolonScope == nullptr) semicolonScope = AsParseNode(node);
            } else if (type == mivTok::COMMA) {
                if (blockDepth == 0 && commaScope == nullptr) commaScope = AsParseNode(node);
                qelNode* prev = node->Prev();
                qelNode* next = node->Next();
                if (commaPosition == nullptr &&
                    ((prev != nullptr && IsBlockOpener(prev)) || (next != nullptr && IsBlockCloser(next))))
                    commaPosition = AsParseNode(node);
                if (doubledComma == nullptr && next != nullptr && next->GetType() == mivTok::COMMA)
                    doubledComma = AsParseNode(next);
            }
        }
    }

    // 2. A list that is not empty ends with ";".
    if (qelNode* last = Last(); last != nullptr && last->GetType() != mivTok::SEMICOLON) {
        failNode = AsParseNode(last);
        return mivRC::BAD_TERM_TOK;
    }
    if (commaScope != nullptr) {
        failNode = commaScope;
        return mivRC::BAD_COMMA_SCOPE;
    }
    if (semicolonScope != nullptr) {
        failNode = semicolonScope;
        return mivRC::BAD_SEMICOLON_SCOPE;
    }
    if (commaPosition != nullptr) {
        failNode = commaPosition;
        return mivRC::BAD_COMMA_POS;
    }
    if (doubledComma != nullptr) {
        failNode = doubledComma;
        return mivRC::DUPL_COMMA;
    }

    // 7. Assignments follow the name they assign to; the name becomes a
    // string and the assignment moves in front of it, so that the value
    // and then the name reach the stack before ASN_DICT_ITEM.
    for (qelNode* node = First(); node != nullptr;) {
        qelNode* next = node->Next();
        const uint16_t type = node->GetType();
        const intptr_t value = node->GetValue();
        // 8. Walking a statement backwards steps into parenthesised groups.
        if (type == mivTok::PAREN) node->ResetPartners();
        if (type == mivTok::ASSIGN ||
            (type == mivTok::BRACKET_LABEL && (value == 1 || value == 2))) {
            qelNode* name = node->Prev();
            if (name == nullptr ||
                (name->GetType() != mivTok::NAME && name->GetType() != mivTok::CMD_LABEL)) {
                failNode = AsParseNode(name);
                return mivRC::INVALID_LABEL;
            }
            name->SetType(mivTok::STRING);
            node->Unlink();
            name->InsertBefore(node);
        }
        node = next;
    }

    return mivRC::SUCCESS;
}

int32_t mivParseList::Translate(int32_t mode, intptr_t /*argument*/) {
    if (mode != 1) return 0;
    if (context != nullptr) {
        context->errorOffset = 0;
        context->errorLength = 0;
        context->errorFlag = 1;
    }
    qelNode* savedPosition = m_pSearchPos;
    mivParseNode* failNode = nullptr;
    mivResult result = Prepare(failNode);
    if (result != mivRC::SUCCESS) {
        if (failNode != nullptr && context != nullptr) {
            context->errorOffset = failNode->offset;
            context->errorLength = failNode->Length();
            context->errorFlag = failNode->positionFlag;
        }
    } else {
        for (qelNode* node = First(); node != nullptr; node = node->Next()) {
            if (node->GetType() != mivTok::SEMICOLON) continue;
            result = static_cast<mivResult>(AsParseNode(node)->Translate(1, context));
            if (result != mivRC::SUCCESS) break;
        }
    }
    m_pSearchPos = savedPosition;
    return static_cast<int32_t>(result);
}
