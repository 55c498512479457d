// The compact form of a MIV text: built by one walk that tokenizes as
// mivCompileContext::TokenizeText does (engine/Tokenizer.cpp) and checks as
// the parse list and the translator do, and run as the parse list's nodes
// run (engine/ParseList.cpp).
#include "engine/CompactMiv.h"

#include <algorithm>
#include <cstring>

#include "engine/CompileContext.h"
#include "engine/Interpreter.h"
#include "engine/ParseList.h"
#include "engine/Tokenizer.h"
#include "engine/Translator.h"
#include "engine/TextScan.h"
#include "engine/Vocabulary.h"
#include "foundation/Utilities.h"
#include "platform/LargeBlocks.h"
#include "platform/Chars.h"

using namespace std::string_view_literals;

mivCompactMiv::mivCompactMiv() = default;
mivCompactMiv::~mivCompactMiv() {
    for (size_t block = 0; block < tokenBlocks_.size(); ++block) ReleaseBlock(block);
}

void mivCompactMiv::NewBlock() {
    constexpr size_t kBlockTokens = size_t{1} << kTokenShift;
    const size_t block = tokenBlocks_.size();
    if (block < kSmallBlocks) {
        auto made = std::make_unique_for_overwrite<Token[]>(kBlockTokens);
        tokenBlocks_.push_back(made.get());
        made.release();
        return;
    }
    const size_t slab = (block - kSmallBlocks) / kSlabBlocks;
    if (slab == slabs_.size()) {
        constexpr size_t kBytes = kSlabBlocks * kBlockTokens * sizeof(Token);
        void* memory = ::operator new(kBytes);
        // Not the first slab: a text that only begins it touches a few of
        // its blocks, which a large page would make resident together.
        if (!slabs_.empty()) plat::AdviseLargeBlock(memory, kBytes);
        slabs_.push_back({memory, 0});
    }
    tokenBlocks_.push_back(static_cast<Token*>(slabs_[slab].memory) + (block - kSmallBlocks) % kSlabBlocks * kBlockTokens);
    ++slabs_[slab].live;
}

void mivCompactMiv::StartBlock(uint32_t offset) {
    if ((count_ & kTokenMask) == 0) {
        const size_t block = count_ >> kTokenShift;
        if (block == tokenBlocks_.size()) NewBlock();
        appendAt_ = tokenBlocks_[block];
    }
    appendEnd_ = appendAt_ + (size_t{1} << kBaseShift);
    baseOffsets_.push_back(offset);
    lastBlockOffset_ = offset;
}

uint32_t mivCompactMiv::LongLength(const Token& token) const noexcept {
    const auto found = longLengths_.find(&token);
    return found != longLengths_.end() ? found->second : token.length;
}

void mivCompactMiv::SetLongLength(Token& token, uint32_t length) {
    if ((token.flags & kLongLength) != 0) longLengths_.erase(&token);
    if (length < kLengthMark) {
        token.length = static_cast<uint8_t>(length);
        token.flags &= static_cast<uint8_t>(~kLongLength);
        return;
    }
    token.length = static_cast<uint8_t>(kLengthMark);
    token.flags |= kLongLength;
    longLengths_[&token] = length;
}

void mivCompactMiv::SetFarOffset(Token& token, int64_t delta, uint32_t offset) {
    if ((token.flags & kFarOffset) != 0) {
        farOffsets_.erase(&token);
        token.flags &= static_cast<uint8_t>(~kFarOffset);
    }
    if (delta >= INT16_MIN && delta <= INT16_MAX) {
        token.offset = static_cast<int16_t>(delta);
        return;
    }
    token.offset = 0;
    token.flags |= kFarOffset;
    farOffsets_[&token] = offset;
}

uint32_t mivCompactMiv::FarOffset(const Token& token) const noexcept {
    return farOffsets_.find(&token)->second;
}

void mivCompactMiv::ReleaseBlock(size_t block, bool pagesBack) noexcept {
    Token*& tokens = tokenBlocks_[block];
    if (tokens == nullptr) return;
    // While the statements run, what comes after them (the written module,
    // its packing) takes fresh memory: the block's whole pages go back to
    // the system at once instead of staying resident in the free store (or
    // in a slab whose other blocks still live).
    if (pagesBack) plat::ReleasePages(tokens, (size_t{1} << kTokenShift) * sizeof(Token));
    if (block < kSmallBlocks) {
        delete[] tokens;
    } else if (Slab& slab = slabs_[(block - kSmallBlocks) / kSlabBlocks]; --slab.live == 0) {
        ::operator delete(slab.memory);
        slab.memory = nullptr;
    }
    tokens = nullptr;
}

// ------------------------------------------------------------------ building

class mivCompactBuilder {
public:
    mivCompactBuilder(mivCompileContext& context, mivCompactMiv& out) : context_(context), out_(out) {}

    // False: the text is left to the node tokenizer.
    bool Tokenize(const char16_t* text);
    // One translated parse node; false when the list's run must take it
    // (mivCompactListBuilder).
    bool AddNode(const mivParseNode& node);
    // AddNode on a node and each after it, up to the first it refuses
    // (false then): one call per group of nodes.
    bool AddNodes(const qelNode* first);
    // Every bracket closed; tokens end with ";".
    bool Complete() const noexcept {
        return openCount_ == 0 && (last_ == nullptr || last_->code == mivTok::SEMICOLON) &&
               out_.textBlocks_.size() <= mivCompactMiv::kMostTextBlocks;
    }

private:
    using Token = mivCompactMiv::Token;

    // The deepest nesting of brackets the translator takes.
    static constexpr size_t kMaxDepth = mivTranslator::kMaxNesting;
    // Names longer than this, and names beyond the table's size, get texts
    // of their own.
    static constexpr size_t kLongestName = 64;
    static constexpr size_t kMostNames = size_t{1} << 20;
    static constexpr uint32_t kTextBlock = mivCompactMiv::kTextBlock;
    // The longest string the quick scan takes (the general one counts in int).
    static constexpr size_t kLongestQuoted = 0x7FFFFFF0;

