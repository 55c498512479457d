// Script files: classification of every encoding and script form, the
// comment-block framing, inclusion expansion with its search order, marker
// lines, compaction and failures, and the inclusion table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/SourceFile.h"
#include "foundation/FatalError.h"
#include "foundation/PackedText.h"
#include "foundation/RecordStream.h"
#include "foundation/Utilities.h"
#include "platform/MessageBox.h"
#include "tests/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for the files of one test, removed at its end, with
// writers that make the sub-folders a name needs.
class TempFolder {
public:
    // The initialiser reads temp_ because temp_ is declared before path_ and so is built first;
    // swapping the two fields would make path_ read a folder that does not exist yet. A folder
    // that was not made fails the test through EXPECT_TRUE, but the test goes on running.
    TempFolder() : path_(temp_.Dir()) { EXPECT_TRUE(temp_.Made()); }
    // Makes every missing parent folder first, so names such as "one/common.miv" or
    // "two/sub/deep.miv" can be written in one call. Binary mode writes the bytes exactly as
    // given, with no line-end translation, which the encoding and packed-file cases depend on.
    // Returns the full path of the file.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path file = fs::path(path_) / name;
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }
    // Text is stored as UTF-8 with no byte-order mark. A char16_t literal picks this overload and
    // a char literal picks the byte overload.
    std::string Write(const std::string& name, const std::u16string& text) const {
        return Write(name, plat::Utf16ToUtf8(text));
    }
    // An empty name gives the test's own folder, and any other name gives a path inside it. The
    // SearchOrder test appends "/" to the result to try a folder spelled with a trailing
    // separator.
    std::string Folder(const std::string& name = "") const {
        return name.empty() ? path_ : (fs::path(path_) / name).string();
    }
    plat::String U(const std::string& s) const { return plat::String::FromUtf8(s); }

private:
    xmivtest::TempDir temp_;
    std::string path_;
};

// Builds the string from the pointer and the stated length, so it does not depend on a terminator;
// the terminator is checked separately.
std::u16string TextOf(const mivSourceFile& file) {
    return std::u16string(file.GetSourceText(), file.GetSourceLength());
}

int Load(mivSourceFile& file, const std::string& bytes) {
    file.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    return file.DetectKind();
}

// Puts the low byte of each code unit first. For example, U+20AC becomes AC 20 and U+00E9 becomes
// E9 00. Each char16_t is written as it is, so a surrogate pair comes out as two units.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// Puts the high byte first, so U+20AC becomes 20 AC.
std::string Utf16Be(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c >> 8));
        bytes.push_back(static_cast<char>(c & 0xFF));
    }
    return bytes;
}

// Widens each UTF-16 unit to four bytes with two zero high bytes, so U+20AC becomes AC 20 00 00.
// This is correct only for text without surrogates, which holds for the text used here.
std::string Utf32Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
        bytes.push_back(0);
        bytes.push_back(0);
    }
    return bytes;
}

// Packs a copy of the bytes in place and expects a non-negative result from Pack. The result is
// returned as raw bytes, so it can be loaded or written to disk like any other file.
std::string Packed(const std::string& bytes) {
    qelByteBuffer buffer;
    buffer.AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_GE(qelPackedText::Pack(buffer), 0);
    return std::string(reinterpret_cast<const char*>(buffer.GetBytes()), buffer.GetLength());
}

// ---------------------------------------------------------------------------
// Framing

TEST(MivSourceFraming, SourceMarkerCountsOnlyAtTheStart) {
    EXPECT_TRUE(mivBeginsWithSourceMarker(u"[*::10XMIV-SOURCE-V1::*]"));
    EXPECT_TRUE(mivBeginsWithSourceMarker(u"[*::10XMIV-SOURCE-V1::*]\nx;"));
    // A single leading space is enough to stop the marker from counting.
    EXPECT_FALSE(mivBeginsWithSourceMarker(u" [*::10XMIV-SOURCE-V1::*]"));
    EXPECT_FALSE(mivBeginsWithSourceMarker(u"x;\n[*::10XMIV-SOURCE-V1::*]"));
    // A marker cut off before its closing "*]" does not count.
    EXPECT_FALSE(mivBeginsWithSourceMarker(u"[*::10XMIV-SOURCE-V1::"));
    // The marker is 24 units long. A length of 23 ends one unit short, so the answer is false even
    // though the buffer holds the whole marker.
    EXPECT_FALSE(mivBeginsWithSourceMarker(u"[*::10XMIV-SOURCE-V1::*]", 23));
    EXPECT_FALSE(mivBeginsWithSourceMarker(nullptr));
    // Both marker lines start and end with a newline, so they sit on lines of their own wherever
    // they are inserted.
    EXPECT_EQ(std::u16string(mivXmivMarkerLine), u"\nCMD:@@XMIV-V1@@;\n");
    EXPECT_EQ(std::u16string(mivMivMarkerLine), u"\nCMD:@@MIV-V1@@;\n");
}

