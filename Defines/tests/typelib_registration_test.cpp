// Registering a module that carries a type library: its classes name the LIBID, and the library's
// keys say version 1.0, locale 0x409, win32 and the module's path; unregistering removes exactly
// what registration wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Defines/TypeLibRegistration.h"
#include "Defines/tests/TypeLibTestIds.h"
#include "platform/com/Activation.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

const char* ServerPath() { return TARVO_TYPELIB_TEST_SERVER; }

// The default value (or the named value) of HKEY_CLASSES_ROOT\<path>; "<no key>" or "<no value>".
std::string ReadText(const std::string& path, const char* value = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    // A text that does not fit in 1024 bytes makes the query fail, and so reads as "<no value>".
    char buffer[1024] = {};
    DWORD size = sizeof(buffer);
    LONG status = RegQueryValueEx(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

void WriteText(const std::string& path, const std::string& text)
{
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, path.c_str(), REG_SZ, text.c_str(), 0), ERROR_SUCCESS);
}

// Every key and default value below HKEY_CLASSES_ROOT, for before/after comparisons.
void Snapshot(const std::string& path, std::map<std::string, std::string>& out)
{
    HKEY key = nullptr;
    // An empty path opens the root itself. A key that cannot be opened is left out of the map, so
    // its absence shows in the comparison.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    out[path] = path.empty() ? "" : ReadText(path);
    for (DWORD i = 0;; ++i) {
        char name[256];
        // RegEnumKeyEx overwrites the length with that of the name it found, so it is set back to
        // the full buffer size for each subkey.
        DWORD length = sizeof(name);
        if (RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        Snapshot(path.empty() ? name : path + "\\" + name, out);
    }
    RegCloseKey(key);
}

// Becomes "TypeLib\{09A73EAF-86C2-42CC-9B4F-9688F35D6D40}", the parent of the version keys.
const std::string kLibraryKey = "TypeLib\\" + com::GuidToString(LIBID_SCREENINFOUNITLib);
const std::string kClassKey = "CLSID\\" + com::GuidToString(CLSID_TypeLibTestObject);

TEST(TypeLibRegistration, ModuleWritesItsLibraryWithVersionLocaleAndPath)
{
    ASSERT_EQ(com::RegisterServerModule(ServerPath()), S_OK) << com::ModuleLoadErrorText();

    EXPECT_EQ(ReadText(kLibraryKey + "\\1.0"), "ScreenInfoUnit 1.0 Type Library");
    // The locale key is the hexadecimal number without prefix or padding, so 0x409 is written as
    // "409".
    EXPECT_EQ(ReadText(kLibraryKey + "\\1.0\\409\\win32"), ServerPath());
    EXPECT_EQ(ReadText(kLibraryKey + "\\1.0\\FLAGS"), "0");
    EXPECT_EQ(ReadText(kLibraryKey + "\\1.0\\HELPDIR"), std::filesystem::path(ServerPath()).parent_path().string());
    EXPECT_EQ(ReadText(kLibraryKey + "\\1.0\\0"), "<no key>");  // the locale is 0x409, not neutral
    EXPECT_EQ(ReadText(kClassKey + "\\TypeLib"), com::GuidToString(LIBID_SCREENINFOUNITLib));
    EXPECT_EQ(ReadText(kClassKey + "\\InprocServer32"), ServerPath());
}

TEST(TypeLibRegistration, UnregisteringRemovesWhatRegistrationWrote)
{
    // Both parent keys exist before the first snapshot, so the comparison does not depend on
    // whether unregistering leaves these shared keys in place.
    WriteText("CLSID", "");
    WriteText("TypeLib", "");
    std::map<std::string, std::string> before;
    Snapshot("", before);

    ASSERT_EQ(com::RegisterServerModule(ServerPath()), S_OK) << com::ModuleLoadErrorText();
    ASSERT_EQ(com::UnregisterServerModule(ServerPath()), S_OK);
    std::map<std::string, std::string> after;
    Snapshot("", after);
    // Map equality catches leftover keys, missing keys and changed default values; named values
    // are not part of the snapshot.
    EXPECT_EQ(after, before);

    // Unregistering again finds nothing to remove and is no error.
    EXPECT_EQ(com::UnregisterServerModule(ServerPath()), S_OK);
}

TEST(TypeLibRegistration, AnotherVersionOfTheLibraryStays)
{
    // The second version sits under the same LIBID, so unregistering must take away the 1.0 branch
    // and still keep the library key above it.
    WriteText(kLibraryKey + "\\2.0", "a later version");
    ASSERT_EQ(com::RegisterServerModule(ServerPath()), S_OK) << com::ModuleLoadErrorText();
    ASSERT_EQ(com::UnregisterServerModule(ServerPath()), S_OK);
    EXPECT_EQ(ReadText(kLibraryKey + "\\1.0"), "<no key>");
    EXPECT_EQ(ReadText(kLibraryKey + "\\2.0"), "a later version");
}

TEST(TypeLibRegistration, EmptyModulePathIsRefused)
{
    // Calls the registration function directly, without loading a module. The refusal must leave
    // no part of the library key behind.
    EXPECT_EQ(ombra::RegisterTypeLib(TypeLib_ScreenInfoUnit, ""), SELFREG_E_TYPELIB);
    EXPECT_EQ(ReadText(kLibraryKey), "<no key>");
}

}  // namespace
