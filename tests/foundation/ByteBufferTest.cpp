/*
 * Exercises qelByteBuffer and the reference counting of qelRefCounted with GoogleTest cases
 * covering capacity and length, growth through Reserve, copying versus adopting a memory block,
 * appending 16-bit text and other buffers, inserting ranges, and packing and unpacking zero runs.
 * The helpers below turn a buffer's content into a byte vector, fill a buffer by copying, and
 * check the two zero bytes expected right behind the length. Several cases pass a buffer its own
 * block as the source, so reading from memory the call may grow or shift is covered too. Tracked
 * and Noted count destructor runs, so a test can see exactly which Release deletes an object.
 */
#include "foundation/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/RefCounted.h"
#include "foundation/Utilities.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies only the GetLength bytes from GetBytes, so comparisons ignore whatever lies between the
// length and the capacity.
Bytes Content(const qelByteBuffer& b) {
    return Bytes(b.GetBytes(), b.GetBytes() + b.GetLength());
}

void Set(qelByteBuffer& b, const Bytes& bytes) {
    // The third argument true copies the bytes into the buffer's own block, as
    // AssignCopyUsesGrowStep shows; the size is narrowed to the buffer's 32-bit length.
    b.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
}

bool ZeroBehindLength(const qelByteBuffer& b) {
    // Reads the two bytes just past the length; the buffer keeps a 16-bit zero there so GetText
    // can be read as a zero-terminated UTF-16 string.
    return b.GetBytes()[b.GetLength()] == 0 && b.GetBytes()[b.GetLength() + 1] == 0;
}

// Increments the counter it was given when destroyed, so the counter must outlive the object.
class Tracked : public qelRefCounted {
public:
    explicit Tracked(int* deaths) : deaths_(deaths) {}
    ~Tracked() override { ++*deaths_; }

private:
    int* deaths_;
};

// A new object starts with count 1 and AddRef returns the object itself. AssignTo stores this
// object in the holder and adds a reference; with false it hands back the previous pointee
// untouched, with true it releases it and returns null.
TEST(ByteBufferTest, RefCountReleaseAndAssignTo) {
    int deaths = 0;
    auto* t = new Tracked(&deaths);
    EXPECT_EQ(t->GetRefCount(), 1u);
    EXPECT_EQ(t->AddRef(), t);
    EXPECT_EQ(t->Release(), nullptr);  // count 2 -> 1: alive, still null
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(t->GetRefCount(), 1u);

    int otherDeaths = 0;
    auto* previous = new Tracked(&otherDeaths);
    Tracked* holder = previous;
    EXPECT_EQ(t->AssignTo(holder, false), previous);  // caller deals with it
    EXPECT_EQ(holder, t);
    EXPECT_EQ(t->GetRefCount(), 2u);
    EXPECT_EQ(otherDeaths, 0);

    // previous, handed back by the call above, is put into a second holder so that this AssignTo's
    // release is the one that deletes it.
    Tracked* holder2 = previous;
    EXPECT_EQ(t->AssignTo(holder2, true), nullptr);  // previous released
    EXPECT_EQ(otherDeaths, 1);
    EXPECT_EQ(t->GetRefCount(), 3u);

    // A null holder has nothing to release; only the new reference is added.
    Tracked* empty = nullptr;
    EXPECT_EQ(t->AssignTo(empty, true), nullptr);
    EXPECT_EQ(t->GetRefCount(), 4u);
    // Four references are held here: three Releases leave the object alive and the fourth runs the
    // destructor.
    for (int i = 0; i < 3; ++i) t->Release();
    EXPECT_EQ(deaths, 0);
    t->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(ByteBufferTest, BufferIsReleasedThroughItsBase) {
    // A buffer class below qelByteBuffer notes its destruction: the last
    // Release through the counted base runs the most derived destructor,
    // and only the last one.
    struct Noted : qelByteBuffer {
        explicit Noted(int& deaths) : qelByteBuffer(10), deaths_(deaths) {}
        ~Noted() override { ++deaths_; }
        int& deaths_;
    };
    int deaths = 0;
    // Held only through the counted base, so deletion must go through the virtual destructor to
    // reach ~Noted.
    qelRefCounted* r = new Noted(deaths);
    EXPECT_EQ(r->GetRefCount(), 1u);
    r->AddRef();
    EXPECT_EQ(r->GetRefCount(), 2u);
    r->Release();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(r->GetRefCount(), 1u);
    r->Release();
    EXPECT_EQ(deaths, 1);
}

// A default buffer has no block. Reserve(0) still allocates one, which sets moved because the data
// address changed, and the two bytes behind the empty content are zero.
TEST(ByteBufferTest, NewBufferAndReserveZero) {
    qelByteBuffer b;
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetCapacity(), 0u);
    EXPECT_EQ(b.GetLength(), 0u);
    EXPECT_EQ(b.growStep, 0u);
    EXPECT_FALSE(b.moved);
    EXPECT_EQ(b.Reserve(0), 0u);  // need 0 is not below capacity 0
    ASSERT_NE(b.GetData(), nullptr);
    EXPECT_TRUE(b.moved);
    EXPECT_EQ(b.GetBytes()[0], 0);
    EXPECT_EQ(b.GetBytes()[1], 0);
}

