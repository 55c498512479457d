// Eight bytes at a time over ASCII: the encoding detection's plain 7-bit
// test and the code page 1252 decoding, against the byte-by-byte answers,
// with the odd byte (zero, above 0x7F, every value) at every position.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/TextCodec.h"
#include "foundation/TextFile.h"
#include "platform/Chars.h"

namespace {

// Every byte value at every position of texts of 0 to 40 ASCII bytes (two
// steps of sixteen and of eight, and what is left): the decoding is the
// table's, unit for unit.
TEST(AsciiRuns, AnsiDecodingIsByteByByte) {
    for (uint32_t length = 0; length <= 40; ++length) {
        for (uint32_t at = 0; at <= length; ++at) {
            for (int value = 0; value < 256; ++value) {
                std::vector<uint8_t> bytes(length);
                for (uint32_t k = 0; k < length; ++k) bytes[k] = static_cast<uint8_t>(0x20 + (k * 7) % 0x5F);
                if (at < length) bytes[at] = static_cast<uint8_t>(value);
                std::vector<char16_t> units(length + 1, u'#');
                char16_t* out = units.data();
                const uint8_t* in = bytes.data();
                ASSERT_EQ(qelTextCodec::AnsiToUtf16(&out, length, &in, length), int64_t{length} * 2);
                ASSERT_EQ(out, units.data() + length);
                ASSERT_EQ(in, bytes.data() + length);
                for (uint32_t k = 0; k < length; ++k)
                    ASSERT_EQ(units[k], bytes[k] < 0x80 ? char16_t{bytes[k]} : plat::Cp1252ToUnicode(bytes[k]))
                        << length << " " << at << " " << value;
                ASSERT_EQ(units[length], u'#');
            }
        }
    }
}

// A zero byte or a byte above 0x7F anywhere takes the text out of plain
// 7-bit text, wherever it lies: a UTF-8 "\u00E9" makes it UTF-8, a zero
// byte leaves no byte text; none leaves it plain text.
TEST(AsciiRuns, PlainTextDetectionSeesEveryByte) {
    enum { kNone, kUtf8Pair, kZero };
    for (uint32_t length = 2; length <= 26; ++length) {
        for (uint32_t at = 0; at + 1 < length; ++at) {
            for (int odd : {kNone, kUtf8Pair, kZero}) {
                std::vector<uint8_t> bytes(length);
                for (uint32_t k = 0; k < length; ++k) bytes[k] = static_cast<uint8_t>(0x41 + k % 26);
                if (odd == kUtf8Pair) {
                    bytes[at] = 0xC3;
                    bytes[at + 1] = 0xA9;
                } else if (odd == kZero) {
                    bytes[at] = 0;
                }
                qelTextFile file;
                file.Assign(bytes.data(), length, true);
                file.DetectEncoding(false, false);
                if (odd == kNone) {
                    EXPECT_EQ(file.GetKind(), qelTextKindSingleByte) << length << " " << at;
                } else if (odd == kUtf8Pair) {
                    EXPECT_EQ(file.GetKind(), qelTextKindUtf8) << length << " " << at;
                } else {
                    EXPECT_NE(file.GetKind(), qelTextKindSingleByte) << length << " " << at;
                    EXPECT_NE(file.GetKind(), qelTextKindUtf8) << length << " " << at;
                }
            }
        }
    }
}

}  // namespace
