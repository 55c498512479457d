#include "foundation/NodeList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kOpen = 37;    // "("
constexpr uint16_t kClose = 38;   // ")"
constexpr uint16_t kWord = 24;
constexpr uint16_t kComma = 9;

// A list built from a text of one-letter node kinds: ( ) w ,
// Nodes are owned by the fixture, so the list's DeleteAll only unlinks them.
class NodeListTest : public testing::Test {
protected:
    qelNode* Add(uint16_t type, intptr_t value = 0) {
        nodes_.push_back(std::make_unique<qelNode>());
        qelNode* node = nodes_.back().get();
        list_.SetupNode(node, value, type);
        return list_.Append(node);
    }

    void Build(const std::string& kinds) {
        for (char c : kinds) {
            switch (c) {
                case '(': Add(kOpen, 1); break;
                case ')': Add(kClose, 2); break;
                case ',': Add(kComma); break;
                default: Add(kWord); break;
            }
        }
    }

    qelNode* At(size_t i) { return nodes_[i].get(); }

    // Types of the list in order, as the letters of Build.
    std::string Kinds(const qelNodeListBase& list) {
        std::string out;
        for (qelNode* n = list.First(); n != nullptr; n = n->Next()) {
            out += n->GetType() == kOpen ? '(' : n->GetType() == kClose ? ')' : n->GetType() == kComma ? ',' : 'w';
        }
        return out;
    }

    qelNode* Pair() { return list_.PairNodes(kOpen, 1, kClose, 2); }

    std::vector<std::unique_ptr<qelNode>> nodes_;
    qelNodeList list_;
};

TEST_F(NodeListTest, EmptyList) {
    EXPECT_TRUE(list_.IsEmpty());
    EXPECT_EQ(list_.First(), nullptr);
    EXPECT_EQ(list_.Last(), nullptr);
    EXPECT_EQ(list_.NodeAt(0), nullptr);
    EXPECT_EQ(list_.NodeAt(1), nullptr);
    const uint16_t types[] = {kWord, 0};
    EXPECT_EQ(list_.FindByType(types, 1), nullptr);
    EXPECT_EQ(list_.FindClosing(kClose, 1), nullptr);
    EXPECT_EQ(Pair(), nullptr);
}

TEST_F(NodeListTest, NewNodeState) {
    qelNode node;
    EXPECT_EQ(node.GetForwardPartner(), &node);
    EXPECT_EQ(node.GetBackwardPartner(), &node);
    EXPECT_EQ(node.GetType(), 0);
    EXPECT_EQ(node.GetValue(), 0);
    EXPECT_EQ(node.Next(), nullptr);
    EXPECT_EQ(node.Prev(), nullptr);
    EXPECT_FALSE(node.IsLinked());
}

// One partner link per node: an opener's link is forward, a closer's
// backward; pointing the other direction back at the node itself leaves
// the link alone, pointing this direction at itself drops it.
TEST_F(NodeListTest, OnePartnerLinkPerNode) {
    qelNode opener, closer;
    opener.SetForwardPartner(&closer);
    closer.SetBackwardPartner(&opener);
    EXPECT_EQ(opener.GetForwardPartner(), &closer);
    EXPECT_EQ(opener.GetBackwardPartner(), &opener);
    EXPECT_EQ(closer.GetBackwardPartner(), &opener);
    EXPECT_EQ(closer.GetForwardPartner(), &closer);
    opener.SetBackwardPartner(nullptr);
    opener.SetBackwardPartner(&opener);
    EXPECT_EQ(opener.GetForwardPartner(), &closer);
    closer.SetBackwardPartner(&closer);
    EXPECT_EQ(closer.GetBackwardPartner(), &closer);
    opener.ResetPartners();
    EXPECT_EQ(opener.GetForwardPartner(), &opener);
    opener.SetForwardPartner(&closer);
    opener.Init();
    EXPECT_EQ(opener.GetForwardPartner(), &opener);
}

