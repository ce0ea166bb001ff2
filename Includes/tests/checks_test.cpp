// The three HRESULT checks: every listed HRESULT, unlisted failures and success codes.
#include <gtest/gtest.h>

#include "testing/fwhost/FwHost.h"
#include "Includes/OmbraException.h"
#include "Includes/TDErrorImpl.h"

namespace {

// Puts ThrowIfFailed, ThrowIfFailedChecked and ThrowIfFailedNoItf behind one helper, Thrown, which
// turns the COmbraException they throw into its error number, 0 meaning that the check returned.
// The first test walks a table of HRESULTs with no callee. The second passes E_FAIL with a callee
// whose record is filled beforehand, and its calls depend on their order, because a check that
// takes over a record leaves the callee without one.
enum class Check { Plain, Checked, NoItf };

// The error number a check throws, or 0 when it returns.
int Thrown(Check check, HRESULT hr, IUnknown* callee = nullptr)
{
    try {
        switch (check) {
        case Check::Plain: ThrowIfFailed(hr, callee); break;
        case Check::Checked: ThrowIfFailedChecked(hr, callee); break;
        case Check::NoItf: ThrowIfFailedNoItf(hr); break;
        }
    } catch (COmbraException* e) {
        int error = e->GetError();
        // With E_FAIL the file and line may come from the callee's record, so only the other codes
        // must name the header of the checks.
        if (hr != E_FAIL) {
            EXPECT_STREQ(e->GetSourceFileName(), "OmbraException.h");
            EXPECT_GT(e->GetSourceLineNumber(), 0);
        }
        // The exception is thrown by pointer, so the catcher frees it, and only after the last
        // field has been read.
        e->Delete();
        return error;
    }
    return 0;
}

// A callee whose record holds error 4164.
class FailedCallee : public CComObjectRootEx<CComSingleThreadModel>, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FailedCallee)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()
};

TEST(FrameworkKitChecks, EveryRowOfTheTableThroughAllThreeChecks)
{
    struct Row {
        HRESULT hr;
        int plain, checked, noItf;
    };
    const Row rows[] = {
        {E_NOTIMPL, 8, 8, 8},
        {E_NOINTERFACE, 17, 17, 17},
        {E_POINTER, 7, 7, 7},
        {E_ABORT, 15, 15, 15},
        {E_UNEXPECTED, 13, 13, 13},
        {RPC_E_CHANGED_MODE, 18, 18, 18},
        {TARVO_HRESULT(0x8001010E), 27, 27, 27},  // RPC_E_WRONG_THREAD
        {REGDB_E_CLASSNOTREG, 25, 25, 25},
        {REGDB_E_IIDNOTREG, 26, 26, 26},
        {E_ACCESSDENIED, 16, 16, 16},
        {E_HANDLE, 14, 14, 14},
        {E_OUTOFMEMORY, 1, 1, 1},
        {E_INVALIDARG, 6, 6, 6},
        {TARVO_HRESULT(0x80070002), 12, 11, 13},  // unlisted: file not found
        {TARVO_HRESULT(0x80000000), 12, 11, 13},
        {S_OK, 0, 0, 0},
        {S_FALSE, 0, 0, 0},
        {TARVO_HRESULT(0x00040000), 0, 0, 0},
        {TARVO_HRESULT(0x7FFFFFFF), 0, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Thrown(Check::Plain, row.hr, nullptr), row.plain) << std::hex << row.hr;
        EXPECT_EQ(Thrown(Check::Checked, row.hr, nullptr), row.checked) << std::hex << row.hr;
        EXPECT_EQ(Thrown(Check::NoItf, row.hr), row.noItf) << std::hex << row.hr;
    }
}

TEST(FrameworkKitChecks, EFailTakesOverTheCalleesRecord)
{
    CComObject<FailedCallee>* callee = nullptr;
    ASSERT_EQ(CComObject<FailedCallee>::CreateInstance(&callee), S_OK);
    // CreateInstance hands out an object with no references; keep takes the first, so no AddRef
    // and Release pair made during a check can delete the callee.
    CComPtr<ITDError> keep(callee);

    callee->SetError(4164, 10, "Archiver.cpp");
    EXPECT_EQ(Thrown(Check::Plain, E_FAIL, callee), 4164);
    // The check above used the record up, so it is set again for the checked form.
    callee->SetError(4164, 10, "Archiver.cpp");
    EXPECT_EQ(Thrown(Check::Checked, E_FAIL, callee), 4164);
    // Without a callee: 11 for the checked form, 13 where no object is involved, 12 when the
    // callee holds no record.
    EXPECT_EQ(Thrown(Check::Checked, E_FAIL, nullptr), 11);
    EXPECT_EQ(Thrown(Check::NoItf, E_FAIL), 13);
    // The callee is the same object as before, but the Checked call took its record, so the answer
    // is 12 and no longer 4164.
    EXPECT_EQ(Thrown(Check::Plain, E_FAIL, callee), 12);
    EXPECT_EQ(Thrown(Check::Plain, E_FAIL, nullptr), 12);
}

}  // namespace
