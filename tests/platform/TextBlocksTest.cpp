// Short texts' blocks (platform/TextBlocks.h) with threads that come and
// go: a thread's blocks go to the common lists when it ends, and blocks
// given back on another thread than the one that took them leave that
// thread's list beyond its bound, so the slabs stay as many as the blocks
// held at once need, whatever the number of threads. Texts made on one
// thread and released on another keep their characters; texts of every
// length around the blocks' sizes behave as plain standard strings.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "platform/String.h"
#include "platform/TextBlocks.h"

using plat::String;
using plat::TextBlocks;

namespace {

// Blocks taken by one thread, each marked with its size and a number.
struct Taken {
    void* block;
    int size;
    uint32_t mark;
};

void Mark(const Taken& t) {
    std::memset(t.block, static_cast<int>(t.mark & 0xFF), TextBlocks::BlockBytes(t.size));
}

bool StillMarked(const Taken& t) {
    const auto* bytes = static_cast<const unsigned char*>(t.block);
    for (size_t i = 0; i < TextBlocks::BlockBytes(t.size); ++i)
        if (bytes[i] != (t.mark & 0xFF)) return false;
    return true;
}

// Takes `count` blocks of every size, marked.
std::vector<Taken> TakeMany(int count, uint32_t firstMark) {
    std::vector<Taken> taken;
    for (int i = 0; i < count; ++i)
        for (int size = 0; size < TextBlocks::kSizes; ++size) {
            taken.push_back({TextBlocks::Take(size), size, firstMark++});
            Mark(taken.back());
        }
    return taken;
}

// Gives the blocks back, answering how many had lost their marks (another
// holder wrote into them).
int GiveAll(const std::vector<Taken>& taken) {
    int spoilt = 0;
    for (const Taken& t : taken) {
        if (!StillMarked(t)) ++spoilt;
        TextBlocks::Give(t.block, t.size);
    }
    return spoilt;
}

// A thread that takes `count` blocks of each size (in two steps, giving
// half back between them), gives them all back and ends.
int ComeAndGo(int count, uint32_t mark) {
    int spoilt = 0;
    std::thread([&] {
        std::vector<Taken> first = TakeMany(count, mark);
        std::vector<Taken> kept(first.begin() + static_cast<std::ptrdiff_t>(first.size() / 2), first.end());
        first.resize(first.size() / 2);
        spoilt += GiveAll(first);
        std::vector<Taken> second = TakeMany(count, mark + 100000);
        spoilt += GiveAll(kept) + GiveAll(second);
    }).join();
    return spoilt;
}

}  // namespace

TEST(TextBlocks, ThreadsThatEndLeaveTheirBlocksToTheNext) {
    // Many threads one after another, each taking more than a slab of each
    // size: the first cuts slabs, the others use its blocks again.
    const size_t before = TextBlocks::Count().slabs;
    EXPECT_EQ(ComeAndGo(700, 1), 0);
    const size_t afterOne = TextBlocks::Count().slabs;
    EXPECT_GT(afterOne, before);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(ComeAndGo(700, 7u * static_cast<uint32_t>(i)), 0) << i;
    EXPECT_EQ(TextBlocks::Count().slabs, afterOne);
}

TEST(TextBlocks, ThreadsAtOnceKeepTheSlabsBounded) {
    // Eight threads at a time, 400 in all: the slabs grow with the blocks
    // held at once (eight threads' worth), not with the threads.
    constexpr int kAtOnce = 8;
    constexpr int kCount = 300;
    const size_t before = TextBlocks::Count().slabs;
    std::atomic<int> spoilt{0};
    size_t afterFirstWave = 0;
    for (int wave = 0; wave < 50; ++wave) {
        std::vector<std::thread> threads;
        for (int i = 0; i < kAtOnce; ++i)
            threads.emplace_back([&spoilt, wave, i] {
                std::vector<Taken> taken = TakeMany(kCount, static_cast<uint32_t>(wave * 1000 + i * 97));
                spoilt += GiveAll(taken);
            });
        for (std::thread& thread : threads) thread.join();
        if (wave == 0) afterFirstWave = TextBlocks::Count().slabs;
    }
    EXPECT_EQ(spoilt.load(), 0);
    // Each thread may hold besides its own blocks a batch taken whole and
    // the uncut rest of a slab of each size.
    const size_t heldAtOnce = kAtOnce * TextBlocks::kSizes * (2 + kCount / 250);
    EXPECT_LE(TextBlocks::Count().slabs - before, heldAtOnce) << "after the first wave: " << afterFirstWave - before;
}

