/*
 * Tests qelTextFile, which holds a text's bytes with a kind and byte order. It detects the
 * encoding from the bytes, with or without a mark, strips and adds marks, and converts the buffer
 * in place between code page 1252, UTF-8, UTF-16 and UTF-32. Tests load bytes with Assign, then
 * set or detect the encoding and call a conversion. They then compare the buffer, the reported
 * kind and order, and the zero unit left after the length. A failed conversion must leave the
 * bytes, kind and order unchanged.
 */
#include "foundation/TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The six encoded forms a text file can hold.
enum Form { kAnsi, kUtf8, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

// Names for SCOPED_TRACE messages, indexed by Form, so their order must follow the enum.
const char* FormName(Form f) {
    static const char* const names[] = {"cp1252", "UTF-8", "UTF-16 LE", "UTF-16 BE", "UTF-32 LE",
                                        "UTF-32 BE"};
    return names[f];
}

// Kind for each Form in enum order. Both UTF-16 forms share one kind and differ only in byte
// order, and so do both UTF-32 forms.
int32_t FormKind(Form f) {
    static const int32_t kinds[] = {qelTextKindSingleByte, qelTextKindUtf8,  qelTextKindUtf16,
                                    qelTextKindUtf16,      qelTextKindUtf32, qelTextKindUtf32};
    return kinds[f];
}

// Code page 1252 and UTF-8 have no byte order.
int32_t FormOrder(Form f) {
    static const int32_t orders[] = {qelByteOrderNone,   qelByteOrderNone,   qelByteOrderLittle,
                                     qelByteOrderBig,    qelByteOrderLittle, qelByteOrderBig};
    return orders[f];
}

// Marks as they appear at the start of a file; code page 1252 has none, so an empty vector. The
// UTF-32 LE mark begins with the UTF-16 LE mark.
Bytes Bom(Form f) {
    switch (f) {
        case kUtf8: return {0xEF, 0xBB, 0xBF};
        case kUtf16Le: return {0xFF, 0xFE};
        case kUtf16Be: return {0xFE, 0xFF};
        case kUtf32Le: return {0xFF, 0xFE, 0x00, 0x00};
        case kUtf32Be: return {0x00, 0x00, 0xFE, 0xFF};
        default: return {};
    }
}

// An encoder of its own, so the expectations do not come from the code
// under test. Code page 1252 covers Latin-1 and the euro sign only.
Bytes Encode(Form f, const std::u32string& text) {
    Bytes out;
    for (char32_t c : text) {
        switch (f) {
            case kAnsi:
                // Only U+20AC is remapped, and every other value is cut to its low byte. Callers
                // therefore pass only Latin-1 and the euro sign.
                out.push_back(c == 0x20AC ? 0x80 : static_cast<uint8_t>(c));
                break;
            case kUtf8:
                // Length depends on the value: 1 byte below 0x80, 2 below 0x800, 3 below 0x10000,
                // and 4 otherwise.
                if (c < 0x80) {
                    out.push_back(static_cast<uint8_t>(c));
                } else if (c < 0x800) {
                    out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
                    out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
                } else if (c < 0x10000) {
                    out.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
                    out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
                    out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
                } else {
                    out.push_back(static_cast<uint8_t>(0xF0 | (c >> 18)));
                    out.push_back(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
                    out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
                    out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
                }
                break;
            case kUtf16Le:
            case kUtf16Be: {
                std::vector<uint16_t> units;
                // Above 0xFFFF, the value minus 0x10000 is split into 10 high bits added to 0xD800
                // and 10 low bits added to 0xDC00. For example, U+1F60A gives D83D DE0A.
                if (c >= 0x10000) {
                    units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
                    units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                } else {
                    units.push_back(static_cast<uint16_t>(c));
                }
                for (uint16_t u : units) {
                    const uint8_t lo = u & 0xFF, hi = u >> 8;
                    if (f == kUtf16Le) out.insert(out.end(), {lo, hi});
                    else out.insert(out.end(), {hi, lo});
                }
                break;
            }
            case kUtf32Le:
            case kUtf32Be: {
                // Bytes are taken from least to most significant; LE keeps that order and BE
                // reverses it.
                const uint8_t b[] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
                if (f == kUtf32Le) out.insert(out.end(), {b[0], b[1], b[2], b[3]});
                else out.insert(out.end(), {b[3], b[2], b[1], b[0]});
                break;
            }
        }
    }
    return out;
}

// Uses the same pair split as Encode, but produces host char16_t units for comparison with
// GetWideText.
std::u16string ToUtf16(const std::u32string& text) {
    std::u16string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

void Load(qelTextFile& file, const Bytes& bytes) {
    // An empty vector assigns nothing and leaves the file as constructed.
    if (!bytes.empty()) {
        file.Assign(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), true);
    }
}

// Returns GetLength bytes of the buffer, or an empty vector when there is no data.
Bytes Content(const qelTextFile& file) {
    const uint8_t* d = file.GetBytes();
    return d == nullptr ? Bytes() : Bytes(d, d + file.GetLength());
}

// GetLength is in bytes, so the unit count is half of it.
std::u16string Wide(const char16_t* text, const qelTextFile& file) {
    return text == nullptr ? std::u16string() : std::u16string(text, file.GetLength() / 2);
}

// The zero unit behind the length that every conversion leaves.
bool Terminated(const qelTextFile& file, uint32_t unitBytes) {
    // unitBytes is 4 for UTF-32 and 2 otherwise. When the capacity does not cover length plus a
    // zero unit, a four-byte check fails, while a two-byte check still reads the two bytes after
    // the length.
    if (file.GetBytes() == nullptr || file.GetCapacity() < file.GetLength() + unitBytes) {
        // Without room in the capacity the two bytes behind it must do.
        if (unitBytes > 2 || file.GetBytes() == nullptr) return false;
    }
    for (uint32_t i = 0; i < unitBytes; ++i) {
        if (file.GetBytes()[file.GetLength() + i] != 0) return false;
    }
    return true;
}

// Iteration order for the tests that run over every form.
const Form kAllForms[] = {kAnsi, kUtf8, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be};

// Each input is detected twice, without and with strip-BOM. kind and order are raw numbers
// compared with GetKind and GetByteOrder, stripped is the buffer expected with strip set, and
// bomFlag tells whether the flag is then set. A mark followed by invalid content gives kind 0 and
// keeps the mark in the buffer. Without a mark, the pattern of zero bytes selects UTF-16 or UTF-32
// and the byte order. A single byte, or ASCII ending in a zero byte, gives kind 0, as empty input
// does.
TEST(TextFileDetect, TableOfEncodingsAndMarks) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool checkForbidden;
        int32_t kind;
        int32_t order;
        Bytes stripped;  // the bytes after detection with strip-BOM set
        bool bomFlag;
    };
    const Case cases[] = {
        {"empty", {}, true, 0, 0, {}, false},
        {"ascii", {'a', 'b', 'c'}, true, 1, 0, {'a', 'b', 'c'}, false},
        {"ascii with mixed line ends", {'a', '\r', '\n', 'b', '\n', 'c', '\r'}, true, 1, 0,
         {'a', '\r', '\n', 'b', '\n', 'c', '\r'}, false},
        {"ascii with control byte 05", {'a', 0x05}, true, 1, 0, {'a', 0x05}, false},
        {"utf-8 C3 A9", {0xC3, 0xA9}, true, 2, 0, {0xC3, 0xA9}, false},
        {"single byte E9", {0xE9}, true, 1, 0, {0xE9}, false},
        {"not utf-8, mixed line ends", {'a', 'b', 0xE9, '\r', '\n', 'c', '\n'}, false, 0, 0,
         {'a', 'b', 0xE9, '\r', '\n', 'c', '\n'}, false},
        {"0x81 with forbidden-byte check", {'a', 0x81, '\r', '\n', 'b', '\r', '\n'}, true, 0, 0,
         {'a', 0x81, '\r', '\n', 'b', '\r', '\n'}, false},
        {"0x81 without forbidden-byte check", {'a', 0x81, '\r', '\n', 'b', '\r', '\n'}, false, 1,
         0, {'a', 0x81, '\r', '\n', 'b', '\r', '\n'}, false},
        {"utf-16 LE mark", {0xFF, 0xFE, 0x41, 0x00}, true, 3, 1, {0x41, 0x00}, true},
        {"utf-16 BE mark", {0xFE, 0xFF, 0x00, 0x41}, true, 3, 2, {0x00, 0x41}, true},
        {"utf-16 mark alone", {0xFF, 0xFE}, true, 3, 1, {}, true},
        {"utf-8 mark", {0xEF, 0xBB, 0xBF, 0x41}, true, 2, 0, {0x41}, true},
        {"utf-32 LE mark", {0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}, true, 4, 1, {0x41, 0, 0, 0}, true},
        {"utf-32 BE mark", {0, 0, 0xFE, 0xFF, 0, 0, 0, 0x41}, true, 4, 2, {0, 0, 0, 0x41}, true},
        {"cut sequence after utf-8 mark", {0xEF, 0xBB, 0xBF, 0xC3}, true, 0, 0,
         {0xEF, 0xBB, 0xBF, 0xC3}, false},
        {"lone surrogate after utf-16 mark", {0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00}, true, 0, 0,
         {0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00}, false},
        {"utf-16 LE without mark", {0x41, 0x00, 0x42, 0x00}, true, 3, 1, {0x41, 0x00, 0x42, 0x00},
         false},
        {"utf-16 BE without mark", {0x00, 0x41, 0x00, 0x42}, true, 3, 2, {0x00, 0x41, 0x00, 0x42},
         false},
        {"utf-16 LE with odd trailing byte", {0x41, 0x00, 0x42}, true, 3, 1, {0x41, 0x00, 0x42},
         false},
        {"utf-16 holding NUL falls to utf-32", {0x41, 0, 0, 0, 0x42, 0, 0, 0}, true, 4, 1,
         {0x41, 0, 0, 0, 0x42, 0, 0, 0}, false},
        {"utf-32 BE without mark", {0, 0, 0, 0x41}, true, 4, 2, {0, 0, 0, 0x41}, false},
        // Too short to hold one whole wide unit: not an empty wide text.
        {"single zero byte", {0x00}, true, 0, 0, {0x00}, false},
        {"single forbidden byte", {0x81}, true, 0, 0, {0x81}, false},
        {"ascii with terminating zero", {'A', 'B', 0x00}, true, 0, 0, {'A', 'B', 0x00}, false},
    };
    for (const auto& c : cases) {
        for (int strip = 0; strip < 2; ++strip) {
            qelTextFile file;
            Load(file, c.bytes);
            file.SetBOMFlag(true);  // detection starts by clearing it
            file.DetectEncoding(strip != 0, c.checkForbidden);
            EXPECT_EQ(file.GetKind(), c.kind) << c.name;
            EXPECT_EQ(file.GetByteOrder(), c.order) << c.name;
            EXPECT_EQ(file.GetBOMFlag(), strip != 0 && c.bomFlag) << c.name;
            EXPECT_EQ(Content(file), strip ? c.stripped : c.bytes) << c.name;
            // Once a mark is stripped, the buffer still ends in a two-byte zero unit.
            if (strip && c.bomFlag) {
                EXPECT_TRUE(Terminated(file, 2)) << c.name;
            }
        }
    }
}