// Shrinking the capacity below the length cuts the length to match and writes the two trailing
// zeros at 8 and 9; growing to 30 keeps the length but still zeroes bytes 30 and 31, so the block
// holds the capacity plus two bytes.
TEST(ByteBufferTest, SetCapacityCutsLengthAndZeroesTail) {
    qelByteBuffer b;
    Set(b, Bytes(20, 0x55));
    b.SetCapacity(8);
    EXPECT_EQ(b.GetCapacity(), 8u);
    EXPECT_EQ(b.GetLength(), 8u);
    EXPECT_EQ(b.GetBytes()[8], 0);
    EXPECT_EQ(b.GetBytes()[9], 0);
    EXPECT_EQ(Content(b), Bytes(8, 0x55));
    b.SetCapacity(30);
    EXPECT_EQ(b.GetLength(), 8u);
    EXPECT_EQ(b.GetBytes()[30], 0);
    EXPECT_EQ(b.GetBytes()[31], 0);
}

// Reserve returns the resulting capacity. It grows only when length plus count reaches the
// capacity, and then to that need plus the larger of growStep and the old free space. Example:
// 100/90, count 20 gives need 110, free space 10, so 120; with step 50 it gives 110 + 50 = 160.
TEST(ByteBufferTest, ReserveGrowth) {
    struct Case {
        uint32_t capacity, length, step, count, expected;
    };
    const Case cases[] = {
        {100, 90, 0, 20, 120},    // need 110 + free space 10
        {100, 90, 0, 5, 100},     // need 95: room enough
        {100, 90, 0, 10, 110},    // need 100 reaches the capacity: grows
        {100, 90, 50, 20, 160},   // grow step larger than the free space
        {100, 100, 0, 1, 101},    // full buffer: exactly what is needed
    };
    for (const Case& c : cases) {
        qelByteBuffer b(c.capacity);
        // SetLength is capped by the capacity, so the capacity has to be set first.
        b.SetLength(c.length);  // capacity limits, length may now be set
        b.growStep = c.step;
        EXPECT_EQ(b.Reserve(c.count), c.expected) << c.capacity << "/" << c.length << "/" << c.count;
        EXPECT_EQ(b.GetLength(), c.length);
    }
}

