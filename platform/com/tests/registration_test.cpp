// Registration of the sample server, creation by CLSID and ProgID, class look-up failures,
// in-process class objects and module unloading.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/com/tests/ComTestSupport.h"
#include "testing/com/StaThread.h"
#include "platform/com/tests/SampleInterfaces.h"
#include "platform/com/AtlCom.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

using comtest::ApartmentScope;

// Every key and value below a key, as "path=value" lines (for before/after comparisons).
void Snapshot(HKEY root, const std::string& path, std::map<std::string, std::string>& out)
{
    HKEY key = nullptr;
    // An empty path opens the root itself. A key that cannot be opened adds nothing to the map.
    if (RegOpenKeyEx(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // The key gets an entry of its own, so that one without values still shows up in a comparison.
    out[path] = "";
    for (DWORD i = 0;; ++i) {
        char name[256];
        // The call replaces both sizes with the actual lengths, so they are set afresh on each
        // pass.
        DWORD nameLength = sizeof(name);
        BYTE data[1024];
        DWORD dataSize = sizeof(data);
        DWORD type = 0;
        if (RegEnumValue(key, i, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        // The data is kept as raw bytes, terminator included. A key's default value has an empty
        // name and appears as the path followed by a bare @.
        out[path + "@" + name] = std::string(reinterpret_cast<char*>(data), dataSize);
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof(name);
        if (RegEnumKeyEx(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // Recurses with the full path from the root. The top level adds no backslash, so its keys
        // read "CLSID" and not "\CLSID".
        Snapshot(root, path.empty() ? name : path + "\\" + name, out);
    }
    RegCloseKey(key);
}

// Reads a text below HKEY_CLASSES_ROOT; a null value name means the key's default value. Failures
// come back as marker texts, so a comparison that fails shows whether the key or the value was
// absent.
std::string ReadText(const std::string& path, const char* value = nullptr)
{
    char buffer[1024] = {};
    DWORD size = sizeof(buffer);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    LONG status = RegQueryValueEx(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

// Creates the key, with any parents it lacks, and sets one text value; a null name sets the
// default value. It returns void because ASSERT_EQ leaves the function with a plain return.
void WriteText(const std::string& path, const char* value, const std::string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes the terminating null.
    RegSetValueEx(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

TEST(ComRegistration, CreatesByClsidAndProgIdOnlyWhileRegistered)
{
    // Declared before the interface pointers, so that it is destroyed after they have released
    // their objects.
    ApartmentScope apartment;
    CComPtr<ISampleObject> object;
    // Needs a registry without the sample class, so it has to come before RegisterSampleServer.
    EXPECT_EQ(CoCreateInstance(CLSID_SampleObject, nullptr, CLSCTX_INPROC_SERVER, IID_ISampleObject,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"TarvoSample.SampleObject.1", &clsid), REGDB_E_CLASSNOTREG);

    comtest::RegisterSampleServer();
    ASSERT_EQ(CoCreateInstance(CLSID_SampleObject, nullptr, CLSCTX_INPROC_SERVER, IID_ISampleObject,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    LONG sum = 0;
    EXPECT_EQ(object->Add(2, 3, &sum), S_OK);
    EXPECT_EQ(sum, 5);
    CComQIPtr<ISampleInfo> info(object.p);
    ASSERT_TRUE(info);
    CComBSTR name;
    EXPECT_EQ(info->GetName(&name), S_OK);
    EXPECT_TRUE(name == u"SampleObject");

    // The versioned and the version-independent ProgID must lead to the same class.
    for (const char16_t* progId : {u"TarvoSample.SampleObject.1", u"TarvoSample.SampleObject"}) {
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_SampleObject);
        CComPtr<ISampleObject> byProgId;
        EXPECT_EQ(byProgId.CoCreateInstance(progId), S_OK);
        // CLSIDFromString takes a ProgID as well as a GUID in braces.
        ASSERT_EQ(CLSIDFromString(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_SampleObject);
    }
    // The way back gives the versioned name only, in memory that the caller frees with
    // CoTaskMemFree.
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_SampleObject, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"TarvoSample.SampleObject.1");
    CoTaskMemFree(progId);

    const std::string classKey = "CLSID\\" + com::GuidToString(CLSID_SampleObject);
    EXPECT_EQ(ReadText(classKey), "SampleObject Class");
    EXPECT_EQ(ReadText(classKey + "\\InprocServer32"), comtest::SampleServerPath());
    EXPECT_EQ(ReadText(classKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadText("CLSID\\" + com::GuidToString(CLSID_SampleAgile) + "\\InprocServer32", "ThreadingModel"),
              "Both");
    EXPECT_EQ(ReadText(classKey + "\\TypeLib"), com::GuidToString(LIBID_SampleLib));
    // CurVer ties the version-independent name to the current versioned one.
    EXPECT_EQ(ReadText("TarvoSample.SampleObject\\CurVer"), "TarvoSample.SampleObject.1");
    // Below the library's GUID come the version, the language identifier, where 0 is neutral, and
    // the platform.
    EXPECT_EQ(ReadText("TypeLib\\" + com::GuidToString(LIBID_SampleLib) + "\\1.0\\0\\win32"),
              comtest::SampleServerPath());
}

TEST(ComRegistration, UnregisteringRemovesEveryKeyItWrote)
{
    // The shared parents exist on any system; what registration adds below them must go again.
    WriteText("CLSID", nullptr, "");
    WriteText("TypeLib", nullptr, "");
    // A class of another owner, which unregistering the sample server must leave in place.
    WriteText("Other.Class.1\\CLSID", nullptr, "{00000000-0000-0000-0000-000000000001}");
    std::map<std::string, std::string> before;
    Snapshot(HKEY_CLASSES_ROOT, "", before);

    comtest::RegisterSampleServer();
    std::map<std::string, std::string> registered;
    Snapshot(HKEY_CLASSES_ROOT, "", registered);
    // Without this check, a registration that wrote nothing would pass the comparison of before
    // and after.
    EXPECT_GT(registered.size(), before.size() + 10);

    ASSERT_EQ(com::UnregisterServerModule(comtest::SampleServerPath()), S_OK);
    std::map<std::string, std::string> after;
    Snapshot(HKEY_CLASSES_ROOT, "", after);
    // Compares paths and data, so both a leftover key and a changed foreign value would show.
    EXPECT_EQ(after, before);

    ApartmentScope apartment;
    CComPtr<ISampleObject> object;
    EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), REGDB_E_CLASSNOTREG);
}

TEST(ComRegistration, ClassLookUpsFollowEveryChangeOfTheRegistration)
{
    ApartmentScope apartment;
    comtest::RegisterSampleServer();
    CComPtr<ISampleObject> object;
    ASSERT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
    // The holder must be empty before it can receive the next object.
    object.Release();
    // Created again and again from the cache, then the registration moves to a missing module.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
        object.Release();
    }
    const std::string server = "CLSID\\" + com::GuidToString(CLSID_SampleObject) + "\\InprocServer32";
    // Changes the path directly in the registry, not through a registration call, so the look-up
    // has to notice the write itself.
    WriteText(server, nullptr, "/nonexistent/libTarvoMissing.so");
    // Success here would mean that the class was still created from the remembered path.
    EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), CO_E_DLLNOTFOUND);
    comtest::RegisterSampleServer();
    EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
    object.Release();
    ASSERT_EQ(com::UnregisterServerModule(comtest::SampleServerPath()), S_OK);
    EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), REGDB_E_CLASSNOTREG);
}

// Two classes for different failures: the module of the first does not exist, that of the second
// exists but lacks the entry points a server needs.
DEFINE_GUID_TEXT(kMissingModule, "1D2C3B4A-5F6E-4A8B-9C0D-1E2F3A4B5C01");
DEFINE_GUID_TEXT(kNoEntries, "1D2C3B4A-5F6E-4A8B-9C0D-1E2F3A4B5C02");

TEST(ComRegistration, BadRegistrationsFailWithTheirOwnCodes)
{
    ApartmentScope apartment;
    WriteText("CLSID\\" + com::GuidToString(kMissingModule) + "\\InprocServer32", nullptr,
              "/nonexistent/libTarvoMissing.so");
    WriteText("CLSID\\" + com::GuidToString(kNoEntries) + "\\InprocServer32", nullptr, comtest::NoEntryServerPath());
    CComPtr<IUnknown> object;
    EXPECT_EQ(object.CoCreateInstance(kMissingModule), CO_E_DLLNOTFOUND);
    // The failed load leaves a text that explains it, beyond what the HRESULT can say.
    EXPECT_NE(com::ModuleLoadErrorText(), "");
    // The path is valid, so the error differs from that of a missing file. Registering the same
    // module fails with the same code.
    EXPECT_EQ(object.CoCreateInstance(kNoEntries), CO_E_ERRORINDLL);
    EXPECT_EQ(com::RegisterServerModule(comtest::NoEntryServerPath()), CO_E_ERRORINDLL);
    EXPECT_EQ(com::RegisterServerModule("/nonexistent/libTarvoMissing.so"), CO_E_DLLNOTFOUND);

    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &clsid), REGDB_E_CLASSNOTREG);
    // A ProgID never reaches another part of the registry.
    EXPECT_EQ(CLSIDFromProgID(u"CLSID\\Whatever", &clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CLSIDFromProgID(u"", &clsid), REGDB_E_CLASSNOTREG);
    // The ProgID exists but its CLSID value cannot be parsed, which is a different failure from an
    // unknown ProgID.
    WriteText("Broken.Class\\CLSID", nullptr, "not a guid");
    EXPECT_EQ(CLSIDFromProgID(u"Broken.Class", &clsid), CO_E_CLASSSTRING);
    // The opening brace marks the text as a GUID, so a truncated one is malformed; the text
    // without a brace below is looked up as a ProgID.
    EXPECT_EQ(CLSIDFromString(u"{6F0A2C1D-4B3E", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(u"No.Such.Class", &clsid), REGDB_E_CLASSNOTREG);
    LPOLESTR progId = nullptr;
    // This class has a key, written above, but no ProgID below it.
    EXPECT_EQ(ProgIDFromCLSID(kMissingModule, &progId), REGDB_E_CLASSNOTREG);
}

TEST(ComRegistration, ModuleUnloadsWhenItsLastObjectGoesAndALockKeepsIt)
{
    comtest::RegisterSampleServer();
    ApartmentScope apartment;
    const char* path = comtest::SampleServerPath();
    {
        CComPtr<ISampleObject> object;
        ASSERT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
        EXPECT_TRUE(com::IsServerModuleLoaded(path));
        // The live object keeps its module loaded, so this call must not unload it.
        CoFreeUnusedLibraries();
        EXPECT_TRUE(com::IsServerModuleLoaded(path));
    }
    // The object went with the block above, so nothing holds the module any more and this call
    // unloads it.
    CoFreeUnusedLibraries();
    EXPECT_FALSE(com::IsServerModuleLoaded(path));

    {
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_SampleObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
        // The lock counts on the module and not on this factory object, so it still holds after
        // the factory has been released at the end of the block.
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    }
    CoFreeUnusedLibraries();
    EXPECT_TRUE(com::IsServerModuleLoaded(path));
    {
        // A new factory serves to undo the lock taken through the earlier one. Each
        // LockServer(TRUE) needs its LockServer(FALSE), or the module stays loaded.
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_SampleObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
        EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    }
    CoFreeUnusedLibraries();
    EXPECT_FALSE(com::IsServerModuleLoaded(path));
}

// A class the test program serves itself.
DEFINE_GUID_TEXT(CLSID_HostService, "1D2C3B4A-5F6E-4A8B-9C0D-1E2F3A4B5C10");
// Atomic because the host's thread writes it while the test's thread reads it. Zero stands for no
// object created yet.
std::atomic<DWORD> g_hostServiceThread{0};

class ATL_NO_VTABLE CHostService : public CComObjectRootEx<CComMultiThreadModel>,
                                   public CComCoClass<CHostService, &CLSID_HostService>,
                                   public ISampleLocal {
public:
    // The class writes nothing to the registry, so it can be found only while its class object is
    // registered.
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CHostService)
    COM_INTERFACE_ENTRY(ISampleLocal)
    END_COM_MAP()
    HRESULT FinalConstruct()
    {
        // Records the thread on which the object is built, the evidence for the apartment it was
        // created in.
        g_hostServiceThread = GetCurrentThreadId();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Nothing() override { return S_OK; }
};

TEST(ComRegistration, ClassObjectsRegisteredInProcessAreFoundFirstAndCreateInTheirApartment)
{
    testing_support::StaThread host;
    DWORD cookie = 0;
    host.Run([&] {
        // This reference ends with the lambda; the registration keeps its own until the cookie is
        // revoked.
        CComPtr<IUnknown> factory;
        ASSERT_EQ((CHostService::_ClassFactoryCreatorClass::CreateInstance(
                      reinterpret_cast<void*>(CHostService::_CreatorClass::CreateInstance), IID_IUnknown,
                      reinterpret_cast<void**>(&factory))),
                  S_OK);
        // REGCLS_MULTIPLEUSE lets one registration serve any number of creations.
        ASSERT_EQ(CoRegisterClassObject(CLSID_HostService, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
    });
    ApartmentScope apartment;
    CComPtr<IUnknown> object;
    ASSERT_EQ(object.CoCreateInstance(CLSID_HostService), S_OK);
    // The request came from the test's own apartment, yet FinalConstruct ran on the host's thread,
    // where the class object was registered.
    EXPECT_EQ(g_hostServiceThread.load(), host.ThreadId());
    object.Release();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    // With the class object gone the search falls back to the registry, which has no entry for
    // this class.
    EXPECT_EQ(object.CoCreateInstance(CLSID_HostService), REGDB_E_CLASSNOTREG);
}

}  // namespace