// Builds the index once, then checks it at every offset against MatchStarBlock scanning from that
// offset. This covers offsets inside blocks and between them, not only where a block opens.
TEST(MivSourceFraming, StarBlockIndexAgreesWithTheScanner) {
    const char16_t* cases[] = {
        u"[* a *]",
        u"[** a [* b *] c *] d **] e",  // one-star block and run inside two stars
        u"[* a [* b *] c *] d",         // same star count nests
        u"[* open",
        u"[ * ] [] [*]*]",
        u"[*** x **] y ***] z *]",
        u"*] [* *] *] [**]**] [*[*[* *]",
        u"[*::10XMIV-SOURCE-V1::*]\n[* \"q *] \" *]",
    };
    for (const char16_t* text : cases) {
        const std::u16string s(text);
        mivStarBlockIndex index;
        index.Build(s.c_str(), static_cast<uint32_t>(s.size()));
        for (uint32_t i = 0; i < s.size(); ++i) {
            const int expected = qelUtilities::MatchStarBlock(s.c_str() + i);
            // MatchStarBlock can return zero or less when no block starts at the offset; the index
            // reports 0 in that case, so both sides are compared after mapping non-positive
            // results to 0.
            EXPECT_EQ(index.BlockLength(i), static_cast<uint32_t>(expected > 0 ? expected : 0))
                << plat::String(text).ToUtf8() << " at " << i;
        }
    }
    // Random texts over the framing alphabet.
    std::mt19937 random(12345);
    // The literal holds five units plus its terminator, and random() % 5 only picks from the five,
    // never the terminator.
    const char16_t alphabet[] = u"[*] a";
    // A fixed seed (12345) makes the 400 texts the same on every run, so a failure can be
    // reproduced.
    for (int round = 0; round < 400; ++round) {
        std::u16string s;
        // Lengths run from 0 to 39; an empty text skips the inner check loop.
        const int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k) s.push_back(alphabet[random() % 5]);
        mivStarBlockIndex index;
        index.Build(s.c_str(), static_cast<uint32_t>(s.size()));
        for (uint32_t i = 0; i < s.size(); ++i) {
            const int expected = qelUtilities::MatchStarBlock(s.c_str() + i);
            // ASSERT rather than EXPECT stops the test at the first mismatch, so one bad random
            // text does not flood the output.
            ASSERT_EQ(index.BlockLength(i), static_cast<uint32_t>(expected > 0 ? expected : 0))
                << plat::String(s).ToUtf8() << " at " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Classification

TEST(MivSourceFileKind, EveryEncodingLoadsAsText) {
    // The é and € are there so that each encoding below has to decode characters beyond ASCII.
    const std::u16string text = u"INT:1;\n'caf\u00e9 \u20ac';\n";
    const struct {
        const char* name;
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"ASCII", "INT:1;\nSTR:\"x\";\n", u"INT:1;\nSTR:\"x\";\n"},
        {"code page 1252", "'caf\xe9 \x80';\n", u"'caf\u00e9 \u20ac';\n"},
        {"UTF-8", plat::Utf16ToUtf8(text), text},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + plat::Utf16ToUtf8(text), text},
        {"UTF-16 LE with mark", "\xFF\xFE" + Utf16Le(text), text},
        {"UTF-16 BE with mark", "\xFE\xFF" + Utf16Be(text), text},
        {"UTF-16 LE", Utf16Le(text), text},
        {"UTF-32 LE with mark", std::string("\xFF\xFE\0\0", 4) + Utf32Le(text), text},
        {"empty", "", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mivSourceFile file;
        // The returned kind and the kind stored on the file must agree.
        EXPECT_EQ(Load(file, c.bytes), mivSourceFile::kText);
        EXPECT_EQ(file.kind, mivSourceFile::kText);
        // In the code page 1252 case, byte E9 must come out as U+00E9 and byte 80 as U+20AC.
        EXPECT_EQ(TextOf(file), c.expected);
        // The decoded text must be zero-terminated just past its length, including the empty case.
        EXPECT_EQ(file.GetSourceText()[file.GetSourceLength()], 0);
    }
}

TEST(MivSourceFileKind, PackedFormsLoad) {
    // The text starts with the source marker, so after unpacking it is still recognised as script
    // text.
    const std::u16string text = u"[*::10XMIV-SOURCE-V1::*]\nx = 1;\n";
    {
        // Packed UTF-16: taken as it is.
        mivSourceFile file;
        EXPECT_EQ(Load(file, Packed(Utf16Le(text))), mivSourceFile::kText);
        EXPECT_EQ(TextOf(file), text);
    }
    {
        // Packed single-byte text (second byte not zero): converted.
        mivSourceFile file;
        EXPECT_EQ(Load(file, Packed("INT:\xe9;\n")), mivSourceFile::kText);
        EXPECT_EQ(TextOf(file), u"INT:\u00e9;\n");
    }
    {
        // Packed UTF-8 with a mark: converted.
        mivSourceFile file;
        // The UTF-8 mark is dropped, leaving only the € and the semicolon.
        EXPECT_EQ(Load(file, Packed("\xEF\xBB\xBF" + plat::Utf16ToUtf8(u"\u20ac;"))),
                  mivSourceFile::kText);
        EXPECT_EQ(TextOf(file), u"\u20ac;");
    }
    {
        // Packed compiled code: the first record has type 1 and id 1.
        qelRecordStream stream;
        stream.BeginRecord(1, 1).PutInt(7u);
        stream.EndRecord(8);
        const std::string code(reinterpret_cast<const char*>(stream.GetBytes()),
                               stream.GetLength());
        mivSourceFile file;
        // After detection, the length equals the unpacked record stream, so DetectKind has
        // unpacked the bytes in place. Reading starts at offset 0 and the stream is not marked
        // damaged.
        EXPECT_EQ(Load(file, Packed(code)), mivSourceFile::kCompiledCode);
        EXPECT_EQ(file.GetLength(), code.size());
        EXPECT_EQ(file.GetReadOffset(), 0u);
        EXPECT_FALSE(file.IsDamaged());
    }
    {
        // Another first record is text again.
        qelRecordStream stream;
        stream.BeginRecord(2, 1).PutInt(7u);
        stream.EndRecord(8);
        mivSourceFile file;
        const std::string bytes(reinterpret_cast<const char*>(stream.GetBytes()),
                                stream.GetLength());
        // Only "not compiled code" is checked here; the test leaves open which other kind the
        // bytes get.
        EXPECT_NE(Load(file, Packed(bytes)), mivSourceFile::kCompiledCode);
    }
}

TEST(MivSourceFileKind, UnknownBytesAreNoScript) {
    // Not UTF-8, mixed line ends, and zero bytes that fit no wide encoding.
    std::string bytes("\x80\x81\r\n\x82\n\x00\xD8\x00\xD8\x00\x00\x11", 13);
    mivSourceFile file;
    // Mixed line ends and the zero-byte pattern match no single-byte, UTF-8, UTF-16 or UTF-32
    // reading, so the bytes are rejected.
    EXPECT_EQ(Load(file, bytes), mivSourceFile::kNotAScript);
    EXPECT_EQ(file.kind, mivSourceFile::kNotAScript);
    EXPECT_EQ(file.GetLength(), bytes.size());  // left as it was
}

// The file is read from disk through inputPath and ReadInput. DetectKind then strips the UTF-8
// mark just as it does for bytes given through Assign.
TEST(MivSourceFileKind, ReadFromDisk) {
    TempFolder folder;
    const std::string path = folder.Write("script.xmiv", "\xEF\xBB\xBFINT:1;");
    mivSourceFile file;
    file.inputPath = folder.U(path);
    file.ReadInput();
    EXPECT_EQ(file.DetectKind(), mivSourceFile::kText);
    EXPECT_EQ(TextOf(file), u"INT:1;");
}

// ---------------------------------------------------------------------------
// Expansion without inclusions

struct Expanded {
    // The return value of ExpandInclusions.
    bool ok;
    // The file's text after the call, whether the call succeeded or failed.
    std::u16string text;
};

// Sets up a file with the given flags and search folders, then seeds the language stack with one
// item: 1 if the text starts with the source marker, otherwise 0. After expanding, the stack must
// be back to that single item, so the expansion has to pop whatever it pushes, even when it fails.
Expanded Expand(const std::u16string& text, uint32_t flags, qelStringList* dirs = nullptr) {
    mivSourceFile file;
    file.flags = flags;
    if (dirs) file.inclusionDirectories.CopyAll(*dirs);
    file.SetSourceText(text);
    qelPtrList stack;
    stack.AppendItem(mivBeginsWithSourceMarker(text.c_str()) ? 1 : 0);
    const bool ok = file.ExpandInclusions(stack);
    EXPECT_EQ(stack.GetCount(), 1);
    return {ok, TextOf(file)};
}

// In these cases, flag 1 compacts whitespace and flag 2 strips comment blocks; 3 does both and 0
// does neither. For example, "a  \t b\t" with flag 1 becomes "a b ": each run of blanks turns into
// one space, and a trailing tab becomes a single space. Quoted text keeps its inner blanks and
// blank lines. An unclosed block is kept but still compacted. Removing a block adds one space only
// where the text on either side would otherwise touch.
TEST(MivSourceFileExpand, CompactionAndCommentStripping) {
    const struct {
        const char16_t* text;
        uint32_t flags;
        const char16_t* expected;
    } cases[] = {
        {u"[*::10XMIV-SOURCE-V1::*]\n  a [* c *]b\n\n\n   c  d", 3,
         u"[*::10XMIV-SOURCE-V1::*]\na b\nc d"},
        {u"a[* c *]b", 2, u"a b"},
        {u"a [* c *]b", 2, u"a b"},
        {u"[* lead *]a", 2, u"a"},
        {u"a[** x [* y *] **]b", 2, u"a b"},
        {u"a [* c *] b", 0, u"a [* c *] b"},
        {u"  \t a", 1, u"a"},
        {u"\r\n  a\r\n\r\n b", 1, u"\r\na\r\nb"},
        {u"a  \t b\t", 1, u"a b "},
        {u"a 'x   y\n\n z'  b", 1, u"a 'x   y\n\n z' b"},
        {u"a [*   open", 3, u"a [* open"},
        {u"[* only *]", 3, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::String(c.text).ToUtf8());
        const Expanded e = Expand(c.text, c.flags);
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.text, c.expected);
    }
}