    Token* Add(uint8_t code, uint32_t value, uint32_t offset, uint32_t length) {
        Token* token = out_.Append(offset, nodeFlags_);
        token->value = value;
        token->code = static_cast<uint8_t>(code);
        if (length < mivCompactMiv::kLengthMark) [[likely]]
            token->length = static_cast<uint8_t>(length);
        else
            out_.SetLength(*token, length);
        last_ = token;
        return token;
    }
    // A token whose text is the name (looked up, or added; found: the
    // index FindName gave, -2 when not looked up yet).
    void AddName(uint8_t code, std::u16string_view name, uint32_t offset, uint32_t length, int64_t found = -2) {
        if (found >= 0) [[likely]] {
            Add(code, static_cast<uint32_t>(found), offset, length);
            return;
        }
        AddNewName(code, name, offset, length, found);
    }
    // AddName of a name not found yet.
    [[gnu::noinline]] void AddNewName(uint8_t code, std::u16string_view name, uint32_t offset, uint32_t length,
                                      int64_t found);
    // A token with a text of its own.
    [[gnu::always_inline]] inline void AddText(uint8_t code, std::u16string_view text, uint32_t offset, uint32_t length);
    [[gnu::always_inline]] inline uint32_t StoreText(std::u16string_view text);
    // Room for a text of length units (its zero written): its characters,
    // to be filled in, and its place.
    [[gnu::always_inline]] inline char16_t* NewText(uint32_t length, uint32_t& place);
    // A double-quoted string at i whose escapes are all of one unit after
    // the backslash, read and converted in one pass: its extent, or 0 when
    // it is left to the general scan and conversion (which would give the
    // same extent and characters).
    inline uint32_t EscapedString(const char16_t* text, uint32_t i);
    // The index of a name met before (a valid name in both modes, neither
    // "true" nor "false"), or -1.
    int64_t FindName(std::u16string_view name, uint32_t hash) const noexcept;
    static uint32_t HashOf(std::u16string_view name) noexcept { return mivNameHash(name); }
    void GrowNameIndex();

    // The checks of the list and the translator for each kind of token.
    [[gnu::always_inline]] inline bool Open(uint8_t code, uint32_t offset, uint32_t length = 1);
    [[gnu::always_inline]] inline bool Close(uint8_t code, uint32_t offset, uint32_t length = 1);
    [[gnu::always_inline]] inline bool Semicolon(uint32_t offset, uint32_t length = 1);
    [[gnu::always_inline]] inline bool Comma(uint32_t offset, uint32_t length = 1);
    // An assignment: the name before it becomes a string and moves behind it.
    [[gnu::always_inline]] inline bool Assign(uint8_t code, uint32_t value, uint32_t offset, uint32_t length);
    bool Label(const char16_t* text, uint32_t offset, uint32_t length);
    // A typed token at offset: its length, or 0 when it is left to the node
    // tokenizer.
    uint32_t Typed(const char16_t* text, uint32_t offset);

    bool IsBlockOpener(const Token* token) const noexcept {
        return token != nullptr && (token->code == mivTok::SQUARE || token->code == mivTok::BRACE) &&
               (token->flags & mivCompactMiv::kOpen) != 0;
    }

    mivCompileContext& context_;
    mivCompactMiv& out_;
    Token* last_ = nullptr;
    // The open brackets' records, innermost last (at most kMaxDepth: a
    // deeper one is refused, so the stack never grows).
    uint32_t open_[kMaxDepth];
    uint32_t openCount_ = 0;
    uint32_t blockDepth_ = 0;
    // Open addressing: name index + 1, 0 for an empty slot.
    std::vector<uint32_t> nameSlots_;
    std::vector<uint32_t> nameHashes_;
    char16_t* textNext_ = nullptr;
    char16_t* textEnd_ = nullptr;
    // The flags every token gets (kMovedPosition for the node at hand).
    uint8_t nodeFlags_ = 0;
    // A name of a parse node: nodes of one name mostly share one string,
    // whose characters find its index here once a name of the table holds
    // that string (so it lives as long as the form).
    void AddNodeName(uint8_t code, const mivParseNode& node, uint32_t offset, uint32_t length) {
        // Most nodes share their name's string with one met just before.
        const char16_t* chars = node.TextChars();
        const RecentName& recent = recentNames_[(reinterpret_cast<uintptr_t>(chars) >> 4) % kRecentNames];
        if (node.ownsText != 0 && recent.chars == chars) [[likely]] {
            Add(code, recent.index, offset, length);
            return;
        }
        AddNodeNameFound(code, node, offset, length);
    }
    // AddNodeName for a name whose string is not among the recent ones.
    [[gnu::noinline]] void AddNodeNameFound(uint8_t code, const mivParseNode& node, uint32_t offset,
                                            uint32_t length);
    struct RecentName {
        const char16_t* chars = nullptr;
        uint32_t index = 0;
    };
    static constexpr size_t kRecentNames = 256;
    RecentName recentNames_[kRecentNames];
};

inline char16_t* mivCompactBuilder::NewText(uint32_t length, uint32_t& place) {
    const size_t need = size_t{length} + 3;
    if (static_cast<size_t>(textEnd_ - textNext_) < need) {
        const size_t size = need > kTextBlock ? need : kTextBlock;
        out_.textBlocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
        textNext_ = out_.textBlocks_.back().get();
        textEnd_ = textNext_ + size;
    }
    std::memcpy(textNext_, &length, sizeof length);
    char16_t* chars = textNext_ + 2;
    chars[length] = 0;
    // Beyond kMostTextBlocks blocks the places wrap: the form is refused
    // then (Complete), so no wrapped place is ever read.
    place = static_cast<uint32_t>(((out_.textBlocks_.size() - 1) << mivCompactMiv::kTextPlaceBits) |
                                  static_cast<size_t>(textNext_ - out_.textBlocks_.back().get()));
    textNext_ += need;
    return chars;
}

inline uint32_t mivCompactBuilder::StoreText(std::u16string_view text) {
    uint32_t place;
    char16_t* chars = NewText(static_cast<uint32_t>(text.size()), place);
    if (!text.empty()) std::memcpy(chars, text.data(), text.size() * sizeof(char16_t));
    return place;
}

inline uint32_t mivCompactBuilder::EscapedString(const char16_t* text, uint32_t i) {
    // The extent as the general scan finds it: a backslash takes the unit
    // after it along, the first other quote closes.
    uint32_t escapes = 0;
    uint32_t j = i + 1;
    for (;;) {
        const char16_t c = text[j];
        if (c == u'"') break;
        if (c == 0) return 0;
        if (c == u'\\') {
            if (mivSimpleEscape(text[j + 1]) < 0) return 0;
            ++escapes;
            j += 2;
            continue;
        }
        ++j;
    }
    const uint32_t quoted = j + 1 - i;
    if (!mivIsTokenDelimiter(text[j + 1]) || quoted > kLongestQuoted) return 0;
    uint32_t place;
    char16_t* out = NewText(quoted - 2 - escapes, place);
    for (uint32_t k = i + 1; k < j; ++k) {
        const char16_t c = text[k];
        if (c == u'\\') *out++ = static_cast<char16_t>(mivSimpleEscape(text[++k]));
        else *out++ = c;
    }
    Add(mivTok::STRING, place, i, quoted)->flags |= mivCompactMiv::kOwnText;
    return quoted;
}

