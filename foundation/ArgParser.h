// The keyword-argument parser: matches an argument text against a syntax
// string and yields one result block, or error lines.
//
// Syntax: groups '{' alternatives '}' separated by '/'. '{/X}' is optional,
// '{A/X}' has the default A, '{//X}' is mandatory. An alternative is a
// keyword (empty: the positional argument) optionally followed by value
// items in parentheses: '#name' required, '$default' optional with a
// default ('$default``description' with a description for the usage text),
// '?' any number of further values, anything else copied into the result.
//
// Argument text: keywords recognised at the start or after white space,
// values separated by the value separator, quoted strings and bracketed runs
// taken whole, a backslash making the next character literal; with flag
// bit 1 "[* ... *]" comments are removed first, with flag bit 2 «...»
// literals are taken character for character.
//
// Result block: one allocation (freed with free()) holding the entry table
// (one pointer per group of the syntax, then null), each entry's array
// (keyword, values..., null) and all strings; every pointer points inside
// the block. In a result of qelNamedArgParser, a value parsed against a
// sub-syntax holds the address of the nested result block instead.
//
// Syntax strings may come from scripts: a malformed one makes the parse
// fail with the error line "*** Invalid syntax string at: " and the rest of
// the syntax from the fault on; GetUsage then describes the groups before
// the fault.
#pragma once

#include <cstdint>

#include "foundation/NameTable.h"
#include "foundation/PtrList.h"
#include "foundation/StringList.h"
#include "platform/String.h"

class qelByteBuffer;

// One entry of a result block: the keyword, then the values, then null.
using qelArgEntry = char16_t**;

class qelArgParser {
public:
    // flags
    static constexpr uint32_t kKeywordsOutsideQuotes = 0x1;  // no keyword inside quotes/brackets
    static constexpr uint32_t kRemoveComments = 0x2;         // "[* ... *]" removed first
    static constexpr uint32_t kLiterals = 0x4;               // «...» literals

    // Longest keyword a syntax may have.
    static constexpr int kMaxKeywordLength = 254;

    qelArgParser();
    virtual ~qelArgParser();
    qelArgParser(const qelArgParser&) = delete;
    qelArgParser& operator=(const qelArgParser&) = delete;

    // Parses argumentText against syntax. Returns the result block, or null
    // on any error (errorList says why) or when the help keyword was given
    // (the usage text is then stored with SetUsageText). With an output
    // buffer the buffer adopts a successful block (its length is the block
    // size); without one the caller owns the block and frees it with free().
    qelArgEntry* Parse(qelByteBuffer* output = nullptr);

    // The usage text of the whole syntax: each group's usage followed by
    // one blank.
    plat::String GetUsage() const;
    // Stores the text as the usage text.
    virtual void SetUsageText(const plat::String& text);

    // Size in bytes of the block the last successful Parse returned.
    uint32_t GetResultSize() const noexcept { return resultSize_; }

    // Usage text of one syntax, with the given usage separator.
    static plat::String UsageOf(const plat::String& syntax, const plat::String& separator,
                                const plat::String& itemSeparators);

    uint32_t flags = 0;
    // An argument text equal to it (whole, exact) asks for the usage text.
    plat::String helpKeyword;
    plat::String argumentText;
    char16_t valueSeparator = u',';
    // Line number for the error header; 0 = none.
    int32_t line = 0;
    plat::String syntax;
    // Characters that separate items inside '( ... )'.
    plat::String itemSeparators;
    plat::String usageText;
    // Put between alternatives, and between a default and its description,
    // in usage texts.
    plat::String usageSeparator;
    // The error lines of the last failed parse: the header, then one line
    // per error. Its delimiter is a line feed.
    qelStringList errorList;

private:
    void AddError(const char16_t* message, const plat::String& detail);

    plat::String errorText_;
    uint32_t resultSize_ = 0;
};

// Adds named sub-syntaxes: a value written as a bracketed argument text is
// parsed again against the syntax registered under a name, and the value
// becomes the nested result block. The parser owns the byte buffers that
// hold its result blocks (or a list the caller gives owns them).
class qelNamedArgParser : public qelArgParser {
public:
    // How deep sub-syntax values may nest.
    static constexpr int kMaxNesting = 32;

    qelNamedArgParser();
    ~qelNamedArgParser() override;

    // Parses with flag bit 0 set. Returns the top result block with nested
    // blocks in place of sub-syntax values, or null when any level failed
    // (now or in an earlier parse since Reset). The blocks live in byte
    // buffers added to `owner` (null: the parser's own results list) and
    // stay valid as long as those buffers.
    qelArgEntry* Parse(qelOwnerPtrList* owner = nullptr);

    // Splits 'NAME:[syntax]', '[syntax]' or 'NAME:' into the name and the
    // text inside the brackets (one blank when that is empty). Returns true
    // when a name or a bracketed part was found; with neither, the outputs
    // stay unchanged.
    virtual bool SplitSyntaxRef(plat::String& name, plat::String& syntaxPart,
                                const plat::String& text);

    // True when the address is the data of one of the byte buffers in the
    // list (null: the parser's own results list), i.e. a nested block.
    bool IsOwnText(const void* address, qelOwnerPtrList* list = nullptr);
    // The usage of the syntax, CR LF, then for every registered sub-syntax
    // its name, ": ", its usage and CR LF.
    plat::String GetAllUsage() const;
    // The syntax registered under exactly that name; empty when none.
    plat::String LookupSyntax(const plat::String& name) const;
    // Deletes the result buffers, forgets the sub-syntaxes, clears the
    // errors and the failed flag.
    void Reset();

    // Registers a sub-syntax under a name.
    void AddSyntax(const plat::String& name, const plat::String& subSyntax);
    // Splits a 'NAME:[syntax]' text and registers it; false when the text
    // holds no name.
    bool AddSyntaxRef(const plat::String& text);

    // Deletes every byte buffer a result list holds and empties it (for a
    // list the caller gave to Parse).
    static void ReleaseResults(qelOwnerPtrList& list);

    // The byte buffers of every parse level (ownership mode 2).
    qelOwnerPtrList results;
    qelNameTable syntaxNames;
    qelNameTable syntaxStrings;
    // Error lines of every failed level, in the order the levels failed.
    qelStringList allErrors;
    bool failed = false;

private:
    qelArgEntry* ParseLevel(qelOwnerPtrList& owner, int depth);
    bool IsRegistered(const plat::String& name) const;
};
