// LyrEmbeddedProfile and LyrEmbeddedObjList: the profile record, the item chain in order, where
// the archive stands after each load, the classes a load may not create, the list operations and
// the pattern's destroy event, and copies that share nothing.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/designinfo/tests/AnnotationTestSupport.h"
#include "platform/com/Categories.h"
#include "platform/com/TaskMem.h"

namespace {

using namespace annottest;

using List = CComPtr<ILyrEmbeddedObjList>;

// The list is tied to the given pattern from its creation. Each test passes its lists to End
// before it returns.
List NewList(IPattern* pattern)
{
    return MakeList<ILyrEmbeddedObjList, LyrEmbeddedObjListCreateInfo>(CLSID_LyrEmbeddedObjList, pattern);
}

// Copies eight bytes in host order, so the offset needs no alignment. The caller must keep at + 8
// within the buffer, because nothing here checks it.
uint64_t U64(const Bytes& b, size_t at)
{
    uint64_t v = 0;
    std::memcpy(&v, &b[at], 8);
    return v;
}

// Follows the same rules as U64 with four bytes. The tests use it for the stored item count and
// the first field of a CLSID.
uint32_t U32(const Bytes& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// Tells an empty slot from a failed call: a slot without an item still answers S_OK and yields
// "<empty>". The cast is unchecked, so the list may hold only the fakes of the test support.
std::string NameAt(ILyrEmbeddedObjList* list, unsigned int index)
{
    CComPtr<ILyrEmbeddedObject> item;
    EXPECT_EQ(list->GetObject(index, &item), S_OK);
    if (!item)
        return "<empty>";
    return static_cast<FakeEmbeddedObjectNoTag*>(item.p)->Name();
}

// The record is a 14-byte header (4 bytes of id, 2 of version, 8 of length), then a 4-byte size
// and the profile itself. The size 3144 is 0x0C48, stored as 48 0C 00 00, so the body is 4 + 3144
// = 3148 bytes.
TEST(LyrEmbeddedProfile, RecordAndEmptyProfile)
{
    AnnotationHost host;
    CComPtr<ILyrEmbeddedProfile> profile = Make<ILyrEmbeddedProfile>(CLSID_LyrEmbeddedProfile);
    Bytes bytes(3144);
    // The step of 7 runs through all 256 byte values before it repeats, so a profile shifted by a
    // few bytes would not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(profile->SetProfileBuffer(bytes.data(), 3144), S_OK);
    const Bytes record = Saved(profile.p);
    ASSERT_EQ(record.size(), 14u + 3148u);
    EXPECT_EQ(Slice(record, 14, 4), (Bytes{0x48, 0x0C, 0x00, 0x00}));
    EXPECT_EQ(Slice(record, 18, 3144), bytes);

    CComPtr<ILyrEmbeddedProfile> read = Make<ILyrEmbeddedProfile>(CLSID_LyrEmbeddedProfile);
    MemoryArchive archive;
    Fill(archive, record);
    ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
    BYTE* copy = nullptr;
    unsigned int size = 0;
    ASSERT_EQ(read->GetProfileBuffer(&copy, &size), S_OK);
    ASSERT_EQ(size, 3144u);
    EXPECT_EQ(std::memcmp(copy, bytes.data(), 3144), 0);
    // The getter hands out a task memory copy that the caller owns, so it is freed here before the
    // pointer is used again.
    CoTaskMemFree(copy);

    ASSERT_EQ(profile->SetProfileBuffer(nullptr, 0), S_OK);
    EXPECT_EQ(Saved(profile.p).size(), 14u + 4u);
    // Starts from a non-null value so that the check for nullptr shows that the call wrote the
    // pointer. With an empty profile the record keeps only its 4-byte size field.
    copy = reinterpret_cast<BYTE*>(1);
    ASSERT_EQ(profile->GetProfileBuffer(&copy, &size), S_OK);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(LyrEmbeddedObjList, ThreeItemsChainedAndRecreatedInOrder)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    List list = NewList(pattern);
    for (const char* name : {"one", "two", "three"})
        ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make(name)), S_OK);
    // Each successful append marks the pattern once, hence three entries for three items.
    EXPECT_EQ(pattern->modifiedFlags.size(), 3u);
    MemoryArchive archive;
    // Seven filler bytes move the record away from position 0. The offsets in the chain count from
    // the start of the archive, and with a record at 0 they could not be told from offsets
    // relative to the record.
    const Bytes pad(7, 0xEE);
    Fill(archive, pad);
    archive.Seek(7, 0, false);
    ASSERT_EQ(TagOf(list.p)->SaveTagObj_COM(&archive), S_OK);
    const Bytes bytes = ReadAll(archive);
    // The list's body starts at 7 + 14 = 21. It holds the 4-byte count and the 8-byte offset of
    // the first item, so that item starts at 21 + 12 = 33.
    const size_t body = 7 + 14;
    EXPECT_EQ(U32(bytes, body), 3u);
    EXPECT_EQ(U64(bytes, body + 4), body + 12);
    uint64_t pos = body + 12;
    for (int k = 0; k < 3; ++k) {
        // The length follows the item's 4-byte id and 2-byte version. It covers the body without
        // the 14-byte header, so an item ends at pos + 14 + length.
        const uint64_t length = U64(bytes, pos + 6);
        // Each body starts with its CLSID; its last eight bytes are the next offset.
        EXPECT_EQ(U32(bytes, pos + 14), CLSID_FakeEmbeddedObject.Data1);
        // The next offset is part of the item's length and equals the position right behind the
        // item. The last item stores 0, which ends the chain.
        const uint64_t next = U64(bytes, pos + 14 + length - 8);
        EXPECT_EQ(next, k == 2 ? 0 : pos + 14 + length) << k;
        pos += 14 + length;
    }
    EXPECT_EQ(pos, bytes.size());