inline void mivCompactBuilder::AddText(uint8_t code, std::u16string_view text, uint32_t offset, uint32_t length) {
    const uint32_t index = StoreText(text);
    Add(code, index, offset, length)->flags |= mivCompactMiv::kOwnText;
}

int64_t mivCompactBuilder::FindName(std::u16string_view name, uint32_t hash) const noexcept {
    if (nameSlots_.empty()) return -1;
    const size_t mask = nameSlots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint32_t entry = nameSlots_[slot];
        if (entry == 0) return -1;
        if (nameHashes_[entry - 1] == hash && mivSameText(out_.names_[entry - 1].text.View(), name)) return entry - 1;
    }
}

void mivCompactBuilder::GrowNameIndex() {
    const size_t size = nameSlots_.empty() ? 1024 : nameSlots_.size() * 2;
    std::vector<uint32_t> slots(size, 0);
    for (uint32_t i = 0; i < nameHashes_.size(); ++i) {
        size_t slot = nameHashes_[i] & (size - 1);
        while (slots[slot] != 0) slot = (slot + 1) & (size - 1);
        slots[slot] = i + 1;
    }
    nameSlots_.swap(slots);
}

void mivCompactBuilder::AddNewName(uint8_t code, std::u16string_view name, uint32_t offset, uint32_t length,
                                   int64_t found) {
    // "true" and "false" are left out of the table: as names they are
    // integers, which a name found in the table must never be.
    if (name.size() > kLongestName || out_.names_.size() >= kMostNames || name == u"true"sv || name == u"false"sv) {
        AddText(code, name, offset, length);
        return;
    }
    const uint32_t hash = HashOf(name);
    int64_t index = found == -2 ? FindName(name, hash) : -1;
    if (index < 0) {
        if ((out_.names_.size() + 1) * 2 > nameSlots_.size()) GrowNameIndex();
        index = static_cast<int64_t>(out_.names_.size());
        plat::String text(name);
        const int32_t op = mivCompileContext::OperatorCode(name);
        out_.names_.push_back({std::move(text), op});
        nameHashes_.push_back(hash);
        size_t slot = hash & (nameSlots_.size() - 1);
        while (nameSlots_[slot] != 0) slot = (slot + 1) & (nameSlots_.size() - 1);
        nameSlots_[slot] = static_cast<uint32_t>(index) + 1;
    }
    Add(code, static_cast<uint32_t>(index), offset, length);
}

inline bool mivCompactBuilder::Open(uint8_t code, uint32_t offset, uint32_t length) {
    // Deeper than the translator takes: its error.
    if (openCount_ >= kMaxDepth) return false;
    const uint32_t index = out_.count_;
    Add(code, index, offset, length)->flags |= mivCompactMiv::kOpen;
    open_[openCount_++] = index;
    if (code != mivTok::PAREN) ++blockDepth_;
    return true;
}

inline bool mivCompactBuilder::Close(uint8_t code, uint32_t offset, uint32_t length) {
    if (openCount_ == 0) return false;
    const uint32_t openIndex = open_[openCount_ - 1];
    Token& opener = out_.At(openIndex);
    // Blocks of different kinds that cross.
    if (opener.code != code) return false;
    // A "," right before a block's closer.
    if (code != mivTok::PAREN && last_ != nullptr && last_->code == mivTok::COMMA) return false;
    const uint32_t index = out_.count_;
    Add(code, openIndex, offset, length);
    opener.value = index;
    --openCount_;
    if (code != mivTok::PAREN) --blockDepth_;
    return true;
}

inline bool mivCompactBuilder::Semicolon(uint32_t offset, uint32_t length) {
    // A ";" inside a block: an error of the list, or a block the
    // translator's statement preparation rewrites.
    if (openCount_ != 0) return false;
    Add(mivTok::SEMICOLON, 0, offset, length);
    return true;
}

inline bool mivCompactBuilder::Comma(uint32_t offset, uint32_t length) {
    // Outside any block, right after a block's opener, after another ",".
    if (blockDepth_ == 0 || last_ == nullptr || IsBlockOpener(last_) || last_->code == mivTok::COMMA)
        return false;
    Add(mivTok::COMMA, 0, offset, length);
    return true;
}

inline bool mivCompactBuilder::Assign(uint8_t code, uint32_t value, uint32_t offset, uint32_t length) {
    if (last_ == nullptr || (last_->code != mivTok::NAME && last_->code != mivTok::CMD_LABEL)) return false;
    // The value and then the name reach the stack before the assignment:
    // the name, now a string, goes behind it (the statement runs backwards).
    Token name = *last_;
    name.code = mivTok::STRING;
    const uint32_t nameLength = out_.LengthOf(*last_);
    // last_ is the latest token, in the last block.
    const uint32_t nameOffset = out_.LastOffsetOf(*last_);
    Token* assignment = last_;
    assignment->value = value;
    assignment->code = code;
    out_.SetLength(*assignment, length);
    assignment->flags = static_cast<uint8_t>(nodeFlags_ | (assignment->flags & (mivCompactMiv::kLongLength |
                                                                                  mivCompactMiv::kFarOffset)));
    out_.SetLastOffset(*assignment, offset);
    Token* moved = Add(0, 0, nameOffset, 0);
    const uint8_t movedFlags = moved->flags;
    const int16_t movedOffset = moved->offset;
    *moved = name;
    moved->flags = static_cast<uint8_t>((name.flags & ~(mivCompactMiv::kLongLength | mivCompactMiv::kFarOffset)) |
                                        (movedFlags & mivCompactMiv::kFarOffset));
    moved->offset = movedOffset;
    out_.SetLength(*moved, nameLength);
    return true;
}