// SniffBOM looks only at the leading bytes. FF FE 00 00 is the UTF-32 mark, while FF FE 00 counts
// as UTF-16 because the fourth byte is missing. Partial marks and plain text give 0. order starts
// at -1 and is expected to be 0 when no mark is found, so it is written in every case.
TEST(TextFileDetect, SniffBOM) {
    struct Case {
        Bytes bytes;
        int32_t kind;
        int32_t order;
    };
    const Case cases[] = {
        {{0xFF, 0xFE, 0x00, 0x00}, 4, 1}, {{0x00, 0x00, 0xFE, 0xFF}, 4, 2},
        {{0xFF, 0xFE, 0x00}, 3, 1},       {{0xFE, 0xFF}, 3, 2},
        {{0xEF, 0xBB, 0xBF}, 2, 0},       {{0xEF, 0xBB}, 0, 0},
        {{0xFF}, 0, 0},                   {{0x00, 0x00, 0xFE}, 0, 0},
        {{'a', 'b', 'c', 'd'}, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t order = -1;
        EXPECT_EQ(qelTextFile::SniffBOM(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &order),
                  c.kind);
        EXPECT_EQ(order, c.order);
    }
    // Null data with a nonzero length and no order pointer returns 0.
    EXPECT_EQ(qelTextFile::SniffBOM(nullptr, 4, nullptr), 0);
}

// Every form, with and without its mark: encode, detect from the bytes
// alone and read back as UTF-16.
TEST(TextFileRoundTrip, EveryFormAndMarkIsDetectedAndReadBack) {
    // Within code page 1252, with Latin letters in every line.
    const std::u32string latin = U"Gr\u00FC\u00DFe \u20AC 5\r\nZeile 2\r\n";
    // Beyond it, for the Unicode forms (no unit whose low byte is zero, so
    // the byte order can be told without a mark).
    const std::u32string wide = U"Gr\u00FC\u00DFe \u4E2D\u6587 \U0001F60A\r\n";
    // Code page 1252 has no mark and cannot encode the wide text, so it runs only one combination,
    // while each of the other forms runs four.
    for (Form f : kAllForms) {
        for (int withBom = 0; withBom < 2; ++withBom) {
            if (withBom && f == kAnsi) continue;  // code page 1252 has no mark
            for (const std::u32string* text : {&latin, &wide}) {
                if (f == kAnsi && text == &wide) continue;
                SCOPED_TRACE(std::string(FormName(f)) + (withBom ? " with mark" : "") +
                             (text == &wide ? " wide" : " latin"));
                Bytes bytes = withBom ? Bom(f) : Bytes();
                const Bytes body = Encode(f, *text);
                bytes.insert(bytes.end(), body.begin(), body.end());

                qelTextFile file;
                Load(file, bytes);
                // Detection runs with strip set and the forbidden-byte check on. When a mark is
                // present, the buffer must come back as the body alone.
                file.DetectEncoding(true, true);
                EXPECT_EQ(file.GetKind(), FormKind(f));
                EXPECT_EQ(file.GetByteOrder(), FormOrder(f));
                EXPECT_EQ(file.GetBOMFlag(), withBom != 0);
                EXPECT_EQ(Content(file), body);

                // Back into the same form with the mark restored.
                if (withBom) {
                    qelTextFile again;
                    // Assign copies the bytes, encoding and mark flag. AddBOM then puts the mark
                    // back in front and clears the flag, so the buffer equals the original file.
                    again.Assign(file);
                    EXPECT_TRUE(again.AddBOM(false));
                    EXPECT_FALSE(again.GetBOMFlag());
                    EXPECT_EQ(Content(again), bytes);
                }

                // GetWideText converts the file itself to UTF-16 little-endian, so the checks
                // after it read the changed kind, order and terminator.
                const char16_t* w = file.GetWideText();
                ASSERT_NE(w, nullptr);
                EXPECT_EQ(Wide(w, file), ToUtf16(*text));
                EXPECT_EQ(file.GetKind(), qelTextKindUtf16);
                EXPECT_EQ(file.GetByteOrder(), qelByteOrderLittle);
                EXPECT_TRUE(Terminated(file, 2));
            }
        }
    }
}

// Conversion between every pair of forms gives exactly the target's bytes.
TEST(TextFileConvert, EveryPairOfForms) {
    // Characters of one, two and three UTF-8 bytes, all within code page 1252, so all 36 pairs of
    // forms must succeed, including each form to itself.
    const std::u32string text = U"A\u00E9\u20AC\r\n";
    for (Form from : kAllForms) {
        for (Form to : kAllForms) {
            SCOPED_TRACE(std::string(FormName(from)) + " -> " + FormName(to));
            qelTextFile file;
            Load(file, Encode(from, text));
            // SetEncoding states the source form directly, with no detection.
            file.SetEncoding(FormKind(from), FormOrder(from));
            // Only the UTF-16 and UTF-32 conversions take this flag.
            const bool le = FormOrder(to) != qelByteOrderBig;
            const void* result = nullptr;
            switch (FormKind(to)) {
                case qelTextKindSingleByte: result = file.ConvertToAnsi(); break;
                case qelTextKindUtf8: result = file.ConvertToUtf8(); break;
                case qelTextKindUtf16: result = file.ConvertToUtf16(le); break;
                default: result = file.ConvertToUtf32(le); break;
            }
            ASSERT_NE(result, nullptr);
            // The returned pointer is the file's own buffer.
            EXPECT_EQ(result, file.GetData());
            EXPECT_EQ(Content(file), Encode(to, text));
            EXPECT_EQ(file.GetKind(), FormKind(to));
            EXPECT_EQ(file.GetByteOrder(), FormOrder(to));
            // UTF-32 text needs a four-byte zero unit; the others need two.
            EXPECT_TRUE(Terminated(file, FormKind(to) == qelTextKindUtf32 ? 4 : 2));
        }
    }
}

// Three 0x80 bytes are detected as code page 1252, and converting them gives three three-byte euro
// signs.
TEST(TextFileConvert, EuroSignsToUtf8) {
    qelTextFile file;
    Load(file, {0x80, 0x80, 0x80});
    file.DetectEncoding(true, true);
    ASSERT_EQ(file.GetKind(), qelTextKindSingleByte);
    ASSERT_NE(file.ConvertToUtf8(), nullptr);
    EXPECT_EQ(Content(file), (Bytes{0xE2, 0x82, 0xAC, 0xE2, 0x82, 0xAC, 0xE2, 0x82, 0xAC}));
    EXPECT_EQ(file.GetKind(), qelTextKindUtf8);
}

// A file whose kind was never set or detected refuses every conversion and both text getters, and
// it keeps its bytes.
TEST(TextFileConvert, UnknownKindAndFailedConversionsLeaveTheText) {
    qelTextFile file;
    Load(file, {'a', 'b'});
    EXPECT_EQ(file.ConvertToUtf8(), nullptr);
    EXPECT_EQ(file.ConvertToAnsi(), nullptr);
    EXPECT_EQ(file.ConvertToUtf16(true), nullptr);
    EXPECT_EQ(file.ConvertToUtf32(true), nullptr);
    EXPECT_EQ(file.GetWideText(), nullptr);
    EXPECT_EQ(file.GetSingleByteText(), nullptr);
    EXPECT_EQ(Content(file), (Bytes{'a', 'b'}));

    // A big-endian text with a lone surrogate: swapped for the attempt and
    // swapped back after it failed.
    const Bytes bad = {0x00, 0x41, 0xD8, 0x00, 0x00, 0x42};
    // Targets 0, 1 and 2 are UTF-8, UTF-32 and code page 1252. Each must restore the big-endian
    // bytes, kind and order: read big-endian, bad holds U+0041, a lone D800 and U+0042.
    for (int target = 0; target < 3; ++target) {
        qelTextFile be;
        Load(be, bad);
        be.SetEncoding(qelTextKindUtf16, qelByteOrderBig);
        const void* r = target == 0   ? static_cast<void*>(be.ConvertToUtf8())
                        : target == 1 ? static_cast<void*>(be.ConvertToUtf32(true))
                                      : static_cast<void*>(be.ConvertToAnsi());
        EXPECT_EQ(r, nullptr) << target;
        EXPECT_EQ(Content(be), bad) << target;
        EXPECT_EQ(be.GetKind(), qelTextKindUtf16) << target;
        EXPECT_EQ(be.GetByteOrder(), qelByteOrderBig) << target;
    }

    // Invalid UTF-8 stays as it was.
    qelTextFile utf8;
    // C0 80 is an overlong form, so the conversion to UTF-16 fails.
    Load(utf8, {'a', 0xC0, 0x80});
    utf8.SetEncoding(qelTextKindUtf8, qelByteOrderNone);
    EXPECT_EQ(utf8.ConvertToUtf16(true), nullptr);
    EXPECT_EQ(Content(utf8), (Bytes{'a', 0xC0, 0x80}));
    EXPECT_EQ(utf8.GetKind(), qelTextKindUtf8);
}

// Each buffer holds one 'A' followed by a partial unit: one byte for UTF-16, and one to three
// bytes for UTF-32. Every target keeps 'A', drops the partial unit and terminates the result.
// Target 2 goes through GetWideText, and target 3 is UTF-32 LE with a four-byte unit.
TEST(TextFileConvert, IncompleteTrailingUnitIsDropped) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t kind;
        int32_t order;
    };
    const Case cases[] = {
        {"utf-16 LE", {0x41, 0x00, 0x42}, qelTextKindUtf16, qelByteOrderLittle},
        {"utf-16 BE", {0x00, 0x41, 0x00}, qelTextKindUtf16, qelByteOrderBig},
        {"utf-32 LE", {0x41, 0, 0, 0, 0x42, 0, 0}, qelTextKindUtf32, qelByteOrderLittle},
        {"utf-32 BE", {0, 0, 0, 0x41, 0}, qelTextKindUtf32, qelByteOrderBig},
    };
    for (const auto& c : cases) {
        for (int target = 0; target < 4; ++target) {
            qelTextFile file;
            Load(file, c.bytes);
            file.SetEncoding(c.kind, c.order);
            Bytes expect;
            uint32_t unit = 2;
            switch (target) {
                case 0: ASSERT_NE(file.ConvertToUtf8(), nullptr); expect = {'A'}; break;
                case 1: ASSERT_NE(file.ConvertToAnsi(), nullptr); expect = {'A'}; break;
                case 2: ASSERT_NE(file.GetWideText(), nullptr); expect = {'A', 0}; break;
                default:
                    ASSERT_NE(file.ConvertToUtf32(true), nullptr);
                    expect = {'A', 0, 0, 0};
                    unit = 4;
                    break;
            }
            EXPECT_EQ(Content(file), expect) << c.name << " " << target;
            EXPECT_TRUE(Terminated(file, unit)) << c.name << " " << target;
        }
    }
}

