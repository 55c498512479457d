// The interpreter's bound names (mivInterpreter::FindNameEntry): after a
// name was found (and bound), every kind of change to the dictionary stack
// or its dictionaries, and the answer must still be what a full search of
// the stack gives, and the entry's current address.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// A dictionary stack of `levels` dictionaries whose level `bound` (0 =
// top) holds the name x (a lower level holds an older x too), each with
// filler names first: few (a direct search) or many (the name index), and
// with blocks of two entries, so a dictionary lies in several blocks.
struct Layout {
    int levels = 1;
    int bound = 0;
    int filler = 3;
    bool intOnTop = false;  // an INT above the dictionaries (no dictionary on that level)
};

std::u16string FillerName(int i) {
    return u"f" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
           std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
}

struct Fixture {
    mivInterpreter in;
    plat::String x{u"x"};
    plat::String other{u"other"};

    explicit Fixture(const Layout& layout) {
        mivDictStack& stack = in.GetDictStack();
        for (int level = layout.levels - 1; level >= 0; --level) {
            mivObject dict = Make(mivCreate::DICT, mivValue(2u));
            mivDictionary& d = *dict.GetDictionary();
            for (int i = 0; i < layout.filler; ++i) d.Add(FillerName(i), Int(-1));
            if (level == layout.bound) d.Add(u"x", Int(100 + level));
            if (level == layout.bound + 1) d.Add(u"x", Int(200 + level));  // hidden below
            d.Add(u"other", Int(300 + level));
            EXPECT_EQ(stack.Push(dict), mivRC::SUCCESS);
        }
        if (layout.intOnTop) {
            mivObject top = Int(7);
            EXPECT_EQ(stack.Push(top), mivRC::SUCCESS);
        }
    }
    // The dictionary of a level (0 = top), or null.
    mivDictionary* Dict(int level) {
        mivObject* object = in.GetDictStack().At(level);
        return object != nullptr && object->GetType() == mivType::DICT ? object->GetDictionary()
                                                                       : nullptr;
    }
    // The level of the topmost object that is a DICT (the count when none is).
    int TopDict() {
        const int count = in.GetDictStack().GetCount();
        for (int level = 0; level < count; ++level)
            if (in.GetDictStack().At(level)->GetType() == mivType::DICT) return level;
        return count;
    }
    // The dictionary holding the entry x now stands for.
    mivDictionary* Holder() { return in.GetDictStack().FindNthDictWith(u"x", 1); }
    // Its level, -1 for none.
    int HolderLevel() {
        int32_t depth = 0;
        in.GetDictStack().FindNthDictWith(u"x", 1, &depth);
        return depth - 1;
    }
};

// The bound answer equals the full search, for x and another name.
void ExpectAnswersAsSearched(Fixture& f, const std::string& where) {
    for (int round = 0; round < 2; ++round) {
        for (const plat::String* name : {&f.x, &f.other}) {
            mivDictEntry* bound = f.in.FindNameEntry(*name);
            mivDictEntry* searched = f.in.GetDictStack().FindDictEntry(name->View());
            EXPECT_EQ(bound, searched) << where << " (" << Narrow(name->View()) << ", round " << round
                                       << ")";
            if (bound != nullptr) {
                EXPECT_EQ(bound->name, *name) << where;
            }
        }
    }
}

// A bare entry appended at the end of a dictionary (no InvalidateIndex:
// appending is allowed without it).
void BareAppend(mivDictionary& d, const char16_t* name, int32_t value) {
    auto* entry = new (d.AppendNew()) mivDictEntry();
    entry->Set(name, Int(value));
}

// Replaces the object at a level of the dictionary stack in place (the
// stack's change count does not move).
void ReplaceInPlace(Fixture& f, int level, mivObject object) {
    mivObject* slot = f.in.GetDictStack().At(level);
    ASSERT_NE(slot, nullptr);
    *slot = std::move(object);
}

mivObject DictWith(const char16_t* name, int32_t value) {
    mivObject dict = Make(mivCreate::DICT, mivValue(2u));
    dict.GetDictionary()->Add(name, Int(value));
    return dict;
}

struct Change {
    const char* name;
    std::function<void(Fixture&)> apply;
};