// There are no search folders and an empty language stack. A quote that is never closed makes the
// expansion fail and leaves the text as it was.
TEST(MivSourceFileExpand, UnterminatedStringFails) {
    mivSourceFile file;
    file.SetSourceText(u"a 'open");
    qelPtrList stack;
    EXPECT_FALSE(file.ExpandInclusions(stack));
    EXPECT_EQ(TextOf(file), u"a 'open");
}

TEST(MivSourceFileExpand, IncludeInStringOrCommentIsNotExpanded) {
    // A recorder with no scripted answers; any box shown during the call would appear in its
    // record.
    plat::RecordingMessageBox boxes;
    plat::ScopedMessageBoxService scope(&boxes);
    // The directive appears three ways: inside a single-quoted string, inside a comment block, and
    // inside a double-quoted string with escaped quotes. None of them may be expanded or searched
    // for.
    const Expanded e = Expand(u"'::include \"x\"' [* ::include \"x\" *] \"::include \\\"x\\\"\"", 0);
    EXPECT_TRUE(e.ok);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(MivSourceFileExpand, MalformedIncludeFails) {
    plat::RecordingMessageBox boxes;
    plat::ScopedMessageBoxService scope(&boxes);
    // The forms are: no name, no space before the quote, an unquoted name, text right after the
    // closing quote, and a quote that is never closed. Each must fail without showing a box, which
    // tells them apart from a well-formed name whose file is missing.
    for (const char16_t* text :
         {u"::include", u"::include\"x\"", u"::include x", u"::include \"x\"y", u"::include \"x"}) {
        SCOPED_TRACE(plat::String(text).ToUtf8());
        const Expanded e = Expand(text, 0);
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.text, text);  // unchanged
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// ---------------------------------------------------------------------------
// Inclusions

TEST(MivSourceFileInclude, XmivFileInsideMivTextGetsMarkerLines) {
    TempFolder folder;
    folder.Write("lib.xmiv", u"[*::10XMIV-SOURCE-V1::*]\nx = 1;");
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());

    // The directive is kept as a comment block. The XMIV marker line comes before the included
    // text, and the MIV marker line after it switches back to the including language. The newline
    // that followed the directive stays, which gives the blank line before "b;".
    Expanded e = Expand(u"a; ::include \"lib.xmiv\"\nb;", 0, &dirs);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.text,
              u"a; [*::include \"lib.xmiv\"*]\nCMD:@@XMIV-V1@@;\n[*::10XMIV-SOURCE-V1::*]\nx = 1;"
              u"\nCMD:@@MIV-V1@@;\n\nb;");
    // Flag 4: no marker lines.
    e = Expand(u"a; ::include \"lib.xmiv\"\nb;", mivSourceFile::kNoMarkerLines, &dirs);
    ASSERT_TRUE(e.ok);
    // Without marker lines the included text follows the comment block directly, and the newline
    // after the directive disappears along with them.
    EXPECT_EQ(e.text, u"a; [*::include \"lib.xmiv\"*][*::10XMIV-SOURCE-V1::*]\nx = 1;\nb;");
}