// A file with no bytes but a set kind still converts. Its length stays 0, and the terminator check
// shows a buffer now exists. GetWideText then succeeds with length 0 as well.
TEST(TextFileConvert, EmptyTextOfAKnownKind) {
    qelTextFile file;
    file.SetEncoding(qelTextKindUtf8, qelByteOrderNone);
    EXPECT_NE(file.ConvertToUtf32(false), nullptr);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_TRUE(Terminated(file, 4));
    EXPECT_NE(file.GetWideText(), nullptr);
    EXPECT_EQ(file.GetLength(), 0u);
}

// GetSingleByteText refuses U+4E00 and leaves the file as UTF-16, while ConvertToAnsi writes '?'
// for it and switches to single-byte with no order.
TEST(TextFileSingleByte, StrictTableVersusDefaultCharacter) {
    const Bytes cjk = {0x41, 0x00, 0x00, 0x4E};  // "A" U+4E00
    qelTextFile strict;
    Load(strict, cjk);
    strict.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
    EXPECT_EQ(strict.GetSingleByteText(), nullptr);
    EXPECT_EQ(Content(strict), cjk);
    EXPECT_EQ(strict.GetKind(), qelTextKindUtf16);

    qelTextFile lenient;
    Load(lenient, cjk);
    lenient.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
    ASSERT_NE(lenient.ConvertToAnsi(), nullptr);
    EXPECT_EQ(Content(lenient), (Bytes{'A', '?'}));
    EXPECT_EQ(lenient.GetKind(), qelTextKindSingleByte);
    EXPECT_EQ(lenient.GetByteOrder(), qelByteOrderNone);
}

