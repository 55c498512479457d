/*
 * Tests qelUtilities' allocation wrappers and qelMemory's new-handler under injected failures,
 * along with qelStringDuplicate, MoveBlock and qelPackSettings. The fixture routes message boxes
 * to a recorder that answers from a queue, and routes waits to a manual clock that only adds up
 * milliseconds. qelMemory::InjectFailures(n) makes the next n allocations look refused, and each
 * refusal shows the "Memory Alert" box. Retry waits 10000 ms and tries again. Cancel throws a
 * qelFatalError* with code 1, or from the new-handler a qelMemoryRefused, so operator new's
 * callers see std::bad_alloc.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/FatalError.h"
#include "foundation/Utilities.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

namespace {

// Every memory test runs with a recording message box and a manual clock, and
// leaves no injected failure behind.
class UtilitiesMemory : public ::testing::Test {
protected:
    // Clearing the injection here keeps a test that stops early on an ASSERT from leaving pending
    // failures for the next test.
    void TearDown() override {
        qelMemory::InjectFailures(0);
        EXPECT_EQ(rec_.Overruns(), 0);
    }
    plat::RecordingMessageBox rec_;
    // The recorder and clock are declared before the scopes that point at them, so they are
    // destroyed after those scopes.
    plat::ScopedMessageBoxService boxScope_{&rec_};
    plat::ManualClock clock_;
    plat::ScopedClock clockScope_{&clock_};
};

void ExpectMemoryAlert(const plat::RecordingMessageBox::Shown& box) {
    EXPECT_EQ(box.text, u"        *** OUT  OF  MEMORY ***\n\nClick RETRY button to retry in 10 seconds\n"
                        u"Click CANCEL button to ABORT");
    EXPECT_EQ(box.caption, u"Memory Alert");
    EXPECT_EQ(box.style, plat::MB_RETRYCANCEL | plat::MB_ICONHAND | plat::MB_SYSTEMMODAL);
}

// Runs op expecting the fatal error of a refused allocation.
template <typename Op>
void ExpectRefused(Op op) {
    // The fatal error is thrown as a pointer that the catcher owns, hence Delete(). Any other
    // exception type passes straight through and fails the test.
    try {
        op();
        ADD_FAILURE() << "no fatal error";
    } catch (qelFatalError* err) {
        EXPECT_EQ(err->code, 1);
        EXPECT_EQ(err->systemError, 0u);
        EXPECT_TRUE(err->messageText.IsEmpty());
        err->Delete();
    }
}

}  // namespace

// A zero-byte request still yields a non-null block with one writable byte. Shrinking to zero
// keeps that byte. The test releases these blocks with std::free.
TEST_F(UtilitiesMemory, ZeroSizesGiveUsableOneByteBlocks) {
    auto* a = static_cast<unsigned char*>(qelUtilities::Alloc(0));
    ASSERT_NE(a, nullptr);
    a[0] = 0x5A;
    auto* z = static_cast<unsigned char*>(qelUtilities::AllocZeroed(0));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z[0], 0);
    a = static_cast<unsigned char*>(qelUtilities::Realloc(a, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0], 0x5A);  // the first byte survives the shrink
    std::free(a);
    std::free(z);
    EXPECT_TRUE(rec_.Boxes().empty());
}

TEST_F(UtilitiesMemory, AllocZeroedAndReallocKeepContents) {
    auto* z = static_cast<unsigned char*>(qelUtilities::AllocZeroed(64));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(z[i], 0) << i;
    std::memset(z, 7, 64);
    // Growing from 64 to 4096 bytes keeps the first 64. Realloc(nullptr, 16) then acts as a plain
    // allocation.
    z = static_cast<unsigned char*>(qelUtilities::Realloc(z, 4096));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(z[i], 7) << i;
    std::free(z);
    auto* fresh = static_cast<unsigned char*>(qelUtilities::Realloc(nullptr, 16));
    ASSERT_NE(fresh, nullptr);
    std::free(fresh);
}

TEST_F(UtilitiesMemory, RetryWaitsTenSecondsEachTimeAndTriesAgain) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void* (*op)();
    };
    const Case cases[] = {
        {"Alloc", [] { return qelUtilities::Alloc(10); }},
        {"AllocZeroed", [] { return qelUtilities::AllocZeroed(10); }},
        {"Realloc", [] { return qelUtilities::Realloc(nullptr, 10); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec_.AddAnswer(plat::IDRETRY);
        rec_.AddAnswer(plat::IDRETRY);
        // The box count and the slept time build up across cases, so each case measures from a
        // snapshot.
        size_t before = rec_.Boxes().size();
        uint64_t slept = clock_.TotalSlept();
        // Two refusals answered Retry, Retry give two alerts and 2 × 10000 = 20000 ms of waiting,
        // and the third attempt succeeds, leaving no pending failures.
        qelMemory::InjectFailures(2);
        void* block = c.op();
        ASSERT_NE(block, nullptr);
        std::free(block);
        EXPECT_EQ(qelMemory::PendingFailures(), 0);
        ASSERT_EQ(rec_.Boxes().size(), before + 2);
        ExpectMemoryAlert(rec_.Boxes()[before]);
        EXPECT_EQ(clock_.TotalSlept() - slept, 20000u);
    }
}

// Cancel throws at once without waiting, so the clock stays at 0 for both calls.
TEST_F(UtilitiesMemory, CancelThrowsFatalErrorCodeOne) {
    rec_.AddAnswer(plat::IDCANCEL);
    qelMemory::InjectFailures(1);
    ExpectRefused([] { qelUtilities::Alloc(8); });
    rec_.AddAnswer(plat::IDCANCEL);
    qelMemory::InjectFailures(1);
    ExpectRefused([] { qelUtilities::AllocZeroed(8); });
    EXPECT_EQ(clock_.TotalSlept(), 0u);
}

// A refused Realloc leaves the old block in place and intact. The caller still owns it and must
// free it.
TEST_F(UtilitiesMemory, FailedReallocKeepsTheOldBlock) {
    auto* block = static_cast<char*>(qelUtilities::Alloc(4));
    std::memcpy(block, "abc", 4);
    rec_.AddAnswer(plat::IDCANCEL);
    qelMemory::InjectFailures(1);
    ExpectRefused([&] { qelUtilities::Realloc(block, 1 << 20); });
    EXPECT_STREQ(block, "abc");  // still ours, still intact
    std::free(block);
}

// Retry returns true after one 10000 ms wait. Cancel returns false with no wait, so the total
// stays 10000.
TEST_F(UtilitiesMemory, AskRetryAnswersAndWaits) {
    rec_.AddAnswer(plat::IDRETRY);
    rec_.AddAnswer(plat::IDCANCEL);
    qelMemoryAlert alert;
    EXPECT_TRUE(alert.AskRetry());
    EXPECT_EQ(clock_.TotalSlept(), 10000u);
    EXPECT_FALSE(alert.AskRetry());
    EXPECT_EQ(clock_.TotalSlept(), 10000u);
    ASSERT_EQ(rec_.Boxes().size(), 2u);
    ExpectMemoryAlert(rec_.Boxes()[1]);
}

// The nested scope sends prompts to the batch box for this test only. With no queued answer it
// still refuses, and it writes the alert text to stderr.
TEST_F(UtilitiesMemory, BatchBackEndAnswersCancel) {
    plat::BatchMessageBox batch;
    plat::ScopedMessageBoxService scope(&batch);
    qelMemory::InjectFailures(1);
    ::testing::internal::CaptureStderr();
    ExpectRefused([] { qelUtilities::Alloc(8); });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("OUT  OF  MEMORY"), std::string::npos);
}

TEST_F(UtilitiesMemory, NewHandlerCoversTheStandardLibrary) {
    // Constructing any qelUtilities makes qelMemory::NewHandler the process's std::new_handler.
    qelUtilities instance;  // any instance installs the handler
    EXPECT_EQ(std::get_new_handler(), &qelMemory::NewHandler);

    rec_.AddAnswer(plat::IDRETRY);
    // On Retry the handler returns normally after waiting, which tells operator new to try the
    // allocation again.
    qelMemory::NewHandler();  // Retry: waits and returns so operator new retries
    EXPECT_EQ(clock_.TotalSlept(), 10000u);

    // Cancel: the standard's contract, a std::bad_alloc.
    rec_.AddAnswer(plat::IDCANCEL);
    EXPECT_THROW(qelMemory::NewHandler(), std::bad_alloc);
    rec_.AddAnswer(plat::IDCANCEL);
    // Both checks pass, so the exception thrown on Cancel is a qelMemoryRefused that can also be
    // caught as std::bad_alloc.
    EXPECT_THROW(qelMemory::NewHandler(), qelMemoryRefused);
    ASSERT_EQ(rec_.Boxes().size(), 3u);
    ExpectMemoryAlert(rec_.Boxes()[0]);
}

// qelGuardedEntry turns a qelMemoryRefused escaping the body into a qelFatalError with code 1 for
// the handler, and returns false.
TEST_F(UtilitiesMemory, GuardedEntriesTurnARefusedOperatorNewIntoCode1) {
    int32_t code = 0;
    EXPECT_FALSE(qelGuardedEntry([] { throw qelMemoryRefused(); },
                                 [&](qelFatalError& err) { code = err.code; }));
    EXPECT_EQ(code, 1);
}

#if defined(__SANITIZE_ADDRESS__)
// Detects AddressSanitizer through GCC's macro or Clang's __has_feature.
#define XMIV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XMIV_ASAN 1
#endif
#endif

// Storing into this volatile global keeps the compiler from removing the new[]/delete[] pair
// below.
char* volatile g_sink = nullptr;

// The forms of operator new, refused by the allocator for real: a request
// larger than any address space.
TEST_F(UtilitiesMemory, OperatorNewFormsFollowTheRetryCancelRule) {
#ifdef XMIV_ASAN
    GTEST_SKIP() << "the sanitizer's allocator ends the program instead of calling the new-handler";
#else
    // Installs the handler directly, without constructing a qelUtilities.
    qelMemory::InstallNewHandler();
    // Half the size_t range, for example 2^63 - 1 bytes on a 64-bit target, which no allocator can
    // meet. volatile keeps the compiler from folding the request.
    volatile size_t huge = static_cast<size_t>(-1) / 2;
    struct Case {
        const char* name;
        bool (*attempt)(size_t);  // true when it threw std::bad_alloc
    } cases[] = {
        {"plain", [](size_t n) {
             try {
                 ::operator delete(::operator new(n));
             } catch (const std::bad_alloc&) {
                 return true;
             }
             return false;
         }},
        {"array", [](size_t n) {
             try {
                 g_sink = new char[n];  // kept, so the pair is not optimised away
                 delete[] g_sink;
             } catch (const std::bad_alloc&) {
                 return true;
             }
             return false;
         }},
        {"aligned", [](size_t n) {
             try {
                 ::operator delete(::operator new(n, std::align_val_t{64}), std::align_val_t{64});
             } catch (const std::bad_alloc&) {
                 return true;
             }
             return false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = rec_.Boxes().size();
        // Retry twice (each waits), then Cancel: three prompts, one exception.
        rec_.AddAnswer(plat::IDRETRY);
        rec_.AddAnswer(plat::IDRETRY);
        rec_.AddAnswer(plat::IDCANCEL);
        const uint64_t slept = clock_.TotalSlept();
        // Each form calls the handler three times. Two Retries each wait 10000 ms, then Cancel
        // throws std::bad_alloc out of the attempt, which returns true.
        EXPECT_TRUE(c.attempt(huge));
        EXPECT_EQ(rec_.Boxes().size() - boxes, 3u);
        EXPECT_EQ(clock_.TotalSlept() - slept, 20000u);
    }
    // nothrow: the same prompt, then null, and nothing is leaked.
    const size_t boxes = rec_.Boxes().size();
    rec_.AddAnswer(plat::IDCANCEL);
    // The nothrow forms show the same prompt, but on Cancel they return null instead of throwing.
    // One box here plus Retry and Cancel below make 3.
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    rec_.AddAnswer(plat::IDRETRY);
    rec_.AddAnswer(plat::IDCANCEL);
    g_sink = new (std::nothrow) char[huge];
    EXPECT_EQ(g_sink, nullptr);
    EXPECT_EQ(rec_.Boxes().size() - boxes, 3u);
    // A request that can be met is unaffected.
    char* some = new (std::nothrow) char[16];
    EXPECT_NE(some, nullptr);
    delete[] some;
#endif
}

TEST_F(UtilitiesMemory, StringDuplicateCopiesWithTerminator) {
    plat::String text(u"h\u00e9llo \U0001F600");
    // The copy keeps every UTF-16 unit, including the surrogate pair, and ends with a 0 unit. An
    // empty string yields a one-unit buffer holding 0. Both are freed with std::free.
    char16_t* copy = qelStringDuplicate(text);
    EXPECT_EQ(std::u16string(copy), text.ToStd());
    EXPECT_EQ(copy[text.GetLength()], 0);
    std::free(copy);
    char16_t* empty = qelStringDuplicate(plat::String());
    EXPECT_EQ(empty[0], 0);
    std::free(empty);
}

TEST(UtilitiesMoveBlock, RotatesOverlapsAndExchangesDisjointBlocks) {
    struct Case {
        const char* before;
        int source;
        int destination;
        int count;
        const char* after;
    };
    // MoveBlock puts count bytes at the destination and moves the bytes they replace into the
    // space left behind. For "abcXY", 0 to 2, count 3, "abc" lands at index 2 and "XY" moves to
    // index 0, giving "XYabc". Disjoint blocks simply swap, and the gap between them stays as it
    // was.
    const Case cases[] = {
        {"abcXY", 0, 2, 3, "XYabc"},          // overlapping, to the right
        {"abXY", 0, 2, 2, "XYab"},            // adjacent halves exchange
        {"XYabc", 2, 0, 3, "abcXY"},          // overlapping, to the left
        {"ab--XY", 0, 4, 2, "XY--ab"},        // disjoint, right
        {"ab--XY", 4, 0, 2, "XY--ab"},        // disjoint, left
        {"abcdefg", 1, 2, 4, "afbcdeg"},      // one step right
        {"abcdefg", 2, 1, 4, "acdefbg"},      // one step left
        {"abcdef", 2, 2, 3, "abcdef"},        // equal addresses
        {"abcdef", 0, 3, 0, "abcdef"},        // nothing to move
    };
    for (const auto& c : cases) {
        std::string buf = c.before;
        void* r = qelUtilities::MoveBlock(buf.data() + c.destination, buf.data() + c.source,
                                          static_cast<size_t>(c.count));
        // The return value is always the destination pointer.
        EXPECT_EQ(r, buf.data() + c.destination);
        EXPECT_EQ(buf, c.after) << c.before << " " << c.source << "->" << c.destination;
    }
}

TEST(UtilitiesMoveBlock, LargeDisplacementUsesAHeapBlock) {
    // 1000 bytes moved 600 to the right: 600 displaced bytes (beyond the
    // small local buffer) land where the block was.
    std::string buf(1600, ' ');
    for (int i = 0; i < 1600; ++i) buf[static_cast<size_t>(i)] = static_cast<char>(i < 1000 ? 'a' : 'b');
    // For "abcdefg", 1 to 2, count 4, only 'f' is displaced to index 1. Here 600 'b's are
    // displaced at once.
    qelUtilities::MoveBlock(buf.data() + 600, buf.data(), 1000);
    EXPECT_EQ(buf, std::string(600, 'b') + std::string(1000, 'a'));
}

TEST(UtilitiesPackSettings, SetKeepsOptionZeroOrOne) {
    struct Case {
        int32_t kind, option, wantOption;
    };
    // headerKind is stored as given. Kind 1 forces option to 0, kind 2 maps 0 to 0 and any other
    // value to 1 (so -1 becomes 1), and kind 0 keeps 1.
    const Case cases[] = {{1, 1, 0}, {1, 7, 0}, {2, 0, 0}, {2, 1, 1}, {2, 5, 1}, {2, -1, 1}, {0, 1, 1}};
    for (const auto& c : cases) {
        qelPackSettings s;
        s.Set(c.kind, c.option);
        EXPECT_EQ(s.headerKind, c.kind);
        EXPECT_EQ(s.option, c.wantOption) << c.kind << "," << c.option;
    }
    // A fresh object starts with zeros and windowsVersion 6. Instance() returns the same object on
    // every call.
    qelPackSettings fresh;
    EXPECT_EQ(fresh.unused, 0);
    EXPECT_EQ(fresh.headerKind, 0);
    EXPECT_EQ(fresh.option, 0);
    EXPECT_EQ(fresh.windowsVersion, 6);
    EXPECT_EQ(&qelPackSettings::Instance(), &qelPackSettings::Instance());
}
