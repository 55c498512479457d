// The compact form of a MIV text: its tokens in an array of 9-byte
// records instead of a parse list of 48-byte nodes, names kept once, the
// characters of string literals in blocks of text.
//
// mivCompileContext::CompileText builds it for a parse list that allows it
// (mivParseList::compactAllowed, set by the translator's compile driver,
// whose list is run as it is made) when the text is plain MIV that the form
// holds. The one walk over the preprocessed text that tokenizes also makes
// the checks of the list's run (bracket pairing and nesting, commas,
// semicolons, the name before each assignment, which it moves behind the
// assignment as the list does) and those of the translator (nesting depth,
// no XMIV marker, no ";" inside a block, so that statement preparation has
// nothing to do). Anything else -- an error of any kind, a definition
// reference, a byte-buffer token, names folded to lower case -- leaves the
// text to the node tokenizer, which then reports as it always has.
//
// RunParseList runs the form as mivParseList::Translate runs the nodes:
// statement by statement, each from its last token back to its first, the
// elements of a block in order; the same objects are emitted at the same
// positions, and a failure is noted at the same token. The tokens of a
// statement that has run are let go.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ResultCodes.h"
#include "platform/String.h"

class mivCompileContext;
class mivHookRun;
class mivCompactBuilder;
class mivParseList;
class qelNode;

class mivCompactMiv {
public:
    // The compact form of a preprocessed text (zero-terminated), or null
    // when the text needs the parse list. Changes nothing in the context.
    static std::unique_ptr<mivCompactMiv> Build(mivCompileContext& context, const char16_t* text);

    // Emits the objects of every statement to the context, as the parse
    // list's translation does (mode 1); the first failure ends it.
    [[nodiscard]] mivResult Run(mivCompileContext& context);

    // The number of tokens (for tests).
    size_t TokenCount() const noexcept { return count_; }

    mivCompactMiv();
    ~mivCompactMiv();
    mivCompactMiv(const mivCompactMiv&) = delete;
    mivCompactMiv& operator=(const mivCompactMiv&) = delete;

    // Packed (no padding byte): the records of a long text are most of
    // what its compilation holds at its peak.
    struct [[gnu::packed]] Token {
        // The offset in the text, from that of the first token of its run
        // of 2^kBaseShift (baseOffsets_); one further off is kept in
        // farOffsets_ (flag kFarOffset).
        int16_t offset;
        // By code: the integer, symbol or mark value; the index of a name
        // (names_) or the place of a text (TextPlace, flag kOwnText); the index of a
        // number (numbers_); for a bracket the index of its partner.
        uint32_t value;
        // The length in units; a longer one than the field holds is kept
        // in longLengths_ (flag kLongLength).
        uint8_t length;
        uint8_t code;  // the token code (mivTok)
        uint8_t flags;
    };
    static_assert(sizeof(Token) == 9);
    static constexpr uint8_t kOpen = 1;     // an opening bracket
    static constexpr uint8_t kOwnText = 2;  // the value is a text's place (TextPlace)
    // The token came from a definition's value (a parse node's positionFlag):
    // a failure there is noted with error flag 1.
    static constexpr uint8_t kMovedPosition = 4;
    static constexpr uint8_t kLongLength = 8;
    static constexpr uint8_t kFarOffset = 16;
    static constexpr uint32_t kLengthMark = 0xFF;

    // The length of a token in units.
    uint32_t LengthOf(const Token& token) const noexcept {
        return (token.flags & kLongLength) == 0 ? token.length : LongLength(token);
    }
    // The offset of token i in the text.
    uint32_t OffsetOf(uint32_t i) const noexcept {
        const Token& token = tokenBlocks_[i >> kTokenShift][i & kTokenMask];
        if ((token.flags & kFarOffset) == 0) [[likely]]
            return baseOffsets_[i >> kBaseShift] + static_cast<uint32_t>(static_cast<int32_t>(token.offset));
        return FarOffset(token);
    }

private:
    friend class mivCompactBuilder;
    friend class mivCompactListBuilder;