TEST(MivSourceFileInclude, NestedInclusionsRestoreTheIncludingLanguage) {
    TempFolder folder;
    folder.Write("outer.xmiv", u"[*::10XMIV-SOURCE-V1::*]\nO ::include \"inner.miv\" P");
    folder.Write("inner.miv", u"I");
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    // Each inclusion inserts the marker of its own language before its text and the marker of the
    // including language after it. The levels therefore run MIV, XMIV, MIV, XMIV, MIV.
    const Expanded e = Expand(u"M ::include \"outer.xmiv\" N", 0, &dirs);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.text,
              u"M [*::include \"outer.xmiv\"*]"
              u"\nCMD:@@XMIV-V1@@;\n[*::10XMIV-SOURCE-V1::*]\nO [*::include \"inner.miv\"*]"
              u"\nCMD:@@MIV-V1@@;\nI\nCMD:@@XMIV-V1@@;\n P"  // back to XMIV after inner
              u"\nCMD:@@MIV-V1@@;\n N");                       // back to MIV after outer
}

TEST(MivSourceFileInclude, CompactedInclusionsKeepTheirMarkerLines) {
    TempFolder folder;
    folder.Write("lib.xmiv", u"[*::10XMIV-SOURCE-V1::*]\n  x  =  1;  [* note *]\n\n");
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    // With flags 3 the included file is compacted and stripped of its comment block too, leaving
    // "x = 1; " with its trailing space. The marker lines are still inserted around it.
    const Expanded e = Expand(u"a;\n  ::include \"lib.xmiv\"\n\n  b;", 3, &dirs);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.text,
              u"a;\n[*::include \"lib.xmiv\"*]\nCMD:@@XMIV-V1@@;\n[*::10XMIV-SOURCE-V1::*]\nx = 1; "
              u"\nCMD:@@MIV-V1@@;\nb;");
}

