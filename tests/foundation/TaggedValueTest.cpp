/*
 * Tests for qelTaggedValue, a holder of one value whose kind is empty, string, pointer, value
 * array, pointer list or chunk array, and for qelTaggedValueArray, an array of such holders. The
 * setters and Assign are expected to copy deeply what they are given, so a holder stays valid
 * after its source is cleared, changed or deleted, while a pointer is stored but never freed.
 * Merge appends strings and lists of the same kind, and an empty holder takes the other's value.
 * Pointers, empty or null sources and mismatched kinds return false and change nothing.
 * Self-assignment, self-merge and setting from the holder's own contents must keep the value.
 */
#include "foundation/TaggedValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "foundation/NameTable.h"
#include "foundation/PtrList.h"
#include "foundation/StringList.h"
#include "foundation/Utilities.h"

namespace {

// A pointer list that counts its destructions, to see what a holder frees.
struct CountingList : qelPtrList {
    // Counts destructor runs across all instances; it is static, so each test that reads it resets
    // it to 0 first.
    static int destroyed;
    ~CountingList() override { ++destroyed; }
    // Overriding CreateNew means a list the holder creates through it is a CountingList too, which
    // the dynamic_cast in AssigningEmptyDeletesHeldList relies on.
    void CreateNew(qelPtrList*& result) override { result = new CountingList(); }
};
int CountingList::destroyed = 0;

plat::String Text(const qelTaggedValue& v) {
    const plat::String* s = v.GetString();
    return s ? *s : plat::String(u"<none>");
}

TEST(TaggedValueTest, NewHolderIsEmpty) {
    qelTaggedValue v;
    EXPECT_EQ(v.GetKind(), qelTaggedValue::kEmpty);
    EXPECT_EQ(v.GetData(), nullptr);
    EXPECT_EQ(v.GetString(), nullptr);
}

// Each setter given null, and Assign given null, must turn a holder that held a string back to
// empty rather than keep the old value.
TEST(TaggedValueTest, NullArgumentsLeaveTheHolderEmpty) {
    qelTaggedValue v;
    const plat::String s(u"x");
    v.SetString(&s);
    v.SetString(nullptr);
    EXPECT_TRUE(v.IsEmpty());
    v.SetString(&s);
    v.SetPointer(nullptr);
    EXPECT_TRUE(v.IsEmpty());
    v.SetString(&s);
    v.SetValueArray(nullptr);
    EXPECT_TRUE(v.IsEmpty());
    v.SetString(&s);
    v.SetPtrList(nullptr);
    EXPECT_TRUE(v.IsEmpty());
    v.SetString(&s);
    v.SetChunkArray(nullptr);
    EXPECT_TRUE(v.IsEmpty());
    v.SetString(&s);
    v.Assign(nullptr);
    EXPECT_TRUE(v.IsEmpty());
}

// b must still read "hello" after a is cleared, so Assign copies the string instead of sharing
// a's.
TEST(TaggedValueTest, AssignedStringSurvivesClearingTheSource) {
    qelTaggedValue a, b;
    const plat::String s(u"hello");
    a.SetString(&s);
    b.Assign(&a);
    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(b.GetKind(), qelTaggedValue::kString);
    EXPECT_EQ(Text(b), u"hello");
}

// SetPointer takes the address of a pointer variable and stores the pointer found there, so
// GetPointer and GetData both yield &target. Clearing both holders must not free target, which
// lives on the stack.
TEST(TaggedValueTest, PointerIsCopiedNotOwned) {
    int target = 7;
    void* p = &target;
    qelTaggedValue a;
    a.SetPointer(&p);
    qelTaggedValue b(a);
    EXPECT_EQ(b.GetKind(), qelTaggedValue::kPointer);
    EXPECT_EQ(b.GetPointer(), &target);
    EXPECT_EQ(b.GetData(), &target);
    a.Clear();
    b.Clear();
    EXPECT_EQ(target, 7);
}

// source stays alive on the stack, so the single destruction counted is the holder's own copy,
// freed when an empty holder is assigned over it.
TEST(TaggedValueTest, AssigningEmptyDeletesHeldList) {
    CountingList::destroyed = 0;
    CountingList source;
    source.AppendItem(5);
    qelTaggedValue v;
    v.SetPtrList(&source);
    ASSERT_EQ(v.GetKind(), qelTaggedValue::kPtrList);
    ASSERT_NE(dynamic_cast<CountingList*>(v.GetPtrList()), nullptr);  // same class
    EXPECT_EQ(v.GetPtrList()->Get(0), 5u);
    qelTaggedValue empty;
    v.Assign(&empty);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(CountingList::destroyed, 1);
}

// The first merge into an empty holder copies "ab". The second appends "cd" to give "abcd", and a
// is left as it was.
TEST(TaggedValueTest, MergeStrings) {
    qelTaggedValue v, a, b;
    const plat::String s1(u"ab"), s2(u"cd");
    a.SetString(&s1);
    b.SetString(&s2);
    EXPECT_TRUE(v.Merge(&a));
    EXPECT_EQ(Text(v), u"ab");
    EXPECT_TRUE(v.Merge(&b));
    EXPECT_EQ(Text(v), u"abcd");
    EXPECT_EQ(Text(a), u"ab");
}

TEST(TaggedValueTest, MergeOfPointerEmptyOrOtherKindChangesNothing) {
    int x = 0;
    void* p = &x;
    qelTaggedValue v, ptr, empty, text;
    ptr.SetPointer(&p);
    const plat::String s(u"s");
    text.SetString(&s);

    EXPECT_FALSE(v.Merge(&ptr));
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_FALSE(v.Merge(&empty));
    EXPECT_FALSE(v.Merge(nullptr));

    // A holder of another kind refuses the merge.
    qelTaggedValueArray array;
    array.AddString(u"e");
    qelTaggedValue list;
    list.SetValueArray(&array);
    EXPECT_FALSE(list.Merge(&text));
    EXPECT_EQ(list.GetKind(), qelTaggedValue::kValueArray);
    EXPECT_EQ(list.GetValueArray()->GetCount(), 1);
}

// Each kind is assigned to itself and must read back unchanged, so Assign cannot drop the old
// content before reading the source.
TEST(TaggedValueTest, SelfAssignmentKeepsEveryKind) {
    const plat::String s(u"self");
    qelTaggedValue v;
    v.SetString(&s);
    v.Assign(&v);
    EXPECT_EQ(Text(v), u"self");
    v = v;  // the operator too

    qelTaggedValueArray array;
    array.AddString(u"one");
    v.SetValueArray(&array);
    v.Assign(&v);
    ASSERT_EQ(v.GetKind(), qelTaggedValue::kValueArray);
    EXPECT_EQ(Text(*v.GetValueArray()->At(0)), u"one");

    qelStringList strings;
    // SetText(u"x y") gives two items, which the count check below expects.
    strings.SetText(u"x y");
    v.SetPtrList(&strings);
    v.Assign(&v);
    ASSERT_EQ(v.GetKind(), qelTaggedValue::kPtrList);
    EXPECT_EQ(v.GetPtrList()->GetCount(), 2);
}

// Each step hands the holder something it owns: its own string, an element of its own array, and
// its own array. The result must equal what was held, so the old content cannot be released before
// the copy is made.
TEST(TaggedValueTest, SetFromSomethingTheHolderOwns) {
    // The string held is passed back in.
    qelTaggedValue v;
    const plat::String s(u"own");
    v.SetString(&s);
    v.SetString(v.GetString());
    EXPECT_EQ(Text(v), u"own");

    // An element of the held array is assigned to the holder.
    qelTaggedValueArray array;
    array.AddString(u"inner");
    array.AddString(u"other");
    v.SetValueArray(&array);
    v.Assign(v.GetValueArray()->At(0));
    EXPECT_EQ(Text(v), u"inner");

    // The held array is set again.
    v.SetValueArray(&array);
    v.SetValueArray(v.GetValueArray());
    ASSERT_EQ(v.GetKind(), qelTaggedValue::kValueArray);
    EXPECT_EQ(v.GetValueArray()->GetCount(), 2);
}

// A self-merge doubles every kind. "ab" becomes "abab", the 12 strings "0".."11" become 24 with
// "11" at index 23, and the list "p q" becomes four items with "q" at index 3.
TEST(TaggedValueTest, MergeIntoItself) {
    const plat::String s(u"ab");
    qelTaggedValue v;
    v.SetString(&s);
    EXPECT_TRUE(v.Merge(&v));
    EXPECT_EQ(Text(v), u"abab");

    qelTaggedValueArray array;
    for (int i = 0; i < 12; ++i) array.AddString(plat::String::Format(u"%d", i));
    qelTaggedValue list;
    list.SetValueArray(&array);
    EXPECT_TRUE(list.Merge(&list));
    ASSERT_EQ(list.GetValueArray()->GetCount(), 24);
    EXPECT_EQ(Text(*list.GetValueArray()->At(23)), u"11");

    qelStringList strings;
    strings.SetText(u"p q");
    qelTaggedValue sl;
    sl.SetPtrList(&strings);
    EXPECT_TRUE(sl.Merge(&sl));
    auto* held = dynamic_cast<qelStringList*>(sl.GetPtrList());
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetCount(), 4);
    EXPECT_EQ(plat::String(held->GetText(3)), u"q");
}

