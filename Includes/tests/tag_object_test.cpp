// ITagObjectImpl over the tagged-record stand-in.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "testing/fwhost/FakeTagFileObject.h"
#include "testing/fwhost/FwHost.h"
#include "Includes/TagObjectImpl.h"

namespace {

// The object under test: FakeTagFileObject plays the record, ITagObjectImpl takes this class as
// its template argument and puts the COM methods over the record, and ITDErrorImpl hands out the
// recorded error.
class TagObject : public CComObjectRootEx<CComSingleThreadModel>,
                  public FakeTagFileObject,
                  public ITDErrorImpl,
                  public ITagObjectImpl<TagObject> {
public:
    BEGIN_COM_MAP(TagObject)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    TagObject() : FakeTagFileObject(static_cast<short>(0x4000 + 600), 0, 100) {}

    void SaveAsTagObj(CBinFileArchiver* archiver) override { bodies.push_back(archiver); }
    // Runs loadFailure, when set, in the middle of a load, so that a test can throw any type from
    // inside the record.
    void LoadAsTagObj(CBinFileArchiver* archiver) override
    {
        bodies.push_back(archiver);
        if (loadFailure)
            loadFailure();
    }
    // Also sets the record's length to 12, so a test must read back a length of its own before it
    // asks for the saved bytes.
    ULONGLONG GetSavedBytes() override
    {
        SetLength(12);
        return 12;
    }

    std::vector<CBinFileArchiver*> bodies;
    std::function<void()> loadFailure;
};

class FrameworkKitTagObject : public testing::Test {
protected:
    // CreateInstance returns an object without a reference, and the assignment to tag takes the
    // first one. From then on tag and error keep it alive, and the raw pointer is valid as long as
    // they do.
    void SetUp() override
    {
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

    // Declared first and therefore destroyed last, after both COM pointers have released the
    // object.
    FwHostScope host;
    TagObject* object = nullptr;
    CComPtr<ITagObject> tag;
    CComPtr<ITDError> error;
    // The stand-in record never touches its archiver; any address will do.
    CBinFileArchiver* archiver = reinterpret_cast<CBinFileArchiver*>(0x1000);
};

// The argument 0 takes the flag 0x4000 out of the main id and 1 puts it back. The tag length
// follows from 10 to 14, the four bytes by which a 64-bit length exceeds a 32-bit one.
TEST_F(FrameworkKitTagObject, UpdateMainIdSwitchesTheLengthField)
{
    short mainId = 0;
    unsigned int tagLength = 0;
    EXPECT_EQ(tag->UpdateMainID_COM(0), S_OK);
    EXPECT_EQ(tag->GetTagLength_COM(&tagLength), S_OK);
    EXPECT_EQ(tagLength, 10u);
    EXPECT_EQ(tag->GetMainID_COM(&mainId), S_OK);
    EXPECT_EQ(mainId, 600);
    EXPECT_EQ(tag->UpdateMainID_COM(1), S_OK);
    EXPECT_EQ(tag->GetTagLength_COM(&tagLength), S_OK);
    EXPECT_EQ(tagLength, 14u);
    EXPECT_EQ(tag->GetMainID_COM(&mainId), S_OK);
    EXPECT_EQ(mainId, 0x4000 + 600);
}

// A refused version must leave an error code behind and the old value 100 in place, while -1 is
// stored as it is.
TEST_F(FrameworkKitTagObject, SetVersionRefusesNegativeVersionsButMinusOne)
{
    short version = 0;
    EXPECT_EQ(tag->SetVersion_COM(-2), E_FAIL);
    EXPECT_EQ(RecordedError(), 0x1022);
    EXPECT_EQ(tag->GetVersion_COM(&version), S_OK);
    EXPECT_EQ(version, 100);
    EXPECT_EQ(tag->SetVersion_COM(-1), S_OK);
    EXPECT_EQ(tag->GetVersion_COM(&version), S_OK);
    EXPECT_EQ(version, -1);
}

TEST_F(FrameworkKitTagObject, NullOutPointersAreRefused)
{
    EXPECT_EQ(tag->GetMainID_COM(nullptr), E_POINTER);
    EXPECT_EQ(tag->GetSubID_COM(nullptr), E_POINTER);
    EXPECT_EQ(tag->GetVersion_COM(nullptr), E_POINTER);
    EXPECT_EQ(tag->GetLength_COM(nullptr), E_POINTER);
    EXPECT_EQ(tag->GetTagLength_COM(nullptr), E_POINTER);
    EXPECT_EQ(tag->GetSavedBytes_COM(nullptr), E_POINTER);
    EXPECT_EQ(tag->GetDeepSavedBytes_COM(nullptr), E_POINTER);
}

TEST_F(FrameworkKitTagObject, PlainSettersAndGettersReachTheRecord)
{
    short value = 0;
    ULONGLONG length = 0;
    EXPECT_EQ(tag->SetMainID_COM(0x4203), S_OK);
    EXPECT_EQ(tag->SetSubID_COM(30), S_OK);
    // Needs more than 32 bits: a length cut to 32 bits would read back as 0x23456789.
    EXPECT_EQ(tag->SetLength_COM(0x123456789ull), S_OK);
    EXPECT_EQ(tag->GetMainID_COM(&value), S_OK);
    EXPECT_EQ(value, 0x4203);
    EXPECT_EQ(tag->GetSubID_COM(&value), S_OK);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(tag->GetLength_COM(&length), S_OK);
    EXPECT_EQ(length, 0x123456789ull);
    EXPECT_EQ(tag->GetSavedBytes_COM(&length), S_OK);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(tag->GetDeepSavedBytes_COM(&length), S_OK);
    EXPECT_EQ(length, 12u);
}

TEST_F(FrameworkKitTagObject, RecordOperationsRunOnTheCallersArchiver)
{
    void* pv = archiver;
    EXPECT_EQ(tag->SaveTagObj_COM(pv), S_OK);
    EXPECT_EQ(tag->SaveTagObj_COM_NonThreadSafe(pv), S_OK);
    EXPECT_EQ(tag->SaveTagObjAt_COM(pv, 77), S_OK);
    EXPECT_EQ(tag->LoadTagObjFrom_COM(pv, 88), S_OK);
    EXPECT_EQ(tag->LookFor_COM(pv, 1), S_OK);
    EXPECT_EQ(tag->LookFor_COM_NonThreadSafe(pv, 0), S_OK);
    // 0x4258 is 0x4000 + 600, the main id given in the constructor.
    EXPECT_EQ(tag->LookForAndLoad_COM(pv, 0x4258, 0, 100), S_OK);
    EXPECT_EQ(tag->SaveTag_COM(pv), S_OK);
    // One name for each call above, in call order. SaveTagObj_COM and its _NonThreadSafe twin
    // reach the same record operation, while the last argument of LookFor decides between the two
    // search names.
    const std::vector<std::string> names = {"SaveTagObj",     "SaveTagObj", "SaveTagObjAt", "LoadTagObjFrom",
                                            "LookFor before", "LookFor",    "LookForAndLoad", "SaveTag"};
    ASSERT_EQ(object->Operations().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(object->Operations()[i].name, names[i]);
        EXPECT_EQ(object->Operations()[i].archiver, archiver);
    }
    EXPECT_EQ(object->Operations()[2].position, 77u);
    EXPECT_EQ(object->Operations()[3].position, 88u);

    // A record written with a 32-bit length is taken with the length flag after loading.
    EXPECT_EQ(tag->UpdateMainID_COM(0), S_OK);
    // The flag has just been cleared, leaving 600, so the load must have set it again. The log was
    // compared before this point, so operations added here do not disturb that check.
    EXPECT_EQ(tag->LoadTagObj_COM_NonThreadSafe(pv), S_OK);
    short mainId = 0;
    EXPECT_EQ(tag->GetMainID_COM(&mainId), S_OK);
    EXPECT_EQ(mainId & 0x4000, 0x4000);
}

// A C++ exception must not leave a COM method, so each one becomes E_FAIL with a code kept for
// ITDError. A COmbraException passes on its own code, bad_alloc gives 1 and the thrown int gives
// 3.
TEST_F(FrameworkKitTagObject, FailuresOfTheRecordBecomeTheRecordOfTheObject)
{
    struct Case {
        std::function<void()> failure;
        int error;
    };
    const Case cases[] = {
        {[] { throw new COmbraException(0x1044, "Archiver.cpp", 1); }, 0x1044},
        {[] { throw std::bad_alloc(); }, 1},
        {[] { throw 5; }, 3},
    };
    // One object serves all cases, so each failure must replace the code of the one before.
    for (const Case& c : cases) {
        object->loadFailure = c.failure;
        EXPECT_EQ(tag->LoadTagObj_COM(archiver), E_FAIL);
        EXPECT_EQ(RecordedError(), c.error);
    }
    // A null archiver never reaches the record.
    EXPECT_EQ(tag->SaveTagObj_COM(nullptr), E_FAIL);
    // The last case left 3 here, so this value shows that the refused call recorded its own error.
    EXPECT_EQ(RecordedError(), OMBRA_E_NULLPOINTER);
}

}  // namespace