TEST(MivSourceFileInclude, SearchOrder) {
    TempFolder folder;
    folder.Write("one/common.miv", u"ONE");
    folder.Write("two/common.miv", u"TWO");
    folder.Write("two/only.miv", u"ONLY2");
    folder.Write("two/sub/deep.miv", u"DEEP");
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder("one")).c_str());
    // The second folder is spelled with a trailing separator, so lookups have to work with and
    // without one.
    dirs.Append(folder.U(folder.Folder("two") + "/").c_str());
    const uint32_t flags = mivSourceFile::kNoMarkerLines;
    // The first folder in list order that has the file wins.
    EXPECT_EQ(Expand(u"::include \"common.miv\"", flags, &dirs).text,
              u"[*::include \"common.miv\"*]ONE");
    // The file is missing from the first folder, so the search goes on to the second.
    EXPECT_EQ(Expand(u"::include \"only.miv\"", flags, &dirs).text,
              u"[*::include \"only.miv\"*]ONLY2");
    // A backslash in the name is a folder separator.
    EXPECT_EQ(Expand(u"::include \"sub\\deep.miv\"", flags, &dirs).text,
              u"[*::include \"sub\\deep.miv\"*]DEEP");
    // A rooted name is taken as it is.
    const std::u16string rooted = folder.U(folder.Folder("one/common.miv")).ToStd();
    // The rooted path is used as it is and still finds the file in "one".
    EXPECT_EQ(Expand(u"::include \"" + rooted + u"\"", flags, &dirs).text,
              u"[*::include \"" + rooted + u"\"*]ONE");
}

TEST(MivSourceFileInclude, RootedNameIsNeverSearchedInTheFolders) {
    TempFolder folder;
    folder.Write("xmiv-juliet-nowhere.miv", u"FOUND");
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    plat::RecordingMessageBox boxes({plat::IDOK});
    plat::ScopedMessageBoxService scope(&boxes);
    // The file exists in the search folder, but the rooted name is only looked for at the
    // filesystem root. The lookup fails and shows one box that names the path.
    const Expanded e = Expand(u"::include \"/xmiv-juliet-nowhere.miv\"", 0, &dirs);
    EXPECT_FALSE(e.ok);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.Find(u"/xmiv-juliet-nowhere.miv"), -1);
    // Names compare case-sensitively.
    const Expanded upper = Expand(u"::include \"XMIV-juliet-nowhere.miv\"", 0, &dirs);
    EXPECT_FALSE(upper.ok);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST(MivSourceFileInclude, MissingFileIsReportedOnceAndLeavesTheText) {
    TempFolder folder;
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    plat::RecordingMessageBox boxes({plat::IDOK});
    plat::ScopedMessageBoxService scope(&boxes);
    // The missing file makes the expansion fail and show one box naming the file. The directive is
    // left in the text exactly as written.
    const Expanded e = Expand(u"a ::include \"absent.miv\" b", 0, &dirs);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.text, u"a ::include \"absent.miv\" b");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.Find(u"absent.miv"), -1);
    EXPECT_EQ(boxes.Overruns(), 0);
}