    // LoadTagObj leaves the archive at the first item; LookForAndLoad behind the last.
    CComPtr<FakePattern> other = FakePattern::Make();
    // The reading list belongs to a second pattern, so the check below can show that a loaded item
    // is attached to the list that loads it and not to the pattern it was saved from.
    List read = NewList(other);
    archive.Seek(7, 0, false);
    ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
    EXPECT_EQ(archive.GetPosition(), body + 12);
    unsigned int count = 0;
    read->GetNrOfObjects(&count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(NameAt(read, 0) + NameAt(read, 1) + NameAt(read, 2), "onetwothree");
    CComPtr<ILyrEmbeddedObject> first;
    read->GetObject(0, &first);
    EXPECT_EQ(static_cast<FakeEmbeddedObject*>(first.p)->pattern.p, static_cast<IPattern*>(other.p));
    first.Release();
    MemoryArchive plain;
    ASSERT_EQ(TagOf(list.p)->SaveTagObj_COM(&plain), S_OK);
    // The same list object is loaded a second time here, now from a record at position 0, and the
    // call has to consume the archive to its end.
    ASSERT_EQ(TagOf(read.p)->LookForAndLoad_COM(&plain, 0x5F40, 0, 100), S_OK);
    EXPECT_EQ(plain.GetPosition(), plain.GetLength());
    End(list);
    End(read);
}

// Three ways to make the first item impossible to create. The load still succeeds and keeps the
// stored count of 2, but the slots stay empty and a single message reports the mismatch.
TEST(LyrEmbeddedObjList, ClassesTheLoadMayNotCreateEndTheChain)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    List list = NewList(pattern);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("a")), S_OK);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("b")), S_OK);
    const Bytes bytes = Saved(list.p);
    for (int variant = 0; variant < 3; ++variant) {
        // Drops the messages of earlier steps, because the count of lines below has to cover this
        // load alone.
        host.host.logger->Clear();
        if (variant == 0)
            com::UnregisterClassCategory(CLSID_FakeEmbeddedObject, CATID_LyrEmbeddedObject);
        if (variant == 1) {
            host.embedded->Revoke();
        }
        Bytes changed = bytes;
        // The first item's CLSID starts at 14 + 12 + 14 = 40: the list's header, its count and
        // first offset, then the item's header. Its four fields lie at 40, 44, 46 and 48 and are
        // patched one by one.
        if (variant == 2) {
            // A file naming a framework class as an item creates nothing.
            std::memcpy(&changed[14 + 12 + 14], &CLSID_Comments.Data1, 4);
            uint16_t d2 = CLSID_Comments.Data2, d3 = CLSID_Comments.Data3;
            std::memcpy(&changed[14 + 12 + 18], &d2, 2);
            std::memcpy(&changed[14 + 12 + 20], &d3, 2);
            std::memcpy(&changed[14 + 12 + 22], CLSID_Comments.Data4, 8);
        }
        List read = NewList(pattern);
        MemoryArchive archive;
        Fill(archive, changed);
        ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK) << variant;
        unsigned int count = 0;
        read->GetNrOfObjects(&count);
        // The count comes from the record, not from the number of items created. GetObject
        // therefore succeeds for index 0 and returns no item.
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(NameAt(read, 0), "<empty>");
        int lines = 0;
        for (const auto& line : host.host.logger->Lines())
            if (line.text.find("stored number of LyrEmbedded objects") != std::string::npos) {
                ++lines;
                EXPECT_EQ(line.line, 153);
                EXPECT_NE(line.file.find("EmbeddedObjList"), std::string::npos);
            }
        // Two items are missing, yet one line is expected: the message belongs to the load as a
        // whole, not to each item.
        EXPECT_EQ(lines, 1) << variant;
        End(read);
    }
    End(list);
}