// A linked node keeps its partner in the field of its value, and the value
// beside it (or, when it does not fit there, aside): every value reads back
// whole while the node is linked, when it is set while linked, and after
// the link goes by each way a link can go; a node linked with a value kept
// aside can be relinked and destroyed.
TEST_F(NodeListTest, LinkedNodesKeepEveryValue) {
    int target = 0;
    const intptr_t values[] = {0,
                               1,
                               2,
                               -1,
                               55,
                               INT16_MAX,
                               INT16_MIN,
                               intptr_t{INT16_MAX} + 1,
                               intptr_t{INT16_MIN} - 1,
                               INT32_MAX,
                               INT32_MIN,
                               INT32_MIN + 1,
                               intptr_t{INT32_MAX} + 1,
                               intptr_t{INT32_MIN} - 1,
                               INTPTR_MAX,
                               INTPTR_MIN,
                               reinterpret_cast<intptr_t>(&target)};
    enum Unlink { kSelf, kNull, kReset, kInit, kDestroy };
    for (const intptr_t value : values) {
        for (const intptr_t later : values) {
            for (const Unlink unlink : {kSelf, kNull, kReset, kInit, kDestroy}) {
                SCOPED_TRACE(testing::Message() << value << " then " << later << " unlinked " << unlink);
                auto opener = std::make_unique<qelNode>();
                qelNode closer;
                opener->SetValue(value);
                closer.SetValue(later);
                opener->SetForwardPartner(&closer);
                closer.SetBackwardPartner(opener.get());
                EXPECT_EQ(opener->GetValue(), value);
                EXPECT_EQ(closer.GetValue(), later);
                EXPECT_EQ(opener->GetForwardPartner(), &closer);
                EXPECT_EQ(closer.GetBackwardPartner(), opener.get());
                // Set while linked, and linked again to another node.
                opener->SetValue(later);
                closer.SetValue(value);
                qelNode other;
                opener->SetForwardPartner(&other);
                EXPECT_EQ(opener->GetValue(), later);
                EXPECT_EQ(closer.GetValue(), value);
                EXPECT_EQ(opener->GetForwardPartner(), &other);
                switch (unlink) {
                    case kSelf: opener->SetForwardPartner(opener.get()); break;
                    case kNull: opener->SetForwardPartner(nullptr); break;
                    case kReset: opener->ResetPartners(); break;
                    case kInit: opener->Init(); break;
                    case kDestroy: opener.reset(); break;
                }
                if (opener != nullptr) {
                    EXPECT_EQ(opener->GetForwardPartner(), opener.get());
                    EXPECT_EQ(opener->GetValue(), unlink == kInit ? 0 : later);
                    opener->SetValue(value);
                    EXPECT_EQ(opener->GetValue(), value);
                }
                closer.ResetPartners();
                EXPECT_EQ(closer.GetValue(), value);
                EXPECT_EQ(closer.GetBackwardPartner(), &closer);
            }
        }
    }
}

TEST_F(NodeListTest, SetupNodeKeepsPointerSizedValues) {
    int target = 0;
    qelNode* n = Add(kWord, reinterpret_cast<intptr_t>(&target));
    EXPECT_EQ(reinterpret_cast<int*>(n->GetValue()), &target);
    EXPECT_EQ(n->GetType(), kWord);
}

TEST_F(NodeListTest, FirstLastNextPrevAndNodeAt) {
    Build("w,w");
    EXPECT_EQ(list_.First(), At(0));
    EXPECT_EQ(list_.Last(), At(2));
    EXPECT_EQ(At(0)->Prev(), nullptr);
    EXPECT_EQ(At(2)->Next(), nullptr);
    EXPECT_EQ(At(1)->Next(), At(2));
    EXPECT_EQ(At(1)->Prev(), At(0));
    EXPECT_EQ(list_.NodeAt(0), At(0));
    EXPECT_EQ(list_.NodeAt(1), At(0));
    EXPECT_EQ(list_.NodeAt(3), At(2));
    EXPECT_EQ(list_.NodeAt(4), nullptr);
}

TEST_F(NodeListTest, PrependAndInsert) {
    Build("w");
    qelNode a, b, c;
    EXPECT_EQ(list_.Prepend(&a), &a);
    EXPECT_EQ(At(0)->InsertAfter(&b), &b);
    EXPECT_EQ(At(0)->InsertBefore(&c), &c);
    EXPECT_EQ(list_.NodeAt(1), &a);
    EXPECT_EQ(list_.NodeAt(2), &c);
    EXPECT_EQ(list_.NodeAt(3), At(0));
    EXPECT_EQ(list_.NodeAt(4), &b);
    EXPECT_EQ(list_.Last(), &b);
    // Linked nodes are not linked a second time, and nothing links to an
    // unlinked node.
    EXPECT_EQ(list_.Append(&a), nullptr);
    EXPECT_EQ(At(0)->InsertAfter(&c), nullptr);
    qelNode loose, other;
    EXPECT_EQ(loose.InsertAfter(&other), nullptr);
    EXPECT_EQ(loose.InsertBefore(&other), nullptr);
    EXPECT_FALSE(other.IsLinked());
    list_.MakeEmpty();
}

