// VectorObjList: clones of the given objects, persistence by render mode, the chain of the
// persistent items, the count message, an item class the load may not create, and the index
// checks of RemoveObject.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/designinfo/tests/AnnotationTestSupport.h"

namespace {

using namespace annottest;

using List = CComPtr<IVectorObjList>;

List NewList(IPattern* pattern)
{
    return MakeList<IVectorObjList, VectorObjListCreateInfo>(CLSID_VectorObjList, pattern);
}

// A failed call is recorded but does not stop the test; count starts at 0 so that the result is
// defined even if nothing was written.
unsigned int CountOf(IVectorObjList* list)
{
    unsigned int count = 0;
    EXPECT_EQ(list->GetNrOfObjects(&count), S_OK);
    return count;
}

// Reads four bytes in the host's byte order; at + 4 must not exceed the size of b. The memcpy
// avoids an unaligned access.
uint32_t U32(const Bytes& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

TEST(VectorObjList, PersistentItemsMarkThePatternAndTheListHoldsClones)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    List list = NewList(pattern);
    CComPtr<FakeVectorObj> temporary = FakeVectorObj::Make("t", ObjRenderMode_TemporaryBitmap);
    CComPtr<FakeVectorObj> vector = FakeVectorObj::Make("v", ObjRenderMode_Vector);
    ASSERT_EQ(list->AppendObject(temporary), S_OK);
    EXPECT_TRUE(pattern->modifiedFlags.empty());
    ASSERT_EQ(list->AppendObject(vector), S_OK);
    EXPECT_EQ(pattern->modifiedFlags.size(), 1u);
    // Each source recorded one clone request: with 0 for the bitmap item, with 1 for the vector
    // item.
    EXPECT_EQ(temporary->cloneFlags, std::vector<char>{0});
    EXPECT_EQ(vector->cloneFlags, std::vector<char>{1});
    CComPtr<IVectorObj> got;
    ASSERT_EQ(list->GetObject(1, &got), S_OK);
    // Both sides are compared as IVectorObj pointers, so a difference means another object: the
    // list handed out its clone, not the source.
    EXPECT_NE(got.p, static_cast<IVectorObj*>(vector.p));
    EXPECT_EQ(static_cast<FakeVectorObj*>(got.p)->Name(), "v");
    got.Release();
    // RemoveObject beyond the count, or of a bitmap item, marks nothing.
    EXPECT_EQ(list->RemoveObject(7), S_OK);
    // Index 0 is the bitmap item, so the count of modified marks below stays at the 1 left by the
    // append of the vector item.
    EXPECT_EQ(list->RemoveObject(0), S_OK);
    EXPECT_EQ(pattern->modifiedFlags.size(), 1u);
    EXPECT_EQ(list->RemoveAllObjects(), S_OK);
    // With the list emptied, index 0 is itself beyond the count and is still accepted.
    EXPECT_EQ(list->RemoveObject(0), S_OK);
    EXPECT_EQ(CountOf(list), 0u);
    // Unlike RemoveObject, InsertObject refuses an index above the count: 1 in an empty list fails
    // and records error 5.
    EXPECT_EQ(list->InsertObject(vector, 1), E_FAIL);
    EXPECT_EQ(ErrorOf(list), 5);
    End(list);
}

TEST(VectorObjList, OnlyPersistentItemsAreSavedCloned)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    List list = NewList(pattern);
    ASSERT_EQ(list->AppendObject(FakeVectorObj::Make("v", ObjRenderMode_Vector)), S_OK);
    ASSERT_EQ(list->AppendObject(FakeVectorObj::Make("t", ObjRenderMode_TemporaryBitmap)), S_OK);
    ASSERT_EQ(list->AppendObject(FakeVectorObj::Make("a", ObjRenderMode_Annotation)), S_OK);
    const Bytes bytes = Saved(list.p);
    // The 32-bit item count lies at offset 14 of the saved bytes; three objects were appended, and
    // the bitmap one is not counted.
    EXPECT_EQ(U32(bytes, 14), 2u);
    List read = NewList(pattern);
    MemoryArchive archive;
    Fill(archive, bytes);
    ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
    ASSERT_EQ(CountOf(read), 2u);
    CComPtr<IVectorObj> second;
    read->GetObject(1, &second);
    // The saved order is kept without a gap: "a" was item 2 in the source list and is item 1 after
    // the load.
    EXPECT_EQ(static_cast<FakeVectorObj*>(second.p)->Name(), "a");
    // A loaded item is attached to the pattern of the list that read it.
    EXPECT_EQ(static_cast<FakeVectorObj*>(second.p)->pattern.p, static_cast<IPattern*>(pattern.p));
    second.Release();
    List clone;
    ASSERT_EQ(list->Clone(&clone), S_OK);
    // Clone drops the bitmap item too, so it yields 2 of the 3 objects.
    EXPECT_EQ(CountOf(clone), 2u);
    End(clone);
    End(read);
    End(list);
}

TEST(VectorObjList, CountAboveTheChainAndUnknownClasses)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    List list = NewList(pattern);
    ASSERT_EQ(list->AppendObject(FakeVectorObj::Make("v", ObjRenderMode_Vector)), S_OK);
    Bytes bytes = Saved(list.p);
    // Records of the file follow the chain, so that three items could fit behind the list.
    Bytes more = bytes;
    // Changes the low byte of the stored count, from 1 to 3, while the chain still holds one item.
    more[14] = 3;
    more.insert(more.end(), 64, 0);
    List read = NewList(pattern);
    MemoryArchive archive;
    Fill(archive, more);
    // Emptied here so that the single line expected below can come only from this load.
    host.host.logger->Clear();
    ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
    // The stored count wins over the chain's length: the load succeeds with 3 objects and merely
    // logs the difference.
    EXPECT_EQ(CountOf(read), 3u);
    ASSERT_EQ(host.host.logger->Lines().size(), 1u);
    EXPECT_EQ(host.host.logger->Lines()[0].line, 128);
    EXPECT_EQ(host.host.logger->Lines()[0].text,
              "Error: stored number of vector objects differ from real number of vector objects in file !\n");

    // A class without the category fails the load and leaves the list as it was.
    host.vector->Revoke();
    // Uses the unaltered bytes, so the revoked class is the only reason left for the load to fail.
    MemoryArchive again;
    Fill(again, bytes);
    EXPECT_EQ(TagOf(read.p)->LoadTagObj_COM(&again), E_FAIL);
    EXPECT_EQ(ErrorOf(read), 25);
    // These are the 3 objects of the earlier load; had the failed one replaced them, the count
    // would differ.
    EXPECT_EQ(CountOf(read), 3u);
    End(read);
    End(list);
}

}  // namespace