bool mivCompactBuilder::Label(const char16_t* text, uint32_t offset, uint32_t length) {
    const char16_t* token = text + offset;
    auto add = [&](uint8_t code, uint32_t value) {
        Add(code, value, offset, length);
        return true;
    };
    if (length == 2) {
        switch (token[1]) {
            case u'*': return add(mivTok::SYMBOL_LABEL, 1);
            case u'/': return add(mivTok::SYMBOL_LABEL, 2);
            case u'+': return add(mivTok::SYMBOL_LABEL, 3);
            case u'-': return add(mivTok::SYMBOL_LABEL, 4);
            case u'^': return add(mivTok::SYMBOL_LABEL, 5);
            case u'=': return add(mivTok::SYMBOL_LABEL, 6);
            case u'<': return add(mivTok::SYMBOL_LABEL, 8);
            case u'>': return add(mivTok::SYMBOL_LABEL, 10);
            case u')': return add(mivTok::BRACKET_LABEL, 50);
            case u'(': return add(mivTok::BRACKET_LABEL, 51);
            case u'[': return add(mivTok::BRACKET_LABEL, 52);
            case u']': return add(mivTok::BRACKET_LABEL, 53);
            case u'{': return add(mivTok::BRACKET_LABEL, 54);
            case u'}': return add(mivTok::BRACKET_LABEL, 55);
            default: break;
        }
    }
    if (length == 3 && token[1] == u':' && (token[2] == u'=' || token[2] == u'-'))
        return Assign(mivTok::BRACKET_LABEL, token[2] == u'=' ? 1 : 2, offset, length);
    if (length > 2) {
        const std::u16string_view two(token + 1, 2);
        if (two == u"!="sv) return add(mivTok::SYMBOL_LABEL, 7);
        if (two == u"<="sv) return add(mivTok::SYMBOL_LABEL, 9);
        if (two == u">="sv) return add(mivTok::SYMBOL_LABEL, 11);
        if (two == u"++"sv) return add(mivTok::SYMBOL_LABEL, 12);
    }
    if (length > 2 && token[1] == u'&') {
        const std::u16string_view name(token + 2, length - 2);
        if (mivIsValidTokenName(name, 1)) {
            AddName(mivTok::OPR_LABEL, name, offset, length);
            return true;
        }
    }
    if (length > 1) {
        const std::u16string_view name(token + 1, length - 1);
        if (name == u"true"sv) return add(mivTok::INTEGER, 0xFFFFFFFFu);
        if (name == u"false"sv) return add(mivTok::INTEGER, 0);
        const int64_t found = FindName(name, HashOf(name));
        if (found >= 0 || mivIsValidTokenName(name, 2)) {
            AddName(mivTok::CMD_LABEL, name, offset, length, found);
            return true;
        }
    }
    return false;
}

uint32_t mivCompactBuilder::Typed(const char16_t* text, uint32_t offset) {
    // Typed tokens are few: the node tokenizer reads them, into a list of
    // their own.
    mivParseList list;
    mivParseNode* node = context_.ReadTypedToken(text, offset, &list);
    if (node == nullptr) return 0;
    const uint16_t code = node->GetType();
    switch (code) {
        case mivTok::T_INT:
        case mivTok::T_MRK:
        case mivTok::T_MEM:
        case mivTok::T_NUL:
        case mivTok::T_EXE:
            Add(static_cast<uint8_t>(code), static_cast<uint32_t>(node->GetValue()), offset, node->Length());
            break;
        case mivTok::T_DEC:
            out_.numbers_.push_back(node->Number());
            Add(static_cast<uint8_t>(code), static_cast<uint32_t>(out_.numbers_.size() - 1), offset, node->Length());
            break;
        case mivTok::T_STR:
        case mivTok::T_PAUSE:
            AddText(static_cast<uint8_t>(code), node->TextView(), offset, node->Length());
            break;
        case mivTok::T_CMD:
            // XMIV text: the translator's passes rewrite it.
            if (node->TextView() == u"@@XMIV-V1@@"sv) return 0;
            [[fallthrough]];
        case mivTok::T_OPR:
        case mivTok::T_LBC:
        case mivTok::T_LBO:
            AddName(static_cast<uint8_t>(code), node->TextView(), offset, node->Length());
            break;
        default:
            // A byte buffer.
            return 0;
    }
    return node->Length();
}