// Clearing and extending source after SetValueArray leaves the held copy at one element, "a".
// MergeValueArray then appends copies of source's current two elements (the cleared one and "b"),
// giving 1 + 2 = 3 with "b" at index 2.
TEST(TaggedValueTest, ValueArrayIsADeepCopy) {
    qelTaggedValueArray source;
    source.AddString(u"a");
    qelTaggedValue v;
    v.SetValueArray(&source);
    source.At(0)->Clear();
    source.AddString(u"b");
    ASSERT_EQ(v.GetValueArray()->GetCount(), 1);
    EXPECT_EQ(Text(*v.GetValueArray()->At(0)), u"a");

    // Merging appends copies.
    EXPECT_TRUE(v.MergeValueArray(&source));
    EXPECT_EQ(v.GetValueArray()->GetCount(), 3);
    EXPECT_EQ(Text(*v.GetValueArray()->At(2)), u"b");
}

// source is deleted straight after SetPtrList, yet the copy still reads "beta", so the copy holds
// its own texts.
TEST(TaggedValueTest, StringListCopyOwnsItsText) {
    auto* source = new qelStringList();
    source->SetText(u"alpha beta");
    qelTaggedValue v;
    v.SetPtrList(source);
    delete source;
    auto* copy = dynamic_cast<qelStringList*>(v.GetPtrList());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(plat::String(copy->GetText(1)), u"beta");

    // Mixing a string list with a plain list is refused.
    qelPtrList plain;
    plain.AppendItem(1);
    EXPECT_FALSE(v.MergePtrList(&plain));
    EXPECT_EQ(copy->GetCount(), 2);
}

