// The plug-in registrar stand-in: its registration, and the keys of the pairs it keeps.
#include <gtest/gtest.h>

#include "Includes/PlugInRegistrarItf.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/AtlCom.h"
#include "platform/com/Guid.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

// Opens the key without creating it, so the check can't bring about what it tests. Any failure to
// open, not just a missing key, counts as absent.
bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Gives each test its own apartment and a registrar made through COM activation, so the module's
// registration is exercised as well.
class PlugInRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apartment_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_EQ(com::RegisterServerModule(TARVO_PLUGINREGISTRAR_SERVER), S_OK) << com::ModuleLoadErrorText();
        ASSERT_EQ(CoCreateInstance(CLSID_PlugInRegistrar, nullptr, CLSCTX_INPROC_SERVER, IID_IPlugInRegistrar,
                                   reinterpret_cast<void**>(&registrar_)),
                  S_OK);
    }
    void TearDown() override
    {
        // The object has to go before CoUninitialize ends the apartment it lives in.
        registrar_.Release();
        // Only a successful CoInitializeEx may be balanced; S_FALSE, for an apartment already
        // initialised, counts as success and needs it too.
        if (SUCCEEDED(apartment_))
            CoUninitialize();
    }

    // Starts as a failure so that TearDown skips CoUninitialize unless SetUp got that far.
    HRESULT apartment_ = E_FAIL;
    CComPtr<IPlugInRegistrar> registrar_;
};

constexpr GUID kPlugIn = {0x584E24E1, 0x9377, 0x471B, {0x89, 0x41, 0xCE, 0x95, 0xD5, 0xE8, 0xB5, 0x1F}};

TEST_F(PlugInRegistrarTest, KeepsEachPairUnderItsKindAndForgetsIt)
{
    // Spelled out instead of taken from KeyOf, so a change of the stored path makes the test fail.
    const std::string key = "SOFTWARE\\Tarvo\\PlugIns\\3\\" + com::GuidToString(kPlugIn);
    EXPECT_EQ(registrar_->RegisterPlugIn(&kPlugIn, 3), S_OK);
    EXPECT_EQ(registrar_->RegisterPlugIn(&kPlugIn, 3), S_OK);
    EXPECT_TRUE(KeyExists(key));
    // Kind 3 was registered, so the same class must not appear under kind 4.
    EXPECT_FALSE(KeyExists("SOFTWARE\\Tarvo\\PlugIns\\4\\" + com::GuidToString(kPlugIn)));
    EXPECT_EQ(registrar_->UnregisterPlugIn(&kPlugIn, 3), S_OK);
    EXPECT_FALSE(KeyExists(key));
    // A pair that is not there is no error.
    EXPECT_EQ(registrar_->UnregisterPlugIn(&kPlugIn, 3), S_OK);
    // Nothing was registered under kind 9, so here the kind's own key is missing as well.
    EXPECT_EQ(registrar_->UnregisterPlugIn(&kPlugIn, 9), S_OK);
    EXPECT_EQ(registrar_->RegisterPlugIn(nullptr, 3), E_POINTER);
}

TEST_F(PlugInRegistrarTest, IsRegisteredUnderItsClassId)
{
    EXPECT_EQ(com::GuidToString(CLSID_PlugInRegistrar), "{E342B73D-1876-4482-B9B4-0C286C9B6EB7}");
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_PlugInRegistrar, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    CComPtr<IUnknown> made;
    // The registrar serves as the outer object only to ask for aggregation, which the class
    // refuses through DECLARE_NOT_AGGREGATABLE.
    EXPECT_EQ(factory->CreateInstance(registrar_, IID_IUnknown, reinterpret_cast<void**>(&made)),
              CLASS_E_NOAGGREGATION);
}

}  // namespace