bool mivCompactBuilder::Tokenize(const char16_t* text) {
    const char16_t* const end = text + mivTextLength(text);
    uint32_t i = 0;
    // The unit after the one at hand (read only where a case needs it; the
    // unit at hand is not the end).
    const auto next = [&]() noexcept { return text[i + 1]; };
    for (;;) {
        // Separators come in runs, one after every token.
        while (text[i] == u'\t') ++i;
        const char16_t c = text[i];
        switch (c) {
            case 0:
                // Every bracket closed; a text that has tokens ends with ";".
                return openCount_ == 0 && (last_ == nullptr || last_->code == mivTok::SEMICOLON);
            case u'*':
            case u'/':
            case u'^':
            case u'=':
            case u'-':
            case u'+':
            case u'<':
            case u'>': {
                uint32_t length = 1;
                uint32_t symbol = mivSymbolAt(text + i, length);
                if (symbol != 0) {
                    Add(mivTok::SYMBOL, symbol, i, length);
                    i += length;
                    continue;
                }
                break;  // generic token
            }
            case u'!':
                if (next() == u'=' && mivIsTokenDelimiter(text[i + 2])) {
                    Add(mivTok::SYMBOL, 7, i, 2);
                    i += 2;
                    continue;
                }
                if (mivIsTokenDelimiter(next())) {
                    Add(mivTok::MARK, 0, i, 1);
                    i += 1;
                    continue;
                }
                if (next() >= u'0' && next() <= u'7' && mivIsTokenDelimiter(text[i + 2])) {
                    Add(mivTok::MARK, static_cast<uint32_t>(next() - u'0'), i, 2);
                    i += 2;
                    continue;
                }
                break;  // generic token
            case u'?':
                if (mivIsTokenDelimiter(next())) {
                    Add(mivTok::NUL, 1, i, 1);
                    i += 1;
                    continue;
                }
                break;  // generic token
            case u':': {
                // Only ":=" and ":-"; a definition reference or a bad one is
                // the node tokenizer's.
                if ((next() == u'=' || next() == u'-') && mivIsTokenDelimiter(text[i + 2])) {
                    if (!Assign(mivTok::ASSIGN, next() == u'=' ? 1 : 2, i, 2)) return false;
                    i += 2;
                    continue;
                }
                return false;
            }
            case u'"':
            case u'\'': {
                if (c == u'"') {
                    // The commonest string: no backslash before its closing
                    // quote, a delimiter after it. Its characters stand as
                    // they are; the scan below would find the same length.
                    const char16_t* close = mivFindUnit(text + i + 1, end, u'"', u'\\');
                    const size_t quoted = static_cast<size_t>(close - (text + i)) + 1;
                    if (close != end && *close == u'"' && mivIsTokenDelimiter(close[1]) && quoted <= kLongestQuoted) {
                        AddText(mivTok::STRING, std::u16string_view(text + i + 1, quoted - 2), i,
                                static_cast<uint32_t>(quoted));
                        i += static_cast<uint32_t>(quoted);
                        continue;
                    }
                    if (close != end && *close == u'\\') {
                        if (const uint32_t escaped = EscapedString(text, i); escaped != 0) {
                            i += escaped;
                            continue;
                        }
                    }
                }
                const int quoted = qelUtilities::ScanQuoted(text + i, kMivTokenDelimiters);
                if (quoted < 2) return false;
                // Most strings are their characters as they stand (the
                // conversion changes nothing in them).
                const std::u16string_view inner(text + i + 1, static_cast<size_t>(quoted) - 2);
                bool plain = true;
                if (c == u'"') {
                    for (char16_t u : inner) plain &= u != u'\\' && u != 0;
                } else {
                    for (char16_t u : inner) plain &= u != u'\r' && u != u'\n' && u != 0x00AF && u != 0;
                }
                if (plain) {
                    AddText(mivTok::STRING, inner, i, static_cast<uint32_t>(quoted));
                } else {
                    plat::String value;
                    if (!mivConvertQuotedToken(text + i, static_cast<uint32_t>(quoted), value)) return false;
                    AddText(mivTok::STRING, value.View(), i, static_cast<uint32_t>(quoted));
                }
                i += static_cast<uint32_t>(quoted);
                continue;
            }
            case u'&': {
                const uint32_t length = mivTokenLength(text + i);
                const std::u16string_view body(text + i + 1, length - 1);
                // Byte values and bad tokens are the node tokenizer's.
                if (body.size() >= 2 && body[0] == u'0' && body[1] == u'h') return false;
                uint32_t value = 0;
                if (mivParseIntegerLiteral(body, false, value)) {
                    if (static_cast<int32_t>(value) < 0) return false;
                    Add(mivTok::MEM, value, i, length);
                } else {
                    if (!mivIsValidTokenName(body, 1)) return false;
                    AddName(mivTok::OPR_NAME, body, i, length);
                }
                i += length;
                continue;
            }
            case u'`': {
                uint32_t length;
                if ((next() == u')' || next() == u']' || next() == u'}') && mivIsTokenDelimiter(text[i + 2]))
                    length = 2;
                else
                    length = mivTokenLength(text + i);
                if (!Label(text, i, length)) return false;
                i += length;
                continue;
            }
            case u'(':
                if (!Open(mivTok::PAREN, i)) return false;
                ++i;
                continue;
            case u'[':
            case u'{':
                if (!Open(c == u'[' ? mivTok::SQUARE : mivTok::BRACE, i)) return false;
                ++i;
                continue;
            case u')':
            case u']':
            case u'}':
                if (!mivIsTokenDelimiter(next())) return false;
                if (!Close(c == u')' ? mivTok::PAREN : c == u']' ? mivTok::SQUARE : mivTok::BRACE, i)) return false;
                ++i;
                continue;
            case u';':
                if (!Semicolon(i)) return false;
                ++i;
                continue;
            case u',':
                if (!Comma(i)) return false;
                ++i;
                continue;
            default:
                break;
        }

        // The generic token. A run of digits is an integer at once; names
        // are measured and hashed in one pass.
        const char16_t first = c;
        const bool numeric = (first >= u'0' && first <= u'9') || first == u'-' || first == u'+' || first == u'.';
        uint32_t hash = 0;
        uint32_t length;
        if (numeric) {
            uint32_t integer = 0;
            length = mivDigitToken(text + i, integer);
            if (length != 0) {
                Add(mivTok::INTEGER, integer, i, length);
                i += length;
                continue;
            }
            length = mivTokenLength(text + i);
        } else {
            length = mivTokenLengthAndHash(text + i, hash);
        }
        const std::u16string_view token(text + i, length);
        if (numeric) {
            uint32_t integer = 0;
            if (mivParseIntegerLiteral(token, true, integer)) {
                Add(mivTok::INTEGER, integer, i, length);
                i += length;
                continue;
            }
            if (mivIsDecimalLiteral(token)) {
                out_.numbers_.push_back(mivDecimalValue(token));
                Add(mivTok::NUMBER, static_cast<uint32_t>(out_.numbers_.size() - 1), i, length);
                i += length;
                continue;
            }
        }
        if (length >= 4 && token[3] == u':' && !plat::IsLower(token[0])) {
            const uint32_t typed = Typed(text, i);
            if (typed == 0) return false;
            i += typed;
            continue;
        }
        if (token == u"true"sv || token == u"false"sv) {
            Add(mivTok::INTEGER, token == u"true"sv ? 0xFFFFFFFFu : 0u, i, length);
            i += length;
            continue;
        }
        // Scripts use few names many times: a name met before is valid.
        const int64_t found = FindName(token, numeric ? HashOf(token) : hash);
        if (found < 0 && !mivIsValidTokenName(token, 2)) return false;
        AddName(mivTok::NAME, token, i, length, found);
        i += length;
    }
}