TEST(TextFileSingleByte, GetSingleByteTextFromEveryForm) {
    // Curly quotes, 'A', é and € all map to 1252 bytes. The mark flag is set first, so the check
    // below shows it is cleared for every form except code page 1252.
    const std::u32string text = U"\u2018A\u00E9\u20AC\u2019";
    const Bytes expect = {0x91, 'A', 0xE9, 0x80, 0x92};
    for (Form f : kAllForms) {
        SCOPED_TRACE(FormName(f));
        qelTextFile file;
        Load(file, f == kAnsi ? expect : Encode(f, text));
        file.SetEncoding(FormKind(f), FormOrder(f));
        file.SetBOMFlag(true);
        const uint8_t* r = file.GetSingleByteText();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Content(file), expect);
        EXPECT_EQ(file.GetKind(), qelTextKindSingleByte);
        EXPECT_EQ(file.GetBOMFlag(), f == kAnsi);  // kind 1 is returned unchanged
        EXPECT_TRUE(Terminated(file, 2));
    }
    // From UTF-8 holding a character outside the table: nothing changes.
    qelTextFile utf8;
    // U+4E00 in UTF-8 has no 1252 byte, so the strict path fails and the file stays UTF-8.
    const Bytes bytes = {'a', 0xE4, 0xB8, 0x80};
    Load(utf8, bytes);
    utf8.SetEncoding(qelTextKindUtf8, qelByteOrderNone);
    EXPECT_EQ(utf8.GetSingleByteText(), nullptr);
    EXPECT_EQ(Content(utf8), bytes);
    EXPECT_EQ(utf8.GetKind(), qelTextKindUtf8);
}

