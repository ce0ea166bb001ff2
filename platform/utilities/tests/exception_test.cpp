// COmbraException and the two converters between exceptions and error records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Includes/OmbraException.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

namespace {

// Six characters more than the name field keeps, so the constructor has to cut it.
constexpr char kLongName[] = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters

// Covers both constructors. The one without a cause delegates with cause 0, and whatever neither
// sets reads as zero or null because the record is value-initialized.
TEST(UtilitiesException, ConstructorsFillTheRecord)
{
    auto* plain = new COmbraException(0x1044, "Archiver.cpp", 120);
    EXPECT_EQ(plain->GetError(), 0x1044);
    EXPECT_EQ(plain->GetFileExceptionCause(), 0);
    EXPECT_EQ(plain->GetModule(), 0);
    EXPECT_FALSE(plain->IsCritical());
    EXPECT_EQ(plain->GetLangIndepString(), nullptr);
    EXPECT_STREQ(plain->GetSourceFileName(), "Archiver.cpp");
    EXPECT_EQ(plain->GetSourceLineNumber(), 120);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(plain->GetAdditionalInfo()[i], 0);
    EXPECT_TRUE(plain->IsKindOf(RUNTIME_CLASS(CException)));
    plain->Delete();

    auto* withCause = new COmbraException(0x1045, 2, kLongName, 7);
    EXPECT_EQ(withCause->GetFileExceptionCause(), 2);
    // At most 24 characters and a NUL at byte 24.
    EXPECT_EQ(std::string(withCause->GetSourceFileName()), std::string(kLongName, 24));
    EXPECT_EQ(withCause->GetErrorStruct().szSourceFileName[24], '\0');
    withCause->SetError(9);
    EXPECT_EQ(withCause->GetError(), 9);
    withCause->Delete();
}

// AddInformation writes into the first slot that equals 0, so a stored 0 cannot be told from a
// free slot.
TEST(UtilitiesException, AddInformationFillsFreeSlotsAndDropsTheSixth)
{
    COmbraException e(1, "x", 1);
    for (int value : {7, 0, 8, 9, 10, 11, 12})
        e.AddInformation(value);
    // 0 leaves its slot free, so 8 lands behind 7; the sixth value (12) finds no slot.
    const int expected[5] = {7, 8, 9, 10, 11};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(e.GetAdditionalInfo()[i], expected[i]);
}

// The text is kept as a UTF-16 BSTR, so the comparisons are against u"" literals. Each call frees
// the previous text before it stores the new one.
TEST(UtilitiesException, SetLangIndepStringConvertsUtf8)
{
    COmbraException e(1, "x", 1);
    e.SetLangIndepString("Grün.lyr");
    EXPECT_EQ(com::BstrView(e.GetLangIndepString()), u"Grün.lyr");
    // The literal is split because 'b' is a hex digit: unsplit, the escape would run on as \xFFb.
    // The byte FF never occurs in UTF-8 and becomes one U+FFFD, while its neighbours survive.
    e.SetLangIndepString("a\xFF" "b");  // not UTF-8
    EXPECT_EQ(com::BstrView(e.GetLangIndepString()), u"a\uFFFDb");
    e.SetLangIndepString(nullptr);
    EXPECT_EQ(e.GetLangIndepString(), nullptr);
}

// An object with an error record and nothing else.
class ErrorHolder : public CComObjectRootEx<CComSingleThreadModel>, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(ErrorHolder)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()
};

// Returns the owning reference and also gives the raw object, through which a test reaches
// m_pError directly. CreateInstance leaves the reference count at 0, so the returned CComPtr holds
// the only reference and `*object` is valid only as long as that pointer lives.
CComPtr<ITDError> MakeHolder(ErrorHolder** object)
{
    CComObject<ErrorHolder>* made = nullptr;
    CComObject<ErrorHolder>::CreateInstance(&made);
    *object = made;
    return CComPtr<ITDError>(made);
}

// Gives the number of the exception that OmbraError2Exc throws for the callee, and deletes the
// exception. The last return only completes the function, since OmbraError2Exc is declared
// noreturn.
int ThrownBy(IUnknown* callee)
{
    try {
        OmbraError2Exc(callee);
    } catch (COmbraException* e) {
        int error = e->GetError();
        e->Delete();
        return error;
    }
    return 0;
}

