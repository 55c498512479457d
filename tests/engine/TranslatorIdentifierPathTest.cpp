// The translator's identifier test reads ASCII words by the character table
// and leaves any word with a unit beyond ASCII to the general way: both give
// the same answer for every word, including zero units within the length,
// "@" names, excluded words, surrogate pairs and broken ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Translator.h"

namespace {

void ExpectSameAnswer(const std::u16string& word, int32_t length) {
    EXPECT_EQ(mivTranslator::IsIdentifier(word.data(), length),
              mivTranslator::IsIdentifierGeneral(word.data(), length))
        << "word of " << word.size() << " units, length " << length;
}

TEST(TranslatorIdentifierPath, TableOfWords) {
    const std::u16string words[] = {
        u"a", u"abc", u"_", u"_x1", u"x_1_y", u"A9", u"9a", u"-a", u"a-b", u"a.b", u"a b", u"@", u"@a",
        u"@:Add", u"@_", u"@9", u"@@", u"@a:b", u"if", u"do", u"then", u"else", u"endif", u"not",
        u"from", u"while", u"data", u"fnt", u"iff", u"dox", u"\u00E9t\u00E9", u"a\u00E9", u"\u00E9",
        u"@\u00E9", u"a\u2028", u"\u0391\u03B2", u"a\U0001D400", u"\U0001D400a", u"a\xD835", u"\xDC00",
        u"a\u0660", u"\u0660", u"x\u00B2",
        std::u16string(u"a\0b", 3), std::u16string(u"@\0a", 3), std::u16string(u"\0a", 2),
        std::u16string(u"ab\0-", 4), std::u16string(u"a-\0", 3),
    };
    for (const std::u16string& w : words) {
        for (int32_t length = 0; length <= static_cast<int32_t>(w.size()); ++length) ExpectSameAnswer(w, length);
    }
}

TEST(TranslatorIdentifierPath, GeneratedWords) {
    const char16_t units[] = {u'a', u'z', u'Q', u'_', u'@', u'0', u'9', u'-', u':', u'.', u' ', 0,
                              u'\u00E9', u'\u00B2', u'\u0391', u'\u0660', 0xD835, 0xDC00, u'i', u'f',
                              u'd', u'o', u'n', u't', u'e'};
    uint32_t x = 12345;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int k = 0; k < 50000; ++k) {
        std::u16string w;
        const uint32_t n = 1 + next() % 8;
        for (uint32_t i = 0; i < n; ++i) w += units[next() % std::size(units)];
        ExpectSameAnswer(w, static_cast<int32_t>(w.size()));
        ExpectSameAnswer(w, static_cast<int32_t>(next() % (w.size() + 1)));
    }
}

}  // namespace
