// The fields of a field string taken in one walk agree with GetFields(n, 1)
// for every n, whatever the delimiters.
#include <gtest/gtest.h>

#include "foundation/FieldString.h"

using plat::String;

TEST(FieldStringFields, AgreeWithGetFields) {
    const String pair(u"\U0001F600");
    struct Case {
        String text;
        String delimiters;
    };
    const Case cases[] = {
        {u"", u" "},
        {u"   ", u" "},
        {u"a", u" "},
        {u"  a  bc   def ", u" "},
        {u"C:\\dir\\\\file.txt", u"\\/:"},
        {String(u"a") + pair + u"b" + pair + pair + u"c", pair},    // a pair as delimiter
        {String(u" ") + pair + u"x " + pair, u" "},                 // pairs inside fields
        {String(u"a") + pair + u"b", String(u"\xD83D")},            // half a pair: no delimiter
        {u"x,,y, ,z", u", "},
    };
    for (const Case& c : cases) {
        qelFieldString f(c.text);
        f.delimiters = c.delimiters;
        SCOPED_TRACE(c.text.ToUtf8());
        const std::vector<std::u16string_view> fields = f.Fields();
        ASSERT_EQ(static_cast<int>(fields.size()), f.CountFields());
        for (int n = 1; n <= f.CountFields(); ++n)
            EXPECT_EQ(fields[n - 1], f.GetFields(n, 1).View()) << n;
    }
}