TEST(MivSourceFileInclude, FileThatIsNoTextScriptFailsSilently) {
    TempFolder folder;
    qelRecordStream stream;
    stream.BeginRecord(1, 1).PutInt(1u);
    stream.EndRecord(8);
    // The packed record stream is classified as compiled code, as in PackedFormsLoad, so it cannot
    // be included as text.
    folder.Write("code.mivc",
                 Packed(std::string(reinterpret_cast<const char*>(stream.GetBytes()),
                                    stream.GetLength())));
    // The same bytes that UnknownBytesAreNoScript classifies as not a script.
    folder.Write("junk.bin", std::string("\x80\x81\r\n\x82\n\x00\xD8\x00\xD8\x00\x00\x11", 13));
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    plat::RecordingMessageBox boxes;
    plat::ScopedMessageBoxService scope(&boxes);
    EXPECT_FALSE(Expand(u"::include \"code.mivc\"", 0, &dirs).ok);
    EXPECT_FALSE(Expand(u"::include \"junk.bin\"", 0, &dirs).ok);
    // Unlike a missing file, a file that exists but is not a text script fails without showing any
    // box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(MivSourceFileInclude, SelfInclusionIsRefused) {
    TempFolder folder;
    folder.Write("self.miv", u"S ::include \"self.miv\"");
    folder.Write("a.miv", u"A ::include \"b.miv\"");
    // "./a.miv" names the same file as "a.miv", so the cycle has to be detected by the file itself
    // and not by how its name is spelled.
    folder.Write("b.miv", u"B ::include \"./a.miv\"");  // another spelling of a.miv
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    // Two answers are queued, one for each failing expansion below.
    plat::RecordingMessageBox boxes({plat::IDOK, plat::IDOK});
    plat::ScopedMessageBoxService scope(&boxes);

    const Expanded direct = Expand(u"x ::include \"self.miv\"", 0, &dirs);
    EXPECT_FALSE(direct.ok);
    EXPECT_EQ(direct.text, u"x ::include \"self.miv\"");
    const Expanded cycle = Expand(u"::include \"a.miv\"", 0, &dirs);
    EXPECT_FALSE(cycle.ok);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    // The second box comes from the cycle and names a.miv, the file that would have been included
    // again.
    EXPECT_NE(boxes.Boxes()[1].text.Find(u"a.miv"), -1);
    EXPECT_EQ(boxes.Overruns(), 0);
}