// AddBOM refuses code page 1252. DetectEncoding without stripping leaves the mark in the buffer.
// StripBOM then removes it, returns true and sets the flag, and a second call finds no mark.
// AddBOM(false) inserts the mark for the current kind and order and clears the flag.
TEST(TextFileMarks, AddAndStrip) {
    qelTextFile ansi;
    Load(ansi, {'a'});
    ansi.SetEncoding(qelTextKindSingleByte, qelByteOrderNone);
    EXPECT_FALSE(ansi.AddBOM(false));
    EXPECT_EQ(Content(ansi), Bytes{'a'});

    qelTextFile be;
    const Bytes marked = {0xFE, 0xFF, 0x00, 0x41};
    Load(be, marked);
    be.DetectEncoding(false, true);
    ASSERT_EQ(be.GetByteOrder(), qelByteOrderBig);
    EXPECT_TRUE(be.StripBOM());
    EXPECT_TRUE(be.GetBOMFlag());
    EXPECT_EQ(Content(be), (Bytes{0x00, 0x41}));
    EXPECT_FALSE(be.StripBOM());
    EXPECT_TRUE(be.AddBOM(false));
    EXPECT_FALSE(be.GetBOMFlag());
    EXPECT_EQ(Content(be), marked);
    // With strip-first the mark is not doubled.
    EXPECT_TRUE(be.AddBOM(true));
    EXPECT_EQ(Content(be), marked);

    // Kind 3 without a byte order has no mark to insert.
    qelTextFile noOrder;
    Load(noOrder, {0x41, 0x00});
    noOrder.SetEncoding(qelTextKindUtf16, qelByteOrderNone);
    EXPECT_FALSE(noOrder.AddBOM(false));

    // An empty UTF-32 text gets its mark and a 32-bit terminator.
    qelTextFile empty;
    empty.SetEncoding(qelTextKindUtf32, qelByteOrderBig);
    EXPECT_TRUE(empty.AddBOM(false));
    // The buffer holds exactly the four mark bytes.
    EXPECT_EQ(Content(empty), Bom(kUtf32Be));
    EXPECT_TRUE(Terminated(empty, 4));
}