// The copy holds the same block addresses as owner, and destroying it must leave owner's blocks
// and count of 2 intact.
TEST(TaggedValueTest, OwnerListCopyDoesNotFreeTheSourcesBlocks) {
    qelOwnerPtrList owner;  // mode 1: blocks freed with free()
    owner.AllocAdd(16);
    owner.AllocAdd(16);
    {
        qelTaggedValue v;
        v.SetPtrList(&owner);
        ASSERT_EQ(v.GetPtrList()->GetCount(), 2);
        EXPECT_EQ(v.GetPtrList()->Get(0), owner.Get(0));
    }  // the copy is destroyed here; the sanitizer catches a double free
    EXPECT_EQ(owner.GetCount(), 2);
}

// The copy stays a qelNameTable with working entries and Find after the original is emptied by
// RemoveAll. Find returns the index 0 for the first name.
TEST(TaggedValueTest, ChunkArrayCopyKeepsClassAndElementSize) {
    qelNameTable table;
    table.Add(u"one", 1);
    table.Add(u"two", 2);
    qelTaggedValue v;
    v.SetChunkArray(&table);
    auto* copy = dynamic_cast<qelNameTable*>(v.GetChunkArray());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetCount(), 2);
    table.RemoveAll();
    EXPECT_EQ(copy->EntryAt(1)->name, u"two");
    EXPECT_EQ(copy->Find(u"one"), 0);

    // A plain array with elements wider than the default size.
    qelChunkArray plain;
    plain.SetElementSize(8);
    plain.Reset(0);
    const uint64_t values[] = {0x1122334455667788ull, 42};
    for (uint64_t x : values) plain.AppendBytes(&x);
    qelTaggedValue w;
    w.SetChunkArray(&plain);
    ASSERT_EQ(w.GetChunkArray()->GetElementSize(), 8u);
    ASSERT_EQ(w.GetChunkArray()->GetCount(), 2);
    uint64_t first = 0;
    std::memcpy(&first, w.GetChunkArray()->GetAt(0), 8);
    EXPECT_EQ(first, values[0]);
    EXPECT_TRUE(w.MergeChunkArray(&plain));
    EXPECT_EQ(w.GetChunkArray()->GetCount(), 4);
}