TEST(TextBlocks, BlocksGivenBackOnAnotherThreadAreUsedAgain) {
    // One thread takes blocks, another (living as long) gives them back,
    // round after round: the giver's list stays bounded, the taker finds
    // the blocks on the common lists instead of cutting new slabs.
    constexpr int kRounds = 100;
    constexpr int kCount = 600;
    std::vector<Taken> handed;
    std::binary_semaphore toGiver{0}, toTaker{1};
    int spoilt = 0;
    const size_t before = TextBlocks::Count().slabs;
    size_t afterTen = 0;
    std::thread taker([&] {
        for (int round = 0; round < kRounds; ++round) {
            toTaker.acquire();
            if (round == 10) afterTen = TextBlocks::Count().slabs;
            handed = TakeMany(kCount, static_cast<uint32_t>(round * 31));
            toGiver.release();
        }
    });
    std::thread giver([&] {
        for (int round = 0; round < kRounds; ++round) {
            toGiver.acquire();
            spoilt += GiveAll(handed);
            EXPECT_LE(TextBlocks::Count().here, size_t{TextBlocks::kSizes} * TextBlocks::kMostHeld);
            handed.clear();
            toTaker.release();
        }
    });
    taker.join();
    giver.join();
    EXPECT_EQ(spoilt, 0);
    const size_t slabs = TextBlocks::Count().slabs;
    // The blocks of one round, the giver's bound and a taker's batch and
    // slab rest: the same slabs after the first rounds, give or take one
    // slab of each size.
    EXPECT_LE(slabs - afterTen, size_t{TextBlocks::kSizes}) << "first ten rounds: " << afterTen - before;
}

TEST(TextBlocks, TextsMadeOnOneThreadAreReleasedOnAnother) {
    // Texts of every length around the blocks' sizes, made on one thread,
    // shared and released on others, their characters read on each.
    std::vector<String> texts;
    std::vector<std::u16string> expected;
    std::thread([&] {
        for (int round = 0; round < 40; ++round)
            for (int length = 0; length <= 30; ++length) {
                std::u16string text;
                for (int i = 0; i < length; ++i) text += static_cast<char16_t>(u'a' + (round + i) % 26);
                texts.emplace_back(std::u16string_view(text));
                expected.push_back(text);
            }
    }).join();
    std::vector<String> copies;
    std::thread([&] {
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].View(), expected[i]) << i;
            if (i % 3 == 0) copies.push_back(texts[i]);
        }
        texts.clear();
    }).join();
    for (size_t i = 0, c = 0; i < expected.size(); i += 3, ++c) EXPECT_EQ(copies[c].View(), expected[i]) << i;
    std::thread([&] {
        // New texts here take the blocks given back above.
        for (String& copy : copies) {
            String grown = copy;
            grown += u"+";
            EXPECT_EQ(grown.GetLength(), copy.GetLength() + 1);
            copy = grown;
        }
        copies.clear();
    }).join();
}