// SwapBytes16 swaps each byte pair and flips the order, leaving the odd trailing 5 in place.
// SwapBytes32 reverses each group of four, so 2 1 4 3 becomes 3 4 1 2, and flips the order back.
// For a UTF-8 file the order stays none.
TEST(TextFileBytes, SwapExchangesTheByteOrder) {
    qelTextFile file;
    Load(file, {1, 2, 3, 4, 5});
    file.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
    file.SwapBytes16();
    EXPECT_EQ(Content(file), (Bytes{2, 1, 4, 3, 5}));
    EXPECT_EQ(file.GetByteOrder(), qelByteOrderBig);
    file.SwapBytes32();
    EXPECT_EQ(Content(file), (Bytes{3, 4, 1, 2, 5}));
    EXPECT_EQ(file.GetByteOrder(), qelByteOrderLittle);
    file.SetEncoding(qelTextKindUtf8, qelByteOrderNone);
    file.SwapBytes16();
    EXPECT_EQ(file.GetByteOrder(), qelByteOrderNone);
}

// IsSingleByteText refuses any zero byte. When a byte above 0x7F is present, mixing lone CR and LF
// line ends is refused. With the forbidden-byte flag, 0x8D and controls such as 0x14 are refused
// too. Pure ASCII passes even with mixed line ends or controls.
TEST(TextFileBytes, IsSingleByteText) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool plain;       // without the forbidden-byte check
        bool forbidding;  // with it
    };
    const Case cases[] = {
        {"empty", {}, true, true},
        {"ascii mixed line ends", {'a', '\r', '\n', 'b', '\n'}, true, true},
        {"ascii control byte", {'a', 0x05}, true, true},
        {"zero byte", {'a', 0x00}, false, false},
        {"high byte, one line end kind", {0xE9, '\n', 'a', '\n'}, true, true},
        {"high byte, lone CR and LF", {0xE9, '\r', 'a', '\n'}, false, false},
        {"high byte and 0x8D", {0xE9, 0x8D}, true, false},
        {"high byte and control 0x14", {0xE9, 0x14}, true, false},
    };
    for (const auto& c : cases) {
        qelTextFile file;
        Load(file, c.bytes);
        EXPECT_EQ(file.IsSingleByteText(false), c.plain) << c.name;
        EXPECT_EQ(file.IsSingleByteText(true), c.forbidding) << c.name;
    }
}

