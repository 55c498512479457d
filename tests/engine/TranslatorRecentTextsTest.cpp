// The names and search texts a template is given are remembered from one
// rewrite to the next by their characters: a text at the same address
// with other characters, or the same characters at another address, gives
// what the first rewrite with that text gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "platform/String.h"

namespace {

// A tree of plain names "a b c ...".
struct Names {
    mivTranslator translator;
    mivParseList list;
    explicit Names(const std::u16string& text) {
        EXPECT_EQ(translator.mivCompileContext::CompileText(&list, text.c_str(), translator.definitions), 0u);
    }
    std::u16string TextAt(size_t index) const {
        qelNode* n = list.First();
        for (size_t i = 0; i < index && n != nullptr; ++i) n = n->Next();
        return n == nullptr ? u"" : std::u16string(static_cast<const mivParseNode*>(n)->TextView());
    }
    qelNode* At(size_t index) const {
        qelNode* n = list.First();
        for (size_t i = 0; i < index && n != nullptr; ++i) n = n->Next();
        return n;
    }
};

TEST(TranslatorRecentTexts, NamesPutInByTheirCharacters) {
    Names tree(u"n0\tn1\tn2\tn3\tn4\tn5\tn6\tn7\tn8\tn9");
    // One buffer whose characters change between rewrites, and texts at
    // other addresses; more texts than the remembered ones, and prefixes of
    // one another.
    char16_t buffer[8] = u"@:One";
    const std::u16string other = u"@:Two";
    const std::vector<std::pair<const char16_t*, std::u16string>> steps = {
        {buffer, u"@:One"}, {other.c_str(), u"@:Two"}, {u"@:One", u"@:One"}, {u"@:On", u"@:On"},
        {u"@:Onex", u"@:Onex"}, {u"@:A", u"@:A"}, {u"@:B", u"@:B"}, {u"", u""},
    };
    size_t index = 0;
    for (const auto& [text, expected] : steps) {
        const char16_t* names[] = {text};
        tree.translator.Rewrite(tree.At(index), u"C", {}, names);
        EXPECT_EQ(tree.TextAt(index), expected) << index;
        ++index;
        if (index == 2) {
            // The same address, other characters.
            std::char_traits<char16_t>::copy(buffer, u"@:Two", 6);
            const char16_t* again[] = {buffer};
            tree.translator.Rewrite(tree.At(index), u"C", {}, again);
            EXPECT_EQ(tree.TextAt(index), u"@:Two");
            std::char_traits<char16_t>::copy(buffer, u"@:Oz", 5);
            tree.translator.Rewrite(tree.At(index), u"C", {}, again);
            EXPECT_EQ(tree.TextAt(index), u"@:Oz");
        }
    }
}

TEST(TranslatorRecentTexts, SearchTextsByTheirCharacters) {
    Names tree(u"a\tb\tc\t;\td\te");
    char16_t buffer[4] = u"c";
    // "S" moves to the next item whose text it is given (a literal of the
    // token table matches by code).
    auto search = [&](const char16_t* text) {
        const char16_t* strings[] = {text};
        qelNode* at = tree.translator.Rewrite(tree.At(0), u"S", {}, {}, strings);
        return at == nullptr ? std::u16string(u"-") : std::u16string(static_cast<const mivParseNode*>(at)->TextView());
    };
    EXPECT_EQ(search(buffer), u"c");
    buffer[0] = u'd';
    EXPECT_EQ(search(buffer), u"d");
    buffer[0] = u';';
    EXPECT_EQ(search(buffer), u"");  // the ";" node, found by its code
    EXPECT_EQ(search(u"e"), u"e");
    EXPECT_EQ(search(u"x"), u"a");   // nothing found: the node stays
    buffer[0] = u'b';
    EXPECT_EQ(search(buffer), u"b");
}

}  // namespace
