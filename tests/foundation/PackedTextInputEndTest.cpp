// The packed-text writer reads nothing behind its input: each input is laid
// so that it ends where an inaccessible page begins (a read behind it
// stops the test), for every length up to a few stretches of positions
// taken in ahead of the search, over contents whose matches end at and
// jump past the last positions that have 16 bytes ahead.
#include "foundation/PackedText.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two pages of which the second cannot be read; Place puts bytes right
// before it.
class GuardedBytes {
public:
    GuardedBytes() {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_ = 2 * page_ * kPages;
        void* block = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return;
        base_ = static_cast<uint8_t*>(block);
        guard_ = base_ + size_ - page_;
        if (mprotect(guard_, page_, PROT_NONE) != 0) {
            munmap(base_, size_);
            base_ = nullptr;
        }
    }
    ~GuardedBytes() {
        if (base_ != nullptr) munmap(base_, size_);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    bool Ready() const { return base_ != nullptr; }
    size_t Room() const { return static_cast<size_t>(guard_ - base_); }
    const uint8_t* Place(const std::vector<uint8_t>& bytes) {
        uint8_t* at = guard_ - bytes.size();
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }

private:
    static constexpr size_t kPages = 4;
    size_t page_ = 0;
    size_t size_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* guard_ = nullptr;
};

TEST(PackedTextInputEnd, NothingReadBehindTheInput) {
    GuardedBytes guarded;
    ASSERT_TRUE(guarded.Ready());
    std::vector<uint8_t> out;
    std::vector<uint8_t> back;
    uint32_t seed = 5;
    for (uint32_t n = 0; n <= 4200 && n <= guarded.Room(); ++n) {
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<uint8_t> input(n);
            for (uint32_t i = 0; i < n; ++i) {
                seed = seed * 1103515245u + 12345u;
                switch (kind) {
                    case 0: input[i] = 'a'; break;                                        // one long run
                    case 1: input[i] = static_cast<uint8_t>("abc"[i % 3]); break;         // a short period
                    case 2: input[i] = static_cast<uint8_t>("fnt: (a b)\n"[i % 11]); break;
                    default: input[i] = static_cast<uint8_t>(seed >> 24); break;          // no matches
                }
            }
            const uint8_t* at = guarded.Place(input);
            out.assign(qelPackedText::PackBound(n), 0);
            uint32_t controlPart = 0;
            const int64_t length = qelPackedText::PackInto(at, n, out.data(), 2, &controlPart);
            ASSERT_GT(length, 0) << n << " bytes of kind " << kind;
            back.assign(n + 1, 0);
            ASSERT_EQ(qelPackedText::ExpandInto(out.data(), static_cast<uint32_t>(length), 2, back.data(), n),
                      static_cast<int64_t>(n))
                << n << " bytes of kind " << kind;
            back.resize(n);
            ASSERT_TRUE(back == input) << n << " bytes of kind " << kind;
        }
    }
}

}  // namespace
