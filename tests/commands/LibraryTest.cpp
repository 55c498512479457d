// Custom-command libraries: loading and freeing (commands 163, 164), the
// invoker, the library API object and the parameter objects.
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/CommandTestSupport.h"
#include "commands/FileCommands.h"
#include "engine/Translator.h"
#include "tests/TempDir.h"
#include "commands/LibraryApi.h"
#include "commands/LibraryInvoker.h"
#include "commands/Params.h"
#include "engine/Dictionary.h"
#include "foundation/Memory.h"
#include "foundation/TextBuffer.h"
#include "include/xmiv/mivlib.h"

#include <dlfcn.h>

namespace {

using namespace cmdtest;

// Tests custom-command libraries from three sides: loading and freeing them through commands 163
// and 164 and running their commands, the library API object's operations called directly, and the
// parameter objects (string, sequence, dictionary, MEM and any) that those operations hand out.
// LibraryTest finds the test library through an environment variable or a build define and skips
// every test when it is absent; its Load pushes a file and a parameter text, runs 163 and unpacks
// the results. ApiTest takes the version-1 API object from the interpreter's slot table and points
// it at the fixture's interpreter before any operation runs. ParamTest deletes whatever holders a
// test leaves set, and LibraryRunTest adds a translator and a "main" dictionary so the library can
// run script text.
constexpr uint32_t kLoad = 163;
constexpr uint32_t kFree = 164;

// The test library's file, or empty when it was not built.
std::string TestLibraryPath() {
    // The environment variable wins over the build define; an empty result makes SetUp skip the
    // test.
    if (const char* env = std::getenv("XMIV_TESTLIB")) return env;
#ifdef XMIV_TESTLIB
    return XMIV_TESTLIB;
#else
    return {};
#endif
}

// A library command code has the top bit set, the slot in bits 24 to 30 and the ordinal below; for
// example, slot 1 with ordinal 3 gives 0x81000003.
uint32_t CodeOf(int32_t slot, uint32_t ordinal) {
    return 0x80000000u | (static_cast<uint32_t>(slot) << 24) | ordinal;
}

class LibraryTest : public CommandTest {
protected:
    // The library must exist and be readable, or the test is skipped before it can fail on a
    // missing file.
    void SetUp() override {
        path = TestLibraryPath();
        if (path.empty() || access(path.c_str(), R_OK) != 0)
            GTEST_SKIP() << "the test library was not built";
    }

    // The slot seen in these tests is 1 or more for a newly loaded library, 0 when the file was
    // already loaded, -1 when it could not be loaded, -2 when the table is full and -3 when its
    // interface is too new.
    struct Loaded {
        mivResult rc = 0;
        int32_t slot = 0;
        std::vector<std::u16string> names;
        std::vector<uint32_t> codes;
        std::vector<int32_t> ordinals;
    };

    // Runs command 163 with the file and the parameter text.
    Loaded Load(const std::string& file, std::u16string_view words) {
        Loaded out;
        Push(Str(plat::String::FromUtf8(file).View()), Str(words));
        out.rc = Run(kLoad);
        if (out.rc != mivRC::SUCCESS) return out;
        out.slot = PopInt();
        mivObject names = PopTyped(mivType::SEQ);
        for (int32_t i = 0; i < names.GetSequence()->GetCount(); ++i)
            out.names.emplace_back(names.GetSequence()->At(i)->GetString().View());
        mivObject codes = PopTyped(mivType::SEQ);
        for (int32_t i = 0; i < codes.GetSequence()->GetCount(); ++i) {
            const mivObject* e = codes.GetSequence()->At(i);
            EXPECT_EQ(e->GetType(), mivType::EXE);
            EXPECT_EQ(e->GetAction(), mivAction::EXINTR);
            out.codes.push_back(e->GetUInt());
        }
        out.ordinals = PopIntSeq();
        return out;
    }
    Loaded Load(std::u16string_view words) { return Load(path, words); }

    mivLibrarySlotTable& Slots() { return interpreter.GetLibrarySlots(); }