// SetLength(50) on capacity 10 stops at 10 and returns it. Fill writes only up to the length,
// leaving the trailing zeros. KeepTail(n) keeps the last n bytes: n at or above the length keeps
// everything, 0 empties the buffer.
TEST(ByteBufferTest, LengthFillKeepTail) {
    qelByteBuffer b(10);
    EXPECT_EQ(b.SetLength(50), 10u);
    b.Fill(0x7F);
    EXPECT_EQ(b.GetBytes()[9], 0x7F);
    EXPECT_EQ(b.GetBytes()[10], 0);  // the zero bytes behind the capacity stay
    b.ZeroFill();
    EXPECT_EQ(b.GetBytes()[0], 0);
    Set(b, Bytes{1, 2, 3, 4, 5});
    b.KeepTail(5);
    EXPECT_EQ(Content(b), (Bytes{1, 2, 3, 4, 5}));
    b.KeepTail(9);
    EXPECT_EQ(Content(b), (Bytes{1, 2, 3, 4, 5}));
    b.KeepTail(2);
    EXPECT_EQ(Content(b), (Bytes{4, 5}));
    b.KeepTail(0);
    EXPECT_EQ(b.GetLength(), 0u);
}

// Assign with false adopts the given block as is: data, capacity and length all follow it, and
// growStep is reset. TakeBlock hands the block back and leaves the buffer empty, so the caller
// must free it; a block from qelUtilities::Alloc is released here with std::free.
TEST(ByteBufferTest, AssignAdoptAndTakeBlock) {
    qelByteBuffer b(4);
    b.growStep = 5;
    void* block = qelUtilities::Alloc(6);
    std::memcpy(block, "abcdef", 6);
    b.Assign(block, 6, false);
    EXPECT_EQ(b.GetData(), block);
    EXPECT_EQ(b.GetCapacity(), 6u);
    EXPECT_EQ(b.GetLength(), 6u);
    EXPECT_EQ(b.growStep, 0u);  // Free resets it
    void* taken = b.TakeBlock();
    EXPECT_EQ(taken, block);
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetCapacity(), 0u);
    std::free(taken);

    // Adopting the block it already holds keeps it.
    qelByteBuffer c(8);
    c.Assign(c.GetData(), 8, false);
    EXPECT_EQ(c.GetLength(), 8u);
}

// A copying Assign sizes the new block as length plus growStep: 5 + 10 = 15.
TEST(ByteBufferTest, AssignCopyUsesGrowStep) {
    qelByteBuffer b;
    b.growStep = 10;
    const char text[] = "hello";
    b.Assign(text, 5, true);
    EXPECT_EQ(b.GetLength(), 5u);
    EXPECT_EQ(b.GetCapacity(), 15u);
    EXPECT_EQ(std::memcmp(b.GetData(), "hello", 5), 0);
    // The source lies inside the block being replaced, yet the result is the three bytes after the
    // first.
    b.Assign(b.GetBytes() + 1, 3, true);  // from its own block
    EXPECT_EQ(Content(b), (Bytes{'e', 'l', 'l'}));
}

// Count -1 reads 16-bit units up to the first zero: "ab" is 2 units, so 4 bytes, and the returned
// pointer is just past them.
TEST(ByteBufferTest, AppendTextAndBuffer) {
    qelByteBuffer b;
    uint8_t* end = b.AppendText(u"ab\0cd", -1);
    EXPECT_EQ(b.GetLength(), 4u);
    EXPECT_EQ(end, b.GetBytes() + 4);
    EXPECT_EQ(std::u16string(b.GetText()), u"ab");
    b.SetLength(2);
    b.GetBytes()[2] = 0x41;  // dirty the byte behind the length
    b.AppendText(u"xyz", 0);  // count 0 still writes the 16-bit zero
    EXPECT_EQ(b.GetLength(), 2u);
    EXPECT_TRUE(ZeroBehindLength(b));
    // Length 2 holds only "a", so appending two units gives "acd".
    b.AppendText(u"cd", 2);
    EXPECT_EQ(std::u16string(b.GetText()), u"acd");

    qelByteBuffer other;
    other.AppendText(u"XY");
    b.AppendBuffer(other);
    EXPECT_EQ(std::u16string(b.GetText()), u"acdXY");
    // Appending itself doubles the content: 10 bytes become 20.
    b.AppendBuffer(b);  // itself
    EXPECT_EQ(std::u16string(b.GetText()), u"acdXYacdXY");
    EXPECT_TRUE(ZeroBehindLength(b));
    qelByteBuffer none;
    b.AppendBuffer(none);
    EXPECT_EQ(b.GetLength(), 20u);
    // Copies the first 3 units of its own text while the buffer may have to grow.
    b.AppendText(b.GetText(), 3);  // from its own block
    EXPECT_EQ(std::u16string(b.GetText()), u"acdXYacdXYacd");
}