    // Blocks of 2^kTokenShift tokens: growing never moves them, and the
    // blocks of the statements that have run are freed. The first
    // kSmallBlocks are made one by one; a large text's further blocks are
    // carved from slabs of kSlabBlocks (one large allocation, which the
    // system may back with large pages), a slab freed with its last block.
    static constexpr uint32_t kTokenShift = 12;
    static constexpr uint32_t kTokenMask = (1u << kTokenShift) - 1;
    static constexpr size_t kSmallBlocks = 128;
    static constexpr size_t kSlabBlocks = 128;

    Token& At(uint32_t i) noexcept { return tokenBlocks_[i >> kTokenShift][i & kTokenMask]; }
    // A new token at offset with flags (its other fields are left to the
    // caller).
    Token* Append(uint32_t offset, uint8_t flags) {
        if (appendAt_ == appendEnd_) [[unlikely]] StartBlock(offset);
        Token* token = appendAt_++;
        ++count_;
        const uint32_t delta = offset - lastBlockOffset_;
        token->offset = static_cast<int16_t>(delta);
        token->flags = flags;
        if (delta + 0x8000u > 0xFFFFu) [[unlikely]] SetFarOffset(*token, int64_t{offset} - lastBlockOffset_, offset);
        return token;
    }
    // The offset of a token of the last run, and a new one for it.
    uint32_t LastOffsetOf(const Token& token) const noexcept {
        if ((token.flags & kFarOffset) == 0) [[likely]]
            return lastBlockOffset_ + static_cast<uint32_t>(static_cast<int32_t>(token.offset));
        return FarOffset(token);
    }
    void SetLastOffset(Token& token, uint32_t offset) {
        const uint32_t delta = offset - lastBlockOffset_;
        if (delta + 0x8000u <= 0xFFFFu && (token.flags & kFarOffset) == 0) [[likely]] {
            token.offset = static_cast<int16_t>(delta);
            return;
        }
        SetFarOffset(token, int64_t{offset} - lastBlockOffset_, offset);
    }
    void SetFarOffset(Token& token, int64_t delta, uint32_t offset);
    uint32_t FarOffset(const Token& token) const noexcept;
    void NewBlock();
    // The next run of 2^kBaseShift tokens begins with one at offset.
    void StartBlock(uint32_t offset);
    // pagesBack: the block's pages are given back to the system first.
    void ReleaseBlock(size_t block, bool pagesBack = false) noexcept;
    uint32_t LongLength(const Token& token) const noexcept;
    // Sets a token's length (a long one in longLengths_).
    void SetLength(Token& token, uint32_t length) {
        if (length < kLengthMark && (token.flags & kLongLength) == 0) [[likely]] {
            token.length = static_cast<uint8_t>(length);
            return;
        }
        SetLongLength(token, length);
    }
    void SetLongLength(Token& token, uint32_t length);

    // A name: its string (shared by every object made of it) and its
    // operator or intrinsic code (mivCompileContext::OperatorCode).
    struct Name {
        plat::String text;
        int32_t op;
    };

    // The text of a token that holds one: a name's shared string, or a
    // string of its own characters.
    plat::String TextOf(const Token& token) const;
    std::u16string_view ViewOf(const Token& token) const noexcept;
    const char16_t* CharsOf(const Token& token) const noexcept;
    int32_t OperatorOf(const Token& token) const;