[[gnu::always_inline]] inline bool mivCompactBuilder::AddNode(const mivParseNode& node) {
    using K = mivParseNode;
    const uint16_t code = node.GetType();
    const intptr_t value = node.GetValue();
    const uint32_t offset = node.offset;
    const uint32_t length = node.Length();
    // The small fields share a byte: read before the store below (a byte
    // store may alias the node, which would read the byte again).
    const uint8_t positionFlag = node.positionFlag;
    const uint8_t kind = node.kind;
    if (positionFlag > 1) return false;
    nodeFlags_ = positionFlag != 0 ? mivCompactMiv::kMovedPosition : 0;
    // A node translates by its kind: only the kind the tokenizer gives its
    // code has a record (plain nodes, which translate to nothing, and the
    // integer runs stay in the list). One dispatch on the code checks the
    // kind and makes the record.
    const K::Kind plainKind = code <= mivTok::T_PAUSE ? K::kTyped : K::kToken;
    switch (code) {
        case mivTok::PAREN:
        case mivTok::SQUARE:
        case mivTok::BRACE: {
            const bool paren = code == mivTok::PAREN;
            if (value == mivTok::OPEN)
                return kind == (paren ? K::kOpenParen : K::kOpenBracket) &&
                       Open(static_cast<uint8_t>(code), offset, length);
            if (kind != (paren ? K::kCloseParen : K::kCloseBracket)) return false;
            if (value == mivTok::CLOSE) return Close(static_cast<uint8_t>(code), offset, length);
            return false;
        }
        case mivTok::SEMICOLON: return kind == K::kStatement && Semicolon(offset, length);
        case mivTok::COMMA: return kind == K::kComma && Comma(offset, length);
        // The other codes make a record only in a node of their plain kind.
        case mivTok::ASSIGN:
            if (kind != plainKind) return false;
            return Assign(mivTok::ASSIGN, static_cast<uint32_t>(value), offset, length);
        case mivTok::BRACKET_LABEL:
            if (kind != plainKind) return false;
            if (value == 1 || value == 2) return Assign(mivTok::BRACKET_LABEL, static_cast<uint32_t>(value), offset, length);
            Add(mivTok::BRACKET_LABEL, static_cast<uint32_t>(value), offset, length);
            return true;
        case mivTok::T_CMD:
        case mivTok::T_OPR:
        case mivTok::T_LBC:
        case mivTok::T_LBO:
        case mivTok::NAME:
        case mivTok::OPR_NAME:
        case mivTok::CMD_LABEL:
        case mivTok::OPR_LABEL:
            if (kind != plainKind) return false;
            AddNodeName(static_cast<uint8_t>(code), node, offset, length);
            return true;
        case mivTok::T_STR:
        case mivTok::T_PAUSE:
        case mivTok::STRING:
            if (kind != plainKind) return false;
            AddText(static_cast<uint8_t>(code), node.TextView(), offset, length);
            return true;
        case mivTok::T_DEC:
        case mivTok::NUMBER:
            if (kind != plainKind) return false;
            out_.numbers_.push_back(node.Number());
            Add(static_cast<uint8_t>(code), static_cast<uint32_t>(out_.numbers_.size() - 1), offset, length);
            return true;
        case mivTok::T_INT:
        case mivTok::T_MRK:
        case mivTok::T_MEM:
        case mivTok::T_NUL:
        case mivTok::T_EXE:
        case mivTok::SYMBOL:
        case mivTok::SYMBOL_LABEL:
        case mivTok::INTEGER:
        case mivTok::MARK:
        case mivTok::MEM:
        case mivTok::NUL:
            if (kind != plainKind) return false;
            Add(static_cast<uint8_t>(code), static_cast<uint32_t>(value), offset, length);
            return true;
        default:
            // Byte buffers.
            return false;
    }
}

void mivCompactBuilder::AddNodeNameFound(uint8_t code, const mivParseNode& node, uint32_t offset,
                                         uint32_t length) {
    const char16_t* chars = node.TextChars();
    RecentName& recent = recentNames_[(reinterpret_cast<uintptr_t>(chars) >> 4) % kRecentNames];
    const std::u16string_view name = node.TextView();
    if (name.size() > kLongestName || out_.names_.size() >= kMostNames || name == u"true"sv || name == u"false"sv) {
        AddText(code, name, offset, length);
        return;
    }
    const uint32_t hash = HashOf(name);
    int64_t index = FindName(name, hash);
    if (index < 0) {
        if ((out_.names_.size() + 1) * 2 > nameSlots_.size()) GrowNameIndex();
        index = static_cast<int64_t>(out_.names_.size());
        // The node's own string: the names of its other nodes are found by
        // their characters.
        out_.names_.push_back({node.Text(), mivCompileContext::OperatorCode(name)});
        nameHashes_.push_back(hash);
        size_t slot = hash & (nameSlots_.size() - 1);
        while (nameSlots_[slot] != 0) slot = (slot + 1) & (nameSlots_.size() - 1);
        nameSlots_[slot] = static_cast<uint32_t>(index) + 1;
    }
    if (node.ownsText != 0 && out_.names_[static_cast<size_t>(index)].text.c_str() == chars)
        recent = {chars, static_cast<uint32_t>(index)};
    Add(code, static_cast<uint32_t>(index), offset, length);
}

mivCompactListBuilder::mivCompactListBuilder(mivCompileContext& context)
    : program_(std::make_unique<mivCompactMiv>()),
      builder_(std::make_unique<mivCompactBuilder>(context, *program_)) {}

mivCompactListBuilder::~mivCompactListBuilder() = default;

bool mivCompactBuilder::AddNodes(const qelNode* first) {
    for (const qelNode* node = first; node != nullptr; node = node->Next())
        if (!AddNode(*static_cast<const mivParseNode*>(node))) return false;
    return true;
}

bool mivCompactListBuilder::Append(const qelNode* first) {
    if (!failed_ && first != nullptr) failed_ = !builder_->AddNodes(first);
    return !failed_;
}

std::unique_ptr<mivCompactMiv> mivCompactListBuilder::Finish() {
    if (failed_ || !builder_->Complete()) return nullptr;
    builder_.reset();
    program_->names_.shrink_to_fit();
    program_->numbers_.shrink_to_fit();
    return std::move(program_);
}

std::unique_ptr<mivCompactMiv> mivCompactMiv::Build(mivCompileContext& context, const char16_t* text) {
    // Names folded to lower case are the node tokenizer's.
    if (text == nullptr || (context.flags & mivCompileContext::kLowerCaseNames) != 0) return nullptr;
    auto program = std::make_unique<mivCompactMiv>();
    mivCompactBuilder builder(context, *program);
    if (!builder.Tokenize(text) || !builder.Complete()) return nullptr;
    program->names_.shrink_to_fit();
    program->numbers_.shrink_to_fit();
    return program;
}

// ------------------------------------------------------------------- running

std::u16string_view mivCompactMiv::ViewOf(const Token& token) const noexcept {
    if ((token.flags & kOwnText) == 0) return names_[token.value].text.View();
    const char16_t* chars = TextAt(token.value);
    uint32_t length;
    std::memcpy(&length, chars - 2, sizeof length);
    return std::u16string_view(chars, length);
}

const char16_t* mivCompactMiv::CharsOf(const Token& token) const noexcept {
    return (token.flags & kOwnText) == 0 ? names_[token.value].text.c_str() : TextAt(token.value);
}

plat::String mivCompactMiv::TextOf(const Token& token) const {
    if ((token.flags & kOwnText) == 0) return names_[token.value].text;
    return plat::String(ViewOf(token));
}

int32_t mivCompactMiv::OperatorOf(const Token& token) const {
    if ((token.flags & kOwnText) == 0) return names_[token.value].op;
    return mivCompileContext::OperatorCode(ViewOf(token));
}