// A qelTaggedValueArray passed as a chunk array is copied as its own class with deep elements, so
// it survives deleting the source.
TEST(TaggedValueTest, ChunkArrayCopyOfATaggedValueArray) {
    auto* source = new qelTaggedValueArray();
    source->AddString(u"deep");
    qelTaggedValue v;
    v.SetChunkArray(source);
    delete source;
    auto* copy = dynamic_cast<qelTaggedValueArray*>(v.GetChunkArray());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetCount(), 1);
    EXPECT_EQ(Text(*copy->At(0)), u"deep");
}

// SetPointerValue takes the pointer itself, unlike SetPointer. Swap moves the pointer into a and
// the string into b.
TEST(TaggedValueTest, SwapExchangesContents) {
    const plat::String s(u"s");
    qelTaggedValue a, b;
    a.SetString(&s);
    int x;
    b.SetPointerValue(&x);
    a.Swap(b);
    EXPECT_EQ(a.GetPointer(), &x);
    EXPECT_EQ(Text(b), u"s");
}

// ---------------------------------------------------------------------------

class TaggedValueArrayTest : public ::testing::Test {
protected:
    void Fill(std::initializer_list<const char16_t*> texts) {
        for (const char16_t* t : texts) array.AddString(t);
    }
    std::u16string Texts(qelTaggedValueArray& a) {
        std::u16string out;
        for (int32_t i = 0; i < a.GetCount(); ++i) {
            if (i) out += u',';
            out += Text(*a.At(i)).View();
        }
        return out;
    }
    qelTaggedValueArray array;
};

// Find and Compare give -1 even for the same element, and At returns null for any index outside
// 0..count-1.
TEST_F(TaggedValueArrayTest, FindNeverFinds) {
    Fill({u"a", u"b"});
    EXPECT_EQ(array.Find(array.At(0), 0), -1);
    EXPECT_EQ(array.Compare(array.At(0), array.At(0)), -1);
    EXPECT_EQ(array.At(2), nullptr);
    EXPECT_EQ(array.At(-1), nullptr);
}

// AddNew appends an empty holder and returns it. Appending an element's own string must still give
// "x" twice.
TEST_F(TaggedValueArrayTest, AddNewAndAddString) {
    qelTaggedValue* v = array.AddNew();
    EXPECT_TRUE(v->IsEmpty());
    array.AddString(u"x");
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(Text(*array.At(1)), u"x");
    // An element's own string appended again.
    array.AddString(*array.At(1)->GetString());
    EXPECT_EQ(Texts(array), u"<none>,x,x");
}

TEST_F(TaggedValueArrayTest, InsertAtWithAndWithoutValue) {
    Fill({u"a", u"b", u"c"});
    array.InsertAt(nullptr, 1);
    EXPECT_TRUE(array.At(1)->IsEmpty());
    // Copy of an element of the same array (it moves while the slot opens).
    array.InsertAt(array.At(3), 0);
    EXPECT_EQ(Texts(array), u"c,a,<none>,b,c");
    array.InsertAt(array.At(0), 99);  // beyond the end: appended
    EXPECT_EQ(Texts(array), u"c,a,<none>,b,c,c");
}