    // The translation of the parse list's node kinds (engine/ParseList.cpp),
    // token by token: same steps, same error notes.
    int32_t Translate(mivCompileContext& context, uint32_t i, int32_t mode);
    int32_t TranslateToken(mivCompileContext& context, uint32_t i);
    int32_t TranslateOpenBracket(mivCompileContext& context, uint32_t i);
    int32_t TranslateCloseBracket(mivCompileContext& context, uint32_t i, int32_t mode);
    // Translates tokens from `from` backwards (stepping over whole blocks)
    // until the start, an error, a ";" (inStatement) or a "," or block
    // opener (otherwise).
    int32_t WalkBackwards(mivCompileContext& context, int64_t from, bool inStatement);
    mivResult EmitAt(mivCompileContext& context, uint32_t i, uint32_t code, uint32_t value);
    void NoteError(mivCompileContext& context, uint32_t i) const;
    // Emits a text object other than a string (CMD, OPR and their labels).
    mivResult EmitName(mivCompileContext& context, uint32_t code, const Token& token);
    // The statements from the first, as Run.
    mivResult RunStatements(mivCompileContext& context);
    // While Run emits to hooks only (no interpreter): the run the objects
    // join instead of going through Emit one by one. The names', texts' and
    // numbers' characters they point at last as long as the form.
    mivHookRun* hookRun_ = nullptr;

    std::vector<Token*> tokenBlocks_;  // null once released
    // The offset of the first token of each run of 2^kBaseShift tokens
    // (a 16-bit offset from it holds most tokens of a long line or string).
    static constexpr uint32_t kBaseShift = 8;
    std::vector<uint32_t> baseOffsets_;
    uint32_t lastBlockOffset_ = 0;  // that of the last run
    // Where the next token goes, and the end of its run.
    Token* appendAt_ = nullptr;
    Token* appendEnd_ = nullptr;
    struct Slab {
        void* memory;
        uint32_t live;  // blocks not released yet
    };
    std::vector<Slab> slabs_;
    uint32_t count_ = 0;
    std::vector<Name> names_;
    // Texts: each text is its length (two units), its characters and a zero
    // unit in a text block. A token's value is the text's place: the block's
    // index above kTextPlaceBits, the unit its length begins at below (a
    // text begins within the block's first kTextBlock units: a longer one
    // gets a block of its own). No table of pointers: at the peak of a long
    // compilation the texts' places were 8 bytes each, and the table's copy
    // when shrunk came on top.
    static constexpr uint32_t kTextPlaceBits = 15;
    static constexpr uint32_t kTextBlock = uint32_t{1} << kTextPlaceBits;
    static constexpr size_t kMostTextBlocks = size_t{1} << (32 - kTextPlaceBits);
    const char16_t* TextAt(uint32_t place) const noexcept {
        return textBlocks_[place >> kTextPlaceBits].get() + (place & (kTextBlock - 1)) + 2;
    }
    std::vector<std::unique_ptr<char16_t[]>> textBlocks_;
    std::vector<double> numbers_;
    // The lengths of the tokens longer than a record holds (long strings and
    // names), by the token's record (records never move).
    std::unordered_map<const Token*, uint32_t> longLengths_;
    // The offsets of the tokens too far from their block's first token
    // (moved far by the translator, or after a long string), by record.
    std::unordered_map<const Token*, uint32_t> farOffsets_;
};

// The compact form of translated parse lists, made list after list (the
// XMIV translator hands over the statements it has translated, a group of
// whole statements at a time, and frees their nodes). Each node becomes
// the record the text tokenizer would have made of it, with the checks and
// the reordering of assignments of the list's run (mivParseList::Prepare):
// a list that passes them runs in compact form as its nodes would have run.
// Anything the form does not hold, or a check that fails, makes Append (or
// Finish) answer false: the caller then leaves the text to the parse list,
// whose run reports as it always has.
class mivCompactListBuilder {
public:
    explicit mivCompactListBuilder(mivCompileContext& context);
    ~mivCompactListBuilder();
    mivCompactListBuilder(const mivCompactListBuilder&) = delete;
    mivCompactListBuilder& operator=(const mivCompactListBuilder&) = delete;

    // Appends the nodes from first to the end of its list (the list keeps
    // them).
    [[nodiscard]] bool Append(const qelNode* first);
    // The form of everything appended, or null when the whole does not pass
    // the checks (a bracket left open, no ";" at the end).
    std::unique_ptr<mivCompactMiv> Finish();

private:
    std::unique_ptr<mivCompactMiv> program_;
    std::unique_ptr<mivCompactBuilder> builder_;
    bool failed_ = false;
};