// Of the three items the middle one has no record. The save must leave it out of both the count
// and the offsets, so that "a" links directly to "b".
TEST(LyrEmbeddedObjList, ItemsWithoutARecordAreNeitherCountedNorChained)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    List list = NewList(pattern);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("a")), S_OK);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObjectNoTag::Make("n")), S_OK);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("b")), S_OK);
    CComPtr<ILyrEmbeddedObject> b;
    list->GetObject(2, &b);
    // Marks the last item so that its counter shows how the save treats such an item: exactly one
    // use is expected.
    static_cast<FakeEmbeddedObject*>(b.p)->nonThreadSafe = 1;
    const Bytes bytes = Saved(list.p);
    EXPECT_EQ(U32(bytes, 14), 2u);
    EXPECT_EQ(static_cast<FakeEmbeddedObject*>(b.p)->nonThreadSafeUses, 1);
    b.Release();
    List read = NewList(pattern);
    MemoryArchive archive;
    Fill(archive, bytes);
    host.host.logger->Clear();
    ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
    EXPECT_EQ(NameAt(read, 0) + NameAt(read, 1), "ab");
    // The stored count of 2 matches the two items the chain yields, so the load has no mismatch to
    // report.
    EXPECT_EQ(host.host.logger->Lines().size(), 0u);
    End(list);
    End(read);
}

TEST(LyrEmbeddedObjList, ListOperations)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    List list = NewList(pattern);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("a")), S_OK);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("b")), S_OK);
    unsigned int count = 0, found = 0;
    // FindObject past the count finds nothing; InsertObject at the count appends, past it is 5.
    CComPtr<ILyrEmbeddedObject> hit;
    EXPECT_EQ(list->FindObject(5, CLSID_FakeEmbeddedObject, &hit, &found), S_OK);
    EXPECT_EQ(found, 0xFFFFFFFFu);
    // The start index is part of the search: starting at 1 finds the item at 1 itself.
    EXPECT_EQ(list->FindObject(1, CLSID_FakeEmbeddedObject, &hit, &found), S_OK);
    EXPECT_EQ(found, 1u);
    hit.Release();
    // With two items, index 2 is the end and the list grows to three. Index 4 then lies past the
    // count of 3 and is refused.
    EXPECT_EQ(list->InsertObject(FakeEmbeddedObject::Make("c"), 2), S_OK);
    EXPECT_EQ(list->InsertObject(FakeEmbeddedObject::Make("d"), 4), E_FAIL);
    EXPECT_EQ(ErrorOf(list), 5);
    // GetIndexOfObject without a match is 6; GetObject and DestroyObject beyond the count are 5.
    CComPtr<FakeEmbeddedObject> stranger = FakeEmbeddedObject::Make("x");
    EXPECT_EQ(list->GetIndexOfObject(stranger, &found), E_FAIL);
    EXPECT_EQ(ErrorOf(list), 6);
    // The variable still held 1 from the search above, so this shows that the failing call writes
    // the "not found" value too.
    EXPECT_EQ(found, 0xFFFFFFFFu);
    CComPtr<ILyrEmbeddedObject> item;
    EXPECT_EQ(list->GetObject(3, &item), E_FAIL);
    EXPECT_EQ(ErrorOf(list), 5);
    EXPECT_EQ(list->DestroyObject(3), E_FAIL);
    EXPECT_EQ(list->GetObject(0, nullptr), E_POINTER);
    EXPECT_EQ(list->AppendObject(nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(list), 7);
    ASSERT_EQ(list->GetObject(1, &item), S_OK);
    EXPECT_EQ(list->GetIndexOfObject(item, &found), S_OK);
    EXPECT_EQ(found, 1u);
    // This reference to "b" has to go before RemoveAllObjects. While it is held, the item could
    // not reach FinalDestroy inside that call, and the expected log would not match.
    item.Release();
    // RemoveAllObjects destroys the items but keeps the count; a save then writes count 0.
    AnnotationLog().clear();
    ASSERT_EQ(list->RemoveAllObjects(), S_OK);
    list->GetNrOfObjects(&count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(AnnotationLog(), (std::vector<std::string>{"Destroy a", "FinalDestroy a", "Destroy b", "FinalDestroy b",
                                                         "Destroy c", "FinalDestroy c"}));
    // Three empty slots remain, but the save counts only items it can write, so the field behind
    // the 14-byte header is 0.
    EXPECT_EQ(U32(Saved(list.p), 14), 0u);
    // RemoveObject marks the pattern for any index.
    const size_t flags = pattern->modifiedFlags.size();
    EXPECT_EQ(list->RemoveObject(10), S_OK);
    EXPECT_EQ(pattern->modifiedFlags.size(), flags + 1);
    End(list);
}

// The list reacts only when both the source id and the event fit. A destroy event from another
// pattern and a document change from its own pattern must each leave the items alone.
TEST(LyrEmbeddedObjList, PatternDestroyEventAndOtherSources)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    CComPtr<FakePattern> other = FakePattern::Make();
    List list = NewList(pattern);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("a")), S_OK);
    CComPtr<IObserverSink> sink;
    ASSERT_EQ(list->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink)), S_OK);
    ULONG otherId = 0;
    other->GetObserverID(&otherId);
    AnnotationLog().clear();
    EXPECT_EQ(sink->InformedAction(otherId, ObserverEvent_Destroy, nullptr, 0), S_OK);
    EXPECT_TRUE(AnnotationLog().empty());
    ULONG id = 0;
    pattern->GetObserverID(&id);
    EXPECT_EQ(sink->InformedAction(id, ObserverEvent_DocChanged, nullptr, 0), S_OK);
    EXPECT_TRUE(AnnotationLog().empty());
    // Source and event now both fit, so the list destroys its items at once instead of waiting for
    // its own end.
    EXPECT_EQ(sink->InformedAction(id, ObserverEvent_Destroy, nullptr, 0), S_OK);
    EXPECT_EQ(AnnotationLog(), (std::vector<std::string>{"Destroy a", "FinalDestroy a"}));
    // The pattern is gone: appending marks nothing.
    const size_t flags = pattern->modifiedFlags.size();
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObject::Make("b")), S_OK);
    EXPECT_EQ(pattern->modifiedFlags.size(), flags);
    sink.Release();
    End(list);
}

