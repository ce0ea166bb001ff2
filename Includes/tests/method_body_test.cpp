// The method-body rule and the error record it fills (ITDErrorImpl).
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "testing/fwhost/FwHost.h"
#include "Includes/OmbraException.h"
#include "Includes/TDErrorImpl.h"

namespace {

// Runs small bodies through OmbraMethodBody and reads back the error record they leave. Run is the
// method under test: a body that throws makes it return E_FAIL and fills the record, a body that
// returns gives S_OK and leaves the record alone. The tests then read through ITDError, where
// GetError only looks and GetAllInfo takes the record away, so the order of the reads matters.
class Recorder : public CComObjectRootEx<CComSingleThreadModel>, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(Recorder)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    template <OmbraCatch kCatch = OmbraCatch::All>
    HRESULT Run(const std::function<void()>& body)
    {
        // The record gets the __LINE__ of the call on the next line, so this stores its own line
        // plus one. The two statements must stay directly below each other, or the line comparison
        // in the tests fails.
        line = __LINE__ + 1;
        return OmbraMethodBody<kCatch>(this, __FILE__, __LINE__, body);
    }
    int line = 0;
};

// keep owns the object; object is a plain pointer to the same one, needed for Run and SetError,
// which ITDError does not offer, and valid only as long as keep is.
struct Made {
    CComPtr<ITDError> keep;
    Recorder* object = nullptr;
};

Made MakeRecorder()
{
    Made made;
    CComObject<Recorder>* created = nullptr;
    CComObject<Recorder>::CreateInstance(&created);
    made.object = created;
    made.keep = created;
    return made;
}

TEST(FrameworkKitMethodBody, EveryExceptionBecomesARecordAndEFail)
{
    struct Case {
        const char* what;
        std::function<void()> body;
        int error;
        const char* file;
    };
    const Case cases[] = {
        {"framework exception",
         [] {
             // A framework exception brings its own number, file and line, and these must reach
             // the record in place of the position of Run.
             auto* e = new COmbraException(0x1044, "Archiver.cpp", 99);
             e->SetLangIndepString("x.lyr");
             throw e;
         },
         0x1044, "Archiver.cpp"},
        {"class-library memory exception", [] { AfxThrowMemoryException(); }, 1, "method_body_test.cpp"},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, 1, "method_body_test.cpp"},
        {"another class-library exception", [] { AfxThrowFileException(CFileException::diskFull); }, 3,
         "method_body_test.cpp"},
        {"throw 5", [] { throw 5; }, 3, "method_body_test.cpp"},
    };
    for (const Case& c : cases) {
        Made made = MakeRecorder();
        EXPECT_EQ(made.object->Run(c.body), E_FAIL) << c.what;
        _TDComError record{};
        ASSERT_EQ(made.keep->GetAllInfo(&record), S_OK) << c.what;
        EXPECT_EQ(record.inErrNumber, c.error) << c.what;
        EXPECT_STREQ(record.szSourceFileName, c.file) << c.what;
        if (c.error != 0x1044) {
            EXPECT_EQ(record.inSourceLineNumber, made.object->line) << c.what;
        }
        SysFreeString(record.bstrLangIndependant);
    }
}

TEST(FrameworkKitMethodBody, WithoutTheMemoryBranchMemoryIsUnexpected)
{
    Made made = MakeRecorder();
    // The same std::bad_alloc gives 1 with the default argument. Without the memory branch it
    // falls through to the general case, 3.
    EXPECT_EQ(made.object->Run<OmbraCatch::NoMemory>([] { throw std::bad_alloc(); }), E_FAIL);
    int error = 0;
    EXPECT_EQ(made.keep->GetError(&error), S_OK);
    EXPECT_EQ(error, 3);
}

TEST(FrameworkKitMethodBody, SuccessLeavesTheLatestRecord)
{
    Made made = MakeRecorder();
    EXPECT_EQ(made.object->Run([] { throw 1; }), E_FAIL);
    EXPECT_EQ(made.object->Run([] {}), S_OK);
    int error = 0;
    EXPECT_EQ(made.keep->GetError(&error), S_OK);  // not collected yet, still readable
    EXPECT_EQ(error, 3);
    // A later failure replaces it.
    EXPECT_EQ(made.object->Run([] { throw new COmbraException(6, "a", 1); }), E_FAIL);
    EXPECT_EQ(made.keep->GetError(&error), S_OK);
    EXPECT_EQ(error, 6);
}

TEST(FrameworkKitErrorRecord, SetErrorKeepsTwentyFourCharactersOfTheName)
{
    Made made = MakeRecorder();
    const std::string name = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
    made.object->SetError(3, 7, name.c_str());
    _TDComError record;
    // The non-zero fill exposes every field that GetAllInfo leaves unwritten, and shows that the
    // zero behind the name is really stored.
    std::memset(&record, 0x55, sizeof(record));
    ASSERT_EQ(made.keep->GetAllInfo(&record), S_OK);
    EXPECT_EQ(record.inErrNumber, 3);
    EXPECT_EQ(record.inFileExceptionCause, 0);
    EXPECT_EQ(record.inModuleNumber, 0);
    EXPECT_EQ(record.bstrLangIndependant, nullptr);
    for (int value : record.ainAdditionalInfo)
        EXPECT_EQ(value, 0);
    EXPECT_EQ(record.inSourceLineNumber, 7);
    // Of the 30 characters, a to x remain, at indexes 0 to 23; index 24 holds the terminator.
    EXPECT_EQ(std::string(record.szSourceFileName), name.substr(0, 24));
    EXPECT_EQ(record.szSourceFileName[24], '\0');
}

TEST(FrameworkKitErrorRecord, ReadOnceAndRefusedWithoutARecord)
{
    Made made = MakeRecorder();
    int error = 0;
    _TDComError record{};
    EXPECT_EQ(made.keep->GetError(&error), E_POINTER);
    EXPECT_EQ(made.keep->GetAllInfo(&record), E_POINTER);

    made.object->SetError(4164, 1, "a");
    EXPECT_EQ(made.keep->GetError(nullptr), E_POINTER);
    EXPECT_EQ(made.keep->GetAllInfo(nullptr), E_POINTER);
    // The two refused calls with null must not have used up the record, so it is still readable
    // here.
    EXPECT_EQ(made.keep->GetError(&error), S_OK);
    EXPECT_EQ(made.keep->GetError(&error), S_OK);  // GetError leaves the record
    EXPECT_EQ(made.keep->GetAllInfo(&record), S_OK);
    EXPECT_EQ(record.inErrNumber, 4164);
    // The successful GetAllInfo just above emptied the record, so both readers now answer as they
    // did before SetError.
    EXPECT_EQ(made.keep->GetAllInfo(&record), E_POINTER);
    EXPECT_EQ(made.keep->GetError(&error), E_POINTER);
}

}  // namespace
