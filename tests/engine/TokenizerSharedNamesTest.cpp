// The tokenizer shares one string among the nodes of a name (a table of the
// names of one text, bounded in count and length): every name comes back as
// written, whether it was met before, never, or beyond the table's bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ParseList.h"
#include "engine/Translator.h"
#include "platform/String.h"

namespace {

// The tree of MIV text as DumpTree writes it, marker statements left out.
std::string Dump(const std::string& text) {
    const std::u16string source(plat::String::FromUtf8(text).View());
    mivTranslator translator;
    mivParseList tree;
    EXPECT_EQ(translator.TranslateText(source.c_str(), tree), 0u);
    return mivTranslator::DumpTree(tree, true).ToUtf8();
}

TEST(TokenizerSharedNames, EveryNameComesBackAsWritten) {
    // More names than the table keeps (16384), names longer than it keeps
    // (32 units), names that differ in their last unit only, and each name
    // used again later, in another order, between words the tokenizer reads
    // as numbers and literals.
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) names.push_back("n" + std::to_string(i));
    for (int i = 0; i < 300; ++i) names.push_back(std::string(40, 'w') + std::to_string(i));
    for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string("same_prefix_") + c);
    std::string text;
    std::string expected;
    auto add = [&](const std::string& word, const std::string& dumped) {
        text += word + " ";
        expected += (expected.empty() ? "" : " ") + dumped;
    };
    for (const std::string& name : names) add(name, name);
    add(";", ";");
    add("true", "-1");
    for (size_t k = 0; k < names.size(); ++k) {
        const std::string& name = names[(k * 7919) % names.size()];
        add(name, name);
        if (k % 1000 == 0) add("12", "12");
    }
    add("false", "0");
    add(";", ";");
    EXPECT_EQ(Dump(text), expected);
}

}  // namespace
