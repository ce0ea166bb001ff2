/*
 * Exercises the array, list and map templates, and the named and typed-pointer classes built on
 * them, through short runs of edits whose results are worked out by hand. Each test builds its own
 * containers on the stack, so no state passes from one test to the next. Bad indexes, sizes and
 * reads of an empty list go through ExpectInvalidArg, which demands an exception thrown by pointer
 * and disposes of it. The loops rely on a POSITION that moves on before the caller touches the
 * element just visited.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/mfc/Array.h"
#include "platform/mfc/List.h"
#include "platform/mfc/Map.h"

namespace {

// Passes only when f throws a CInvalidArgException pointer; an unrelated exception type is not
// caught here and reaches the test framework. The handler owns the thrown object, hence the
// Delete.
template <class F>
void ExpectInvalidArg(F f)
{
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
}

TEST(CArray, GrowsInsertsAndRemoves)
{
    CArray<int, int> a;
    EXPECT_EQ(a.Add(1), 0);
    EXPECT_EQ(a.Add(4), 1);
    // The arguments are index, value and count: two copies of 2 go in at index 1 and push the 4
    // from index 1 to index 3.
    a.InsertAt(1, 2, 2);  // 1 2 2 4
    // Index 6 lies past the four elements, so the array grows to seven and the gap at 4 and 5 must
    // read as zero.
    a.SetAtGrow(6, 7);    // 1 2 2 4 0 0 7
    ASSERT_EQ(a.GetSize(), 7);
    EXPECT_EQ(a[5], 0);
    EXPECT_EQ(a.GetUpperBound(), 6);
    // Takes out three elements from index 2, namely 2, 4 and 0.
    a.RemoveAt(2, 3);  // 1 2 0 7
    const int want[] = {1, 2, 0, 7};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.GetAt(i), want[i]);
    a[2] = 3;
    EXPECT_EQ(a.GetData()[2], 3);
    // Source and destination are the same array, so the copy must survive its own source growing:
    // 1 2 3 7 becomes 1 2 3 7 1 2 3 7.
    a.Append(a);
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_EQ(a[7], 7);

    ExpectInvalidArg([&] { a.GetAt(8); });
    ExpectInvalidArg([&] { a.SetAt(-1, 0); });
    // Index 7 is valid among eight elements, but a count of 2 would run one past the end, so the
    // sum has to be checked too.
    ExpectInvalidArg([&] { a.RemoveAt(7, 2); });
    ExpectInvalidArg([&] { a.SetSize(-1); });
}

TEST(CArray, NamedAndTypedArraysHoldTheirElements)
{
    CStringArray names;
    names.Add("a");
    names.Add(CString("b"));
    names.InsertAt(0, "z");
    EXPECT_STREQ(names[0], "z");
    EXPECT_EQ(names.GetSize(), 3);
    EXPECT_STREQ(names.GetRuntimeClass()->m_lpszClassName, "CStringArray");

    int x = 1, y = 2;
    CTypedPtrArray<CPtrArray, int*> pointers;
    pointers.Add(&x);
    pointers.SetAtGrow(2, &y);
    EXPECT_EQ(pointers[0], &x);
    EXPECT_EQ(pointers[1], nullptr);
    EXPECT_EQ(*pointers.GetAt(2), 2);

    CByteArray bytes;
    bytes.SetSize(3);
    EXPECT_EQ(bytes[2], 0);
}

TEST(CList, KeepsOrderAndPositions)
{
    CList<int, int> list;
    list.AddTail(2);
    list.AddTail(3);
    list.AddHead(1);
    POSITION three = list.Find(3);
    // The position of 3 stays usable across both inserts: 1 2 3 becomes 1 2 25 3 and then 1 2 25 3
    // 4.
    list.InsertBefore(three, 25);
    list.InsertAfter(three, 4);
    std::string order;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        order += std::to_string(list.GetNext(pos)) + " ";
    EXPECT_EQ(order, "1 2 25 3 4 ");
    order.clear();
    for (POSITION pos = list.GetTailPosition(); pos;)
        order += std::to_string(list.GetPrev(pos)) + " ";
    EXPECT_EQ(order, "4 3 25 2 1 ");

    // Removing the element just visited keeps the iteration going.
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        POSITION current = pos;
        // GetNext moves pos on before the removal, so pos does not refer to the removed element.
        // The values 2 and 4 go, leaving 1 25 3.
        if (list.GetNext(pos) % 2 == 0)
            list.RemoveAt(current);
    }
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetHead(), 1);
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), 25);
    EXPECT_EQ(list.FindIndex(3), nullptr);
    EXPECT_EQ(list.RemoveTail(), 3);
    EXPECT_EQ(list.RemoveHead(), 1);
    EXPECT_EQ(list.RemoveHead(), 25);
    EXPECT_TRUE(list.IsEmpty());
    ExpectInvalidArg([&] { list.GetHead(); });
    ExpectInvalidArg([&] { list.RemoveTail(); });
    ExpectInvalidArg([&] { list.GetAt(nullptr); });
}

TEST(CList, PointerListsAndListAppends)
{
    int a = 1, b = 2;
    CTypedPtrList<CPtrList, int*> typed(10);
    typed.AddTail(&a);
    typed.AddTail(&b);
    CPtrList& plain = typed;
    // The static type of the argument picks the overload: a void pointer is stored as one element,
    // a list pointer has its elements appended. The count goes from 2 to 3 to 6.
    plain.AddTail(static_cast<void*>(&plain));  // one element
    plain.AddTail(static_cast<CList<void*, void*>*>(&plain));  // appending a list to itself doubles it
    EXPECT_EQ(plain.GetCount(), 6);
    EXPECT_EQ(typed.GetHead(), &a);
    // After the doubling, indexes 3 to 5 repeat indexes 0 to 2, so index 4 holds the same pointer
    // as index 1.
    EXPECT_EQ(typed.GetAt(typed.FindIndex(4)), &b);
    EXPECT_EQ(plain.GetTail(), &plain);

    CStringList strings;
    strings.AddTail("x");
    strings.AddHead("w");
    EXPECT_STREQ(strings.GetHead(), "w");
    EXPECT_NE(strings.Find("x"), nullptr);
}

TEST(CMap, LooksUpIteratesAndRemoves)
{
    CMapWordToPtr map;
    int values[100];
    for (WORD key = 0; key < 100; ++key)
        map.SetAt(key, &values[key]);
    // Key 5 is already present, so this replaces its value and the count stays at 100.
    map[5] = &values[50];
    EXPECT_EQ(map.GetCount(), 100);
    void* found = nullptr;
    ASSERT_TRUE(map.Lookup(5, found));
    EXPECT_EQ(found, &values[50]);
    EXPECT_FALSE(map.Lookup(100, found));

    // Every element is visited once; removing the one just visited is safe.
    std::set<WORD> seen;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        WORD key;
        void* value;
        map.GetNextAssoc(pos, key, value);
        // The insert reports false for a key seen before, which catches a double visit; the size
        // check after the loop catches a missed key.
        EXPECT_TRUE(seen.insert(key).second);
        if (key % 2) {
            EXPECT_TRUE(map.RemoveKey(key));
        }
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(map.GetCount(), 50);
    EXPECT_FALSE(map.RemoveKey(1));
    map.RemoveAll();
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    ExpectInvalidArg([&] { map.InitHashTable(0); });
}

TEST(CMap, StringKeysAreCaseSensitive)
{
    CMapStringToString map;
    map.SetAt("Key", "upper");
    map.SetAt("key", "lower");
    CString value;
    ASSERT_TRUE(map.Lookup("Key", value));
    EXPECT_STREQ(value, "upper");
    EXPECT_EQ(map.GetCount(), 2);

    int x = 0;
    CTypedPtrMap<CMapStringToPtr, CString, int*> typed;
    typed.SetAt("x", &x);
    int* got = nullptr;
    EXPECT_TRUE(typed.Lookup("x", got));
    EXPECT_EQ(got, &x);
    POSITION pos = typed.GetStartPosition();
    CString key;
    typed.GetNextAssoc(pos, key, got);
    EXPECT_STREQ(key, "x");
    EXPECT_EQ(pos, nullptr);

    CMapPtrToPtr pointers;
    pointers.InitHashTable(101);
    pointers.SetAt(&x, &x);
    EXPECT_EQ(pointers.GetHashTableSize(), 101u);
    EXPECT_TRUE(pointers.Lookup(&x, *reinterpret_cast<void**>(&got)));
}

}  // namespace