// A change to the dictionary that holds the entry x stands for (none when
// no dictionary has x).
std::function<void(Fixture&)> OnHolder(std::function<void(mivDictionary&)> change) {
    return [change](Fixture& f) {
        if (mivDictionary* d = f.Holder()) change(*d);
    };
}
// A change to the topmost dictionary, when there is one.
std::function<void(Fixture&)> OnTopDict(std::function<void(mivDictionary&)> change) {
    return [change](Fixture& f) {
        for (int level = 0; level < f.in.GetDictStack().GetCount(); ++level)
            if (mivDictionary* d = f.Dict(level)) return change(*d);
    };
}
// A change that needs the level of that dictionary.
std::function<void(Fixture&)> AtHolderLevel(std::function<void(Fixture&, int)> change) {
    return [change](Fixture& f) {
        const int level = f.HolderLevel();
        if (level >= 0) change(f, level);
    };
}

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"nothing", [](Fixture&) {}},
        {"entry's value assigned", [](Fixture& f) {
             if (mivDictEntry* e = f.in.GetDictStack().FindDictEntry(u"x")) e->object = Int(9);
         }},
        // Entries added, removed, renamed or moved in the entry's dictionary.
        {"newer x added to its dictionary", OnHolder([](mivDictionary& d) { d.Add(u"x", Int(1)); })},
        {"other name added to its dictionary", OnHolder([](mivDictionary& d) { d.Add(u"y", Int(1)); })},
        {"newer x appended bare to its dictionary", OnHolder([](mivDictionary& d) { BareAppend(d, u"x", 2); })},
        {"other name appended bare to its dictionary", OnHolder([](mivDictionary& d) { BareAppend(d, u"y", 2); })},
        {"x removed", OnHolder([](mivDictionary& d) { d.RemoveAt(d.FindIndex(u"x", 1)); })},
        {"entry before x removed", OnHolder([](mivDictionary& d) { d.RemoveAt(0); })},
        {"x renamed", OnHolder([](mivDictionary& d) { d.RenameEntry(d.FindIndex(u"x", 1), u"gone"); })},
        {"another entry renamed to x", OnHolder([](mivDictionary& d) { d.RenameEntry(0, u"x"); })},
        {"x's name written bare, then InvalidateIndex", OnHolder([](mivDictionary& d) {
             d.EntryAt(d.FindIndex(u"x", 1))->Set(u"gone", Int(3));
             d.InvalidateIndex();
         })},
        {"entry inserted before x", OnHolder([](mivDictionary& d) { d.InsertAt(u"y", Int(4), 0); })},
        {"entries cleared", OnHolder([](mivDictionary& d) { d.RemoveAll(); })},
        {"entries sorted", OnHolder([](mivDictionary& d) { d.Sort(); })},
        {"blocks gathered (entries move)", OnHolder([](mivDictionary& d) { d.Compact(); })},
        {"x moved to the front bare, then InvalidateIndex", OnHolder([](mivDictionary& d) {
             d.SetCursor(d.FindIndex(u"x", 1));
             d.MoveFromCursor(0, 1);
             d.SetCursor(-1);
             d.InvalidateIndex();
         })},
        {"entries removed bare from x on", OnHolder([](mivDictionary& d) {
             qelRemoveRange(d, d.FindIndex(u"x", 1), -1);
         })},
        // Dictionaries above and below the entry's.
        {"x added to the top dictionary", OnTopDict([](mivDictionary& d) { d.Add(u"x", Int(5)); })},
        {"x appended bare to the top dictionary", OnTopDict([](mivDictionary& d) { BareAppend(d, u"x", 6); })},
        {"an entry of the top dictionary renamed to x", OnTopDict([](mivDictionary& d) { d.RenameEntry(0, u"x"); })},
        {"x added to the dictionary just above", AtHolderLevel([](Fixture& f, int level) {
             if (level > 0)
                 if (mivDictionary* d = f.Dict(level - 1)) d->Add(u"x", Int(7));
         })},
        {"x added to the bottom dictionary", [](Fixture& f) {
             if (mivDictionary* d = f.Dict(f.in.GetDictStack().GetCount() - 1)) d->Add(u"x", Int(8));
         }},
        {"the hidden older x removed", AtHolderLevel([](Fixture& f, int level) {
             if (mivDictionary* d = f.Dict(level + 1); d != nullptr && d->FindIndex(u"x", 1) >= 0)
                 d->RemoveAt(d->FindIndex(u"x", 1));
         })},
        // The dictionary stack through its own operations.
        {"dictionary with x pushed", [](Fixture& f) {
             mivObject d = DictWith(u"x", 10);
             ASSERT_EQ(f.in.GetDictStack().Push(d), mivRC::SUCCESS);
         }},
        {"dictionary without x pushed", [](Fixture& f) {
             mivObject d = DictWith(u"y", 11);
             ASSERT_EQ(f.in.GetDictStack().Push(d), mivRC::SUCCESS);
         }},
        {"top popped", [](Fixture& f) { ASSERT_EQ(f.in.GetDictStack().Drop(), mivRC::SUCCESS); }},
        {"top popped, another pushed", [](Fixture& f) {
             ASSERT_EQ(f.in.GetDictStack().Drop(), mivRC::SUCCESS);
             mivObject d = DictWith(u"x", 12);
             ASSERT_EQ(f.in.GetDictStack().Push(d), mivRC::SUCCESS);
         }},
        {"stack grown and cut back", [](Fixture& f) {
             mivDictStack& s = f.in.GetDictStack();
             const int32_t count = s.GetCount();
             for (int i = 0; i < 40; ++i) {
                 mivObject d = DictWith(u"y", i);
                 ASSERT_EQ(s.Push(d), mivRC::SUCCESS);
             }
             s.Truncate(s.GetCount() - count);
         }},
        {"top two swapped", [](Fixture& f) { ASSERT_EQ(f.in.GetDictStack().Swap(), mivRC::SUCCESS); }},
        {"all rolled by one", [](Fixture& f) {
             mivDictStack& s = f.in.GetDictStack();
             ASSERT_EQ(s.Roll(s.GetCount(), 1), mivRC::SUCCESS);
         }},
        {"top three rolled back", [](Fixture& f) {
             mivDictStack& s = f.in.GetDictStack();
             if (s.GetCount() >= 3) {
                 ASSERT_EQ(s.Roll(3, -1), mivRC::SUCCESS);
             }
         }},
        // Elements of the dictionary stack replaced in place.
        {"top replaced in place by a dictionary with x", [](Fixture& f) { ReplaceInPlace(f, 0, DictWith(u"x", 13)); }},
        {"top replaced in place by a dictionary without x", [](Fixture& f) { ReplaceInPlace(f, 0, DictWith(u"y", 14)); }},
        {"top replaced in place by an INT", [](Fixture& f) { ReplaceInPlace(f, 0, Int(15)); }},
        {"top replaced in place by NIL", [](Fixture& f) { ReplaceInPlace(f, 0, mivObject()); }},
        {"entry's level replaced in place by a dictionary with x", AtHolderLevel([](Fixture& f, int level) {
             ReplaceInPlace(f, level, DictWith(u"x", 16));
         })},
        {"entry's level replaced in place by a dictionary without x", AtHolderLevel([](Fixture& f, int level) {
             ReplaceInPlace(f, level, DictWith(u"y", 17));
         })},
        {"entry's level replaced in place by an INT", AtHolderLevel([](Fixture& f, int level) {
             ReplaceInPlace(f, level, Int(18));
         })},
        {"entry's level replaced in place by its own dictionary", AtHolderLevel([](Fixture& f, int level) {
             mivObject same;
             same = *f.in.GetDictStack().At(level);
             ReplaceInPlace(f, level, std::move(same));
         })},
        {"entry's level and the top exchanged in place", AtHolderLevel([](Fixture& f, int level) {
             mivDictStack& s = f.in.GetDictStack();
             mivObject held;
             held = *s.At(level);
             mivObject top;
             top = *s.At(0);
             ReplaceInPlace(f, level, std::move(top));
             ReplaceInPlace(f, 0, std::move(held));
         })},
        {"level just above replaced in place by a dictionary with x", AtHolderLevel([](Fixture& f, int level) {
             if (level > 0) ReplaceInPlace(f, level - 1, DictWith(u"x", 19));
         })},
        {"level below replaced in place by a dictionary with x", AtHolderLevel([](Fixture& f, int level) {
             if (level + 1 < f.in.GetDictStack().GetCount()) ReplaceInPlace(f, level + 1, DictWith(u"x", 20));
         })},
        // The entry's dictionary freed and another made, very likely at
        // the same address and with the same change count, in its place.
        {"entry's dictionary freed, a like one made in its place", AtHolderLevel([](Fixture& f, int level) {
             ReplaceInPlace(f, level, mivObject());  // the last reference goes
             mivObject again = Make(mivCreate::DICT, mivValue(2u));
             mivDictionary& d = *again.GetDictionary();
             for (int i = 0; i < 3; ++i) d.Add(FillerName(i), Int(-2));
             d.Add(u"x", Int(21));
             d.Add(u"other", Int(22));
             ReplaceInPlace(f, level, std::move(again));
         })},
        {"top dictionary freed, a like one with x made in its place", [](Fixture& f) {
             const int top = f.TopDict();
             if (top >= f.in.GetDictStack().GetCount()) return;
             ReplaceInPlace(f, top, mivObject());
             mivObject again = Make(mivCreate::DICT, mivValue(2u));
             mivDictionary& d = *again.GetDictionary();
             for (int i = 0; i < 3; ++i) d.Add(FillerName(i), Int(-2));
             d.Add(u"x", Int(23));
             ReplaceInPlace(f, top, std::move(again));
         }},
    };
    return changes;
}

