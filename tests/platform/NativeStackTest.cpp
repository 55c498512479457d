// The native stack range: on the main thread it is found without the
// thread library's /proc/self/maps walk and must agree with it; on other
// threads it is the thread library's answer.
#include "platform/NativeStack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <thread>

namespace {

plat::StackRange ThreadLibraryRange() {
    plat::StackRange range;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return range;
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0) {
        range.low = reinterpret_cast<uintptr_t>(address);
        range.high = range.low + size;
    }
    pthread_attr_destroy(&attr);
    return range;
}

bool Holds(const plat::StackRange& range, const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    return range.low <= at && at < range.high;
}

}  // namespace

TEST(NativeStackTest, MainThreadRangeHoldsTheFrameAndAgreesWithTheThreadLibrary) {
    int local = 0;
    const plat::StackRange range = plat::CurrentStackRange();
    ASSERT_NE(range.high, 0u);
    EXPECT_TRUE(Holds(range, &local));
    const plat::StackRange library = ThreadLibraryRange();
    ASSERT_NE(library.high, 0u);
    // The stack may grow down to the same lowest address; the top is the
    // stack's own end, at or above where the thread library ends it (it
    // leaves out the program's arguments and environment).
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
    if (limit.rlim_cur != RLIM_INFINITY) {
        EXPECT_EQ(range.low, library.low);
    }
    EXPECT_GE(range.high, library.high);
    EXPECT_LT(range.high - library.high, 4u << 20);
}

TEST(NativeStackTest, OtherThreadRangeHoldsItsFrame) {
    plat::StackRange range;
    bool holds = false;
    std::thread worker([&] {
        int local = 0;
        range = plat::CurrentStackRange();
        holds = Holds(range, &local);
    });
    worker.join();
    ASSERT_NE(range.high, 0u);
    EXPECT_TRUE(holds);
}