// InsertFrom returns the new count, 2 + 2 = 4. Inserting the array into itself at 0 gives 8
// elements, the old four twice.
TEST_F(TaggedValueArrayTest, InsertFromOtherAndItself) {
    Fill({u"a", u"b"});
    qelTaggedValueArray other;
    other.AddString(u"x");
    other.AddString(u"y");
    EXPECT_EQ(array.InsertFrom(other, 1), 4);
    EXPECT_EQ(Texts(array), u"a,x,y,b");
    EXPECT_EQ(array.InsertFrom(array, 0), 8);
    EXPECT_EQ(Texts(array), u"a,x,y,b,a,x,y,b");
}

// The cursor is on "4" at index 4. Removing "1" and "2" moves it to 3, still on "4", and returns
// the count 4. A start of 9 removes nothing. RemovePositions drops positions 0 and 2 ("0" and
// "4"), ignores 77 and returns 1. RemoveRange(0, -1) on a single element is expected to return 0.
TEST_F(TaggedValueArrayTest, RemoveRangeTruncateAndPositions) {
    Fill({u"0", u"1", u"2", u"3", u"4", u"5"});
    array.SetCursor(4);
    EXPECT_EQ(array.RemoveRange(1, 2), 4);
    EXPECT_EQ(Texts(array), u"0,3,4,5");
    EXPECT_EQ(array.GetCursor(), 3);
    EXPECT_EQ(array.RemoveRange(9, 1), 4);
    array.Truncate(3);
    EXPECT_EQ(Texts(array), u"0,3,4");
    qelPtrList positions;
    positions.AppendItem(0);
    positions.AppendItem(2);
    positions.AppendItem(77);
    EXPECT_EQ(array.RemovePositions(positions), 1);
    EXPECT_EQ(Texts(array), u"3");
    array.Truncate(0);
    EXPECT_EQ(array.GetCount(), 0);
    Fill({u"q"});
    EXPECT_EQ(array.RemoveRange(0, -1), 0);
}

// The copy keeps "a,b" after the source is emptied, and a self-Assign keeps it too.
TEST_F(TaggedValueArrayTest, AssignIsDeepAndSelfSafe) {
    Fill({u"a", u"b"});
    qelTaggedValueArray copy;
    copy.Assign(array);
    array.RemoveAll();
    EXPECT_EQ(Texts(copy), u"a,b");
    copy.Assign(copy);
    EXPECT_EQ(Texts(copy), u"a,b");
}

// The base class calls AppendCopy and InsertRangeAtCursor, which reach CopySource. The target
// reads "b,a,b,c" after the source is emptied, so both copied deeply, and the "b" went in at the
// cursor, index 0. CreateNew yields a qelTaggedValueArray that the caller deletes.
TEST_F(TaggedValueArrayTest, BaseCopyOperationsCopyDeeply) {
    Fill({u"a", u"b", u"c"});
    qelTaggedValueArray target;
    target.AppendCopy(array);                      // through CopySource
    target.InsertRangeAtCursor(array, 1, 1);       // through CopySource
    array.RemoveAll();
    EXPECT_EQ(Texts(target), u"b,a,b,c");

    qelChunkArray* made = nullptr;
    target.CreateNew(made);
    ASSERT_NE(dynamic_cast<qelTaggedValueArray*>(made), nullptr);
    delete made;
}

// With Compare always -1, only the count and the presence of elements are checked, not their
// order.
TEST_F(TaggedValueArrayTest, SortToleratesTheNeverEqualComparison) {
    Fill({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l"});
    array.Sort();
    ASSERT_EQ(array.GetCount(), 12);
    std::u16string all = Texts(array);
    for (const char16_t* t : {u"a", u"f", u"l"}) EXPECT_NE(all.find(t), std::u16string::npos);
}

}  // namespace