TEST(UtilitiesException, ExceptionSurvivesTheRoundTripThroughARecord)
{
    ErrorHolder* holder = nullptr;
    CComPtr<ITDError> error = MakeHolder(&holder);

    // Every value differs from its default, so a field lost on the way would show. The negative
    // number checks that the additional values keep their sign.
    auto* thrown = new COmbraException(0x1044, 5, "TagFileObject.cpp", 321);
    thrown->SetLangIndepString("x.lyr");
    thrown->AddInformation(7);
    thrown->AddInformation(-3);
    OmbraExc2Error(&holder->m_pError, thrown);
    // The exception goes before the record is read: this works only because OmbraExc2Error copied
    // the text instead of sharing the BSTR.
    thrown->Delete();

    try {
        OmbraError2Exc(error);
        FAIL() << "OmbraError2Exc returned";
    } catch (COmbraException* e) {
        EXPECT_EQ(e->GetError(), 0x1044);
        EXPECT_EQ(e->GetFileExceptionCause(), 5);
        EXPECT_EQ(com::BstrView(e->GetLangIndepString()), u"x.lyr");
        EXPECT_EQ(e->GetAdditionalInfo()[0], 7);
        EXPECT_EQ(e->GetAdditionalInfo()[1], -3);
        EXPECT_STREQ(e->GetSourceFileName(), "TagFileObject.cpp");
        EXPECT_EQ(e->GetSourceLineNumber(), 321);
        e->Delete();
    }
    // The record was read once.
    EXPECT_EQ(holder->m_pError, nullptr);
}

TEST(UtilitiesException, Exc2ErrorReplacesAHeldRecord)
{
    ErrorHolder* holder = nullptr;
    CComPtr<ITDError> error = MakeHolder(&holder);
    // These exceptions live on the stack, so their destructors free their texts and Delete() is
    // not called.
    COmbraException first(1, "a", 1);
    first.SetLangIndepString("first");
    COmbraException second(2, "b", 2);
    OmbraExc2Error(&holder->m_pError, &first);
    OmbraExc2Error(&holder->m_pError, &second);  // the first record (and its text) is freed
    int number = 0;
    EXPECT_EQ(error->GetError(&number), S_OK);
    EXPECT_EQ(number, 2);

    // A null slot or a null exception returns before anything is freed, so the record of `second`
    // is still in place for the last check. GetError, unlike GetAllInfo, leaves the record in the
    // slot and can be asked repeatedly.
    OmbraExc2Error(nullptr, &second);
    OmbraExc2Error(&holder->m_pError, nullptr);
    EXPECT_EQ(error->GetError(&number), S_OK);
}

// An ITDError whose record fills the whole name field, as a careless peer might.
class FullNameRecord : public CComObjectRootEx<CComSingleThreadModel>, public ITDError {
public:
    BEGIN_COM_MAP(FullNameRecord)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE GetError(int* n) override
    {
        *n = 77;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAllInfo(_TDComError* record) override
    {
        std::memset(record, 0, sizeof(*record));
        record->inErrNumber = 77;
        // Overwrites the terminator as well, all 25 bytes of the field. The text pointer stays
        // null from the memset above, so the exception built from this record has no text to free.
        std::memset(record->szSourceFileName, 'n', sizeof(record->szSourceFileName));
        return S_OK;
    }
};

// An object without ITDError.
class NoErrorFace : public CComObjectRootEx<CComSingleThreadModel>, public IOmbraCreate {
public:
    BEGIN_COM_MAP(NoErrorFace)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE Create(BYTE*, unsigned int) override { return S_OK; }
};

// Takes the three ways to the fallback throw in turn: no callee, a callee whose QueryInterface
// refuses ITDError, and one that has the interface but an empty slot, for which GetAllInfo does
// not succeed.
TEST(UtilitiesException, Error2ExcWithoutARecordThrowsTwelve)
{
    EXPECT_EQ(ThrownBy(nullptr), OMBRA_E_FAILURE);

    CComObject<NoErrorFace>* noFace = nullptr;
    CComObject<NoErrorFace>::CreateInstance(&noFace);
    CComPtr<IOmbraCreate> keep(noFace);
    EXPECT_EQ(ThrownBy(keep), OMBRA_E_FAILURE);

    ErrorHolder* holder = nullptr;
    CComPtr<ITDError> empty = MakeHolder(&holder);
    EXPECT_EQ(ThrownBy(empty), OMBRA_E_FAILURE);
}

TEST(UtilitiesException, Error2ExcNeverReadsPastTheNameField)
{
    CComObject<FullNameRecord>* full = nullptr;
    CComObject<FullNameRecord>::CreateInstance(&full);
    CComPtr<ITDError> keep(full);
    try {
        OmbraError2Exc(keep);
    } catch (COmbraException* e) {
        EXPECT_EQ(e->GetError(), 77);
        // The exception's constructor puts a NUL into the last byte, index 24, so 24 of the 25
        // characters remain.
        EXPECT_EQ(std::string(e->GetSourceFileName()), std::string(24, 'n'));
        e->Delete();
    }
}

}  // namespace