TEST(TextFileBytes, ValidityTestsOverTheWholeBuffer) {
    qelTextFile file;
    Load(file, {0x41, 0x00, 0x00, 0xD8, 0x00, 0xDC, 0x42});
    EXPECT_TRUE(file.IsValidUtf16(true, true));  // the odd byte is left out
    // Read big-endian the same bytes are U+4100 U+00D8 U+00DC.
    EXPECT_TRUE(file.IsValidUtf16(false, true));
    // Little-endian, the first four bytes are 0xD8000041, which is above U+10FFFF.
    EXPECT_FALSE(file.IsValidUtf32(true));
    // Reloading replaces the buffer. Read little-endian this is a lone low surrogate DC00 followed
    // by U+0041; read big-endian it is U+00DC and U+4100.
    Load(file, {0x00, 0xDC, 0x41, 0x00});
    EXPECT_FALSE(file.IsValidUtf16(true, false));
    EXPECT_TRUE(file.IsValidUtf16(false, false));
    qelTextFile utf8;
    Load(utf8, {0xE2, 0x82, 0xAC});
    EXPECT_TRUE(utf8.IsValidUtf8());
    // A cut three-byte sequence is invalid.
    Load(utf8, {0xE2, 0x82});
    EXPECT_FALSE(utf8.IsValidUtf8());
}