TEST(MivSourceFileInclude, TopFileIncludingItselfIsRefused) {
    TempFolder folder;
    const std::string path = folder.Write("top.miv", u"T ::include \"top.miv\"");
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    plat::RecordingMessageBox boxes({plat::IDOK});
    plat::ScopedMessageBoxService scope(&boxes);
    mivSourceFile file;
    file.inclusionDirectories.CopyAll(dirs);
    // Reading through inputPath records the top file's own path, so its first inclusion of itself
    // is caught. The language stack starts empty and must end empty.
    file.inputPath = folder.U(path);
    file.ReadInput();
    ASSERT_EQ(file.DetectKind(), mivSourceFile::kText);
    qelPtrList stack;
    EXPECT_FALSE(file.ExpandInclusions(stack));
    // Caught at the first level, not after kMaxInclusionDepth of them.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST(MivSourceFileInclude, ExpansionPastTheLimitIsRefusedNotCut) {
    // Each file includes the next twice: the text doubles at every level.
    TempFolder folder;
    folder.Write("a.miv", u"::include \"b.miv\" ::include \"b.miv\"");
    folder.Write("b.miv", u"::include \"c.miv\" ::include \"c.miv\"");
    // c.miv is 10 units long. Each a.miv holds two b.miv and each b.miv holds two c.miv, so the
    // digits appear 2 × 2 = 4 times, 40 units in all.
    folder.Write("c.miv", u"0123456789");
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    const std::u16string top = u"x ::include \"a.miv\" y";

    mivSourceFile whole;
    whole.flags = mivSourceFile::kNoMarkerLines;
    whole.inclusionDirectories.CopyAll(dirs);
    whole.SetSourceText(top);
    qelPtrList stack;
    stack.AppendItem(0);
    ASSERT_TRUE(whole.ExpandInclusions(stack));
    const uint32_t full = whole.GetSourceLength();
    size_t copies = 0;
    // Searching again from at + 1 counts each copy once, and the copies do not overlap.
    for (size_t at = TextOf(whole).find(u"0123456789"); at != std::u16string::npos;
         at = TextOf(whole).find(u"0123456789", at + 1)) {
        ++copies;
    }
    EXPECT_EQ(copies, 4u);

    // Limits at the full length, one below it (the top text's own tail
    // passes it), where the second copy of b.miv does not fit, and below
    // the innermost file's own length.
    const struct {
        uint32_t limit;
        bool ok;
        const char16_t* named;  // in the report
    } cases[] = {
        {full, true, nullptr},
        {full - 1, false, nullptr},
        {full / 2 + 5, false, u"b.miv"},
        {5, false, u"c.miv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        plat::RecordingMessageBox boxes({plat::IDOK});
        plat::ScopedMessageBoxService scope(&boxes);
        mivSourceFile file;
        file.flags = mivSourceFile::kNoMarkerLines;
        // The limit on the number of units the expanded text may reach.
        file.maxExpandedUnits = c.limit;
        file.inclusionDirectories.CopyAll(dirs);
        file.SetSourceText(top);
        qelPtrList levels;
        // The stack must be back to its single item whether or not the limit is hit.
        levels.AppendItem(0);
        EXPECT_EQ(file.ExpandInclusions(levels), c.ok);
        EXPECT_EQ(levels.GetCount(), 1);
        if (c.ok) {
            EXPECT_EQ(TextOf(file), TextOf(whole));
            EXPECT_TRUE(boxes.Boxes().empty());
            continue;
        }
        // Hitting the limit refuses the whole expansion and leaves the original text, rather than
        // keeping the part that fitted.
        EXPECT_EQ(TextOf(file), top);  // left as it was
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        // Where a name is stated, the box names the included file whose text went past the limit.
        // With limit 5, c.miv alone (10 units) is already too long.
        if (c.named != nullptr) {
            EXPECT_NE(boxes.Boxes()[0].text.Find(c.named), -1);
        }
    }
}

TEST(MivSourceFileInclude, FileNameWithStarsStaysOneCommentBlock) {
    TempFolder folder;
    folder.Write("a*]b[*c.miv", u"X");
    folder.Write("d**]e.miv", u"Y");
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    const uint32_t flags = mivSourceFile::kNoMarkerLines;
    Expanded e = Expand(u"::include \"a*]b[*c.miv\"", flags, &dirs);
    ASSERT_TRUE(e.ok);
    // The name contains "*]", so the wrapper uses two stars. With "**]" it uses three. In both
    // cases MatchStarBlock from the start returns the whole length minus the included "X" or "Y",
    // so the directive stays a single comment block that the name cannot close early.
    EXPECT_EQ(e.text, u"[**::include \"a*]b[*c.miv\"**]X");
    EXPECT_EQ(qelUtilities::MatchStarBlock(e.text.c_str()), static_cast<int>(e.text.size()) - 1);
    e = Expand(u"::include \"d**]e.miv\"", flags, &dirs);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.text, u"[***::include \"d**]e.miv\"***]Y");
    EXPECT_EQ(qelUtilities::MatchStarBlock(e.text.c_str()), static_cast<int>(e.text.size()) - 1);
}

// A source file whose inclusion reader throws, as a failing platform call
// might: the language stack must come back all the same.
class ThrowingSourceFile : public mivSourceFile {
public:
    // Any name other than "boom" gets a text that includes "boom". Expanding "level1" therefore
    // goes one level deeper, and reading that level raises the fatal error in the middle of
    // expansion.
    bool ReadInclusionFile(qelByteBuffer& output, const char16_t* name,
                           int32_t nameLength) override {
        // The name is compared through its length, so the check does not rely on a terminator
        // after it.
        if (std::u16string_view(name, static_cast<size_t>(nameLength)) == u"boom")
            qelFatalError::Raise(qelErrFileRead, 0, u"boom");
        // The buffer is emptied before the text is appended, so nothing left in it from an earlier
        // use gets mixed in.
        output.SetLength(0);
        output.AppendText(u"::include \"boom\"");
        return true;
    }
};

TEST(MivSourceFileInclude, LanguageStackIsRestoredOnEveryExit) {
    ThrowingSourceFile file;
    file.SetSourceText(u"::include \"level1\"");
    qelPtrList stack;
    stack.AppendItem(1);
    bool thrown = false;
    try {
        file.ExpandAndPack(stack);
    } catch (qelFatalError* error) {
        thrown = true;
        EXPECT_EQ(error->code, qelErrFileRead);
        error->Delete();
    }
    EXPECT_TRUE(thrown);
    ASSERT_EQ(stack.GetCount(), 1);
    // The stack holds the same single item it held before the throw, and the text is untouched,
    // even though the exit went through an exception.
    EXPECT_EQ(stack.Get(0), 1u);
    EXPECT_EQ(TextOf(file), u"::include \"level1\"");
}