TEST_F(NodeListTest, Unlink) {
    Build("w,w");
    EXPECT_EQ(At(1)->Unlink(), At(1));
    EXPECT_FALSE(At(1)->IsLinked());
    EXPECT_EQ(Kinds(list_), "ww");
    // A node in no list: null, nothing changes.
    EXPECT_EQ(At(1)->Unlink(), nullptr);
    EXPECT_EQ(Kinds(list_), "ww");
    EXPECT_EQ(At(0)->Unlink(), At(0));
    EXPECT_EQ(At(2)->Unlink(), At(2));
    EXPECT_TRUE(list_.IsEmpty());
}

TEST_F(NodeListTest, Splice) {
    Build("ww");
    qelNodeList other;
    qelNode x, y;
    other.SetupNode(&x, 0, kComma);
    other.SetupNode(&y, 0, kOpen);
    other.Append(&x);
    other.Append(&y);
    EXPECT_EQ(At(0)->SpliceAfter(other), &y);
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(Kinds(list_), "w,(w");
    // Empty other list: null, both lists unchanged.
    EXPECT_EQ(At(0)->SpliceAfter(other), nullptr);
    EXPECT_EQ(At(0)->SpliceBefore(other), nullptr);
    EXPECT_EQ(Kinds(list_), "w,(w");

    x.Unlink();
    y.Unlink();
    other.Append(&x);
    other.Append(&y);
    EXPECT_EQ(At(0)->SpliceBefore(other), &x);
    EXPECT_EQ(Kinds(list_), ",(ww");
    EXPECT_EQ(list_.First(), &x);
    list_.MakeEmpty();
}

TEST_F(NodeListTest, HasTypeIn) {
    qelNode* n = Add(kComma);
    const uint16_t yes[] = {kWord, kComma, 0};
    const uint16_t no[] = {kWord, 0};
    const uint16_t none[] = {0};
    EXPECT_TRUE(n->HasTypeIn(yes));
    EXPECT_FALSE(n->HasTypeIn(no));
    EXPECT_FALSE(n->HasTypeIn(none));
    EXPECT_FALSE(n->HasTypeIn(nullptr));
}

// ------------------------------------------------------------------ pairing

