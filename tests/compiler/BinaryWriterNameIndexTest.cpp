// The binary writer's name table: each name stored once, in order of first
// use, and each name item carrying that index, also when thousands of names
// make the writer's index of names grow again and again.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "compiler/BinaryWriter.h"
#include "engine/Object.h"

namespace {

TEST(BinaryWriterNameIndex, ThousandsOfNamesKeepTheirFirstIndex) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 5000; ++i) {
        std::string s = (i % 3 == 0 ? "name" : i % 3 == 1 ? "x" : "a_long_name_of_many_units_") + std::to_string(i);
        names.emplace_back(s.begin(), s.end());
    }
    // Names that differ in one unit only.
    for (char16_t c = u'a'; c <= u'z'; ++c) names.push_back(std::u16string(u"same") + c);
    // Every name once in order, then all again in another order, twice.
    std::vector<uint32_t> uses;
    for (uint32_t i = 0; i < names.size(); ++i) uses.push_back(i);
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < names.size(); ++k) uses.push_back(static_cast<uint32_t>((k * 4099 + round) % names.size()));
    aBinaryWriter w;
    for (int module = 0; module < 2; ++module) {  // the second module starts with an empty index
        w.BeginModule();
        for (uint32_t u : uses)
            w.PutToken(u % 2 == 0 ? mivCreate::CMD : mivCreate::OPR, mivValue(static_cast<const void*>(names[u].c_str())));
        w.EndModule();
        const qelRecordStream* s = w.GetOutput();
        const std::vector<uint8_t> m(s->GetBytes(), s->GetBytes() + s->GetLength());
        // The name table: its byte count at 28, the names from 32, each
        // followed by a line feed.
        uint32_t nameBytes = 0;
        std::memcpy(&nameBytes, m.data() + 28, 4);
        std::string expectedNames;
        for (const auto& n : names) expectedNames += std::string(n.begin(), n.end()) + "\n";
        ASSERT_EQ(nameBytes, expectedNames.size());
        EXPECT_EQ(std::string(m.begin() + 32, m.begin() + 32 + nameBytes), expectedNames);
        // The code record follows at the next multiple of 4: its item
        // count at 8, the items from 12. Each item: a code byte (kind in
        // bits 0-3, value bytes - 1 in bits 5-6) and the index.
        const uint32_t code = (32 + nameBytes + 3) & ~3u;
        uint32_t count = 0;
        std::memcpy(&count, m.data() + code + 8, 4);
        size_t at = code + 12;
        const size_t end = at + count;
        for (uint32_t u : uses) {
            ASSERT_LT(at, end);
            const uint8_t b = m[at];
            EXPECT_EQ(b & 0x0F, u % 2 == 0 ? 0x06 : 0x07);
            const uint32_t bytes = ((b >> 5) & 3) + 1;
            uint32_t index = 0;
            for (uint32_t i = 0; i < bytes; ++i) index |= static_cast<uint32_t>(m[at + 1 + i]) << (8 * i);
            ASSERT_EQ(index, u) << "item at " << at;
            at += 1 + bytes;
        }
        EXPECT_EQ(at, end);
    }
}

// Names given again at the same address are remembered by it: the module
// must be the same as when every name comes from characters of its own,
// also when the characters at that address change between tokens (a longer
// name, a shorter one, one the table cannot store) and in a second module.
TEST(BinaryWriterNameIndex, NamesAtOneAddressMatchNamesOfTheirOwn) {
    const std::vector<std::u16string> uses = {
        u"abc", u"abc", u"abcd", u"ab", u"abc", u"x\u0100y", u"abc", u"", u"abd", u"abcd",
        u"abc", u"b", u"line\nfeed", u"abc", u"ab", u"a",
    };
    const auto modules = [&](bool oneAddress) {
        aBinaryWriter w;
        std::vector<std::vector<uint8_t>> out;
        std::vector<std::string> refused;
        char16_t shared[32] = {};
        std::list<std::u16string> own;  // every name's characters kept apart
        for (int module = 0; module < 2; ++module) {
            w.BeginModule();
            for (size_t k = 0; k < uses.size(); ++k) {
                const std::u16string& name = uses[(k + static_cast<size_t>(module) * 3) % uses.size()];
                const char16_t* chars;
                if (oneAddress) {
                    std::copy(name.begin(), name.end(), shared);
                    shared[name.size()] = 0;
                    chars = shared;
                } else {
                    chars = own.emplace_back(name).c_str();
                }
                w.PutToken(k % 3 == 0 ? mivCreate::OPR_LABEL : mivCreate::CMD, mivValue(static_cast<const void*>(chars)));
            }
            refused.push_back(w.HasRefusedName() ? w.RefusedName().ToUtf8() : std::string("-"));
            w.EndModule();
            const qelRecordStream* s = w.GetOutput();
            out.emplace_back(s->GetBytes(), s->GetBytes() + s->GetLength());
        }
        return std::pair{out, refused};
    };
    const auto [shared, sharedRefused] = modules(true);
    const auto [apart, apartRefused] = modules(false);
    ASSERT_EQ(shared.size(), 2u);
    for (size_t m = 0; m < shared.size(); ++m) {
        EXPECT_EQ(shared[m], apart[m]) << "module " << m;
        EXPECT_EQ(sharedRefused[m], apartRefused[m]) << "module " << m;
    }
}

}  // namespace
