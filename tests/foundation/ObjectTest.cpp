#include "foundation/Object.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Handler : qelObject {
    std::vector<std::pair<uintptr_t, uintptr_t>> seen;
    void OnNotify(uintptr_t a, uintptr_t b) override { seen.emplace_back(a, b); }
};

TEST(ObjectTest, NewObjectHasNoTargetAndSendIsHarmless) {
    qelObject o;
    EXPECT_EQ(o.notifyTarget, nullptr);
    o.SendNotify(1, 2);
    o.OnNotify(1, 2);
}

TEST(ObjectTest, NotificationTravelsAlongChainToHandler) {
    qelObject first, middle;
    Handler handler;
    first.notifyTarget = &middle;
    middle.notifyTarget = &handler;
    first.SendNotify(3, reinterpret_cast<uintptr_t>(&first));
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(handler.seen[0].first, 3u);
    EXPECT_EQ(handler.seen[0].second, reinterpret_cast<uintptr_t>(&first));
    // The default OnNotify forwards too.
    middle.OnNotify(1, 0);
    EXPECT_EQ(handler.seen.size(), 2u);
}

TEST(ObjectTest, LoopOfTargetsWithoutHandlerEnds) {
    qelObject a, b;
    a.notifyTarget = &b;
    b.notifyTarget = &a;
    a.SendNotify(1, 2);  // must return instead of recursing without end
    // The depth guard is released again: a later chain still works.
    Handler h;
    b.notifyTarget = &h;
    a.SendNotify(5, 6);
    ASSERT_EQ(h.seen.size(), 1u);
    EXPECT_EQ(h.seen[0].first, 5u);
}

}  // namespace
