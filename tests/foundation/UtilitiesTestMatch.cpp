/*
 * Checks qelUtilities::WildcardMatch against a table of text and pattern pairs, then times it on a
 * pattern full of stars. A match returns a pointer to the text's terminator, and a miss returns
 * null. The table covers '*', '?', the backslash classes and escapes, surrogate pairs counting as
 * one character, case sensitivity and a trailing backslash taken literally.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Utilities.h"

TEST(UtilitiesWildcard, Golden) {
    struct Case {
        std::u16string text;
        std::u16string pattern;
        bool match;
    };
    const Case cases[] = {
        {u"file.txt", u"*.t?t", true},
        {u"file.doc", u"*.t?t", false},
        {u"123x", u"\\Dx", true},
        {u"x", u"\\Dx", true},
        {u"a*", u"a\\*", true},
        {u"ab", u"a\\*", false},
        {u"a", u"a\\*", false},
        {u"", u"", true},
        {u"", u"*", true},
        {u"", u"?", false},
        {u"abc", u"", false},
        {u"abc", u"a*", true},
        {u"abc", u"*c", true},
        {u"abc", u"*b", false},
        {u"aXbXc", u"*X*X*", true},
        {u"ab", u"a**b", true},
        {u"a?", u"a\\?", true},
        {u"ab", u"a\\?", false},
        {u"a\\", u"a\\\\", true},
        {u"x1", u"\\a\\d", true},
        {u"11", u"\\a\\d", false},
        {u"\u00e9", u"\\a", true},          // a letter outside ASCII
        {u"\u0663", u"\\d", false},         // \d is ASCII only
        {u"a_1", u"\\n\\n\\n", true},
        {u"a.b", u"\\w.\\w", true},
        {u".b", u"\\w\\w", false},
        {u"abc12", u"\\A\\D", true},
        {u"abc12x", u"\\A\\D", false},
        {u"name_1.ext", u"\\N.\\W", true},
        {u"a   b", u"a\\Sb", true},
        {u"a\tb", u"a\\Sb", false},
        {u"prefix.rest.more", u"\\W.*", true},
        {u"\U0001F600", u"?", true},        // a surrogate pair is one character
        {u"\U0001F600x", u"?x", true},
        {u"\U0001F600", u"??", false},
        {u"\U0001F600", u"\U0001F600", true},
        {u"\U0001F600", u"\U0001F601", false},
        {u"a\U0001F600b", u"*\U0001F600*", true},
        {u"\U0001F600", u"\\a", false},
        {u"x", u"x\\", false},               // trailing backslash: a literal one
        {u"x\\", u"x\\", true},
        {u"ABC", u"abc", false},             // case-sensitive
    };
    for (const auto& c : cases) {
        // A match must consume the whole text, so the expected pointer is the text's end:
        // "file.txt" against "*.t?t" must return c_str() + 8, not just any non-null value.
        const char16_t* r = qelUtilities::WildcardMatch(c.text.c_str(), c.pattern.c_str());
        if (c.match)
            EXPECT_EQ(r, c.text.c_str() + c.text.size()) << std::string(c.pattern.begin(), c.pattern.end());
        else
            EXPECT_EQ(r, nullptr) << std::string(c.pattern.begin(), c.pattern.end());
    }
    // A null text or a null pattern gives null, even with "*", which matches anything else.
    EXPECT_EQ(qelUtilities::WildcardMatch(nullptr, u"*"), nullptr);
    EXPECT_EQ(qelUtilities::WildcardMatch(u"x", nullptr), nullptr);
}

TEST(UtilitiesWildcard, ManyStarsStayFast) {
    // Backtracking into every star would take exponential time here.
    std::u16string text(5000, u'a');
    std::u16string pattern;
    // 40 "*a" segments and a final "*b" against 5000 'a's and no 'b' must fail without trying
    // every split among the stars.
    for (int i = 0; i < 40; ++i) pattern += u"*a";
    pattern += u"*b";
    EXPECT_EQ(qelUtilities::WildcardMatch(text.c_str(), pattern.c_str()), nullptr);
    // With a 'b' appended, the final "*b" can match, so the same pattern now succeeds.
    text += u'b';
    EXPECT_NE(qelUtilities::WildcardMatch(text.c_str(), pattern.c_str()), nullptr);
}