TEST(MivSourceFileInclude, ExpandAndPackPacksUnlessTold) {
    TempFolder folder;
    folder.Write("lib.miv", u"L;");
    qelStringList dirs;
    dirs.Append(folder.U(folder.Folder()).c_str());
    const std::u16string main = u"[*::10XMIV-SOURCE-V1::*]\nm ::include \"lib.miv\" n";
    // The main text starts with the marker, so it is XMIV. lib.miv is plain MIV, so the MIV marker
    // line comes before "L;" and the XMIV marker line after it.
    const std::u16string expanded =
        u"[*::10XMIV-SOURCE-V1::*]\nm [*::include \"lib.miv\"*]\nCMD:@@MIV-V1@@;\nL;"
        u"\nCMD:@@XMIV-V1@@;\n n";
    {
        mivSourceFile file;
        file.inclusionDirectories.CopyAll(dirs);
        file.SetSourceText(main);
        qelPtrList stack;
        ASSERT_TRUE(file.ExpandAndPack(stack));
        EXPECT_EQ(stack.GetCount(), 0);
        // Packed: classifying it again unpacks the expanded text.
        EXPECT_EQ(file.DetectKind(), mivSourceFile::kText);
        EXPECT_EQ(TextOf(file), expanded);
    }
    {
        mivSourceFile file;
        file.flags = mivSourceFile::kNoPack;
        file.inclusionDirectories.CopyAll(dirs);
        file.SetSourceText(main);
        // Called with no stack argument. With kNoPack the text stays readable right after
        // expansion, and a later Pack succeeds while leaving the text as it was.
        ASSERT_TRUE(file.ExpandAndPack());
        EXPECT_EQ(TextOf(file), expanded);
        EXPECT_TRUE(file.Pack());  // flag 8: nothing packed
        EXPECT_EQ(TextOf(file), expanded);
    }
}

// ---------------------------------------------------------------------------
// Inclusion table

TEST(MivInclusionTable, EntriesFindCopyAndMove) {
    mivInclusionTable table;
    // Indices start at 0, and a fresh entry has an empty name, offset 0 and no text. GetText still
    // returns an empty string when the text pointer is null.
    const int32_t first = table.AddEntry();
    EXPECT_EQ(first, 0);
    mivInclusionEntry* entry = table.EntryAt(first);
    EXPECT_TRUE(entry->fileName.IsEmpty());
    EXPECT_EQ(entry->startOffset, 0u);
    EXPECT_EQ(entry->text, nullptr);
    EXPECT_EQ(std::u16string(entry->GetText()), u"");
    entry->fileName = u"Lib.miv";
    entry->startOffset = 3;
    entry->endOffset = 9;
    entry->SetText(u"abcdef", 6);
    // The second entry differs from the first only in letter case.
    table.EntryAt(table.AddEntry())->fileName = u"lib.miv";

    // FindName matches exactly, case included, and returns the index of the entry or -1 when no
    // entry matches.
    EXPECT_EQ(table.FindName(u"lib.miv"), 1);
    EXPECT_EQ(table.FindName(u"Lib.miv"), 0);
    EXPECT_EQ(table.FindName(u"LIB.MIV"), -1);

    mivInclusionTable copy;
    // Assign makes a deep copy: the copy's text pointer differs from the original's, and changing
    // the original's text afterwards leaves the copy's text as it was.
    copy.Assign(table);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.EntryAt(0)->endOffset, 9u);
    EXPECT_NE(copy.EntryAt(0)->text, table.EntryAt(0)->text);  // a deep copy
    EXPECT_EQ(std::u16string(copy.EntryAt(0)->GetText()), u"abcdef");
    table.EntryAt(0)->SetText(u"zz", 2);
    EXPECT_EQ(std::u16string(copy.EntryAt(0)->GetText()), u"abcdef");

    mivInclusionTable moved;
    // TakeAll moves every entry and leaves the source table empty, with the texts still readable
    // in the new table.
    moved.TakeAll(copy);
    EXPECT_EQ(copy.GetCount(), 0);
    ASSERT_EQ(moved.GetCount(), 2);
    EXPECT_EQ(std::u16string(moved.EntryAt(0)->GetText()), u"abcdef");
    moved.RemoveAll();
    EXPECT_EQ(moved.GetCount(), 0);
}

}  // namespace