void mivCompactMiv::NoteError(mivCompileContext& context, uint32_t i) const {
    if (context.errorLength != 0) return;
    const Token& token = tokenBlocks_[i >> kTokenShift][i & kTokenMask];
    context.errorOffset = OffsetOf(i);
    context.errorLength = LengthOf(token);
    context.errorFlag = (token.flags & kMovedPosition) != 0 ? 1 : 0;
}

// The place of the object about to be emitted (mivCompileContext::
// SetSourcePosition, here where the interpreter's type is known).
static inline void SetPlace(mivCompileContext& context, uint32_t offset, uint32_t length) noexcept {
    if (mivInterpreter* interpreter = context.interpreter)
        interpreter->SetPosition(static_cast<int32_t>(offset), static_cast<int32_t>(length),
                                 interpreter->GetSourceIndex());
}

[[gnu::always_inline]] inline mivResult mivCompactMiv::EmitAt(mivCompileContext& context, uint32_t i, uint32_t code,
                                                             uint32_t value) {
    if (hookRun_ != nullptr) {
        hookRun_->Put(code, mivValue(value));
        return mivRC::SUCCESS;
    }
    SetPlace(context, OffsetOf(i), LengthOf(At(i)));
    return context.Emit(code, mivValue(value));
}

mivResult mivCompactMiv::EmitName(mivCompileContext& context, uint32_t code, const Token& token) {
    // Without hooks the object takes the text itself, not a copy of its
    // characters (the object's string is the same either way).
    if (context.hooks == 0) {
        if (context.execute != 0 && context.interpreter != nullptr)
            return context.interpreter->RunText(static_cast<uint8_t>(code), TextOf(token));
        return mivRC::SUCCESS;
    }
    return context.Emit(code, mivValue(static_cast<const void*>(CharsOf(token))));
}

[[gnu::always_inline]] inline int32_t mivCompactMiv::TranslateToken(mivCompileContext& context, uint32_t i) {
    const Token& token = At(i);
    const uint32_t v = token.value;
    // The object of the token (mivTokenObject): code 0 emits nothing.
    uint32_t code = 0;
    uint32_t plain = 0;
    bool text = false;
    mivResult result = mivRC::SUCCESS;
    switch (token.code) {
        case mivTok::T_INT:
        case mivTok::INTEGER: code = mivCreate::INT, plain = v; break;
        case mivTok::T_DEC:
        case mivTok::NUMBER: code = mivCreate::DEC; break;
        case mivTok::T_STR:
        case mivTok::STRING: code = mivCreate::STR; break;
        case mivTok::T_CMD:
        case mivTok::NAME: {
            const int32_t op = OperatorOf(token);
            if (op == 0) code = mivCreate::CMD, text = true;
            else if (op >= 100) code = mivCreate::CMDI, plain = static_cast<uint32_t>(op);
            else result = mivRC::NOT_A_CMD;
            break;
        }
        case mivTok::T_OPR:
        case mivTok::OPR_NAME: {
            const int32_t op = OperatorOf(token);
            if (op == 0) code = mivCreate::OPR, text = true;
            else if (op < 100) code = mivCreate::OPRI, plain = static_cast<uint32_t>(op);
            else result = mivRC::NOT_AN_OPR;
            break;
        }
        case mivTok::T_LBC:
        case mivTok::CMD_LABEL: {
            const int32_t op = OperatorOf(token);
            if (op == 0) code = mivCreate::CMD_LABEL, text = true;
            else if (op >= 100) code = mivCreate::CMDI_LABEL, plain = static_cast<uint32_t>(op);
            else result = mivRC::NOT_A_CMD_LBL;
            break;
        }
        case mivTok::T_LBO:
        case mivTok::OPR_LABEL: {
            const int32_t op = OperatorOf(token);
            if (op == 0) code = mivCreate::OPR_LABEL, text = true;
            else if (op < 100) code = mivCreate::OPRI_LABEL, plain = static_cast<uint32_t>(op);
            else result = mivRC::NOT_AN_OPR_LBL;
            break;
        }
        case mivTok::T_MRK:
        case mivTok::MARK: code = mivCreate::MARK, plain = v; break;
        case mivTok::T_MEM:
        case mivTok::MEM: code = mivCreate::MEM, plain = v; break;
        case mivTok::T_NUL:
        case mivTok::NUL: code = mivCreate::NUL; break;
        case mivTok::T_EXE: code = mivCreate::EXE, plain = v; break;
        case mivTok::ASSIGN:
            code = mivCreate::CMDI;
            plain = v == 2 ? mivIntrinsic::NEW_DICT_ITEM : mivIntrinsic::ASN_DICT_ITEM;
            break;
        case mivTok::SYMBOL: code = mivCreate::OPRI, plain = mivSymbolOperator(v); break;
        case mivTok::BRACKET_LABEL:
            code = mivCreate::CMDI_LABEL;
            switch (v) {
                case 1: plain = mivIntrinsic::ASN_DICT_ITEM; break;
                case 2: plain = mivIntrinsic::NEW_DICT_ITEM; break;
                case 50: plain = mivIntrinsic::START_OP; break;
                case 51: plain = mivIntrinsic::END_OP; break;
                case 52: plain = mivIntrinsic::START_SEQ; break;
                case 53: plain = mivIntrinsic::END_SEQ; break;
                case 54: plain = mivIntrinsic::START_PROC; break;
                case 55: plain = mivIntrinsic::END_PROC; break;
                default: break;
            }
            break;
        case mivTok::SYMBOL_LABEL: code = mivCreate::OPRI_LABEL, plain = mivSymbolOperator(v); break;
        default: break;  // T_PAUSE
    }
    if (result == mivRC::SUCCESS) {
        if (mivHookRun* run = hookRun_) {
            // Hooks only: the object joins the run (what Emit would hand
            // the hooks; no place to set without an interpreter).
            if (token.code == mivTok::T_PAUSE) {
                run->Flush();
                mivShowDebugPause(context.interpreter, CharsOf(token));
            } else if (code == mivCreate::STR) {
                const std::u16string_view chars = ViewOf(token);
                run->Put(code, mivValue(static_cast<const void*>(chars.data())), static_cast<uint32_t>(chars.size()));
            } else if (code == mivCreate::DEC) {
                run->Put(code, mivValue(static_cast<const void*>(&numbers_[v])));
            } else if (text) {
                run->Put(code, mivValue(static_cast<const void*>(CharsOf(token))));
            } else if (code != 0) {
                run->Put(code, mivValue(plain));
            }
            return 0;
        }
        SetPlace(context, OffsetOf(i), LengthOf(token));
        if (token.code == mivTok::T_PAUSE) {
            mivShowDebugPause(context.interpreter, CharsOf(token));
        } else if (code == mivCreate::STR) {
            // A string runs with its length: "\0" inside it is kept. Only
            // an object to run needs a string of its own; the hooks take the
            // characters where they lie.
            if (context.execute != 0 && context.interpreter != nullptr)
                result = mivEmitText(context, code, TextOf(token));
            else
                context.EmitTextToHooks(code, ViewOf(token));
        } else if (code == mivCreate::DEC) {
            const double number = numbers_[v];
            result = context.Emit(code, mivValue(static_cast<const void*>(&number)));
        } else if (text) {
            result = EmitName(context, code, token);
        } else if (code != 0) {
            result = context.Emit(code, mivValue(plain));
        }
    }
    if (result != mivRC::SUCCESS && result != mivRC::END) NoteError(context, i);
    return static_cast<int32_t>(result);
}

