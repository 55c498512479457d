/*
 * Unit tests for mivObject, the engine's tagged value with a type, an action, attached procs, a
 * source position and a value word. The tests cover creation through creation codes, shared and
 * owned text, copy, deep copy, move, clearing, default and advanced actions, reporting through the
 * debug slot, MEM byte buffers and custom types. Custom types are served by a registered handler
 * over a reference-counted Node that can hold further objects, so nesting, sharing and cycles can
 * be built. The MivObjectCustom fixture swaps the global handler in for each test, restores the
 * previous one afterwards and checks that no Node was leaked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/DebugSlot.h"
#include "engine/Object.h"
#include "foundation/TextBuffer.h"

namespace {

// Converts to std::u16string so EXPECT_EQ can compare the text and print it when a check fails.
std::u16string Str(const plat::String& s) { return s.ToStd(); }

// Records every report of the debug slot.
class RecordingHooks : public mivDebugHooks {
public:
    // Holds one recorded report: the debug action code, the object's type at the time, and its
    // text when the object is text.
    struct Entry {
        int32_t action;
        uint8_t type;
        std::u16string text;
    };
    // Captures the text only for text objects; for any other type the entry's text stays empty, so
    // tests can compare it without looking at the type first.
    void OnAction(const mivObject& object, int32_t action) override {
        Entry e{action, object.GetType(), {}};
        if (object.IsText()) e.text = Str(object.GetString());
        entries.push_back(e);
    }
    std::vector<Entry> entries;
};

// ---------------------------------------------------------------------------

TEST(MivObject, NewObjectIsNilWithUnknownSource) {
    mivObject o;
    EXPECT_EQ(o.GetType(), mivType::NIL);
    EXPECT_EQ(o.GetTextOffset(), 0);
    EXPECT_EQ(o.GetTokenLength(), 0);
    EXPECT_EQ(o.GetSourceIndex(), -1);
    // Pins the object size at 24 bytes, so any added or widened field makes this test fail.
    EXPECT_EQ(sizeof(mivObject), 24u);
}

TEST(MivObject, CreationCodesGiveTypeActionAndValue) {
    struct Case {
        uint32_t code;
        uint32_t value;
        uint8_t type;
        uint8_t action;
    };
    // Each case gives a creation code, the value passed, and the expected type and action. The
    // label codes reuse the CMDI and OPRI types but start with POBSTK. In the last case bit 8 is
    // set and the result still matches INT.
    const Case cases[] = {
        {mivCreate::INT, 42, mivType::INT, mivAction::POBSTK},
        {mivCreate::CMDL, 0x01000003, mivType::CMDL, mivAction::EXDICT},
        {mivCreate::CMDI, 112, mivType::CMDI, mivAction::EXINTR},
        {mivCreate::OPRL, 0x02000001, mivType::OPRL, mivAction::POPSTK},
        {mivCreate::OPRI, 3, mivType::OPRI, mivAction::POPSTK},
        {mivCreate::MARK, 0xFFFFFFFF, mivType::MARK, mivAction::POBSTK},
        {mivCreate::NUL, 7, mivType::NUL, mivAction::POBSTK},
        {mivCreate::EXE, 0x80000005, mivType::EXE, mivAction::POBSTK},
        {mivCreate::CMDI_LABEL, 125, mivType::CMDI, mivAction::POBSTK},
        {mivCreate::OPRI_LABEL, 1, mivType::OPRI, mivAction::POBSTK},
        // The creation code is its low 8 bits.
        {0x100 | mivCreate::INT, 5, mivType::INT, mivAction::POBSTK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        mivObject o;
        // Attached procs are set to a nonzero value first, so the check below proves that Set
        // resets them to 0.
        o.SetAttachedProcs(0x0102);
        o.Set(c.code, mivValue(c.value));
        EXPECT_EQ(o.GetType(), c.type);
        EXPECT_EQ(o.QueryAction(), c.action);
        EXPECT_EQ(o.GetUInt(), c.value);
        // The raw word must equal the zero-extended 32-bit value, so Set clears the upper 32 bits
        // instead of leaving earlier contents there.
        EXPECT_EQ(o.GetValue().raw, uint64_t{c.value});  // the whole word is written
        EXPECT_EQ(o.GetAttachedProcs(), 0);
    }
}

TEST(MivObject, NegativeIntFillsOnlyTheLowHalf) {
    mivObject o;
    // -1 is stored as 0xFFFFFFFF in the raw word, not sign-extended to 64 bits.
    o.Set(mivCreate::INT, mivValue(-1));
    EXPECT_EQ(o.GetInt(), -1);
    EXPECT_EQ(o.GetValue().raw, 0xFFFFFFFFull);
    // A stale high half from an earlier pointer does not survive.
    o.SetValue(mivValue::FromRaw(0xDEADBEEF00000000ull));
    // The raw word had nonzero upper bits before this call, and afterwards it reads exactly 7.
    o.Set(mivCreate::INT, mivValue(7));
    EXPECT_EQ(o.GetValue().raw, 7ull);
}

TEST(MivObject, TextCreationCodes) {
    struct Case {
        uint32_t code;
        uint8_t type;
        uint8_t action;
    };
    const Case cases[] = {
        {mivCreate::STR, mivType::STR, mivAction::POBSTK},
        {mivCreate::CMD, mivType::CMD, mivAction::EXDICT},
        {mivCreate::OPR, mivType::OPR, mivAction::POPSTK},
        {mivCreate::CMD_LABEL, mivType::CMD, mivAction::POBSTK},
        {mivCreate::OPR_LABEL, mivType::OPR, mivAction::POBSTK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        mivObject o;
        // Set with a character pointer gives the object its own string holding that text.
        o.Set(c.code, mivValue(u"name"));
        EXPECT_EQ(o.GetType(), c.type);
        EXPECT_EQ(o.QueryAction(), c.action);
        EXPECT_EQ(Str(o.GetString()), u"name");
        mivObject shared;
        plat::String text(u"shared");
        // SetString shares the given plat::String, so the count of 2 covers the local `text` plus
        // the object's reference.
        shared.SetString(c.code, text);
        EXPECT_EQ(shared.GetType(), c.type);
        EXPECT_EQ(shared.QueryAction(), c.action);
        EXPECT_EQ(text.RefCount(), 2u);  // the text is shared, not copied
    }
    mivObject empty;
    // A null text pointer still produces a STR object, and its string reads as empty.
    empty.Set(mivCreate::STR, mivValue(nullptr));
    EXPECT_EQ(empty.GetType(), mivType::STR);
    EXPECT_EQ(Str(empty.GetString()), u"");
}

TEST(MivObject, UnknownCreationCodesReleaseAndGiveNil) {
    // None of these codes names a creation in the tables above, so each one is expected to release
    // the earlier string and leave a NIL object.
    for (uint32_t code : {17u, 20u, 30u, 36u, 200u, 255u}) {
        SCOPED_TRACE(code);
        mivObject o;
        o.Set(mivCreate::STR, mivValue(u"payload"));
        o.SetPosition(3, 4, 5);
        // The object held a string and a position before this call, so the checks below show both
        // being dropped.
        o.Set(code, mivValue(1));
        EXPECT_EQ(o.GetType(), mivType::NIL);
        EXPECT_EQ(o.GetSourceIndex(), -1);  // cleared
        EXPECT_EQ(o.GetAttachedProcs(), 0);
    }  // ASan: the string was released exactly once
}

TEST(MivObject, SetZeroDisownsWithoutRelease) {
    mivObject o;
    o.Set(mivCreate::STR, mivValue(u"kept"));
    o.SetPosition(1, 2, 3);
    o.SetAttachedProcs(9);
    // Someone copies the five fields first and becomes the owner.
    mivObject owner;
    // The bytewise copy skips the copy assignment, so the string's count stays 1 and `owner` holds
    // that single reference from here on.
    std::memcpy(static_cast<void*>(&owner), static_cast<const void*>(&o), sizeof(mivObject));
    // Code 0 gives NIL with action POBSTK, but it keeps the attached procs and the source index
    // and does not release the payload.
    o.Set(0, mivValue(0));
    EXPECT_EQ(o.GetType(), mivType::NIL);
    EXPECT_EQ(o.QueryAction(), mivAction::POBSTK);
    EXPECT_EQ(o.GetAttachedProcs(), 9);
    EXPECT_EQ(o.GetSourceIndex(), 3);
    EXPECT_EQ(Str(owner.GetString()), u"kept");
    EXPECT_EQ(owner.GetString().RefCount(), 1u);
}  // owner releases the string; o must not (ASan catches a double release)

TEST(MivObject, SetFromTextInsideItsOwnPayload) {
    mivObject o;
    o.Set(mivCreate::STR, mivValue(u"self"));
    // The pointer passed here points into the object's current string; the text still reads "self"
    // afterwards, so the new text is taken before the old one is released.
    o.Set(mivCreate::CMD, mivValue(o.GetString().c_str()));
    EXPECT_EQ(o.GetType(), mivType::CMD);
    EXPECT_EQ(Str(o.GetString()), u"self");
    // The same holds when the object's own plat::String is passed by reference.
    o.SetString(mivCreate::OPR, o.GetString());
    EXPECT_EQ(o.GetType(), mivType::OPR);
    EXPECT_EQ(Str(o.GetString()), u"self");
}

TEST(MivObject, DecValuesAreIndependent) {
    const double value = 2.5;
    mivObject a;
    // DEC is created from a pointer to a double, and the value is read back with GetDec.
    a.Set(mivCreate::DEC, mivValue(&value));
    EXPECT_EQ(a.GetType(), mivType::DEC);
    EXPECT_EQ(a.QueryAction(), mivAction::POBSTK);
    EXPECT_EQ(a.GetDec(), 2.5);
    mivObject b;
    b = a;
    // Writing through the copy leaves `a` at 2.5, so assignment does not make the two DEC objects
    // share storage.
    b.StoreDec(-1.0);
    EXPECT_EQ(a.GetDec(), 2.5);
    EXPECT_EQ(b.GetDec(), -1.0);
    mivObject c;
    EXPECT_EQ(c.DeepCopy(a), mivRC::SUCCESS);
    EXPECT_EQ(c.GetDec(), 2.5);
}

TEST(MivObject, DecText) {
    // Whole numbers keep one fractional digit: 2.0 gives "2.0", not "2".
    EXPECT_EQ(Str(mivObject::DecText(2.0)), u"2.0");
    EXPECT_EQ(Str(mivObject::DecText(-0.25)), u"-0.25");
    EXPECT_EQ(Str(mivObject::DecText(0.5)), u"0.5");
}

TEST(MivObject, CopySharesTextAndKeepsFields) {
    mivObject a;
    a.Set(mivCreate::STR, mivValue(u"text"));
    a.SetPosition(10, 4, 2);
    a.SetAttachedProcs(0x0201);
    a.StoreAction(mivAction::EXDICT);
    mivObject b;
    b.Set(mivCreate::INT, mivValue(1));
    // Assignment copies the type, the action, the attached procs and all three position fields. It
    // shares the text: the same c_str pointer and a count of 2.
    b = a;
    EXPECT_EQ(b.GetType(), mivType::STR);
    EXPECT_EQ(b.QueryAction(), mivAction::EXDICT);
    EXPECT_EQ(b.GetAttachedProcs(), 0x0201);
    EXPECT_EQ(b.GetTextOffset(), 10);
    EXPECT_EQ(b.GetTokenLength(), 4);
    EXPECT_EQ(b.GetSourceIndex(), 2);
    EXPECT_EQ(a.GetString().RefCount(), 2u);
    EXPECT_EQ(a.GetString().c_str(), b.GetString().c_str());
    // Over a string target: the old text is released.
    mivObject c;
    c.Set(mivCreate::STR, mivValue(u"old"));
    // c held "old" before, and the count of 3 covers a, b and c.
    c = a;
    EXPECT_EQ(a.GetString().RefCount(), 3u);
    c = c;  // self-assignment changes nothing
    EXPECT_EQ(a.GetString().RefCount(), 3u);
    // Assigning NIL over a string releases it.
    mivObject nil;
    // The count falls from 3 to 2 because c's reference is released when NIL is assigned over it.
    c = nil;
    EXPECT_EQ(c.GetType(), mivType::NIL);
    EXPECT_EQ(a.GetString().RefCount(), 2u);
}

TEST(MivObject, DeepCopyOfStringCopiesFields) {
    mivObject a;
    a.Set(mivCreate::OPR, mivValue(u"op"));
    a.SetPosition(1, 2, 3);
    mivObject b;
    b.Set(mivCreate::STR, mivValue(u"old"));
    // DeepCopy over a target holding "old" replaces its type, text and source index with those of
    // `a`.
    EXPECT_EQ(b.DeepCopy(a), mivRC::SUCCESS);
    EXPECT_EQ(b.GetType(), mivType::OPR);
    EXPECT_EQ(Str(b.GetString()), u"op");
    EXPECT_EQ(b.GetSourceIndex(), 3);
}

TEST(MivObject, MoveLeavesSourceNil) {
    mivObject a;
    a.Set(mivCreate::STR, mivValue(u"moved"));
    a.SetPosition(5, 6, 7);
    mivObject b;
    b.Set(mivCreate::STR, mivValue(u"old"));
    // After TakeFrom, `a` is NIL with a zeroed position, and b's count is 1, so the move passes
    // the reference on without adding one.
    b.TakeFrom(a);
    EXPECT_EQ(a.GetType(), mivType::NIL);
    EXPECT_EQ(a.GetTextOffset(), 0);
    EXPECT_EQ(a.GetTokenLength(), 0);
    EXPECT_EQ(a.GetSourceIndex(), -1);
    EXPECT_EQ(b.GetType(), mivType::STR);
    EXPECT_EQ(Str(b.GetString()), u"moved");
    EXPECT_EQ(b.GetString().RefCount(), 1u);
    EXPECT_EQ(b.GetSourceIndex(), 7);
    b.TakeFrom(b);  // self-move changes nothing
    EXPECT_EQ(Str(b.GetString()), u"moved");
    // The move constructor and move assignment leave the source NIL in the same way.
    mivObject c(std::move(b));
    EXPECT_EQ(b.GetType(), mivType::NIL);
    EXPECT_EQ(Str(c.GetString()), u"moved");
    mivObject d;
    d = std::move(c);
    EXPECT_EQ(Str(d.GetString()), u"moved");
}

TEST(MivObject, ClearResetsPositionOnlyWhenNotNil) {
    mivObject o;
    o.SetPosition(1, 2, 3);
    // On a NIL object Clear changes nothing; source index 3 is still there.
    o.Clear();
    EXPECT_EQ(o.GetSourceIndex(), 3);
    o.Set(mivCreate::INT, mivValue(9));
    o.SetPosition(1, 2, 3);
    o.StoreAction(mivAction::DESTRY);
    // On a non-NIL object Clear sets NIL and resets the position (offset 0, source index -1). It
    // keeps the value word and the stored action.
    o.Clear();
    EXPECT_EQ(o.GetType(), mivType::NIL);
    EXPECT_EQ(o.GetTextOffset(), 0);
    EXPECT_EQ(o.GetSourceIndex(), -1);
    EXPECT_EQ(o.GetInt(), 9);  // value word and action are left as they were
    EXPECT_EQ(o.QueryAction(), mivAction::DESTRY);
}

TEST(MivObject, StoreActionDefaults) {
    struct Case {
        uint32_t code;
        uint8_t expected;
    };
    const Case cases[] = {
        {mivCreate::INT, mivAction::POBSTK},  {mivCreate::STR, mivAction::POBSTK},
        {mivCreate::CMD, mivAction::EXDICT},  {mivCreate::CMDL, mivAction::EXDICT},
        {mivCreate::CMDI, mivAction::EXINTR}, {mivCreate::OPR, mivAction::EXDICT},
        {mivCreate::OPRL, mivAction::EXDICT}, {mivCreate::OPRI, mivAction::EXINTR},
        {mivCreate::MARK, mivAction::POBSTK}, {mivCreate::NUL, mivAction::POBSTK},
        {mivCreate::EXE, mivAction::POBSTK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        mivObject o;
        // Text codes get a text value and all other codes get the integer 1.
        o.Set(c.code, c.code == mivCreate::STR || c.code == mivCreate::CMD || c.code == mivCreate::OPR
                          ? mivValue(u"x")
                          : mivValue(1));
        // DESTRY is stored first so the next step shows that StoreAction(0) replaces it.
        o.StoreAction(mivAction::DESTRY);
        EXPECT_EQ(o.QueryAction(), mivAction::DESTRY);
        // Action 0 selects the type's default. OPR gets EXDICT here, although creation gave it
        // POPSTK.
        o.StoreAction(0);
        EXPECT_EQ(o.QueryAction(), c.expected);
    }
    // DefaultAction gives the same per-type defaults without needing an object.
    EXPECT_EQ(mivObject::DefaultAction(mivType::DEC), mivAction::POBSTK);
    EXPECT_EQ(mivObject::DefaultAction(mivType::SEQ), mivAction::POBSTK);
    EXPECT_EQ(mivObject::DefaultAction(mivType::PROC), mivAction::EXMEBS);
    EXPECT_EQ(mivObject::DefaultAction(mivType::DICT), mivAction::PDKSTK);
    EXPECT_EQ(mivObject::DefaultAction(mivType::MEM), mivAction::POBSTK);
    // NIL goes to the default handler, which leaves the action unchanged.
    mivObject nil;
    nil.StoreAction(mivAction::EXCUST);
    nil.StoreAction(0);
    EXPECT_EQ(nil.QueryAction(), mivAction::EXCUST);
}

TEST(MivObject, AdvanceAction) {
    // An OPR copied with POBSTK becomes POPSTK; that copy pushed on the
    // operator stack becomes EXDICT.
    mivObject opr;
    // A freshly created OPR starts at POPSTK; AdvanceAction(POBSTK) keeps it there, and
    // AdvanceAction(POPSTK) then moves it to EXDICT.
    opr.Set(mivCreate::OPR, mivValue(u"+"));
    opr.AdvanceAction(mivAction::POBSTK);
    EXPECT_EQ(opr.QueryAction(), mivAction::POPSTK);
    opr.AdvanceAction(mivAction::POPSTK);
    EXPECT_EQ(opr.QueryAction(), mivAction::EXDICT);

    struct Case {
        uint32_t code;
        uint8_t with;
        uint8_t expected;  // 0xFF: unchanged
    };
    // Sentinel for "expect the action it had before the call". It is never compared with a real
    // action; the loop checks for it first.
    const uint8_t same = 0xFF;
    const Case cases[] = {
        {mivCreate::STR, mivAction::EXDICT, mivAction::POBSTK},
        {mivCreate::STR, mivAction::POBSTK, same},
        {mivCreate::CMD_LABEL, mivAction::POBSTK, mivAction::EXDICT},
        {mivCreate::CMDL, mivAction::POBSTK, mivAction::EXDICT},
        {mivCreate::CMDI_LABEL, mivAction::POBSTK, mivAction::EXINTR},
        {mivCreate::CMDI_LABEL, mivAction::POPSTK, same},
        {mivCreate::OPRI_LABEL, mivAction::POBSTK, mivAction::POPSTK},
        {mivCreate::OPRI, mivAction::POPSTK, mivAction::EXINTR},
        {mivCreate::OPRL, mivAction::POPSTK, mivAction::EXDICT},
        {mivCreate::EXE, mivAction::POBSTK, mivAction::EXINTR},
        {mivCreate::INT, mivAction::POBSTK, same},
        {mivCreate::MARK, mivAction::POPSTK, same},
        {mivCreate::CMD, mivAction::EXDICT, same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        mivObject o;
        o.Set(c.code, c.code == mivCreate::STR || c.code == mivCreate::CMD_LABEL ||
                              c.code == mivCreate::CMD
                          ? mivValue(u"x")
                          : mivValue(1));
        // The action before the call is saved so that `same` cases can be checked against it.
        const uint8_t before = o.QueryAction();
        o.AdvanceAction(c.with);
        EXPECT_EQ(o.QueryAction(), c.expected == same ? before : c.expected);
    }
    mivObject nil;
    nil.StoreAction(mivAction::POBSTK);
    // With NIL, both StoreAction and AdvanceAction leave POBSTK in place.
    nil.AdvanceAction(mivAction::POBSTK);
    EXPECT_EQ(nil.QueryAction(), mivAction::POBSTK);
}

TEST(MivObject, CreationIsReportedThroughTheDebugSlot) {
    RecordingHooks hooks;
    {
        // The scoped slot installs `hooks` for this block only; the check after the block shows
        // the slot is back to null.
        mivScopedDebugSlot slot(&hooks);
        mivObject o;
        o.Set(mivCreate::INT, mivValue(1));
        o.Set(mivCreate::STR, mivValue(u"s"));
        // Clear, like Set(0) below, is not reported. Only the INT, STR and unknown-code creations
        // give entries.
        o.Clear();
        o.Set(0, mivValue(0));  // disowning is not a creation
        o.Set(20, mivValue(0));  // an unknown code still makes (a NIL) object
        o.Clear();
    }
    // ASSERT rather than EXPECT, so the indexed reads below never run past the end of the vector.
    ASSERT_EQ(hooks.entries.size(), 3u);
    EXPECT_EQ(hooks.entries[0].action, mivDebugAction::CREA);
    EXPECT_EQ(hooks.entries[0].type, mivType::INT);
    EXPECT_EQ(hooks.entries[1].type, mivType::STR);
    EXPECT_EQ(hooks.entries[1].text, u"s");
    EXPECT_EQ(hooks.entries[2].type, mivType::NIL);
    // Without a debugger nothing is reported.
    EXPECT_EQ(mivDebugSlot, nullptr);
    mivObject quiet;
    quiet.Set(mivCreate::INT, mivValue(2));
    EXPECT_EQ(hooks.entries.size(), 3u);
}

TEST(MivObject, DebugSlotAbortFlag) {
    // No slot is installed, so no abort is requested.
    EXPECT_FALSE(mivDebugAbortRequested());
    RecordingHooks hooks;
    mivScopedDebugSlot slot(&hooks);
    EXPECT_FALSE(mivDebugAbortRequested());
    // Once the installed hooks ask for an abort, mivDebugAbortRequested reports it.
    hooks.SetAbort(true);
    EXPECT_TRUE(mivDebugAbortRequested());
}


// ---------------------------------------------------------------------------
// MEM objects

TEST(MivObjectMem, CreationCapacities) {
    mivObject o;
    // A value of 0 gives a buffer with capacity 50000 and length 0.
    o.Set(mivCreate::MEM, mivValue(0));
    EXPECT_EQ(o.GetType(), mivType::MEM);
    EXPECT_EQ(o.QueryAction(), mivAction::POBSTK);
    ASSERT_NE(o.GetTextBuffer(), nullptr);
    EXPECT_EQ(o.GetTextBuffer()->GetCapacity(), 50000u);
    EXPECT_EQ(o.GetTextBuffer()->GetLength(), 0u);
    // A nonzero value is used as the capacity of the new buffer.
    o.Set(mivCreate::MEM, mivValue(16));
    EXPECT_EQ(o.GetTextBuffer()->GetCapacity(), 16u);
}

TEST(MivObjectMem, CopySharesAndDeepCopyDuplicates) {
    mivObject a;
    a.Set(mivCreate::MEM, mivValue(8));
    a.GetTextBuffer()->AppendBytes("abc", 3);
    mivObject shared;
    // Assignment shares the buffer and raises its count.
    shared = a;
    EXPECT_EQ(shared.GetTextBuffer(), a.GetTextBuffer());
    EXPECT_EQ(a.GetTextBuffer()->GetRefCount(), 2u);
    mivObject deep;
    // DeepCopy builds a separate buffer with count 1 and the same three bytes. Appending to it
    // leaves a's length at 3.
    EXPECT_EQ(deep.DeepCopy(a), mivRC::SUCCESS);
    ASSERT_NE(deep.GetTextBuffer(), a.GetTextBuffer());
    EXPECT_EQ(deep.GetTextBuffer()->GetRefCount(), 1u);
    ASSERT_EQ(deep.GetTextBuffer()->GetLength(), 3u);
    EXPECT_EQ(std::memcmp(deep.GetTextBuffer()->GetData(), "abc", 3), 0);
    deep.GetTextBuffer()->AppendBytes("d", 1);
    EXPECT_EQ(a.GetTextBuffer()->GetLength(), 3u);
    // Clearing the sharing copy drops the count back to 1.
    shared.Clear();
    EXPECT_EQ(a.GetTextBuffer()->GetRefCount(), 1u);
}

TEST(MivObjectMem, TakeOverAByteBuffer) {
    // The test never deletes `bytes`, because the object takes it over in the MEM_TAKEOVER call
    // below.
    qelByteBuffer* bytes = new qelByteBuffer(4);
    bytes->AppendBytes("xyz", 3);
    void* block = bytes->GetData();
    mivObject o;
    o.Set(mivCreate::STR, mivValue(u"old"));
    o.Set(mivCreate::MEM_TAKEOVER, mivValue(bytes));  // the buffer is released
    EXPECT_EQ(o.GetType(), mivType::MEM);
    EXPECT_EQ(o.QueryAction(), mivAction::POBSTK);
    // The data pointer is unchanged, so the bytes were adopted, not copied.
    EXPECT_EQ(o.GetTextBuffer()->GetData(), block);
    EXPECT_EQ(o.GetTextBuffer()->GetLength(), 3u);
    // Handing over the object's own buffer keeps the bytes.
    o.Set(mivCreate::MEM_TAKEOVER, mivValue(static_cast<qelByteBuffer*>(o.GetTextBuffer())));
    EXPECT_EQ(o.GetType(), mivType::MEM);
    EXPECT_EQ(o.GetTextBuffer()->GetData(), block);
    EXPECT_EQ(o.GetTextBuffer()->GetLength(), 3u);
}

// ---------------------------------------------------------------------------
// Custom types: a reference-counted node holding objects, so nesting,
// sharing and cycles can be built without the container classes.

constexpr uint8_t kNodeType = 17;

// `refs` starts at 1 for the object that first holds the node. `alive` counts live nodes so the
// fixture can detect leaks.
struct Node {
    uint32_t refs = 1;
    std::vector<mivObject> children;
    static int alive;
    Node() { ++alive; }
    ~Node() { --alive; }
};
int Node::alive = 0;

// Reads the value word as a Node pointer; callers use it only on objects of kNodeType.
Node* NodeOf(const mivObject& o) { return o.GetValue().As<Node>(); }

class NodeHandler : public mivCustomTypeHandler {
public:
    // Copy shares the node: the target already holds the same pointer, and only the count grows.
    void Copy(mivObject& target, const mivObject&) override { ++NodeOf(target)->refs; }
    // Builds a new node and deep-copies each child into it. The child's return code is discarded,
    // but the cycle and depth tests below still expect kCopyTooDeep from the outer call.
    void DeepCopy(mivObject& target, const mivObject& source) override {
        Node* copy = new Node;
        for (const mivObject& child : NodeOf(source)->children) {
            copy->children.emplace_back();
            static_cast<void>(copy->children.back().DeepCopy(child));
        }
        target.SetValue(mivValue(copy));
    }
    // Deletes the node at the last reference. That destroys its children and releases whatever
    // they hold.
    void Destroy(mivObject& object) override {
        Node* node = NodeOf(object);
        if (--node->refs == 0) delete node;
    }
    // Ignores the requested action and always stores EXCUST, so tests can see that the handler was
    // consulted.
    void SetDefaultAction(mivObject& object, uint8_t) override {
        object.StoreAction(mivAction::EXCUST);
    }
    // Stores DESTRY whatever action is passed.
    void AdvanceAction(mivObject& object, uint8_t) override { object.StoreAction(mivAction::DESTRY); }
};

class MivObjectCustom : public ::testing::Test {
protected:
    // Remembers the previous handler so TearDown can restore it. `alive` is reset because it is
    // static and shared by all tests.
    void SetUp() override {
        previous_ = mivSetCustomTypeHandler(&handler_);
        Node::alive = 0;
    }
    // Restores the handler before the leak check. A nonzero `alive` means some node was never
    // destroyed.
    void TearDown() override {
        mivSetCustomTypeHandler(previous_);
        EXPECT_EQ(Node::alive, 0);
    }
    // Clear first releases the object's earlier content. The value is written before the type, so
    // the object is marked kNodeType only once it holds the node.
    static void MakeNode(mivObject& o, Node* node) {
        o.Clear();
        o.SetValue(mivValue(node));
        o.SetType(kNodeType);
    }
    // A chain: each node holds the previous one as its only child.
    static void MakeChain(mivObject& o, int depth) {
        // Each pass moves the current content of `o` into a new node's single child, then points
        // `o` at that node. Depth N gives N nodes, with o's earlier content innermost.
        for (int i = 0; i < depth; ++i) {
            Node* node = new Node;
            node->children.emplace_back();
            node->children.back().TakeFrom(o);
            MakeNode(o, node);
        }
    }
    NodeHandler handler_;
    mivCustomTypeHandler* previous_ = nullptr;
};

TEST_F(MivObjectCustom, HandlerServesCopyDestroyAndActions) {
    mivObject a;
    MakeNode(a, new Node);
    // Action 0 on a custom type goes to the handler, which gives EXCUST; advancing then gives
    // DESTRY.
    a.StoreAction(0);
    EXPECT_EQ(a.QueryAction(), mivAction::EXCUST);
    a.AdvanceAction(mivAction::POBSTK);
    EXPECT_EQ(a.QueryAction(), mivAction::DESTRY);
    mivObject b;
    // The assignment reaches the handler's Copy, so both objects point at one node with refs 2.
    b = a;
    EXPECT_EQ(NodeOf(a)->refs, 2u);
    EXPECT_EQ(NodeOf(b), NodeOf(a));
    b.Clear();
    EXPECT_EQ(NodeOf(a)->refs, 1u);
    mivObject c;
    // DeepCopy reaches the handler's DeepCopy: a separate node, so 2 nodes are alive.
    EXPECT_EQ(c.DeepCopy(a), mivRC::SUCCESS);
    EXPECT_NE(NodeOf(c), NodeOf(a));
    EXPECT_EQ(Node::alive, 2);
}

TEST_F(MivObjectCustom, DefaultHandlerRefusesCustomTypes) {
    mivSetCustomTypeHandler(nullptr);
    mivCustomTypeHandler& handler = mivGetCustomTypeHandler();
    // With no handler installed, the handler returned is one that answers BAD_OBJ_TYPE for a
    // custom type.
    EXPECT_EQ(handler.CheckAction(mivAction::EXCUST, kNodeType), mivRC::BAD_OBJ_TYPE);
    mivSetCustomTypeHandler(&handler_);
    EXPECT_EQ(&mivGetCustomTypeHandler(), &handler_);
}

TEST_F(MivObjectCustom, AssigningAChildToItsHolderIsSafe) {
    // The holder keeps the only reference to the node; the child lives
    // inside that node.
    mivObject holder;
    Node* node = new Node;
    node->children.emplace_back();
    node->children.back().Set(mivCreate::STR, mivValue(u"child"));
    MakeNode(holder, node);
    // The source child lives inside the node that only `holder` references. The copy must read the
    // child before that node is destroyed, and the checks show it does.
    holder = node->children.back();
    EXPECT_EQ(holder.GetType(), mivType::STR);
    EXPECT_EQ(Str(holder.GetString()), u"child");

    Node* again = new Node;
    again->children.emplace_back();
    again->children.back().Set(mivCreate::STR, mivValue(u"moved"));
    MakeNode(holder, again);
    // The same case for a move out of the node being released.
    holder.TakeFrom(again->children.back());
    EXPECT_EQ(Str(holder.GetString()), u"moved");
}

TEST_F(MivObjectCustom, DeepCopyOfSelfContainingDataEndsWithError) {
    mivObject a;
    Node* node = new Node;
    MakeNode(a, node);
    node->children.emplace_back();
    // The child is a copy of `a`, so the node's refs reach 2 and it holds itself.
    node->children.back() = a;  // the node now contains itself
    mivObject target;
    target.Set(mivCreate::INT, mivValue(77));
    // The cycle makes the deep copy nest without end. It returns kCopyTooDeep, the target keeps
    // its INT 77, and the one original node is the only one left alive.
    EXPECT_EQ(target.DeepCopy(a), mivObject::kCopyTooDeep);
    EXPECT_EQ(target.GetType(), mivType::INT);  // unchanged
    EXPECT_EQ(target.GetInt(), 77);
    EXPECT_EQ(Node::alive, 1);  // the partial copies are gone
    // A later, sound deep copy works again.
    mivObject plain;
    plain.Set(mivCreate::INT, mivValue(1));
    EXPECT_EQ(target.DeepCopy(plain), mivRC::SUCCESS);
    // Destroying the child drops refs to 1, so `a` frees the node at scope end and TearDown sees
    // no leak.
    node->children.clear();  // break the cycle
}

TEST_F(MivObjectCustom, DeepCopyDepthBound) {
    mivObject shallow;
    // A chain of kMaxNesting - 1 nodes copies fine, and the count of live nodes doubles.
    MakeChain(shallow, mivObject::kMaxNesting - 1);
    mivObject copy;
    EXPECT_EQ(copy.DeepCopy(shallow), mivRC::SUCCESS);
    EXPECT_EQ(Node::alive, 2 * (mivObject::kMaxNesting - 1));
    copy.Clear();
    shallow.Clear();

    mivObject deep;
    MakeChain(deep, mivObject::kMaxNesting + 10);
    // Beyond the bound the copy fails. `copy` stays NIL (it was cleared above) and only the
    // original chain's nodes remain.
    EXPECT_EQ(copy.DeepCopy(deep), mivObject::kCopyTooDeep);
    EXPECT_EQ(copy.GetType(), mivType::NIL);
    EXPECT_EQ(Node::alive, mivObject::kMaxNesting + 10);
}

TEST_F(MivObjectCustom, ReleasingVeryDeepNestingDoesNotOverflowTheStack) {
    mivObject deep;
    // 200000 levels is deep enough that releasing one frame per level could run out of stack. The
    // test requires Clear to release all of them.
    MakeChain(deep, 200000);
    EXPECT_EQ(Node::alive, 200000);
    deep.Clear();
    EXPECT_EQ(Node::alive, 0);
    // This chain is released by the destructor at the end of the test, and TearDown then checks
    // that no node is left.
    MakeChain(deep, 100000);
}  // and through the destructor

}  // namespace
