// End to end, as a new user meets the settings store: the host starts it, a component in
// another apartment reaches it and the info-management database through the locator, changes
// settings, and the next start (a forked child of the same data root) reads them back.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "Basic/APP/registryunit/tests/RegistryUnitTestSupport.h"
#include "Includes/InfoMgmt.h"
#include "platform/win32/File.h"

namespace {

using namespace registryunittest;

// A change made in one apartment has to reach a later start of the store. A lambda run in another
// apartment fetches the store and the database, changes settings and leaves its results in
// captured locals, which the test body checks afterwards. The store is then released, and a forked
// child creates a fresh one from the same host and reads the values back. The child reports
// through its exit code, so the parent's wait decides the second half.
constexpr const char* kServer = TARVO_REGISTRYUNIT_SERVER;

TEST(RegistryUnitEndToEnd, SettingsMadeInAnotherApartmentLastToTheNextStart)
{
    FwFrameworkHost host(kServer);
    ASSERT_EQ(host.created, S_OK);
    std::string infoDir;
    bool opened = false;
    HRESULT language = E_FAIL, factors = E_FAIL, circumference = E_FAIL;
    host.RunInOtherApartment([&] {
        CComPtr<IGeneralSettings> settings;
        DllGetOmbraRegistry(&settings);
        ASSERT_TRUE(settings);
        BSTR dir = nullptr;
        EXPECT_EQ(settings->GetInfoMgmtDataDir(&dir), S_OK);
        infoDir = Take(dir);
        _ConnectionPtr db;
        DllGetDBConnection(db);
        opened = db != nullptr;
        language = settings->SetLanguage(7, 1);
        double values[] = {90.0, 30.0, 5.5};
        factors = settings->SetOverlayFactors(3, values);
        CComPtr<IEngraveOutputParamReg> engrave;
        ASSERT_EQ(settings->QueryInterface(IID_IEngraveOutputParamReg, reinterpret_cast<void**>(&engrave)), S_OK);
        // This replaces the second entry, so the count the child reads back is still 2.
        circumference = engrave->SetDefaultScreenCircumByNr(1, 999);
    });
    EXPECT_EQ(infoDir, "C:\\");
    EXPECT_TRUE(opened);
    EXPECT_NE(GetFileAttributes("C:\\InfoMgmtBE.sqlite"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(language, S_OK);
    EXPECT_EQ(factors, S_OK);
    EXPECT_EQ(circumference, S_OK);
    DllReleaseDBConnection();
    // Released before the fork, so that the child builds its own store from the stored values.
    host.ReleaseSettings();

    pid_t child = fork();
    if (child == 0) {
        // Starts at 1 so that a store that cannot be created counts as a failure; each mismatch
        // below then adds 1, and 0 means that the values came back.
        int failures = 1;
        CComPtr<IGeneralSettings> store = host.CreateStore();
        if (store) {
            failures = 0;
            USHORT lang = 0, sub = 0;
            store->GetLanguage(&lang, &sub);
            failures += lang != 7;
            double read[8] = {};
            int actual = 0;
            store->GetOverlayFactors(8, &actual, read);
            failures += actual != 3 || read[2] != 5.5;
            CComPtr<IEngraveOutputParamReg> engrave;
            store->QueryInterface(IID_IEngraveOutputParamReg, reinterpret_cast<void**>(&engrave));
            USHORT count = 0;
            int value = 0;
            if (engrave) {
                engrave->GetNrOfDefaultScreenCircum(&count);
                engrave->GetDefaultScreenCircumByNr(1, &value);
            }
            failures += count != 2 || value != 999;
        }
        // _exit skips destructors and exit handlers, so the child neither tears down its copy of
        // the host nor runs on into the remaining tests.
        _exit(failures);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
