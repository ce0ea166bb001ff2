// End to end over the real settings store: a host starts the framework's services, a component
// in another apartment reaches the settings store and the info-management database through the
// locator, and the host's teardown leaves nothing alive and the database whole.
#include <gtest/gtest.h>

#include <string>

#include "Basic/APP/OmbraGlobals/tests/EndToEndSupport.h"
#include "testing/fwhost/FwFrameworkHost.h"
#include "Includes/InfoMgmt.h"
#include "platform/com/AtlBase.h"
#include "platform/win32/File.h"

namespace {

TEST(EndToEndFramework, ComponentInAnotherApartmentUsesTheRealSettingsStore)
{
    {
        FwFrameworkHost host(TARVO_REGISTRYUNIT_SERVER);
        ASSERT_TRUE(host.settings);
        ASSERT_TRUE(CreateDirectory("C:\\InfoMgmt", nullptr));
        CComBSTR infoDir(u"C:\\InfoMgmt");
        ASSERT_EQ(host.settings->SetInfoMgmtDataDir(infoDir), S_OK);
        endtoend::DatabaseSeen seen;
        host.RunInOtherApartment([&] { endtoend::UseSettingsAndDatabase(seen); });
        endtoend::ExpectSeen(seen);
    }  // the host's teardown: every registration released, ReleaseGIT, nothing alive
    endtoend::ExpectDatabaseWhole("C:\\InfoMgmt\\InfoMgmtBE.sqlite");
}

}  // namespace