TEST(MivNameBinding, AnswersAsSearchedAfterEveryChange) {
    std::vector<Layout> layouts;
    for (int bound = 0; bound <= 5; ++bound)
        for (int filler : {3, 12})
            for (bool intOnTop : {false, true}) layouts.push_back(Layout{bound + 2, bound, filler, intOnTop});
    for (const Layout& layout : layouts) {
        for (const Change& change : Changes()) {
            const std::string where = std::string(change.name) + ", bound at " +
                                      std::to_string(layout.bound) + " of " +
                                      std::to_string(layout.levels) + ", filler " +
                                      std::to_string(layout.filler) +
                                      (layout.intOnTop ? ", INT on top" : "");
            Fixture f(layout);
            ExpectAnswersAsSearched(f, where + " (before)");
            change.apply(f);
            ExpectAnswersAsSearched(f, where);
            // A second change after the answer was bound again.
            change.apply(f);
            ExpectAnswersAsSearched(f, where + " (twice)");
        }
    }
}

// Every pair of changes in turn, for a name bound on the top level and one
// level down.
TEST(MivNameBinding, AnswersAsSearchedAfterPairsOfChanges) {
    for (int bound : {0, 1}) {
        for (const Change& first : Changes()) {
            for (const Change& second : Changes()) {
                const std::string where = std::string(first.name) + " then " + second.name +
                                          ", bound at " + std::to_string(bound);
                Fixture f(Layout{3, bound, 3, false});
                ExpectAnswersAsSearched(f, where + " (before)");
                first.apply(f);
                ExpectAnswersAsSearched(f, where + " (first)");
                second.apply(f);
                ExpectAnswersAsSearched(f, where);
            }
        }
    }
}