TEST_F(NodeListTest, PairNodes) {
    struct Case {
        const char* kinds;
        int offending;  // index of the node returned, -1 for null
    };
    const Case cases[] = {
        {"(()", 0}, {"())", 2}, {"(())", -1}, {"", -1}, {"w", -1}, {")(", 0}, {"((w)(", 0}, {"(w)w(w", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        list_.MakeEmpty();
        nodes_.clear();
        Build(c.kinds);
        qelNode* result = Pair();
        EXPECT_EQ(result, c.offending < 0 ? nullptr : At(c.offending));
    }
    list_.MakeEmpty();
}

TEST_F(NodeListTest, PairNodesLinksNestedPairs) {
    Build("(w(w)w)");
    EXPECT_EQ(Pair(), nullptr);
    EXPECT_EQ(At(0)->GetForwardPartner(), At(6));
    EXPECT_EQ(At(6)->GetBackwardPartner(), At(0));
    EXPECT_EQ(At(2)->GetForwardPartner(), At(4));
    EXPECT_EQ(At(4)->GetBackwardPartner(), At(2));
    // Nodes that take no part keep themselves as partners.
    EXPECT_EQ(At(1)->GetForwardPartner(), At(1));
    // The closing node's own forward partner is unchanged.
    EXPECT_EQ(At(6)->GetForwardPartner(), At(6));
    EXPECT_EQ(At(0)->NextAfterPartner(), nullptr);
    EXPECT_EQ(At(2)->NextAfterPartner(), At(5));
    EXPECT_EQ(At(4)->PrevBeforePartner(), At(1));
    EXPECT_EQ(At(6)->PrevBeforePartner(), nullptr);
}

TEST_F(NodeListTest, PairNodesMatchesTypeAndValue) {
    Add(kOpen, 1);
    Add(kOpen, 7);   // same type, other value: no opener
    Add(kClose, 2);
    EXPECT_EQ(Pair(), nullptr);
    EXPECT_EQ(At(0)->GetForwardPartner(), At(2));
    EXPECT_EQ(At(1)->GetForwardPartner(), At(1));
}

// ------------------------------------------------------------------ searches

TEST_F(NodeListTest, FindByTypeForwardAndBackward) {
    Build("w,w,w");
    const uint16_t commas[] = {kComma, 0};
    EXPECT_EQ(list_.FindByType(commas, 1), At(1));
    EXPECT_EQ(list_.GetSearchPosition(), At(1));
    // The position itself is not examined again.
    EXPECT_EQ(list_.FindByType(commas, 1), At(3));
    EXPECT_EQ(list_.FindByType(commas, 1), nullptr);
    EXPECT_EQ(list_.GetSearchPosition(), At(3));
    EXPECT_EQ(list_.FindByType(commas, 2), At(1));

    list_.SetSearchPosition(nullptr);
    EXPECT_EQ(list_.FindByType(commas, 2), At(3));
    list_.SetSearchPosition(nullptr);
    EXPECT_EQ(list_.FindByType(commas, 4), At(3));
}

TEST_F(NodeListTest, FindByTypeFromTheLastNodeKeepsThePosition) {
    Build("w,w");
    list_.SetSearchPosition(At(2));
    const uint16_t words[] = {kWord, 0};
    EXPECT_EQ(list_.FindByType(words, 1), nullptr);
    EXPECT_EQ(list_.GetSearchPosition(), At(2));
}

TEST_F(NodeListTest, FindByTypeStopsAtTheStopNode) {
    Build("ww,w,");
    const uint16_t commas[] = {kComma, 0};
    EXPECT_EQ(list_.FindByType(commas, 1, At(2)), nullptr);
    EXPECT_EQ(list_.GetSearchPosition(), nullptr);
    EXPECT_EQ(list_.FindByType(commas, 1, At(3)), At(2));
    EXPECT_EQ(list_.FindByType(commas, 1, At(4)), nullptr);
}

TEST_F(NodeListTest, FindByTypeMode3SkipsWholeBlocks) {
    Build("(,(,)),w,");
    ASSERT_EQ(Pair(), nullptr);
    const uint16_t commas[] = {kComma, 0};
    // From nothing: the first node is the "(" whose block is jumped.
    EXPECT_EQ(list_.FindByType(commas, 3), At(6));
    EXPECT_EQ(list_.FindByType(commas, 3), At(8));
    // Mode 1 sees the commas inside.
    list_.SetSearchPosition(nullptr);
    EXPECT_EQ(list_.FindByType(commas, 1), At(1));
    // Mode 4 backwards from the end jumps the block through its closer.
    list_.SetSearchPosition(At(6));
    EXPECT_EQ(list_.FindByType(commas, 4), nullptr);
    EXPECT_EQ(list_.GetSearchPosition(), At(6));
}

TEST_F(NodeListTest, FindByTypeMode3FromAnOpenerWalksItsOwnBlock) {
    Build("(,(,)),w,");
    ASSERT_EQ(Pair(), nullptr);
    const uint16_t commas[] = {kComma, 0};
    // The search position on the outer "(": the walk starts inside its
    // block, finds the first "," and then jumps the nested block with its ",".
    list_.SetSearchPosition(At(0));
    EXPECT_EQ(list_.FindByType(commas, 3, At(5)), At(1));
    EXPECT_EQ(list_.FindByType(commas, 3, At(5)), nullptr);
    EXPECT_EQ(list_.GetSearchPosition(), At(1));
    // Mode 4 from the outer ")" also steps inside first.
    list_.SetSearchPosition(At(5));
    const uint16_t closers[] = {kClose, 0};
    EXPECT_EQ(list_.FindByType(closers, 4), At(4));
}

TEST_F(NodeListTest, UnknownModesFindNothing) {
    Build("w,w");
    const uint16_t commas[] = {kComma, 0};
    for (int32_t mode : {0, 5, -1}) {
        EXPECT_EQ(list_.FindByType(commas, mode), nullptr);
        EXPECT_EQ(list_.StepFromPosition(1, mode), nullptr);
        EXPECT_EQ(list_.FindClosing(kClose, mode), nullptr);
    }
    list_.SetSearchPosition(At(0));
    EXPECT_EQ(list_.FindByType(commas, 9), nullptr);
}

TEST_F(NodeListTest, StepFromPosition) {
    Build("w,w,w");
    EXPECT_EQ(list_.StepFromPosition(0, 1), At(0));
    EXPECT_EQ(list_.StepFromPosition(2, 1), At(2));
    EXPECT_EQ(list_.StepFromPosition(1, 2), At(1));
    EXPECT_EQ(list_.StepFromPosition(5, 1), nullptr);
    EXPECT_EQ(list_.GetSearchPosition(), At(1));
}

TEST_F(NodeListTest, FindClosing) {
    Build("w(w(w)w)w");
    list_.SetSearchPosition(At(1));
    EXPECT_EQ(list_.FindClosing(kClose, 1), At(7));
    EXPECT_EQ(list_.GetSearchPosition(), At(7));
    // Backwards from a closer with the roles swapped.
    EXPECT_EQ(list_.FindClosing(kOpen, 2), At(1));
    // Unbalanced: null, position unchanged.
    list_.SetSearchPosition(At(3));
    list_.Last()->SetType(kWord);
    At(7)->SetType(kWord);
    EXPECT_EQ(list_.FindClosing(kClose, 1), At(5));
    list_.SetSearchPosition(At(1));
    EXPECT_EQ(list_.FindClosing(kClose, 1), nullptr);
    EXPECT_EQ(list_.GetSearchPosition(), At(1));
    // Equal opening and closing types never close.
    EXPECT_EQ(list_.FindClosing(kOpen, 1), nullptr);
}

// --------------------------------------------------------- letting go

// A heap node that counts the living ones.
class CountedNode : public qelNode {
public:
    explicit CountedNode(int& alive) : alive_(alive) { ++alive_; }
    ~CountedNode() { --alive_; }

private:
    int& alive_;
};

// A list that owns its nodes: it deletes each one it lets go of.
class OwningList : public qelNodeList {
public:
    ~OwningList() override { DeleteAll(); }

protected:
    void DestroyNode(qelNode* node) noexcept override { delete static_cast<CountedNode*>(node); }
};

TEST(NodeListOwnership, DeleteAllDestroysEveryNode) {
    int alive = 0;
    {
        OwningList list;
        for (int i = 0; i < 5; ++i) list.Append(new CountedNode(alive));
        EXPECT_EQ(alive, 5);
        list.SetSearchPosition(list.NodeAt(3));
        list.DeleteAll();
        EXPECT_EQ(alive, 0);
        EXPECT_TRUE(list.IsEmpty());
        // The position pointed at a node that is gone.
        EXPECT_EQ(list.GetSearchPosition(), nullptr);
        for (int i = 0; i < 3; ++i) list.Append(new CountedNode(alive));
    }
    EXPECT_EQ(alive, 0);  // the destructor deletes what is left
}

TEST(NodeListOwnership, TakeNodesAndTakeAll) {
    int alive = 0;
    OwningList a, b;
    a.Append(new CountedNode(alive));
    for (int i = 0; i < 3; ++i) b.Append(new CountedNode(alive));
    qelNode* second = b.NodeAt(2);
    b.SetSearchPosition(second);
    a.TakeAll(b);
    EXPECT_EQ(alive, 3);  // a's own node was destroyed
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetSearchPosition(), nullptr);
    EXPECT_EQ(a.GetSearchPosition(), second);
    EXPECT_EQ(a.NodeAt(2), second);
    EXPECT_EQ(a.Last()->Next(), nullptr);
    EXPECT_EQ(a.First()->Prev(), nullptr);

    // From an empty list this list just becomes empty.
    a.TakeNodes(b);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(alive, 0);
    // Taking from itself changes nothing.
    a.Append(new CountedNode(alive));
    a.TakeAll(a);
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(a.IsEmpty());
}

TEST(NodeListOwnership, BaseListOnlyUnlinks) {
    qelNode n1, n2;
    {
        qelNodeList list;
        list.Append(&n1);
        list.Append(&n2);
    }
    EXPECT_FALSE(n1.IsLinked());
    EXPECT_FALSE(n2.IsLinked());
}

TEST(NodeListOwnership, ListTranslateDefault) {
    qelNodeList list;
    EXPECT_EQ(list.Translate(1, 0), 0);
}

}  // namespace