TEST(TextBlocks, ShortTextsBehaveAsStandardStrings) {
    // Every change of a text on the lengths around the blocks' sizes (7/8,
    // 15/16, 23/24 units), all kept alive together and read at the end, so
    // that a block handed out twice or too small spoils a neighbour.
    struct Step {
        const char* name;
        void (*apply)(String& text, std::u16string& model, int length);
    };
    const Step steps[] = {
        {"built", [](String&, std::u16string&, int) {}},
        {"one unit appended",
         [](String& t, std::u16string& m, int) {
             t += u'z';
             m += u'z';
         }},
        {"grown unit by unit past 24",
         [](String& t, std::u16string& m, int) {
             while (m.size() < 26) {
                 t += u'g';
                 m += u'g';
             }
         }},
        {"inserted at the front",
         [](String& t, std::u16string& m, int) {
             t.Insert(0, u"ab");
             m.insert(0, u"ab");
         }},
        {"first unit deleted",
         [](String& t, std::u16string& m, int) {
             t.Delete(0, 1);
             if (!m.empty()) m.erase(0, 1);
         }},
        {"a shared copy changed",
         [](String& t, std::u16string& m, int) {
             String copy = t;
             copy += u"tail";
             t = copy.Left(copy.GetLength() - 1);
             m += u"tai";
         }},
        {"written through a buffer",
         [](String& t, std::u16string& m, int length) {
             char16_t* b = t.GetBuffer(length + 1);
             for (int i = 0; i < length; ++i) b[i] = static_cast<char16_t>(u'A' + i % 26);
             b[length] = 0;
             t.ReleaseBuffer();
             m.clear();
             for (int i = 0; i < length; ++i) m += static_cast<char16_t>(u'A' + i % 26);
         }},
        {"set length, then shortened",
         [](String& t, std::u16string& m, int length) {
             char16_t* b = t.GetBufferSetLength(length);
             for (int i = 0; i < length; ++i) b[i] = u'q';
             t.ReleaseBuffer(length / 2);
             m.assign(static_cast<size_t>(length / 2), u'q');
         }},
        {"reserved, then one unit", [](String& t, std::u16string& m, int length) {
             t.Reserve(length + 10);
             t += u'r';
             m += u'r';
         }},
        {"a middle part", [](String& t, std::u16string& m, int) {
             t = t.Mid(1, 9);
             m = m.size() > 1 ? m.substr(1, 9) : std::u16string();
         }},
    };
    // Three rounds, every other text of a round released after it, so that
    // the later rounds' texts take blocks between texts still held, and
    // before each round texts of every length released together.
    std::vector<String> texts;
    std::vector<std::u16string> models;
    std::vector<std::string> names;
    for (int round = 0; round < 3; ++round) {
        {
            // Texts of every length made and released together: the
            // round's texts take their blocks.
            std::vector<String> released;
            for (int length = 0; length <= 30; ++length)
                for (int i = 0; i < 20; ++i) released.emplace_back(u'-', length);
        }
        const size_t first = texts.size();
        for (const Step& step : steps)
            for (int length : {0, 1, 6, 7, 8, 9, 14, 15, 16, 17, 22, 23, 24, 25, 40}) {
                std::u16string model;
                for (int i = 0; i < length; ++i) model += static_cast<char16_t>(u'a' + (i + round) % 26);
                String text{std::u16string_view(model)};
                step.apply(text, model, length);
                texts.push_back(text);
                models.push_back(model);
                names.push_back(std::string(step.name) + ", length " + std::to_string(length) + ", round " +
                                std::to_string(round));
            }
        for (size_t i = first, kept = first; i < texts.size(); ++i)
            if ((i - first) % 2 == 1) {
                texts[kept] = texts[i];
                models[kept] = models[i];
                names[kept++] = names[i];
            }
        const size_t keep = first + (texts.size() - first) / 2;
        texts.resize(keep);
        models.resize(keep);
        names.resize(keep);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].View(), models[i]) << names[i];
        EXPECT_EQ(texts[i].GetLength(), static_cast<int>(models[i].size())) << names[i];
        EXPECT_EQ(texts[i].c_str()[models[i].size()], 0) << names[i];
    }
}