int32_t mivCompactMiv::WalkBackwards(mivCompileContext& context, int64_t from, bool inStatement) {
    for (int64_t j = from; j >= 0;) {
        const Token& token = At(static_cast<uint32_t>(j));
        const uint8_t code = token.code;
        // Most tokens are neither brackets nor separators: they go straight
        // to their object.
        if (code != mivTok::PAREN && code != mivTok::SQUARE && code != mivTok::BRACE &&
            code != mivTok::SEMICOLON && code != mivTok::COMMA) {
            const int32_t result = TranslateToken(context, static_cast<uint32_t>(j));
            if (result != 0) return result;
            --j;
            continue;
        }
        if (inStatement ? code == mivTok::SEMICOLON
                        : code == mivTok::COMMA ||
                              ((code == mivTok::SQUARE || code == mivTok::BRACE) && (token.flags & kOpen) != 0))
            return 0;
        const int32_t result = Translate(context, static_cast<uint32_t>(j), 1);
        if (result != 0) return result;
        // A block's closer: on before its opener.
        const bool closer = (code == mivTok::SQUARE || code == mivTok::BRACE) && (token.flags & kOpen) == 0;
        j = closer ? static_cast<int64_t>(token.value) - 1 : j - 1;
    }
    return 0;
}

int32_t mivCompactMiv::TranslateOpenBracket(mivCompileContext& context, uint32_t i) {
    const Token& opener = At(i);
    const bool square = opener.code == mivTok::SQUARE;
    int32_t result = static_cast<int32_t>(
        EmitAt(context, i, mivCreate::CMDI, square ? mivIntrinsic::START_SEQ : mivIntrinsic::START_PROC));
    if (result == 0) {
        // Each "," of this block ends an element: it translates the element
        // before it. Nested blocks are jumped over.
        const uint32_t closer = opener.value;
        for (uint32_t j = i + 1; j != closer;) {
            const Token& token = At(j);
            if (token.code == mivTok::COMMA) {
                result = WalkBackwards(context, static_cast<int64_t>(j) - 1, false);
                if (result != 0) break;
            }
            const bool nested = (token.code == mivTok::SQUARE || token.code == mivTok::BRACE) && (token.flags & kOpen) != 0;
            j = nested ? token.value + 1 : j + 1;
        }
        // The last element.
        if (result == 0) result = TranslateCloseBracket(context, closer, 2);
    }
    if (result != 0) NoteError(context, i);
    return result;
}

int32_t mivCompactMiv::TranslateCloseBracket(mivCompileContext& context, uint32_t i, int32_t mode) {
    const Token& closer = At(i);
    int32_t result = 0;
    if (mode == 1) {
        result = TranslateOpenBracket(context, closer.value);
        if (result == 0) {
            const bool square = closer.code == mivTok::SQUARE;
            result = static_cast<int32_t>(
                EmitAt(context, i, mivCreate::CMDI, square ? mivIntrinsic::END_SEQ : mivIntrinsic::END_PROC));
        }
    } else {
        result = WalkBackwards(context, static_cast<int64_t>(i) - 1, false);
    }
    if (result != 0) NoteError(context, i);
    return result;
}

int32_t mivCompactMiv::Translate(mivCompileContext& context, uint32_t i, int32_t mode) {
    const Token& token = At(i);
    switch (token.code) {
        case mivTok::PAREN: {
            // Read right to left, "(" closes the group.
            const mivResult result = EmitAt(context, i, mivCreate::CMDI,
                                            (token.flags & kOpen) != 0 ? mivIntrinsic::END_OP : mivIntrinsic::START_OP);
            if (result != 0) NoteError(context, i);
            return static_cast<int32_t>(result);
        }
        case mivTok::SQUARE:
        case mivTok::BRACE:
            return (token.flags & kOpen) != 0 ? TranslateOpenBracket(context, i)
                                               : TranslateCloseBracket(context, i, mode);
        case mivTok::SEMICOLON: return WalkBackwards(context, static_cast<int64_t>(i) - 1, true);
        case mivTok::COMMA: return WalkBackwards(context, static_cast<int64_t>(i) - 1, false);
        default: return TranslateToken(context, i);
    }
}

mivResult mivCompactMiv::Run(mivCompileContext& context) {
    if (context.hooks == 0 || context.interpreter != nullptr) return RunStatements(context);
    // Hooks only: the objects go to them in runs (one call per run, not
    // three per object); each run is handed on before anything else could
    // see the hooks' order.
    mivHookRun run(context);
    hookRun_ = &run;
    const mivResult result = RunStatements(context);
    hookRun_ = nullptr;
    run.Flush();
    return result;
}

mivResult mivCompactMiv::RunStatements(mivCompileContext& context) {
    context.errorOffset = 0;
    context.errorLength = 0;
    context.errorFlag = 1;
    for (uint32_t i = 0; i < count_; ++i) {
        // The next ";", looked for within the block of records at hand.
        const Token* block = tokenBlocks_[i >> kTokenShift];
        const uint32_t blockEnd = std::min<uint32_t>(count_, (i | kTokenMask) + 1);
        while (i < blockEnd && block[i & kTokenMask].code != mivTok::SEMICOLON) ++i;
        if (i == blockEnd) {
            --i;
            continue;
        }
        const int32_t result = Translate(context, i, 1);
        if (result != 0) return static_cast<mivResult>(result);
        // The tokens before this ";" are done: their blocks go (the next
        // statement's walk stops at this one).
        for (uint32_t block = i >> kTokenShift; block-- > 0 && tokenBlocks_[block];) ReleaseBlock(block, true);
    }
    return mivRC::SUCCESS;
}
