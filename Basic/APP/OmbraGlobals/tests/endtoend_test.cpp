// End to end: a host registers its services, a component in another apartment reaches the
// settings store, the info-management database and the text manager through the locator, and
// the host's teardown leaves nothing alive and the database whole.
#include <gtest/gtest.h>

#include <string>

#include "Basic/APP/OmbraGlobals/tests/EndToEndSupport.h"
#include "testing/fwhost/FwServiceHost.h"
#include "Includes/InfoMgmt.h"
#include "Basic/APP/WarnTexts/WarnTexts.h"
#include "platform/win32/Path.h"
#include "platform/win32/Sqlite.h"

namespace {

TEST(EndToEnd, ComponentInAnotherApartmentUsesTheHostsServices)
{
    {
        FwServiceHost host("C:\\InfoMgmt");
        endtoend::DatabaseSeen seen;
        HRESULT warned = E_FAIL;
        host.RunInOtherApartment([&] {
            endtoend::UseSettingsAndDatabase(seen);
            CComPtr<ITextManager> texts;
            DllGetTextHub(&texts);
            ASSERT_TRUE(texts);
            warned = texts->SetWarningDialog(3);
        });
        endtoend::ExpectSeen(seen);
        EXPECT_EQ(warned, S_OK);
        ASSERT_EQ(host.textManager->warnings.size(), 1u);
        EXPECT_EQ(host.textManager->warnings[0].number, 3);
        EXPECT_EQ(host.textManager->warnings[0].text,
                  "An error occurred during UNICODE string conversion !\nThe application will be continued without "
                  "interruption !");
    }  // the host's teardown: every registration released, ReleaseGIT, no fake alive
    endtoend::ExpectDatabaseWhole("C:\\InfoMgmt\\InfoMgmtBE.sqlite");
}

}  // namespace
