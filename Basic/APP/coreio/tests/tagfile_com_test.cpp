// ITagObjectImpl over the real tagged record: the COM face reaches the record and its archive,
// and the record's failures become the object's error record.
#include <functional>
#include <new>

#include <gtest/gtest.h>

#include "Defines/AtlExt.h"
#include "testing/fwhost/FwHost.h"
#include "Includes/TagObjectImpl.h"
#include "Basic/APP/coreio/DateAndTime.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/tests/tagfile_records.h"

namespace {

using namespace tagfile_test;

// Runs a tagged record through its COM interface and checks that calls reach the same record and
// archive as direct C++ calls. TagObject joins BlobRecord with the COM implementation, and the
// fixture holds one such object three ways: as the class itself, as ITagObject for the calls and
// as ITDError for the error number. A failing call returns E_FAIL, and the reason is then read
// through ITDError. DesignRecord adds a body of mixed fields, which the last test writes to a
// Motorola file and loads back twice, once directly and once over COM.
class TagObject : public CComObjectRootEx<CComSingleThreadModel>,
                  public BlobRecord,
                  public ITDErrorImpl,
                  public ITagObjectImpl<TagObject> {
public:
    BEGIN_COM_MAP(TagObject)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    TagObject() : BlobRecord(static_cast<short>(0x4000 + 600), 0, 100, {1, 2, 3}) {}

    void LoadAsTagObj(CBinFileArchiver* archive) override
    {
        // The body is read before the failure hook runs, so a thrown failure comes from inside a
        // load that has already passed the ID checks.
        BlobRecord::LoadAsTagObj(archive);
        if (loadFailure)
            loadFailure();
    }

    // Empty by default, and an empty std::function tests false, so a test that sets nothing gets
    // the plain BlobRecord load.
    std::function<void()> loadFailure;
};

class TagFileObjectCom : public testing::Test {
protected:
    void SetUp() override
    {
        // CreateInstance hands out an object with a reference count of zero. The two CComPtr
        // members take the references that keep it alive, while `object` is a plain pointer that
        // owns nothing.
        CComObject<TagObject>* made = nullptr;
        ASSERT_EQ(CComObject<TagObject>::CreateInstance(&made), S_OK);
        object = made;
        tag = made;
        error = made;
    }

    int RecordedError()
    {
        int number = 0;
        EXPECT_EQ(error->GetError(&number), S_OK);
        return number;
    }