// A dictionary made where a freed one was is not taken for it, even with the
// same entries and change count.
TEST(MivNameBinding, ADictionaryMadeWhereAFreedOneWas) {
    mivInterpreter in;
    plat::String x(u"x");
    int sameAddress = 0;
    for (int round = 0; round < 20; ++round) {
        mivObject first = Dict();
        first.GetDictionary()->Add(u"x", Int(1));
        const mivDictionary* firstAddress = first.GetDictionary();
        const uint64_t firstChanges = first.GetDictionary()->GetChangeCount();
        ASSERT_EQ(in.GetDictStack().Push(first), mivRC::SUCCESS);
        mivDictEntry* before = in.FindNameEntry(x);
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(before->object.GetInt(), 1);
        *in.GetDictStack().Top() = mivObject();  // frees the dictionary
        mivObject second = Dict();
        second.GetDictionary()->Add(u"x", Int(2));
        if (second.GetDictionary() == firstAddress &&
            second.GetDictionary()->GetChangeCount() == firstChanges)
            ++sameAddress;
        *in.GetDictStack().Top() = std::move(second);
        mivDictEntry* after = in.FindNameEntry(x);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->object.GetInt(), 2);
        EXPECT_EQ(after, in.GetDictStack().FindDictEntry(u"x"));
        in.GetDictStack().Truncate(1);
    }
    // Not a condition of the answer, but of the case being the one meant.
    RecordProperty("same address rounds", sameAddress);
}