    std::string path;
};

TEST_F(LibraryTest, LoadMapsNamesAndDropsRepeatedNames) {
    // An empty parameter text loads the library with its default mapping.
    Loaded l = Load(u"");
    ASSERT_EQ(l.rc, mivRC::SUCCESS);
    ASSERT_GE(l.slot, 1);
    // A depth of zero shows Load popped everything the command left.
    EXPECT_EQ(Depth(), 0);
    // "Dup" is mapped to 3 and again to 5: the first wins.
    const std::vector<std::u16string> names = {u"PushSum", u"Fail",   u"Dup",
                                               u"Words",   u"ApiIsNull", u"Params", u"Missing"};
    EXPECT_EQ(l.names, names);
    // Ordinal 5 is absent because the second mapping of "Dup" was dropped, so the three lists stay
    // parallel: entry i of each describes one command.
    EXPECT_EQ(l.ordinals, (std::vector<int32_t>{1, 2, 3, 4, 6, 7, 9}));
    ASSERT_EQ(l.codes.size(), 7u);
    // Index 2 is "Dup", kept with its first ordinal 3.
    EXPECT_EQ(l.codes[2], CodeOf(l.slot, 3));
    EXPECT_NE(Slots().handles[l.slot], nullptr);
    EXPECT_EQ(Slots().versions[l.slot], 1u);

    // Running a command works on the interpreter's stacks.
    Push(Int(40), Int(2));
    EXPECT_EQ(Run(l.codes[0]), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 42);
    // While a library command runs, the API object points at the interpreter that runs it.
    EXPECT_EQ(Slots().api.interpreter, static_cast<void*>(static_cast<mivInterpreter*>(&interpreter)));

    // A string parameter made, filled and pushed by the library.
    Push(Str(u"hi"));
    // Index 5 is "Params".
    EXPECT_EQ(Run(l.codes[5]), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"hi!");
}

TEST_F(LibraryTest, ParameterWordsAreCutAtBlanks) {
    struct Case {
        std::u16string_view text;
        std::vector<std::u16string> words;
    } cases[] = {
        {u"", {}},
        {u"    ", {}},
        {u"a  b", {u"a", u"b"}},
        {u"  one two   three ", {u"one", u"two", u"three"}},
    };
    for (const Case& c : cases) {
        Loaded l = Load(c.text);
        ASSERT_EQ(l.rc, mivRC::SUCCESS);
        // Index 3 is "Words": it pushes each word of the load's parameter text in order, then
        // their count.
        ASSERT_EQ(Run(l.codes[3]), mivRC::SUCCESS);
        const int32_t count = PopInt();
        ASSERT_EQ(count, static_cast<int32_t>(c.words.size()));
        // The last word lies on top of the stack, so the words are popped from the back.
        for (int32_t i = count - 1; i >= 0; --i) EXPECT_EQ(PopStr(), c.words[i]);
    }
}

TEST_F(LibraryTest, SecondLoadSharesTheSlotAndOneFreeUnloads) {
    Loaded first = Load(u"");
    ASSERT_EQ(first.rc, mivRC::SUCCESS);
    // The second load of the same file reports slot 0 and hands back the first load's codes,
    // whatever its parameter text.
    Loaded second = Load(u"x");
    ASSERT_EQ(second.rc, mivRC::SUCCESS);
    EXPECT_EQ(second.slot, 0);
    EXPECT_EQ(second.codes, first.codes);
    int taken = 0;
    // Slot 0 is never counted, as every scan of the table here starts at 1.
    for (int s = 1; s < mivLibrarySlotTable::kSlots; ++s) taken += Slots().handles[s] != nullptr;
    EXPECT_EQ(taken, 1);

    Push(Int(first.slot));
    EXPECT_EQ(Run(kFree), mivRC::SUCCESS);
    EXPECT_EQ(Slots().handles[first.slot], nullptr);
    // After the free, a code that names the emptied slot finds no library.
    EXPECT_EQ(Run(first.codes[2]), mivRC::NO_LOADED_LIB);
    // The library is really gone: loading it again gives a new slot.
    Loaded third = Load(u"");
    // The freed slot is free again, so the new load gets the same number.
    EXPECT_EQ(third.slot, first.slot);
}

TEST_F(LibraryTest, UnexportedOrdinalsGiveNoLibAccess) {
    Loaded l = Load(u"");
    ASSERT_EQ(l.rc, mivRC::SUCCESS);
    // "Missing" is in the mapping, but ordinal 9 is not found in the library, so the run is
    // refused.
    EXPECT_EQ(Run(l.codes[6]), mivRC::NO_LIB_ACCESS);      // "Missing", ordinal 9
    EXPECT_EQ(Run(CodeOf(l.slot, 0)), mivRC::NO_LIB_ACCESS);
    EXPECT_EQ(Run(CodeOf(l.slot, 70000)), mivRC::NO_LIB_ACCESS);  // beyond 65535
    // Picks a slot other than the one in use, so no library is found there.
    EXPECT_EQ(Run(CodeOf(l.slot == 1 ? 2 : 1, 1)), mivRC::NO_LOADED_LIB);
}

TEST_F(LibraryTest, LiberrRunsTheErrorHookWithTheOrdinal) {
    Loaded l = Load(u"");
    ASSERT_EQ(l.rc, mivRC::SUCCESS);
    // Without a hook LIBERR travels on.
    EXPECT_EQ(Run(l.codes[1]), mivRC::LIBERR);
    EXPECT_EQ(Depth(), 0);

    // The hook: a procedure that leaves what it found (the ordinal) and a
    // marker.
    mivDictionary& dict = PushDict(u"");
    mivObject hook = Proc(Int(77));
    dict.Add(kMivLibraryErrorHook, hook);
    EXPECT_EQ(Run(l.codes[1]), mivRC::SUCCESS);
    // The ordinal is pushed before the hook runs, so the hook's 77 lies above it.
    EXPECT_EQ(PopInt(), 77);
    EXPECT_EQ(PopInt(), 2);  // the ordinal of "Fail"
}

TEST_F(LibraryTest, InterfaceVersions) {
    // Newer than 1: refused with -3, nothing kept, result 0.
    Loaded newer = Load(u"version=2");
    ASSERT_EQ(newer.rc, mivRC::SUCCESS);
    // The load itself succeeds; only the slot shows the refusal.
    EXPECT_EQ(newer.slot, -3);
    EXPECT_TRUE(newer.names.empty());
    EXPECT_TRUE(newer.codes.empty());
    for (int s = 1; s < mivLibrarySlotTable::kSlots; ++s) EXPECT_EQ(Slots().handles[s], nullptr);

    // Version 0: loaded, its commands get no API object.
    Loaded old = Load(u"version=0");
    ASSERT_EQ(old.rc, mivRC::SUCCESS);
    ASSERT_GE(old.slot, 1);
    // Index 4 is "ApiIsNull"; its result code is compared as a whole value.
    EXPECT_EQ(Run(old.codes[4]), 0x00030999u);
}

TEST_F(LibraryTest, NarrowLibraryIsRefusedWithAMessage) {
    Loaded l = Load(u"narrow");
    // This refusal is a command error, unlike the negative slots, and a message box reports it.
    EXPECT_EQ(l.rc, mivRC::GENERAL_ERR);
    ASSERT_FALSE(messageBoxes.Boxes().empty());
    const auto& box = messageBoxes.Boxes().front();
    EXPECT_EQ(box.style, 0x42010u);
    const std::u16string text(box.text.View());
    // rfind with start 0 matches only at the front, so this checks that the text begins with the
    // quoted words.
    EXPECT_EQ(text.rfind(u"mivGetCCMapping() in '", 0), 0u);
    EXPECT_NE(text.find(u"' must be compiled with wide character (Unicode) strings."), std::u16string::npos);
    for (int s = 1; s < mivLibrarySlotTable::kSlots; ++s) EXPECT_EQ(Slots().handles[s], nullptr);
}

TEST_F(LibraryTest, LoadFailures) {
    // A file that cannot be loaded: -1, empty sequences, result 0.
    Loaded missing = Load("/nonexistent/xmiv-no-such-library.so", u"");
    ASSERT_EQ(missing.rc, mivRC::SUCCESS);
    EXPECT_EQ(missing.slot, -1);
    EXPECT_TRUE(missing.names.empty());

    // A shared object without the mapping function.
    Loaded notLib = Load("libm.so.6", u"");
    // A shared object without mivGetCCMapping fails the command and leaves no results on the
    // stack.
    EXPECT_EQ(notLib.rc, mivRC::NOT_LIB);
    EXPECT_EQ(Depth(), 0);

    // "none": the mapping stores nothing, the library has no commands.
    Loaded none = Load(u"none");
    ASSERT_EQ(none.rc, mivRC::SUCCESS);
    EXPECT_GE(none.slot, 1);
    EXPECT_TRUE(none.names.empty());

    // Wrong stack contents.
    EXPECT_EQ(Run(kLoad), mivRC::EMPTY_STACK);
    Push(Str(u"lib"), Int(1));
    // The top object is the INT where the parameter text (a STR) is expected.
    EXPECT_EQ(Run(kLoad), mivRC::BAD_OBJ_TYPE);
    // Of the two objects pushed before, only the file name's STR is left, so the file name is now
    // missing.
    EXPECT_EQ(Run(kLoad), mivRC::EMPTY_STACK);  // the file name was left; now one STR pops
    // The parameter text is a STR, but the file name under it is an INT.
    Push(Int(1), Str(u""));
    EXPECT_EQ(Run(kLoad), mivRC::BAD_OBJ_TYPE);
}

TEST_F(LibraryTest, LoadFailuresLeaveTheLoadersReasonForScripts) {
    xmivtest::TempDir temp;
    ASSERT_TRUE(temp.Made());
    temp.Put("text.so", "this is no shared object\n");
    struct Case {
        const char* name;
        std::string file;
        const char16_t* words;
        mivResult rc;
        int32_t slot;  // when rc is SUCCESS
        std::u16string reason;  // a part of the text left for scripts
    } cases[] = {
        {"missing file", "/nonexistent/xmiv-no-such-library.so", u"", mivRC::SUCCESS, -1,
         u"No such file or directory"},
        {"not a shared object", temp.Native("text.so"), u"", mivRC::SUCCESS, -1, u"text.so"},
        {"unresolved symbol", XMIV_TESTLIB_UNRESOLVED, u"", mivRC::SUCCESS, -1,
         u"undefined symbol: xmivTestSymbolNobodyDefines"},
        {"no mapping function", "libm.so.6", u"", mivRC::NOT_LIB, 0,
         u"undefined symbol: mivGetCCMapping"},
        {"interface too new", path, u"version=7", mivRC::SUCCESS, -3,
         u"interface version 7 is not supported (at most 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stale value is set before each load, so a match can only come from that load's own
        // text.
        mivLastFileErrorText = u"left over";
        Loaded l = Load(c.file, c.words);
        ASSERT_EQ(l.rc, c.rc);
        if (c.rc == mivRC::SUCCESS) {
            EXPECT_EQ(l.slot, c.slot);
        }
        const std::u16string text(mivLastFileErrorText.View());
        // On a mismatch the text is printed as UTF-8.
        EXPECT_NE(text.find(c.reason), std::u16string::npos) << plat::String(text).ToUtf8();
    }
    // The "not a shared object" text is the loader's, not only the name.
    mivLastFileErrorText.Empty();
    Load(temp.Native("text.so"), u"");
    // A text longer than the path shows the loader added words of its own to the file name.
    EXPECT_GT(mivLastFileErrorText.GetLength(), static_cast<int32_t>(temp.Native("text.so").size()));
    // A load that works empties it.
    mivLastFileErrorText = u"left over";
    Loaded good = Load(u"");
    ASSERT_EQ(good.rc, mivRC::SUCCESS);
    EXPECT_GE(good.slot, 1);
    EXPECT_TRUE(mivLastFileErrorText.IsEmpty());
}

TEST_F(LibraryTest, FullTableRefusesTheLibrary) {
    // Every slot from 1 on is taken with a handle to the program itself, so no slot is left for
    // the test library.
    for (int s = 1; s < mivLibrarySlotTable::kSlots; ++s) Slots().handles[s] = dlopen(nullptr, RTLD_NOW);
    Loaded l = Load(u"");
    ASSERT_EQ(l.rc, mivRC::SUCCESS);
    EXPECT_EQ(l.slot, -2);
    EXPECT_TRUE(l.names.empty());
    // With RTLD_NOLOAD, dlopen returns null when the library is not resident, so the refused
    // library was closed again.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);  // not left loaded
}

TEST_F(CommandTest, FreeLibraryPassesOverBadSlots) {
    // Slot 0, slot 128, slot -1 and an empty slot 5 are all passed over with success.
    for (int32_t slot : {0, 128, -1, 5}) {
        Push(Int(slot));
        EXPECT_EQ(Run(kFree), mivRC::SUCCESS) << slot;
    }
    EXPECT_EQ(Run(kFree), mivRC::EMPTY_STACK);
    Push(Str(u"1"));
    // A STR is not taken as a slot, even when its text is a number.
    EXPECT_EQ(Run(kFree), mivRC::BAD_OBJ_TYPE);
}

// ---------------------------------------------------------------------------
// The API object
// ---------------------------------------------------------------------------

class ApiTest : public CommandTest {
protected:
    // The API object is the slot table's own; it gets the interpreter only here, as a load does
    // before a command runs.
    ApiTest() {
        api = mivLibraryApiForVersion(1, interpreter.GetLibrarySlots());
        api->interpreter = static_cast<mivInterpreter*>(&interpreter);
        ops = api->ops;
    }
    mivLibraryApi* api = nullptr;
    const mivLibraryApiOps* ops = nullptr;
};

TEST_F(ApiTest, ForVersionAndApiForLibrary) {
    mivLibrarySlotTable& slots = interpreter.GetLibrarySlots();
    // Only version 1 has an API object, and it is the one stored in the slot table.
    EXPECT_EQ(mivLibraryApiForVersion(1, slots), &slots.api);
    EXPECT_EQ(slots.api.version, 1);
    for (int32_t v : {0, 2, -1}) EXPECT_EQ(mivLibraryApiForVersion(v, slots), nullptr);
    // Without a module, the version argument decides: 1 gets the object, any other value gets
    // null.
    EXPECT_EQ(ops->ApiForLibrary(api, nullptr, 1), api);
    for (int32_t v : {2, 0, -1}) EXPECT_EQ(ops->ApiForLibrary(api, nullptr, v), nullptr);
    // A module without the mapping function: version 0.
    void* self = dlopen(nullptr, RTLD_NOW);
    EXPECT_EQ(ops->ApiForLibrary(api, self, 1), nullptr);
    dlclose(self);
}

TEST_F(ApiTest, CountToMarkAndDropObjects) {
    mivObject mark;
    mark.SetMark(3);
    Push(std::move(mark));
    // CountToMark counts the objects above a mark with the given value: none yet, one after a
    // push, and none when no mark has value 4.
    EXPECT_EQ(ops->CountToMark(api, 3), 0);
    Push(Int(1));
    EXPECT_EQ(ops->CountToMark(api, 3), 1);
    EXPECT_EQ(ops->CountToMark(api, 4), 0);

    EXPECT_EQ(ops->DropObjects(api, 0), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 2);
    // A count above the depth drops all objects and still succeeds; an empty stack fails even for
    // one, and a negative count does nothing.
    EXPECT_EQ(ops->DropObjects(api, 5), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(ops->DropObjects(api, 1), mivRC::EMPTY_STACK);
    EXPECT_EQ(ops->DropObjects(api, -4), mivRC::SUCCESS);
}

TEST_F(ApiTest, StackCountOnTheDictionaryStack) {
    PushDict(u"a");
    PushDict(u"b");
    PushDict(u"c");
    PushDict(u"d");
    // With four dictionaries, a first argument of 0 or 2 only gives the count, whatever the
    // second; a first argument of 1 removes the dictionary at the given depth and gives 0.
    EXPECT_EQ(ops->StackCount(api, 0, 1), 4);
    EXPECT_EQ(ops->StackCount(api, 2, 0), 4);
    EXPECT_EQ(ops->StackCount(api, 2, 5), 4);
    EXPECT_EQ(ops->StackCount(api, 1, 1), 0);  // pops "d"
    EXPECT_EQ(ops->StackCount(api, 0, 0), 3);
    // Remove "b" (depth 2) only: "c" stays on top of "a".
    EXPECT_EQ(ops->StackCount(api, 1, 2), 0);
    mivDictStack& dicts = interpreter.GetDictStack();
    ASSERT_EQ(dicts.GetCount(), 2);
    EXPECT_EQ(dicts.At(0)->GetDictionary()->name, u"c");
    EXPECT_EQ(dicts.At(1)->GetDictionary()->name, u"a");
}

TEST_F(ApiTest, PopsCheckTypesAndFillHolders) {
    int32_t value = 0;
    Push(Str(u"x"));
    // A pop with the wrong type fails but still takes the object away.
    EXPECT_EQ(ops->PopInt(api, &value, MIVLIB_INT), mivRC::BAD_OBJ_TYPE);
    EXPECT_EQ(Depth(), 0);  // the STR is gone
    Push(Int(5));
    mivSeqParam* seq = nullptr;
    // Asking PopSeq for an INT type code is refused before the stack is touched, so the INT stays.
    EXPECT_EQ(ops->PopSeq(api, &seq, MIVLIB_INT), mivRC::GENERAL_ERR);
    EXPECT_EQ(Depth(), 1);
    // Only the low byte of the type code is compared, so MIVLIB_INT plus 0x100 still matches.
    EXPECT_EQ(ops->PopInt(api, &value, MIVLIB_INT + 0x100), mivRC::SUCCESS);  // low byte counts
    EXPECT_EQ(value, 5);
    EXPECT_EQ(ops->PopInt(api, &value, MIVLIB_INT), mivRC::EMPTY_STACK);

    uint8_t type = 0;
    EXPECT_EQ(ops->TopType(api, &type), mivRC::EMPTY_STACK);
    Push(IntSeq({1, 2}));
    EXPECT_EQ(ops->TopType(api, &type), mivRC::SUCCESS);
    EXPECT_EQ(type, MIVLIB_SEQ);
    EXPECT_EQ(ops->PopSeq(api, &seq, MIVLIB_SEQ), mivRC::SUCCESS);
    ASSERT_NE(seq, nullptr);
    // A sequence parameter from a pop carries interface version 1 and its own operation table.
    EXPECT_EQ(seq->version, 1);
    EXPECT_EQ(seq->ops->GetCount(seq), 2);
    ops->DeleteSeq(api, &seq);
    // Deleting empties the holder, so a second delete does nothing.
    EXPECT_EQ(seq, nullptr);
    ops->DeleteSeq(api, &seq);  // nothing
}

TEST_F(ApiTest, PushIntRules) {
    struct Case {
        int32_t value;
        int32_t type;
        uint8_t pushedType;
        int32_t pushed;
    } cases[] = {
        {9, MIVLIB_MARK, mivType::MARK, 7},  {-3, MIVLIB_MARK, mivType::MARK, 0},
        {42, MIVLIB_NULL, mivType::NUL, 0},  {-8, MIVLIB_INT, mivType::INT, -8},
        {static_cast<int32_t>(0x80000001u), MIVLIB_EXE, mivType::EXE, static_cast<int32_t>(0x80000001u)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ops->PushInt(api, c.value, c.type), mivRC::SUCCESS);
        mivObject o = PopTyped(c.pushedType);
        EXPECT_EQ(o.GetInt(), c.pushed);
        if (c.pushedType == mivType::EXE) {
            EXPECT_EQ(o.GetAction(), mivAction::EXINTR);
        }
    }
    // A type that is not a number type is refused and nothing is pushed.
    EXPECT_EQ(ops->PushInt(api, 1, MIVLIB_STR), mivRC::GENERAL_ERR);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(ApiTest, PushStringAndSequences) {
    EXPECT_EQ(ops->PushString(api, u"abc", MIVLIB_CMD), mivRC::SUCCESS);
    EXPECT_EQ(PopTyped(mivType::CMD).GetString(), u"abc");
    const char16_t lone[] = {u'a', 0xD800, 0};
    // A lone high surrogate makes the text invalid.
    EXPECT_EQ(ops->PushString(api, lone, MIVLIB_STR), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(ops->PushString(api, nullptr, MIVLIB_OPR), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(ops->PushString(api, u"x", MIVLIB_INT), mivRC::GENERAL_ERR);
    // A null text is refused for an OPR, but for a STR it pushes an empty string.
    EXPECT_EQ(ops->PushString(api, nullptr, MIVLIB_STR), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"");
    EXPECT_EQ(Depth(), 0);

    // A null sequence pushes an empty PROC with action EXMEBS, or an empty SEQ.
    EXPECT_EQ(ops->PushSeq(api, nullptr, MIVLIB_PROC), mivRC::SUCCESS);
    mivObject proc = PopTyped(mivType::PROC);
    EXPECT_EQ(proc.GetAction(), mivAction::EXMEBS);
    EXPECT_EQ(proc.GetSequence()->GetCount(), 0);
    EXPECT_EQ(ops->PushSeq(api, nullptr, MIVLIB_SEQ), mivRC::SUCCESS);
    PopTyped(mivType::SEQ);
    // PushAny has no type to go on, so a null parameter is refused.
    EXPECT_EQ(ops->PushAny(api, nullptr), mivRC::GENERAL_ERR);

    // Pushing shares: changes made after the push are seen by the object.
    mivSeqParam* seq = nullptr;
    ops->NewSeqParam(api, &seq);
    EXPECT_EQ(ops->PushSeq(api, seq, MIVLIB_SEQ), mivRC::SUCCESS);
    // The element is added after the push and is still seen in the popped SEQ.
    EXPECT_TRUE(seq->ops->InsertInt(seq, 4, 0, MIVLIB_INT));
    EXPECT_EQ(PopIntSeq(), std::vector<int32_t>{4});
    ops->DeleteSeq(api, &seq);
}

TEST_F(ApiTest, NewTwiceKeepsOneParameter) {
    mivDictParam* dict = nullptr;
    ops->NewDictParam(api, &dict);
    ops->NewDictParam(api, &dict);
    mivMemParam* mem = nullptr;
    ops->NewMemParam(api, &mem);
    ops->NewMemParam(api, &mem);
    mivParam* any = nullptr;
    ops->NewParam(api, &any);
    ops->NewParam(api, &any);
    mivStringParam* text = nullptr;
    ops->NewStringParam(api, &text);
    ops->NewStringParam(api, &text);
    // A first parameter left behind would show as a leak.
    ops->DeleteDict(api, &dict);
    ops->DeleteMem(api, &mem);
    ops->DeleteAny(api, &any);
    ops->DeleteString(api, &text);
    EXPECT_EQ(dict, nullptr);
}

TEST_F(ApiTest, DictionaryLookupsAndExecuteName) {
    mivDictionary& a = PushDict(u"one");
    PushDict(u"two");
    mivDictionary& c = PushDict(u"one");
    mivObject seven = Int(7);
    a.Add(u"v", seven);
    mivDictParam* dict = nullptr;
    // Dictionaries named "one" lie at depths 1 and 3 with "two" between. An index of 0 finds
    // nothing and leaves the holder null; 1 gives 1 and -1 gives 3.
    EXPECT_EQ(ops->GetDictionary(api, &dict, u"one", 0), 0);
    EXPECT_EQ(dict, nullptr);
    EXPECT_EQ(ops->GetDictionary(api, &dict, u"one", 1), 1);
    EXPECT_EQ(ops->GetDictionary(api, &dict, u"one", -1), 3);
    EXPECT_EQ(ops->GetDictionaryAlt(api, &dict, u"", 1), 0);
    // The alternative lookup by key "v" gives 3, the depth of the first "one", the only dictionary
    // holding "v"; an empty key gives 0.
    EXPECT_EQ(ops->GetDictionaryAlt(api, &dict, u"v", 1), 3);
    EXPECT_EQ(dict->ops->FindIndex(dict, u"v", 1), 0);
    (void)c;

    EXPECT_EQ(ops->ExecuteName(api, u""), mivRC::SUCCESS);
    EXPECT_EQ(ops->ExecuteName(api, nullptr), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 0);
    // The name is looked up through the dictionary stack and its value, the INT 7, is pushed.
    EXPECT_EQ(ops->ExecuteName(api, u"v"), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 7);
    ops->DeleteDict(api, &dict);
}

// ---------------------------------------------------------------------------
// Parameter objects
// ---------------------------------------------------------------------------

class ParamTest : public ApiTest {
protected:
    // Each holder is deleted here, so any test may leave any of them set or null.
    ~ParamTest() override {
        ops->DeleteString(api, &text);
        ops->DeleteSeq(api, &seq);
        ops->DeleteDict(api, &dict);
        ops->DeleteMem(api, &mem);
        ops->DeleteAny(api, &any);
    }
    // NewStringParam is called again on a set holder, as NewTwiceKeepsOneParameter covers. The
    // copy gives SetText a zero-ended text, which a string_view need not be; count -1 takes all of
    // it.
    void SetText(std::u16string_view t) {
        ops->NewStringParam(api, &text);
        const std::u16string copy(t);
        ASSERT_EQ(text->ops->SetText(text, copy.c_str(), 0, -1), mivRC::SUCCESS);
    }
    std::u16string Text() { return text->ops->GetText(text); }
    mivStringParam* text = nullptr;
    mivSeqParam* seq = nullptr;
    mivDictParam* dict = nullptr;
    mivMemParam* mem = nullptr;
    mivParam* any = nullptr;
};

TEST_F(ParamTest, StringEdits) {
    SetText(u"hello");
    const mivStringParamOps* s = text->ops;
    // AppendText takes a start and a count: start 100 lies past "abc" and adds nothing, while
    // start 1 and count 2 add "bc".
    EXPECT_EQ(s->AppendText(text, u"abc", 100, -1), mivRC::SUCCESS);
    EXPECT_EQ(Text(), u"hello");
    EXPECT_EQ(s->AppendText(text, u"abcdef", 1, 2), mivRC::SUCCESS);
    EXPECT_EQ(Text(), u"hellobc");
    // A character beyond U+FFFF is stored as a surrogate pair: 7 units plus 2 make 9, but 8
    // characters, and GetCharAt(-1) gives the last code point whole.
    EXPECT_EQ(s->AppendChar(text, 0x1F600), mivRC::SUCCESS);
    EXPECT_EQ(s->GetLength(text), 9);
    EXPECT_EQ(s->CountChars(text), 8);
    EXPECT_EQ(s->GetCharAt(text, -1), 0x1F600u);
    // A lone low surrogate and a value past U+10FFFF are both refused.
    EXPECT_EQ(s->AppendChar(text, 0xDC00), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(s->AppendChar(text, 0x110000), mivRC::BAD_OBJ_VAL);
    // Cutting the pair in two is refused.
    EXPECT_EQ(s->Delete(text, 7, 1), mivRC::BAD_OBJ_VAL);
    EXPECT_EQ(s->GetLength(text), 9);
    // Deleting from unit 5 with count -1 removes the rest, both halves of the pair included.
    EXPECT_EQ(s->Delete(text, 5, -1), mivRC::SUCCESS);
    EXPECT_EQ(Text(), u"hello");

    SetText(u"abc");
    // Inserting at 6 in a 3-unit text first fills units 3 to 5 with the padding character: "abc"
    // becomes "abc..." and then "abc...XY".
    EXPECT_EQ(s->Insert(text, 6, u"XY", -1, u'.'), mivRC::SUCCESS);
    EXPECT_EQ(Text(), u"abc...XY");
    // Padding must fit in one unit; 0x10000 does not.
    EXPECT_EQ(s->Insert(text, 0, u"Q", -1, 0x10000), mivRC::GENERAL_ERR);
    EXPECT_EQ(s->Replace(text, u".", u"-"), mivRC::SUCCESS);
    EXPECT_EQ(Text(), u"abc---XY");

    SetText(u"  pad  ");
    // 'B' trims both ends of every character in the set.
    s->Trim(text, 'B', u" ");
    EXPECT_EQ(Text(), u"pad");
    SetText(u"");
    // An empty text gives 0 for its last character.
    EXPECT_EQ(s->GetCharAt(text, -1), 0u);

    uint32_t units = 0;
    SetText(u"a\U0001F600b");
    // Two characters from the start are "a" and the pair: 1 plus 2 gives 3 units.
    EXPECT_EQ(s->UnitsOfChars(text, &units, 0, 2), mivRC::SUCCESS);
    EXPECT_EQ(units, 3u);
    EXPECT_EQ(s->UnitsOfChars(text, &units, 0, -2), mivRC::BAD_OBJ_VAL);

    // Buffer access.
    char16_t* buffer = s->GetBuffer(text, 10);
    // The host writes a zero itself, and a length of -1 on release takes the text up to that zero.
    buffer[0] = u'Z';
    buffer[1] = 0;
    s->ReleaseBuffer(text, -1);
    EXPECT_EQ(Text(), u"Z");
    buffer = s->GetBuffer(text, 2);
    // A release length is cut to the room of the buffer, 2 units here.
    s->ReleaseBuffer(text, 1000);  // never beyond the buffer
    EXPECT_LE(s->GetLength(text), 2);
}

TEST_F(ParamTest, ABufferLongerThanAnyTextIsRefused) {
    // Room for more units than a text can hold is not given at all (a host
    // writes what it asked for); the text and a later buffer are untouched.
    for (const int32_t minLength : {0x40000000, 0x7FFFFFFF}) {
        SCOPED_TRACE(minLength);
        SetText(u"keep");
        const mivStringParamOps* s = text->ops;
        // A request this large returns null, and the release that follows leaves the text as it
        // was.
        EXPECT_EQ(s->GetBuffer(text, minLength), nullptr);
        s->ReleaseBuffer(text, -1);
        EXPECT_EQ(Text(), u"keep");
        char16_t* buffer = s->GetBuffer(text, 6);
        ASSERT_NE(buffer, nullptr);
        // A buffer of 6 units holds the old text; a unit is written after it and the release
        // length of 5 keeps it.
        buffer[4] = u'!';
        s->ReleaseBuffer(text, 5);
        EXPECT_EQ(Text(), u"keep!");
    }
}

TEST_F(ParamTest, AFilledBufferNotYetReleasedEndsAtItsRoom) {
    // A host fills the whole room of GetBuffer and, before releasing it,
    // hands the parameter to operations that read it as a text ending in
    // a zero. The block behind the room holds what an earlier longer text
    // left there (here 1,000 units of "y", as left behind by a deletion):
    // the text once ran on through it, and past the block's end where
    // nothing ended it. It now ends where the room does.
    SetText(std::u16string(1000, u'y'));
    const mivStringParamOps* s = text->ops;
    // Deleting everything leaves length 0 while the block still holds the old units.
    ASSERT_EQ(s->Delete(text, 0, -1), mivRC::SUCCESS);
    ASSERT_EQ(s->GetLength(text), 0);
    char16_t* buffer = s->GetBuffer(text, 5);
    // All 5 units of the room are filled and no zero follows them.
    for (int i = 0; i < 5; ++i) buffer[i] = static_cast<char16_t>(u'a' + i);

    // Every reader of the text as a zero-ended one: a push, an append to a
    // MEM buffer, a new path of a MEM buffer.
    ASSERT_EQ(ops->PushText(api, text, MIVLIB_STR), mivRC::SUCCESS);
    // Every check against the unreleased buffer is an upper bound, so a reader that stops at the
    // room passes.
    EXPECT_LE(PopStr().size(), 5u);
    ops->NewMemParam(api, &mem);
    EXPECT_EQ(mem->ops->AppendString(mem, text), 1);
    EXPECT_LE(mem->ops->GetLength(mem), 10);
    mivStringParam* old = nullptr;
    // Setting the input path from the text and then reading it back with a null path gives a copy
    // of what was stored.
    ASSERT_EQ(mem->ops->InputPathParam(mem, &old, text), mivRC::SUCCESS);
    ASSERT_EQ(mem->ops->InputPath(mem, &old, nullptr), mivRC::SUCCESS);
    EXPECT_LE(std::u16string_view(old->ops->GetText(old)).size(), 5u);
    ops->DeleteString(api, &old);

    s->ReleaseBuffer(text, 5);
    EXPECT_EQ(Text(), u"abcde");

    // A buffer open beyond the text's end, filled over the text's end, and
    // an edit before the release: the edit's new block once copied the
    // filled unit as the text's end, and a text ran on past that block.
    SetText(u"ab");
    // The text is "ab"; the room of 4 is overwritten with "wxyz" while the text's length is still
    // 2.
    buffer = s->GetBuffer(text, 4);
    for (int i = 0; i < 4; ++i) buffer[i] = static_cast<char16_t>(u'w' + i);
    // The text is read as "wx", and deleting its first unit leaves "x", not the longer run of
    // filled units.
    ASSERT_EQ(s->Delete(text, 0, 1), mivRC::SUCCESS);
    ASSERT_EQ(ops->PushText(api, text, MIVLIB_STR), mivRC::SUCCESS);
    EXPECT_EQ(PopStr(), u"x");
}

TEST_F(ParamTest, SequencePositionsAndPlaces) {
    ops->NewSeqParam(api, &seq);
    const mivSeqParamOps* q = seq->ops;
    // Inserting at the current count appends, so 10, 20 and 30 go in in that order.
    for (int32_t v : {10, 20, 30}) EXPECT_TRUE(q->InsertInt(seq, v, q->GetCount(seq), MIVLIB_INT));
    EXPECT_TRUE(q->InsertInt(seq, 5, 0, MIVLIB_INT));
    EXPECT_TRUE(q->InsertInt(seq, 25, -3, MIVLIB_INT));  // in front of the last
    // Position 9 lies beyond the 4 elements and a STR type is no number type, so both inserts
    // fail.
    EXPECT_FALSE(q->InsertInt(seq, 1, 9, MIVLIB_INT));
    EXPECT_FALSE(q->InsertInt(seq, 1, 0, MIVLIB_STR));
    int32_t value = 0;
    const std::vector<int32_t> expected = {5, 10, 20, 25, 30};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(q->GetInt(seq, &value, MIVLIB_INT, i), mivRC::SUCCESS);
        EXPECT_EQ(value, expected[i]);
    }
    EXPECT_EQ(q->GetInt(seq, &value, MIVLIB_INT, 5), mivRC::FEW_SEQ_ELMS);
    // For reads -1 is out of range, while -3 stands for the last element, here 30.
    EXPECT_EQ(q->GetInt(seq, &value, MIVLIB_INT, -1), mivRC::FEW_SEQ_ELMS);
    EXPECT_EQ(q->GetInt(seq, &value, MIVLIB_INT, -3), mivRC::SUCCESS);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(q->GetInt(seq, &value, MIVLIB_STR, 0), mivRC::GENERAL_ERR);
    // A number type other than the element's gives BAD_OBJ_TYPE, while a STR type code is refused
    // outright.
    EXPECT_EQ(q->GetInt(seq, &value, MIVLIB_MARK, 0), mivRC::BAD_OBJ_TYPE);

    const char16_t lone[] = {0xD800, 0};
    // A failed insert leaves the count at 5.
    EXPECT_FALSE(q->InsertString(seq, lone, 0, MIVLIB_STR));
    EXPECT_EQ(q->GetCount(seq), 5);
    // SetDec at -1 appends a sixth element; position 7 lies beyond the count and fails.
    EXPECT_TRUE(q->SetDec(seq, 1.5, -1));
    EXPECT_EQ(q->GetCount(seq), 6);
    EXPECT_FALSE(q->SetDec(seq, 1.5, 7));
    double d = 0;
    // The appended 1.5 is now the last element, read through -3.
    EXPECT_EQ(q->GetDec(seq, &d, -3), mivRC::SUCCESS);
    EXPECT_EQ(d, 1.5);
    // Element 0 is an INT, so it cannot be read as a PROC.
    EXPECT_EQ(q->GetSeq(seq, &seq, MIVLIB_PROC, 0), mivRC::BAD_OBJ_TYPE);

    EXPECT_EQ(q->Remove(seq, 1, 10), 1);
    // The results other than 1 are compared as whole values.
    EXPECT_EQ(q->Remove(seq, 4, 1), 0x10011);
    q->Clear(seq);
    EXPECT_EQ(q->Remove(seq, 0, 1), 0x10010);
}

TEST_F(ParamTest, CopiesShareOrDuplicate) {
    Push(IntSeq({1, 2}));
    ASSERT_EQ(ops->PopAny(api, &any), mivRC::SUCCESS);
    mivParam* shared = nullptr;
    mivParam* deep = nullptr;
    // CopyOut gives a second parameter for the same sequence; DeepCopyOut gives a new sequence
    // with the same 2 elements.
    any->ops->CopyOut(any, &shared);
    any->ops->DeepCopyOut(any, &deep);
    EXPECT_EQ(mivData(shared)->object.GetSequence(), mivData(any)->object.GetSequence());
    EXPECT_NE(mivData(deep)->object.GetSequence(), mivData(any)->object.GetSequence());
    EXPECT_EQ(mivData(deep)->object.GetSequence()->GetCount(), 2);
    ops->DeleteAny(api, &shared);
    ops->DeleteAny(api, &deep);

    // CopyOut of a MEM into a holder sharing it with a stacked object.
    mivObject memObject;
    memObject.Set(mivCreate::MEM, mivValue(8u));
    Push(std::move(memObject));
    ASSERT_EQ(ops->PopMem(api, &mem), mivRC::SUCCESS);
    // Pushing the MEM puts an object on the stack that shares the parameter's buffer.
    EXPECT_EQ(ops->PushMem(api, mem), mivRC::SUCCESS);
    // A CopyOut into its own holder gives that holder a buffer of its own, so the append below
    // leaves the stacked MEM empty.
    mem->ops->CopyOut(mem, &mem);
    EXPECT_TRUE(mem->ops->AppendText(mem, u"abc", 0, -1));
    EXPECT_EQ(PopTyped(mivType::MEM).GetTextBuffer()->GetLength(), 0u);
}

TEST_F(ParamTest, DictionaryEntries) {
    ops->NewDictParam(api, &dict);
    const mivDictParamOps* t = dict->ops;
    // Position -1 appends, giving a, b, a in that order.
    EXPECT_TRUE(t->InsertInt(dict, u"a", 1, MIVLIB_INT, -1));
    EXPECT_TRUE(t->InsertInt(dict, u"b", 2, MIVLIB_INT, -1));
    EXPECT_TRUE(t->InsertInt(dict, u"a", 3, MIVLIB_INT, -1));
    // FindIndex counts matches from the end: 1 gives the last "a" at 2, -1 gives the first at 0,
    // and 3 finds no third "a".
    EXPECT_EQ(t->FindIndex(dict, u"a", 1), 2);
    EXPECT_EQ(t->FindIndex(dict, u"a", -1), 0);
    EXPECT_EQ(t->FindIndex(dict, u"a", 3), -1);
    EXPECT_EQ(t->CountName(dict, u"a"), 2);
    EXPECT_EQ(t->CountName(dict, nullptr), 0);

    int32_t value = 0;
    // Index -1 names no entry to read.
    EXPECT_EQ(t->GetInt(dict, -1, &value, MIVLIB_INT), mivRC::NO_DICT_ITEM);
    EXPECT_EQ(t->GetCount(dict), 3);
    EXPECT_TRUE(t->SetEntryName(dict, u"c", 2));
    EXPECT_EQ(t->FindIndex(dict, u"c", 1), 2);
    // After renaming entry 2 to "c", the only "a" left is at 0.
    EXPECT_EQ(t->FindIndex(dict, u"a", 1), 0);

    // SetFlags with a full first mask and value 1 leaves exactly flag 1.
    t->SetFlags(dict, 0xFFFFFFFFu, 0x0001);
    EXPECT_EQ(t->GetFlags(dict), 1);
    mivData(dict)->dictionary->flags |= mivDictionary::kLinkedFlag;
    // Clearing every flag through SetFlags leaves kLinkedFlag, which was set on the dictionary
    // directly.
    t->SetFlags(dict, 0, 0xFFFFFFFFu);
    EXPECT_EQ(t->GetFlags(dict), static_cast<int32_t>(mivDictionary::kLinkedFlag));
    EXPECT_TRUE(t->InsertInt(dict, u"d", 4, MIVLIB_INT, -1));
    // While linked, an append at -1 is still allowed, but an insert at 0, a remove and a clear all
    // change nothing: the count stays 4.
    EXPECT_FALSE(t->InsertInt(dict, u"e", 5, MIVLIB_INT, 0));
    EXPECT_FALSE(t->Remove(dict, -1));
    t->Clear(dict);
    EXPECT_EQ(t->GetCount(dict), 4);
    mivData(dict)->dictionary->flags = 0;
    // Once the flag is gone, Remove(-1) takes the first entry away, so "b" moves to index 0.
    EXPECT_TRUE(t->Remove(dict, -1));
    EXPECT_EQ(t->FindIndex(dict, u"b", 1), 0);
    // GetCount is one past the last entry, so there is nothing to remove there.
    EXPECT_FALSE(t->Remove(dict, t->GetCount(dict)));

    // Execute: a PROC entry runs.
    mivObject proc = Proc(Int(9));
    mivData(dict)->dictionary->Add(u"p", proc);
    // The PROC is the last entry, reached through -3, and running it pushes 9.
    EXPECT_EQ(t->Execute(dict, -3, api), mivRC::SUCCESS);
    EXPECT_EQ(PopInt(), 9);
    EXPECT_EQ(t->Execute(dict, 40, api), mivRC::NO_DICT_ITEM);
}

TEST_F(ParamTest, MemBuffers) {
    ops->NewMemParam(api, &mem);
    const mivMemParamOps* m = mem->ops;
    EXPECT_EQ(m->GetLastError(mem), 0);
    // A failed read answers -1 and keeps an error code that GetLastError returns.
    EXPECT_EQ(m->ReadFileText(mem, u"/nonexistent/xmiv-file.txt", 0), -1);
    EXPECT_EQ(m->GetLastError(mem), 10);
    // A start past the text's end appends nothing and still answers true.
    EXPECT_TRUE(m->AppendText(mem, u"abc", 10, -1));
    EXPECT_EQ(m->GetLength(mem), 0);
    const char bytes[] = {'h', 'i', 0, 'x'};
    // Only the first two bytes are taken, so the zero and 'x' are left out.
    m->SetBytes(mem, bytes, 2);
    EXPECT_EQ(m->Encoding(mem, 2, 0), 0);
    EXPECT_TRUE(m->GetText(mem, &text));
    EXPECT_EQ(Text(), u"hi");
    // -1 queries the encoding without changing it.
    EXPECT_EQ(m->Encoding(mem, -1, 0), 2);  // the buffer stays UTF-8
    EXPECT_EQ(m->GetLength(mem), 2);
    char out[8] = {};
    // CopyBytes answers the number of bytes copied, 2 here though the room holds 8.
    EXPECT_EQ(m->CopyBytes(mem, out, 8), 2);
    EXPECT_EQ(out[1], 'i');

    mivStringParam* path = nullptr;
    // The failed read kept its path as the input path.
    EXPECT_EQ(m->InputPathParam(mem, &path, nullptr), mivRC::SUCCESS);
    EXPECT_EQ(std::u16string(path->ops->GetText(path)), u"/nonexistent/xmiv-file.txt");
    EXPECT_EQ(m->InputPath(mem, &path, u"/tmp/in.txt"), mivRC::SUCCESS);
    // A null path reads the stored input path back without changing it.
    EXPECT_EQ(m->InputPath(mem, &path, nullptr), mivRC::SUCCESS);
    EXPECT_EQ(std::u16string(path->ops->GetText(path)), u"/tmp/in.txt");
    ops->DeleteString(api, &path);
}

TEST_F(ParamTest, ACopyWithoutMemoryLeavesTheHolderItsSharedBuffer) {
    // The holder shares its buffer with another parameter. A copy into it
    // whose new buffer cannot be had (the user cancels the memory alert)
    // once gave the shared buffer's reference up first: the holder kept a
    // buffer it no longer held, freed under it when the other let go.
    ops->NewMemParam(api, &mem);
    mem->ops->SetBytes(mem, "abc", 3);
    mivMemParam* holder = nullptr;
    // ShareOut gives holder the same buffer as mem.
    mem->ops->ShareOut(mem, &holder);
    mivMemParam* source = nullptr;
    ops->NewMemParam(api, &source);
    source->ops->SetBytes(source, "xyz", 3);

    messageBoxes.AddAnswer(plat::IDCANCEL);  // the memory alert
    messageBoxes.AddAnswer(plat::IDOK);      // the report of the refusal
    // One injected failure makes the next allocation fail; the two queued answers cancel the
    // memory alert and acknowledge the report that follows.
    qelMemory::InjectFailures(1);
    source->ops->CopyOut(source, &holder);
    // No failure is left over, so the copy did ask for memory.
    EXPECT_EQ(qelMemory::PendingFailures(), 0);

    // Deleting mem leaves holder as the buffer's only owner, so the check below reads a buffer
    // still held.
    ops->DeleteMem(api, &mem);
    ASSERT_EQ(holder->ops->GetLength(holder), 3);
    EXPECT_EQ(std::memcmp(holder->ops->GetData(holder), "abc", 3), 0);
    ops->DeleteMem(api, &holder);
    ops->DeleteMem(api, &source);
}

// --- RunMem and RunFile (slots 4 and 5) from a C library ---

class LibraryRunTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so the skip must be
        // checked here.
        if (IsSkipped()) return;
        // The translator lets the library's commands compile script text, and the "main"
        // dictionary takes the script's assignments.
        interpreter.SetCompiler(&translator);
        PushDict(u"main");
        // The library's commands are run by code, so only the slot is kept.
        slot = Load(u"").slot;
        ASSERT_GT(slot, 0);
    }
    mivTranslator translator;
    int32_t slot = 0;
};

TEST_F(LibraryRunTest, RunMemRunsTextAndTakesTheBufferOver) {
    // The INT 1 lies under the text and is left alone by the run.
    Push(Int(1), Str(u"x := 5; x; ( x * 3 );"));
    ASSERT_EQ(Run(CodeOf(slot, 10)), mivRC::SUCCESS);
    // The run's results, then the parameter's length afterwards.
    EXPECT_EQ(StackText(), "1|5|15|0");
    // Errors of the run come back as its result code.
    Clear();
    Push(Str(u"pop;"));
    // The text is popped as the argument, so the script's pop finds an empty stack, and that error
    // comes back as the command's result.
    EXPECT_EQ(Run(CodeOf(slot, 10)), mivRC::EMPTY_STACK);
}

TEST_F(LibraryRunTest, RunFileRunsAScriptFile) {
    xmivtest::TempDir temp;
    // The script's last command ends the run, so the result is EXIT_APP and only the 7 is left.
    temp.Put("lib.miv", "y := 7; y; custom 17 -2147287036;");
    Push(Str(temp.Path("lib.miv").View()));
    EXPECT_EQ(Run(CodeOf(slot, 11)), mivRC::EXIT_APP);
    EXPECT_EQ(StackText(), "7");
    Clear();
    // Null and empty arguments run nothing.
    Push(Int(0));
    EXPECT_EQ(Run(CodeOf(slot, 11)), mivRC::SUCCESS);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(LibraryRunTest, RunFileReportsAMissingFileOnceAndAnswersGeneralErr) {
    xmivtest::TempDir temp;
    Push(Str(temp.Path("none.miv").View()));
    // A file that cannot be read gives GENERAL_ERR and exactly one message box, which shows the
    // code in parentheses.
    EXPECT_EQ(Run(CodeOf(slot, 11)), mivRC::GENERAL_ERR);
    ASSERT_EQ(messageBoxes.Boxes().size(), 1u);
    EXPECT_NE(messageBoxes.Boxes()[0].text.Find(u"(10)"), -1)
        << messageBoxes.Boxes()[0].text.ToUtf8();
}

}  // namespace