    // Declared first, so it is constructed before the COM pointers and the archive and destroyed
    // after them.
    FwHostScope host;
    TagObject* object = nullptr;
    CComPtr<ITagObject> tag;
    CComPtr<ITDError> error;
    MemoryArchive archive;
};

TEST_F(TagFileObjectCom, UpdateMainIdAndVersionReachTheRecord)
{
    short value = 0;
    unsigned int tagLength = 0;
    // The argument switches bit 14 of the main ID: 0 turns 0x4258 into 0x0258, which is the 600
    // read below, and shortens the header from 14 to 10 bytes.
    EXPECT_EQ(tag->UpdateMainID_COM(0), S_OK);
    EXPECT_EQ(tag->GetTagLength_COM(&tagLength), S_OK);
    EXPECT_EQ(tagLength, 10u);
    EXPECT_EQ(tag->GetMainID_COM(&value), S_OK);
    EXPECT_EQ(value, 600);
    EXPECT_EQ(tag->UpdateMainID_COM(1), S_OK);
    EXPECT_EQ(tag->GetTagLength_COM(&tagLength), S_OK);
    EXPECT_EQ(tagLength, 14u);

    // A refused version must leave the old one in place, hence the 100 read back. The wildcard -1
    // is the negative value that is accepted.
    EXPECT_EQ(tag->SetVersion_COM(-2), E_FAIL);
    EXPECT_EQ(RecordedError(), 0x1022);
    EXPECT_EQ(tag->GetVersion_COM(&value), S_OK);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(tag->SetVersion_COM(-1), S_OK);
    EXPECT_EQ(tag->GetVersion_COM(&value), S_OK);
    EXPECT_EQ(value, -1);

    // Both sizes count the three body bytes without the header.
    ULONGLONG length = 0;
    EXPECT_EQ(tag->GetSavedBytes_COM(&length), S_OK);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(tag->GetDeepSavedBytes_COM(&length), S_OK);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(tag->GetLength_COM(nullptr), E_POINTER);
}

TEST_F(TagFileObjectCom, RecordOperationsWorkOnTheCallersArchive)
{
    // A void* carries no type, so the pointer is converted to the base class first; the address of
    // a derived object need not equal that of its base.
    void* pv = static_cast<CBinFileArchiver*>(&archive);
    EXPECT_EQ(tag->SaveTagObj_COM(pv), S_OK);
    EXPECT_EQ(tag->SetSubID_COM(1), S_OK);
    // Position 1000 lies beyond the end, so the record goes directly behind the first: 14 header
    // bytes and 3 body bytes make 17, twice 34.
    EXPECT_EQ(tag->SaveTagObjAt_COM(pv, 1000), S_OK);  // appended
    EXPECT_EQ(archive.GetLength(), 34u);

    // Emptied so that the bytes compared below can come only from the load.
    object->body.clear();
    EXPECT_EQ(tag->LookForAndLoad_COM(pv, 0x4000 + 600, 1, -1), S_OK);
    EXPECT_EQ(object->body, (Bytes{1, 2, 3}));
    EXPECT_EQ(tag->LookFor_COM(pv, 1), S_OK);
    EXPECT_EQ(archive.GetPosition(), 17u);
    EXPECT_EQ(tag->LoadTagObjFrom_COM(pv, 0), E_FAIL);  // the record at 0 has sub ID 0
    EXPECT_EQ(RecordedError(), 0x1026);
    EXPECT_EQ(tag->SetSubID_COM(0), S_OK);
    EXPECT_EQ(tag->LoadTagObjFrom_COM(pv, 0), S_OK);
    EXPECT_EQ(archive.GetPosition(), 17u);
    // The unchecked load continues at 17, where the checked load stopped, and so reads the second
    // record although the object was set to sub ID 0.
    EXPECT_EQ(tag->LoadTagObj_COM_NonThreadSafe(pv), S_OK);
    EXPECT_EQ(archive.GetPosition(), 34u);
    EXPECT_EQ(tag->LookForAndLoad_COM(pv, 0x4400, 0, 100), E_FAIL);
    EXPECT_EQ(RecordedError(), 0x1023);
}

TEST_F(TagFileObjectCom, FailuresOfTheRecordBecomeTheRecordOfTheObject)
{
    void* pv = static_cast<CBinFileArchiver*>(&archive);
    ASSERT_EQ(tag->SaveTagObj_COM(pv), S_OK);
    struct Case {
        std::function<void()> failure;
        int error;
    };
    // An archiver exception keeps its own number, while bad_alloc becomes 1 and a thrown int
    // becomes 3, so no C++ exception leaves the COM call.
    const Case cases[] = {
        {[] { throw new COmbraException(0x1044, "Archiver.cpp", 1); }, 0x1044},
        {[] { throw std::bad_alloc(); }, 1},
        {[] { throw 5; }, 3},
    };
    for (const Case& c : cases) {
        object->loadFailure = c.failure;
        EXPECT_EQ(tag->LoadTagObjFrom_COM(pv, 0), E_FAIL);
        EXPECT_EQ(RecordedError(), c.error);
    }
    EXPECT_EQ(tag->SaveTagObj_COM(nullptr), E_FAIL);
    EXPECT_EQ(RecordedError(), OMBRA_E_NULLPOINTER);
}

// A record with an int, a double, a 20-byte 8-bit text field and a 10-unit UTF-16 field.
class DesignRecord : public CComObjectRootEx<CComSingleThreadModel>,
                     public CTagFileObject,
                     public ITDErrorImpl,
                     public ITagObjectImpl<DesignRecord> {
public:
    BEGIN_COM_MAP(DesignRecord)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    DesignRecord() : CTagFileObject(0x4258, 10, 101) {}

    // Writes fixed-width fields in the order in which LoadAsTagObj reads them; changing one method
    // means changing the other and the sum in GetSavedBytes.
    void SaveAsTagObj(CBinFileArchiver* archive) override
    {
        bool lost = false;
        archive->SaveValue(count);
        archive->SaveValue(scale);
        SaveBSTR(archive, COmbraBSTR(name.c_str()), 20, &lost);
        archive->SaveBSTRAsUNICODE(const_cast<BSTR>(wide.c_str()), 10);
        EXPECT_FALSE(lost);
    }
    void LoadAsTagObj(CBinFileArchiver* archive) override
    {
        bool lost = false;
        archive->LoadValue(count);
        archive->LoadValue(scale);
        BSTR text = nullptr;
        LoadBSTR(archive, &text, 20, &lost);
        name = text ? text : u"";
        SysFreeString(text);
        archive->LoadString_U_AsBSTR(&text, 10);
        wide = text;
        SysFreeString(text);
        EXPECT_FALSE(lost);
    }
    uint64_t GetSavedBytes() override
    {
        // The text fields take their full width whatever the text length: 20 bytes of 8-bit text
        // and 10 UTF-16 units of 2 bytes, 52 bytes in all.
        SetLength(4 + 8 + 20 + 20);
        return GetLength();
    }

    int32_t count = 0;
    double scale = 0;
    std::u16string name;
    std::u16string wide;
};

// The returned pointer owns nothing and is valid as long as `holder` keeps its reference.
DesignRecord* MakeDesignRecord(CComPtr<ITagObject>& holder)
{
    CComObject<DesignRecord>* made = nullptr;
    EXPECT_EQ(CComObject<DesignRecord>::CreateInstance(&made), S_OK);
    holder = made;
    return made;
}

TEST(TagFileEndToEnd, AMotorolaHeaderFileReadsBackThroughTheRecordAndItsComFace)
{
    FwHostScope host;
    {
        CHeaderBinFileArchiver archive;
        // The order is set before Open because Open already writes the file header in it.
        archive.SetIntel(false);
        archive.Open("design.tag", FileService_File64, 0x1012);
        CDateAndTime created;
        created.SaveTagObj(&archive);
        CComPtr<ITagObject> held;
        DesignRecord* record = MakeDesignRecord(held);
        record->count = -123456;
        record->scale = 0.1;
        record->name = u"Grüne Blätter";
        record->wide = u"Ωmega ✓";
        record->SaveTagObj(&archive);
    }

    CHeaderBinFileArchiver archive;
    archive.Open("design.tag", FileService_File64, 0x20);
    // No SetIntel call precedes this, so the Motorola order has to come from the file header.
    EXPECT_FALSE(archive.GetIntel());
    CComPtr<ITagObject> heldDirect, heldCom;
    DesignRecord* direct = MakeDesignRecord(heldDirect);
    // The search has to pass the date record first. Each search starts at the first tag, so the
    // COM load below needs no Seek in between.
    direct->LookForAndLoad(&archive, 0x4258, 10, -1);
    DesignRecord* viaCom = MakeDesignRecord(heldCom);
    EXPECT_EQ(heldCom->LookForAndLoad_COM(static_cast<CBinFileArchiver*>(&archive), 0x4258, 10, -1), S_OK);
    for (const DesignRecord* loaded : {direct, viaCom}) {
        EXPECT_EQ(loaded->count, -123456);
        EXPECT_EQ(loaded->scale, 0.1);
        EXPECT_EQ(loaded->name, u"Grüne Blätter");
        EXPECT_EQ(loaded->wide, u"Ωmega ✓");
        EXPECT_EQ(loaded->GetVersion(), 101);
    }
}

}  // namespace