// Many names in turn, more than the cache has slots: each finds its own
// entry (names sharing a slot take it over from each other).
TEST(MivNameBinding, MoreNamesThanSlots) {
    mivInterpreter in;
    std::vector<plat::String> names;
    for (int i = 0; i < 300; ++i) {
        names.emplace_back(FillerName(i));
        Define(in, names.back().c_str(), Int(i));
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i) {
            mivDictEntry* e = in.FindNameEntry(names[static_cast<size_t>(i)]);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->object.GetInt(), i);
        }
    }
}

// Names whose texts live on turned out of their cache slots by many other
// names looked up (more than the cache has slots), and kept apart with
// their hashes and bindings: x is turned out while bound, the change is
// made while it is out (or before), and its answer when it is met again
// must still be the full search's, on every layout and after every change
// of the table above; its key must be the one made from its text.
struct TurnedOut {
    std::vector<plat::String> others;
    TurnedOut() {
        for (int i = 0; i < 1200; ++i) others.emplace_back(u"turn" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                          std::u16string(1, static_cast<char16_t>(u'a' + i / 26 % 26)) +
                                                          std::u16string(1, static_cast<char16_t>(u'a' + i / 676)));
    }
    // Every other name looked up (none is defined): x leaves its slot.
    void Apply(mivInterpreter& in) const {
        for (const plat::String& other : others) EXPECT_EQ(in.FindNameEntry(other), nullptr);
    }
};

void ExpectKeyOfText(Fixture& f, const std::string& where) {
    for (const plat::String* name : {&f.x, &f.other}) {
        const mivNameKey made(name->View());
        const mivNameKey& key = f.in.NameKeyOf(*name);
        EXPECT_EQ(key.sum, made.sum) << where;
        EXPECT_EQ(key.mix, made.mix) << where;
        EXPECT_EQ(key.text, made.text) << where;
    }
}

TEST(MivNameBinding, AnswersAsSearchedWhenMetAgainAfterBeingTurnedOut) {
    const TurnedOut turnOut;
    std::vector<Layout> layouts;
    for (int bound = 0; bound <= 4; ++bound)
        for (bool intOnTop : {false, true}) layouts.push_back(Layout{bound + 2, bound, bound == 1 ? 12 : 3, intOnTop});
    for (const Layout& layout : layouts) {
        for (const Change& change : Changes()) {
            const std::string where = std::string(change.name) + ", bound at " + std::to_string(layout.bound) +
                                      " of " + std::to_string(layout.levels) + ", filler " +
                                      std::to_string(layout.filler) + (layout.intOnTop ? ", INT on top" : "");
            // Turned out after the change; then, bound again, turned out
            // before the change is made a second time.
            Fixture f(layout);
            ExpectAnswersAsSearched(f, where + " (before)");
            change.apply(f);
            turnOut.Apply(f.in);
            ExpectAnswersAsSearched(f, where + " (turned out after the change)");
            ExpectKeyOfText(f, where);
            turnOut.Apply(f.in);
            change.apply(f);
            ExpectAnswersAsSearched(f, where + " (turned out before the change)");
            ExpectKeyOfText(f, where + " (twice)");
        }
    }
}

// Names turned out of their slots are kept with their texts only while
// short: a long name the script lets go of is freed then, not held on to by
// the kept names; the answers are the search's at every length.
TEST(MivNameBinding, LongNamesTurnedOutAreNotHeldOnTo) {
    const TurnedOut turnOut;
    for (int length : {1, 8, 63, 64, 65, 300, 5000}) {
        mivInterpreter in;
        const plat::String name(std::u16string(static_cast<size_t>(length), u'q'));
        Define(in, name.c_str(), Int(length));
        // (The kept names are made after many turn-outs: made first.)
        turnOut.Apply(in);
        for (int round = 0; round < 3; ++round) {
            mivDictEntry* entry = in.FindNameEntry(name);
            ASSERT_NE(entry, nullptr) << length;
            EXPECT_EQ(entry->object.GetInt(), length);
            EXPECT_EQ(entry, in.GetDictStack().FindDictEntry(name.View())) << length;
            turnOut.Apply(in);
            if (length > 64) {
                EXPECT_EQ(name.RefCount(), 1u) << "length " << length << ", round " << round;
            }
        }
    }
}