TEST(LyrEmbeddedObjList, CloneAndCopyToShareNothing)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    List list = NewList(pattern);
    // The test keeps its own reference to the original, so that its pattern can still be checked
    // after the clone has been destroyed.
    CComPtr<FakeEmbeddedObject> a = FakeEmbeddedObject::Make("a");
    ASSERT_EQ(list->AppendObject(a), S_OK);
    ASSERT_EQ(list->AppendObject(FakeEmbeddedObjectNoTag::Make("n")), S_OK);
    host.host.logger->Clear();
    List clone;
    ASSERT_EQ(list->Clone(&clone), S_OK);
    // The item without a record cannot be copied. It costs one message and is left out, so the
    // clone holds one item instead of two.
    EXPECT_EQ(host.host.logger->Lines().size(), 1u);
    unsigned int count = 0;
    clone->GetNrOfObjects(&count);
    ASSERT_EQ(count, 1u);
    CComPtr<ILyrEmbeddedObject> copy;
    clone->GetObject(0, &copy);
    EXPECT_NE(copy.p, static_cast<ILyrEmbeddedObject*>(a.p));
    EXPECT_EQ(static_cast<FakeEmbeddedObject*>(copy.p)->Name(), "a");
    copy.Release();
    EXPECT_EQ(a->pattern.p, static_cast<IPattern*>(pattern.p));
    AnnotationLog().clear();
    End(clone);
    // One destroy pair appears, that of the copy. The original "a" is still attached to its
    // pattern afterwards, so ending the clone did not reach it.
    EXPECT_EQ(AnnotationLog(), (std::vector<std::string>{"Destroy a", "FinalDestroy a"}));
    EXPECT_EQ(a->pattern.p, static_cast<IPattern*>(pattern.p));

    List target = NewList(pattern);
    ASSERT_EQ(target->AppendObject(FakeEmbeddedObject::Make("old")), S_OK);
    ASSERT_EQ(list->CopyTo(target), S_OK);
    // The slot of "old" stays behind as an empty one, as after RemoveAllObjects, and the copied
    // "a" goes in behind it at index 1.
    EXPECT_EQ(NameAt(target, 0) + NameAt(target, 1), "<empty>a");
    End(target);
    End(list);
}

}  // namespace
