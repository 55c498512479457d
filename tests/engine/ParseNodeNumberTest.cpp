// The double of a number node lives in a slot of its own, handed out and
// taken back as nodes are made and deleted in any order: every node reads
// its own value (bit for bit), its text is the double's bytes as four units,
// and a node that takes a string or a plain value instead lets it go.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/ParseList.h"
#include "platform/String.h"

namespace {

struct NodeDeleter {
    void operator()(mivParseNode* node) const noexcept { mivParseNode::Delete(node); }
};
using NodePtr = std::unique_ptr<mivParseNode, NodeDeleter>;

NodePtr NumberNode(double value, uint16_t code = mivTok::NUMBER) {
    NodePtr node(new mivParseNode(mivParseNode::kToken));
    node->SetType(code);
    node->SetNumber(value);
    return node;
}

void ExpectHolds(const mivParseNode& node, double value) {
    EXPECT_EQ(std::bit_cast<uint64_t>(node.Number()), std::bit_cast<uint64_t>(value));
    EXPECT_EQ(std::bit_cast<uint64_t>(*reinterpret_cast<const double*>(node.GetValue())),
              std::bit_cast<uint64_t>(value));
    EXPECT_EQ(reinterpret_cast<const void*>(node.GetValue()), static_cast<const void*>(node.TextChars()));
    const std::u16string_view text = node.TextView();
    ASSERT_EQ(text.size() * sizeof(char16_t), sizeof value);
    EXPECT_EQ(std::memcmp(text.data(), &value, sizeof value), 0);
    EXPECT_TRUE(node.Text().View() == text);
}

TEST(ParseNodeNumber, EveryValueReadsBackBitForBit) {
    const double values[] = {0.0,
                             -0.0,
                             2.5,
                             -1e300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::bit_cast<double>(uint64_t{0x7ff4000000000001})};
    for (const uint16_t code : {mivTok::NUMBER, mivTok::T_DEC}) {
        for (const double value : values) {
            SCOPED_TRACE(std::bit_cast<uint64_t>(value));
            const NodePtr node = NumberNode(value, code);
            ExpectHolds(*node, value);
        }
    }
}

TEST(ParseNodeNumber, SlotsComeBackInAnyOrder) {
    // More nodes than one chunk of slots holds, freed every third one and
    // made again, then all freed and made again (the pool starts over).
    std::vector<NodePtr> nodes;
    for (int32_t i = 0; i < 20000; ++i) nodes.push_back(NumberNode(i + 0.5));
    for (size_t i = 0; i < nodes.size(); i += 3) nodes[i].reset();
    for (size_t i = 0; i < nodes.size(); i += 3) nodes[i] = NumberNode(-static_cast<double>(i));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const double want = i % 3 == 0 ? -static_cast<double>(i) : static_cast<double>(i) + 0.5;
        ASSERT_EQ(nodes[i]->Number(), want) << i;
    }
    for (size_t i = 0; i < nodes.size(); ++i) ExpectHolds(*nodes[i], nodes[i]->Number());
    nodes.clear();
    for (int32_t i = 0; i < 10; ++i) nodes.push_back(NumberNode(i * 3.0));
    for (int32_t i = 0; i < 10; ++i) ExpectHolds(*nodes[static_cast<size_t>(i)], i * 3.0);
}

TEST(ParseNodeNumber, AnotherValueLetsTheNumberGo) {
    NodePtr node = NumberNode(7.25);
    node->SetText(plat::String(u"seven"));
    EXPECT_EQ(node->TextView(), u"seven");
    EXPECT_EQ(node->Text(), plat::String(u"seven"));
    node->SetType(mivTok::NUMBER);
    node->SetNumber(1.5);
    ExpectHolds(*node, 1.5);
    node->SetNumber(-2.0);
    ExpectHolds(*node, -2.0);
    node->SetValue(42);
    EXPECT_EQ(node->GetValue(), 42);
    EXPECT_TRUE(node->TextView().empty());
    EXPECT_TRUE(node->Text().IsEmpty());
    EXPECT_EQ(node->Number(), 0.0);
}

// A node that takes a string's text holds it as a copy of the string
// would: one count more per node (none for the shared empty string), given
// back as the node lets it go (its own text again, a number, its deletion).
TEST(ParseNodeText, NodesHoldTheirStringsAsCopies) {
    const plat::String cases[] = {plat::String(), plat::String(u"name"), plat::String(u'q', 300)};
    for (const plat::String& text : cases) {
        const uint32_t base = text.RefCount();
        const uint32_t step = text.IsEmpty() ? 0 : 1;
        {
            NodePtr first(new mivParseNode(mivParseNode::kToken));
            first->SetType(mivTok::NAME);
            first->SetFirstText(text);
            EXPECT_EQ(first->TextChars(), text.c_str());
            EXPECT_EQ(first->TextView(), text.View());
            EXPECT_EQ(text.RefCount(), base + step);
            NodePtr second(new mivParseNode(mivParseNode::kToken));
            second->SetType(mivTok::NAME);
            second->SetText(text);
            EXPECT_EQ(second->TextChars(), text.c_str());
            EXPECT_EQ(text.RefCount(), base + 2 * step);
            second->SetText(second->Text());
            second->SetText(first->Text());
            EXPECT_EQ(second->TextView(), text.View());
            EXPECT_EQ(text.RefCount(), base + 2 * step);
            second->SetType(mivTok::NUMBER);
            second->SetNumber(2.5);
            EXPECT_EQ(text.RefCount(), base + step);
        }
        EXPECT_EQ(text.RefCount(), base);
    }
}

}  // namespace