// Assign replaces the target's six bytes with a copy of the source's buffer at another address. It
// also copies the encoding, mark flag, both paths and both flag fields. Assigning an empty file
// then resets the length and the kind.
TEST(TextFileAssign, CopiesBytesSettingsAndEncoding) {
    qelTextFile source;
    Load(source, {0x41, 0x00});
    source.SetEncoding(qelTextKindUtf16, qelByteOrderLittle);
    source.SetBOMFlag(true);
    source.inputPath = u"/tmp/in.txt";
    source.outputPath = u"/tmp/out.txt";
    source.inputFlags = 7;
    source.outputFlags = 9;

    qelTextFile copy;
    Load(copy, {1, 2, 3, 4, 5, 6});
    copy.Assign(source);
    EXPECT_EQ(Content(copy), (Bytes{0x41, 0x00}));
    EXPECT_NE(copy.GetData(), source.GetData());
    EXPECT_EQ(copy.GetKind(), qelTextKindUtf16);
    EXPECT_EQ(copy.GetByteOrder(), qelByteOrderLittle);
    EXPECT_TRUE(copy.GetBOMFlag());
    EXPECT_EQ(copy.inputPath.View(), u"/tmp/in.txt");
    EXPECT_EQ(copy.outputPath.View(), u"/tmp/out.txt");
    EXPECT_EQ(copy.inputFlags, 7u);
    EXPECT_EQ(copy.outputFlags, 9u);

    qelTextFile empty;
    copy.Assign(empty);
    EXPECT_EQ(copy.GetLength(), 0u);
    EXPECT_EQ(copy.GetKind(), qelTextKindUnknown);
}

// Untrusted bytes: whatever detection finds converts, and every conversion
// either succeeds or leaves the text as it was.
TEST(TextFileUntrusted, RandomBytesDetectAndConvertSafely) {
    // Mark bytes, line ends, surrogate high bytes and UTF-8 leads, so random buffers can look like
    // marks, wide text or UTF-8.
    static const uint8_t kAlphabet[] = {0x00, 0x41, 0x0A, 0x0D, 0x80, 0x81, 0xBF, 0xC3, 0xD8,
                                        0xDC, 0xE2, 0xED, 0xEF, 0xBB, 0xF0, 0xF4, 0xFE, 0xFF};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 3000; ++round) {
        // Each buffer is 0 to 23 bytes long.
        Bytes bytes(next() % 24);
        for (auto& b : bytes) b = kAlphabet[next() % sizeof(kAlphabet)];
        SCOPED_TRACE(round);
        qelTextFile file;
        Load(file, bytes);
        // The strip and forbidden-byte flags are chosen at random.
        file.DetectEncoding(next() % 2 == 0, next() % 2 == 0);
        const int32_t kind = file.GetKind();
        const Bytes detected = Content(file);
        // Each target works on a fresh copy, so every attempt starts from the detected state.
        for (int target = 0; target < 7; ++target) {
            qelTextFile copy;
            copy.Assign(file);
            const void* r = nullptr;
            switch (target) {
                case 0: r = copy.ConvertToAnsi(); break;
                case 1: r = copy.ConvertToUtf8(); break;
                case 2: r = copy.ConvertToUtf16(true); break;
                case 3: r = copy.ConvertToUtf16(false); break;
                case 4: r = copy.ConvertToUtf32(true); break;
                case 5: r = copy.ConvertToUtf32(false); break;
                default: r = copy.GetSingleByteText(); break;
            }
            if (r == nullptr) {
                EXPECT_EQ(Content(copy), detected);
                EXPECT_EQ(copy.GetKind(), kind);
            }
        }
        // Any detected kind must convert to UTF-16 with a terminator, and a file of unknown kind
        // must refuse.
        if (kind != qelTextKindUnknown) {
            EXPECT_NE(file.GetWideText(), nullptr);
            EXPECT_TRUE(Terminated(file, 2));
        } else {
            EXPECT_EQ(file.GetWideText(), nullptr);
        }
    }
}

// ReadInput loads the file at inputPath and returns the number of bytes read. Detection with strip
// set finds the UTF-16 LE mark and 'hi€'. Building the string from the pointer alone relies on the
// zero unit after the text.
TEST(TextFileRead, DetectsAFileReadFromDisk) {
    xmivtest::TempDir folder;
    ASSERT_TRUE(folder.Made());
    const Bytes bytes = {0xFF, 0xFE, 'h', 0, 'i', 0, 0xAC, 0x20};
    folder.Put("utf16.txt", std::string(bytes.begin(), bytes.end()));
    qelTextFile file;
    file.inputPath = folder.Path("utf16.txt");
    EXPECT_EQ(file.ReadInput(), bytes.size());
    file.DetectEncoding(true, false);
    EXPECT_EQ(file.GetKind(), qelTextKindUtf16);
    EXPECT_TRUE(file.GetBOMFlag());
    const char16_t* text = file.GetWideText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"hi\u20AC");  // terminated
}

}  // namespace
