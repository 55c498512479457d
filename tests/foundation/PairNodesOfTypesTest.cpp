// PairNodesOfTypes against PairNodes called type by type: the same result
// node and the same partner links on every node, for lists that match,
// lists with a closer too many or an opener left open in any of the three
// kinds, and nodes of the bracket types with other values.
#include "foundation/NodeList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kTypes[3] = {35, 36, 37};

// Two lists of the same nodes, built from a text: "[ ] { } ( )" are the
// three kinds opened (value 1) and closed (value 2), "x" a node of the kind
// "[" with value 7, anything else a word.
struct Twin {
    std::vector<std::unique_ptr<qelNode>> nodes;
    qelNodeList list;

    explicit Twin(const std::string& text) {
        for (char c : text) {
            uint16_t type = 24;
            intptr_t value = 0;
            switch (c) {
            case '[': type = 35; value = 1; break;
            case ']': type = 35; value = 2; break;
            case '{': type = 36; value = 1; break;
            case '}': type = 36; value = 2; break;
            case '(': type = 37; value = 1; break;
            case ')': type = 37; value = 2; break;
            case 'x': type = 35; value = 7; break;
            default: break;
            }
            nodes.push_back(std::make_unique<qelNode>());
            list.SetupNode(nodes.back().get(), value, type);
            list.Append(nodes.back().get());
        }
    }

    int IndexOf(const qelNode* node) const {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].get() == node) return static_cast<int>(i);
        return -1;
    }

    // Forward and backward partner of each node, as indexes.
    std::vector<std::pair<int, int>> Links() const {
        std::vector<std::pair<int, int>> links;
        for (const auto& n : nodes)
            links.emplace_back(IndexOf(n->GetForwardPartner()), IndexOf(n->GetBackwardPartner()));
        return links;
    }

    ~Twin() { list.MakeEmpty(); }
};

TEST(PairNodesOfTypesTest, SameResultAndLinksAsTypeByType) {
    const char* const cases[] = {
        "",          "w",          "[]",        "[w{w(w)w}w]", "[(])",       "{[}]",
        "[[]]{{}}(())", "]",       "[",         "w[w]w]w[w",   "[]{}}(",     "[]{}(",
        "[[{]",      "{(}})",      "x[x]x",     "x]",          "[)(]",       "(((]]])))",
        "[{(w)}]]",  "}{",         ")([]",      "[[w]]{w}(x)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Twin once(text);
        Twin byType(text);
        qelNode* expected = nullptr;
        for (uint16_t type : kTypes) {
            expected = byType.list.PairNodes(type, 1, type, 2);
            if (expected != nullptr) break;
        }
        qelNode* got = once.list.PairNodesOfTypes(kTypes, 1, 2);
        EXPECT_EQ(once.IndexOf(got), byType.IndexOf(expected));
        EXPECT_EQ(once.Links(), byType.Links());
    }
}

}  // namespace