// 2000 appends of 3 units each; the capacity bound checks that growth does not overshoot far
// beyond the content length.
TEST(ByteBufferTest, AppendManyTextsGrowsAmortised) {
    qelByteBuffer b;
    std::u16string expected;
    for (int i = 0; i < 2000; ++i) {
        b.AppendText(u"abc");
        expected += u"abc";
    }
    EXPECT_EQ(std::u16string(b.GetText()), expected);
    EXPECT_LE(b.GetCapacity(), 4u * b.GetLength() + 16);
}

// InsertFrom(src, at, from, count) inserts count bytes of src starting at from (-1 means the
// rest), with at and from clamped to the lengths, and returns a pointer just past the inserted
// bytes. Example: at 1, from 0, count -1 inserts 7, 8, 9 after the 1, so the end pointer is at
// offset 4.
TEST(ByteBufferTest, InsertFromCases) {
    struct Case {
        uint32_t at, from;
        int32_t count;
        Bytes expected;
        uint32_t endOffset;
    };
    const Case cases[] = {
        {1, 0, -1, {1, 7, 8, 9, 2, 3}, 4},
        {3, 0, 2, {1, 2, 3, 7, 8}, 5},           // at the end: appends
        {99, 1, 9, {1, 2, 3, 8, 9}, 5},          // offsets clamped, count cut
        {0, 2, 1, {9, 1, 2, 3}, 1},
        {1, 3, -1, {1, 2, 3}, 1},                // nothing: data + at
        {2, 1, 0, {1, 2, 3}, 2},
    };
    for (const Case& c : cases) {
        qelByteBuffer b, src;
        Set(b, {1, 2, 3});
        Set(src, {7, 8, 9});
        uint8_t* end = b.InsertFrom(src, c.at, c.from, c.count);
        EXPECT_EQ(Content(b), c.expected) << c.at << "," << c.from << "," << c.count;
        EXPECT_EQ(end, b.GetBytes() + c.endOffset);
        EXPECT_TRUE(ZeroBehindLength(b));
    }
    qelByteBuffer self;
    Set(self, {1, 2, 3, 4});
    // Inserts the original bytes 3, 4 at position 1 while reading them from the same block.
    self.InsertFrom(self, 1, 2, -1);
    EXPECT_EQ(Content(self), (Bytes{1, 3, 4, 2, 3, 4}));
}

