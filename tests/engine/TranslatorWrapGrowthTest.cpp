// Wrapping XMIV text writes its spaced form into room reserved for an
// eighth more than the text (and a little); texts that space out further
// grow the room as they go. Texts of units whose spaced form is known, from
// one unit to tens of thousands (well past the first room and several
// growths), must come out whole and in order.
#include <gtest/gtest.h>

#include <string>

#include "engine/SourceFile.h"
#include "engine/Translator.h"

namespace {

std::u16string Repeated(const std::u16string& unit, int count) {
    std::u16string out;
    out.reserve(unit.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out += unit;
    return out;
}

TEST(TranslatorWrapGrowth, SpacedFormsWholeAtEverySize) {
    struct Case {
        const char16_t* unit;
        const char16_t* spaced;
    };
    const Case cases[] = {
        {u"f(1)\n", u"f$ (1) \n"},       // a call: "$" and two spaces
        {u"a(", u"a$ ("},                // twice its length
        {u"x:#\n", u"x: #\n"},           // a space after ":"
        {u"v := 1 ;\n", u"v := 1 ;\n"},  // nothing to space
        {u"s := \"t(x)\" ;\n", u"s := \"t(x)\" ;\n"},  // a string as it stands
        {u"[* (a) *] b{c}\n", u"[* (a) *] b {c} \n"},  // a comment block as it stands
    };
    const std::u16string head = std::u16string(mivSourceMarker) + u"\n";
    const std::u16string startLine(mivXmivMarkerLine);
    const std::u16string endLine(mivMivMarkerLine);  // the language below: MIV
    for (const Case& c : cases) {
        for (int count : {0, 1, 2, 7, 63, 64, 65, 500, 4096, 9000, 30000}) {
            mivTranslator translator;
            const std::u16string text = head + Repeated(c.unit, count);
            const std::u16string expected = startLine + head + Repeated(c.spaced, count) + endLine;
            const std::u16string got = translator.WrappedText(text.c_str());
            ASSERT_EQ(got.size(), expected.size()) << "unit " << count;
            EXPECT_TRUE(got == expected) << "unit of " << std::u16string(c.unit).size() << " units, " << count
                                         << " times";
        }
    }
}

}  // namespace