// Names turned out and met again while their entries are redefined, their
// dictionaries pushed and taken off: many names, each looked up in turn
// (so that each is turned out before it is met again), against the search.
TEST(MivNameBinding, ManyNamesMetInTurnAcrossChanges) {
    mivInterpreter in;
    std::vector<plat::String> names;
    for (int i = 0; i < 900; ++i) {
        names.emplace_back(u"m" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                           std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
        Define(in, names.back().c_str(), Int(i));
    }
    mivDictStack& stack = in.GetDictStack();
    const auto check = [&](const std::string& where) {
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < names.size(); i += 1) {
                mivDictEntry* bound = in.FindNameEntry(names[i]);
                ASSERT_EQ(bound, stack.FindDictEntry(names[i].View())) << where << ", name " << i;
            }
    };
    check("defined");
    // Newer entries of every third name.
    for (size_t i = 0; i < names.size(); i += 3) Define(in, names[i].c_str(), Int(-1));
    check("every third redefined");
    // A dictionary pushed with its own entries of every fifth name.
    mivObject over = Dict();
    for (size_t i = 0; i < names.size(); i += 5) over.GetDictionary()->Add(names[i].View(), Int(-2));
    ASSERT_EQ(stack.Push(over), mivRC::SUCCESS);
    check("a dictionary pushed over them");
    // Its entries renamed and removed while it is on top.
    mivDictionary& top = *stack.Top()->GetDictionary();
    top.RenameEntry(0, u"gone");
    top.RemoveAt(1);
    check("entries of the top renamed and removed");
    // Taken off, pushed again, an empty one pushed over it.
    mivObject taken;
    ASSERT_EQ(stack.Pop(taken), mivRC::SUCCESS);
    check("the dictionary taken off");
    ASSERT_EQ(stack.Push(taken), mivRC::SUCCESS);
    mivObject empty = Dict();
    ASSERT_EQ(stack.Push(empty), mivRC::SUCCESS);
    check("pushed again under an empty one");
    // The bottom dictionary's entries removed from the end.
    ASSERT_EQ(stack.Drop(), mivRC::SUCCESS);
    ASSERT_EQ(stack.Drop(), mivRC::SUCCESS);
    mivDictionary& bottom = *stack.Top()->GetDictionary();
    for (int i = 0; i < 100; ++i) bottom.RemoveAt(bottom.GetCount() - 1);
    check("entries removed from the bottom");
    // Names let go by everything but the cache, and new names made (their
    // texts may take the freed places).
    for (size_t i = 0; i < names.size(); i += 2) names[i] = plat::String(u"fresh" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                                                           std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
    for (size_t i = 0; i < names.size(); i += 4) Define(in, names[i].c_str(), Int(static_cast<int32_t>(i)));
    check("names made anew");
}

// A dictionary stack kept in several blocks (the bare chunked-array
// operations can leave it so): names found below the top are still right.
TEST(MivNameBinding, ChunkedDictionaryStack) {
    mivInterpreter in;
    mivDictStack& stack = in.GetDictStack();
    plat::String x(u"x");
    mivObject bottom = DictWith(u"x", 1);
    ASSERT_EQ(stack.Push(bottom), mivRC::SUCCESS);
    // A second block linked behind the first.
    mivDictStack extra;
    mivObject upper = DictWith(u"y", 2);
    ASSERT_EQ(extra.Push(upper), mivRC::SUCCESS);
    stack.AppendArray(extra, true);
    ASSERT_EQ(stack.GetCount(), 2);
    for (int round = 0; round < 2; ++round) {
        mivDictEntry* e = in.FindNameEntry(x);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->object.GetInt(), 1);
    }
    stack.Top()->GetDictionary()->Add(u"x", Int(3));
    mivDictEntry* e = in.FindNameEntry(x);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->object.GetInt(), 3);
}

}  // namespace