// Codings are compared byte for byte; PackZeroRuns returns the number of bytes it wrote, so it
// must equal the coding's size.
TEST(ByteBufferTest, PackZeroRunsKnownCodings) {
    struct Case {
        Bytes input;
        Bytes coding;
    };
    const Case cases[] = {
        {Bytes(16, 0), {2, 0x0F, 0x01}},
        {{}, {1, 0}},
        {{5, 6, 0, 0, 7}, {2, 0x22, 0x10, 5, 6, 7}},
        {Bytes(15, 1), {1, 0xF0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        qelByteBuffer src, out;
        Set(src, c.input);
        EXPECT_EQ(out.PackZeroRuns(src, 0), c.coding.size());
        EXPECT_EQ(Content(out), c.coding);
    }
    qelByteBuffer src, out;
    Set(src, {1, 2});
    // An offset past the source length writes nothing and returns 0.
    EXPECT_EQ(out.PackZeroRuns(src, 3), 0u);  // offset beyond the length
    EXPECT_EQ(out.GetLength(), 0u);
    EXPECT_EQ(out.PackZeroRuns(src, 1, 7), 3u);
    EXPECT_EQ(Content(out), (Bytes{1, 0x10, 2}));
}

// Packs the input, then unpacks the coding one group at a time; UnpackZeroRuns appends to back and
// returns the offset after the group it read, and the EXPECT_GT check stops the loop from spinning
// if an offset ever failed to advance.
Bytes RoundTrip(const Bytes& input) {
    qelByteBuffer src, coded, back;
    Set(src, input);
    coded.PackZeroRuns(src, 0);
    uint32_t offset = 0;
    while (offset < coded.GetLength()) {
        uint32_t next = coded.UnpackZeroRuns(back, offset);
        EXPECT_GT(next, offset);
        offset = next;
    }
    return Content(back);
}

// A linear congruential step gives a repeatable mix where roughly a third of the positions take a
// pseudo-random byte, the rest zero. The pattern alternates zero runs of i % 17 and non-zero runs
// of i % 19 bytes, so every short run length up to 18 occurs, including empty runs.
TEST(ByteBufferTest, ZeroRunsRoundTrip) {
    std::vector<Bytes> inputs = {{}, {0}, {1}, Bytes(300, 0), Bytes(5000, 3)};
    Bytes mixed;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        mixed.push_back((seed >> 16) % 3 == 0 ? static_cast<uint8_t>(seed >> 24) : 0);
    }
    inputs.push_back(mixed);
    Bytes pattern;
    for (int i = 0; i < 4000; ++i) {
        pattern.insert(pattern.end(), i % 17, 0);
        pattern.insert(pattern.end(), i % 19, static_cast<uint8_t>(1 + i % 200));
    }
    inputs.push_back(pattern);
    for (const Bytes& in : inputs) EXPECT_EQ(RoundTrip(in), in) << in.size();
}

// Truncated codings are read only up to their end: each call returns the coding length, and an
// offset past the end returns it too without reading.
TEST(ByteBufferTest, UnpackZeroRunsOfTruncatedCodingStaysInBounds) {
    qelByteBuffer coded, out;
    Set(coded, {3, 0x21, 0x13});  // pairs missing and literals missing
    EXPECT_EQ(coded.UnpackZeroRuns(out, 0), 3u);
    EXPECT_EQ(coded.UnpackZeroRuns(out, 7), 3u);  // offset beyond: nothing
    qelByteBuffer coded2, out2;
    Set(coded2, {1, 0x31, 9});  // 3 literals announced, 1 present
    EXPECT_EQ(coded2.UnpackZeroRuns(out2, 0), 3u);
    EXPECT_EQ(Content(out2), (Bytes{9}));
    qelByteBuffer coded3, out3;
    Set(coded3, {0, 1, 0x01});  // a group without pairs still advances
    // The first group ends at offset 1; reading from there gives the single zero byte and the end
    // offset 3.
    EXPECT_EQ(coded3.UnpackZeroRuns(out3, 0), 1u);
    EXPECT_EQ(coded3.UnpackZeroRuns(out3, 1), 3u);
    EXPECT_EQ(Content(out3), (Bytes{0}));
}

// moved marks a change of block address. It is cleared by hand, then the capacity grows by 4096
// bytes at a time, up to 100 tries, until the block lands elsewhere. Free clears the data,
// capacity and moved.
TEST(ByteBufferTest, MovedFlagAndFree) {
    qelByteBuffer b;
    b.SetCapacity(4);
    EXPECT_TRUE(b.moved);
    b.moved = false;
    for (int i = 0; i < 100 && !b.moved; ++i) b.SetCapacity(4 + 4096 * (i + 1));
    EXPECT_TRUE(b.moved);  // a grown block eventually changes address
    b.Free();
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_FALSE(b.moved);
    EXPECT_EQ(b.GetCapacity(), 0u);
}

}  // namespace
