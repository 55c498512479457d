// The bracket check of a statement group answers from what was gathered as
// its nodes were read (pairs, proper nesting, the XMIV marker, the count):
// groups whose brackets cross, nest deep, hold MIV stretches or close
// blocks that a group before opened compile to the bytes, result and error
// place of the whole tree at once.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "GroupedCompile.h"
#include "platform/String.h"

namespace {

using compilertest::kMarker;
using compilertest::Repeat;

// Whether the smallest groups were taken (no second translation).
bool ExpectSameInGroups(const std::u16string& text) {
    const compilertest::GroupedOutcome whole = compilertest::CompileInGroups(text, 0);
    bool grouped1 = false;
    for (const uint32_t size : {1u, 3u, 16u}) {
        SCOPED_TRACE("group tokens " + std::to_string(size));
        const compilertest::GroupedOutcome grouped = compilertest::CompileInGroups(text, size);
        ExpectSameCompile(grouped, whole);
        if (size == 1) grouped1 = grouped.grouped == 1 && grouped.regrouped == 0;
    }
    return grouped1;
}

TEST(XmivGroupBrackets, GroupsAnswerAsTheWholeTree) {
    static const char16_t* const kParts[] = {
        // Brackets of different kinds that cross: no proper nesting, the
        // markers are then linked by counting.
        u"x := [ ( ] ) ;\n",
        u"if (x > 3) then { y := [ ( 1 ] ) ; } endif ;\n",
        u"s := [ { ( ] ) } ] ;\n",
        // Properly nested, deep and wide.
        u"if (a > 1) then { if (b > 2) then { do i from 1 to 2 { t += i ; } ; } endif ; } endif ;\n",
        u"f := fnt: (a b) { (((a + b) * (a - b)) / 2) ; } ;\n",
        u"l := [ [ 1 , [ 2 , 3 ] ] , { x ; } , ( 4 ) ] ;\n",
        u"p := data: { q := data: { r := 2 ; } ; } ; p.q.r := 3 ;\n",
        // Plain statements between.
        u"v := 1 ; w := \"t\" ; z := 2.5 ;\n",
    };
    // (Crossing brackets fail the compilation after the translation: those
    // scripts are translated again as one tree.)
    std::u16string all;
    std::u16string nested;
    for (size_t i = 0; i < std::size(kParts); ++i) {
        const bool crossing = i < 3;
        const bool grouped = ExpectSameInGroups(kMarker + Repeat(kParts[i], 6));
        if (!crossing) {
            EXPECT_TRUE(grouped) << plat::String(kParts[i]).ToUtf8();
        }
        all += kParts[i];
        if (!crossing) nested += kParts[i];
    }
    ExpectSameInGroups(kMarker + Repeat(all, 4));
    EXPECT_TRUE(ExpectSameInGroups(kMarker + Repeat(nested, 4)));
    // An error in a group after groups of crossing brackets.
    ExpectSameInGroups(kMarker + Repeat(kParts[0], 8) + u"x := then ;\n" + Repeat(kParts[3], 3));
    // Nesting at the bound and past it.
    std::u16string deep = kMarker + u"x := 1 ;\ny := ";
    for (int32_t d = 0; d < mivTranslator::kMaxNesting; ++d) deep += u"( ";
    deep += u"1 ";
    for (int32_t d = 0; d < mivTranslator::kMaxNesting; ++d) deep += u") ";
    deep += u";\nz := 2 ;\n";
    EXPECT_TRUE(ExpectSameInGroups(deep));
    ExpectSameInGroups(deep + u"w := ( ( 1 ) ) ;\n");
}

}  // namespace
