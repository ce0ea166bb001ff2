/*
 * Exercises the registry functions and the SQLite wrapper below them against real database files,
 * within one process and across forked ones. Handles mostly live in a scoped wrapper, and small
 * helpers turn the buffer-and-size calls into strings and lists that can be compared whole.
 * Multi-process tests run a lambda in a child, whose exit code says which step failed, and wait
 * for it before looking at the shared data. Some tests go around the registry and change its files
 * directly, to imitate damage or a process that died halfway. The data root in force decides which
 * registry is used, so a nested root hides the outer one until its scope ends.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/TestHome.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Sqlite.h"
#include "platform/win32/WinError.h"

namespace {

// An open key closed at the end of the scope.
class Key {
public:
    Key() = default;
    ~Key() { Close(); }
    // Copying is ruled out because two owners would close the same handle twice.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // Yields the address of the raw handle, so a Key can be passed where the registry functions
    // expect an HKEY* to fill in.
    HKEY* operator&() { return &key_; }
    // Lets a Key stand wherever an HKEY is wanted; it gives null while nothing has been opened.
    operator HKEY() const { return key_; }
    // May be called early and more than once: the handle is set to null afterwards, so the
    // destructor does not close it a second time.
    void Close()
    {
        if (key_)
            RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
};

// Stores the text with its terminating NUL, so "12345" takes 6 bytes. The size checks in the tests
// below count that extra byte.
LONG SetString(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
}

LONG SetDword(HKEY key, const char* name, DWORD value)
{
    // Lays the number out lowest byte first, whatever the host's byte order: 0x01020304 becomes 04
    // 03 02 01.
    BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
    return RegSetValueEx(key, name, 0, REG_DWORD, bytes, 4);
}

// Reads a value of up to 512 bytes and drops its last byte, the NUL that SetString stored. Every
// failure gives "", the same as an empty text, so a caller that must tell them apart passes
// `error`.
std::string GetString(HKEY key, const char* name, LONG* error = nullptr)
{
    char buffer[512];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    if (error)
        *error = rc;
    // A value of zero bytes has no NUL to drop; without the test on size, 0 - 1 would wrap round
    // to a huge length.
    return rc == ERROR_SUCCESS ? std::string(buffer, size ? size - 1 : 0) : std::string();
}

// Asks for index 0, 1, 2 and so on until the call fails. An end for any reason other than running
// out of items is recorded as a test failure, and the names found so far are still returned.
std::vector<std::string> SubKeys(HKEY key)
{
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // Must be set again on each turn: the call takes the buffer's capacity here and leaves the
        // length of the name in its place.
        DWORD length = sizeof name;
        LONG rc = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            break;
        }
        names.emplace_back(name, length);
    }
    return names;
}

// The same walk as SubKeys, over the values; type and data are not asked for, so large data cannot
// make it stop early.
std::vector<std::string> ValueNames(HKEY key)
{
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        LONG rc = RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            break;
        }
        names.emplace_back(name, length);
    }
    return names;
}

// Runs `child` in a forked process; returns its exit status (0 = success).
template <class Body>
pid_t Fork(Body child)
{
    // The parent gets the child's pid back and passes it to Wait for the result. The child leaves
    // through _exit, so it never returns into the test runner and runs no exit handlers or static
    // destructors copied from the parent.
    pid_t pid = fork();
    if (pid == 0)
        _exit(child());
    return pid;
}

// Turns the end of a child into one number: its own exit code, or 128 plus the signal that killed
// it, so SIGKILL (9) gives 137.
int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST(Registry, KeyNamesAreCaseInsensitiveAndKeepTheFirstSpelling)
{
    Key created;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &created, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(SetString(created, "Device", "Record Station"), ERROR_SUCCESS);

    Key again;
    // Differs from the first path in case and in its trailing backslash, and still has to reach
    // the same key.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\tarvotrv\\settings\\", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(GetString(again, "DEVICE"), "Record Station");
    ASSERT_EQ(SetString(again, "device", "Other"), ERROR_SUCCESS);
    // A single entry shows that writing "device" replaced the value instead of adding a second
    // one, and that the first spelling stayed.
    EXPECT_EQ(ValueNames(created), std::vector<std::string>{"Device"});

    Key software;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &software), ERROR_SUCCESS);
    // The whole list is compared, so this holds only while no other test's keys are visible in
    // this registry.
    EXPECT_EQ(SubKeys(software), std::vector<std::string>{"TarvoTrv"});

    // Non-ASCII names fold too.
    Key umlaut;
    // The two names hold the small and the capital u with diaeresis in UTF-8, so folding only the
    // ASCII letters would not make them match.
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Gr\xC3\xBCn", &umlaut), ERROR_SUCCESS);
    Key upper;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "GR\xC3\x9CN", 0, KEY_READ, &upper), ERROR_SUCCESS);
}

TEST(Registry, ValuesRoundTripWithTheirTypes)
{
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\Tarvo\\Test", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "All", 0xFFFFFFFFu), ERROR_SUCCESS);
    DWORD value = 0, type = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueEx(key, "all", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(value, 0xFFFFFFFFu);

    // Zero bytes at both ends and in the data's count show that binary values go by their length
    // and are not cut at a NUL.
    const BYTE binary[] = {0, 1, 2, 0xFF, 0};
    ASSERT_EQ(RegSetValueEx(key, "Bin", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    // The literal adds a NUL of its own, so the array has 3 + 1 + 3 + 1 + 1 = 9 bytes and ends
    // with the double NUL that closes a REG_MULTI_SZ list.
    const char multi[] = "one\0two\0";
    ASSERT_EQ(RegSetValueEx(key, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
              ERROR_SUCCESS);
    // Null data is accepted when the length is 0; the value then exists with no bytes, which is
    // not the same as being absent.
    ASSERT_EQ(RegSetValueEx(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    BYTE buffer[16];
    // The size goes in as capacity and comes out as the byte count, so it is restored before every
    // query. Left at 5 from "Bin", it would be too small for the 9 bytes of "Multi".
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "Bin", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), std::string("\0\1\2\xFF\0", 5));
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "Multi", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(size, sizeof multi);
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "Empty", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);

    // The default value: a null or an empty name.
    ASSERT_EQ(SetString(key, nullptr, "default"), ERROR_SUCCESS);
    // Written under a null name and read under an empty one: both must reach the same value.
    EXPECT_EQ(GetString(key, ""), "default");
}

TEST(Registry, QueryReportsSizesAndShortBuffers)
{
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\TarvoTrv", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "Path", "C:\\PATT\\"), ERROR_SUCCESS);
    DWORD size = 0, type = 0;
    // With no data buffer the call only reports type and size, and counts as a success.
    ASSERT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 9u);  // the eight characters and the terminating NUL
    // Filled with a known letter so that the check below can tell that a refused query wrote
    // nothing, not even the part that would fit.
    char small[4] = {'x', 'x', 'x', 'x'};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<LPBYTE>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(std::string(small, 4), "xxxx");
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size pointer is refused, because the call could not know how much room
    // there is.
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<LPBYTE>(small), nullptr),
              ERROR_INVALID_PARAMETER);
    // UTF-8 text is stored as given, the size counting its bytes.
    ASSERT_EQ(SetString(key, "Word", "Gr\xC3\xBCn"), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryValueEx(key, "Word", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // G, r, two bytes for the umlaut, n and the NUL make 6.
    EXPECT_EQ(size, 6u);
}

TEST(Registry, EnumerationFollowsCreationOrder)
{
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Order", &key), ERROR_SUCCESS);
    // The names are in neither alphabetical nor reverse order, so a sorted listing would fail the
    // comparisons. Each turn makes a subkey and a value of the same name to check both listings.
    for (const char* name : {"zeta", "Alpha", "mid"}) {
        Key sub;
        ASSERT_EQ(RegCreateKey(key, name, &sub), ERROR_SUCCESS);
        ASSERT_EQ(SetString(key, name, name), ERROR_SUCCESS);
    }
    ASSERT_EQ(SetString(key, "ALPHA", "rewritten"), ERROR_SUCCESS);  // keeps its place and spelling
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    // Deleting gives up the place: the value written again under the same name goes to the end,
    // while rewriting "ALPHA" above kept its position.
    ASSERT_EQ(RegDeleteValue(key, "zeta"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "zeta", "back"), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Alpha", "mid", "zeta"}));

    // "zeta" needs 5 bytes with its NUL, so 4 are too few and 5 are just enough. On success the
    // length that comes back is 4, without the NUL.
    char name[4];
    DWORD length = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    length = 5;
    char fits[5];
    EXPECT_EQ(RegEnumKeyEx(key, 0, fits, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(length, 4u);
    EXPECT_STREQ(fits, "zeta");
    // Only a value was deleted above, so the three subkeys still have indexes 0 to 2 and 3 is the
    // first one past the end.
    EXPECT_EQ(RegEnumKey(key, 3, fits, sizeof fits), ERROR_NO_MORE_ITEMS);

    // Enumerating a value with a short data buffer reports the needed size.
    char valueName[16];
    DWORD nameLength = sizeof valueName;
    BYTE data[2];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    // Index 0 is "Alpha" by now, since "zeta" moved to the end; its data is the text written
    // through "ALPHA".
    EXPECT_EQ(RegEnumValue(key, 0, valueName, &nameLength, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 10u);  // "rewritten" and its NUL
}

TEST(Registry, QueryInfoKeyCountsAndLongestNames)
{
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Info", &key), ERROR_SUCCESS);
    Key a, b;
    ASSERT_EQ(RegCreateKey(key, "Short", &a), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKey(key, "LongerName", &b), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "V", "12345"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "ValueName", 1), ERROR_SUCCESS);
    // Names are measured without a NUL and data with it: "LongerName" is 10, "ValueName" is 9, and
    // "12345" takes 6 bytes, which beats the 4 of the DWORD.
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                              &maxValue, nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(maxSubKey, 10u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxValueName, 9u);
    EXPECT_EQ(maxValue, 6u);
    // FILETIME counts steps of 100 ns, so the high half grows by one about every 430 seconds and
    // is far from 0 for any present-day time.
    EXPECT_NE(written.dwHighDateTime, 0u);  // a time after 1601
}

TEST(Registry, ErrorsForBadHandlesNamesAndRights)
{
    // A number that was never given out as a handle has to be answered with an error and not
    // followed as a pointer.
    EXPECT_EQ(SetString(reinterpret_cast<HKEY>(uintptr_t{0x1234}), "x", "y"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetString(nullptr, "x", "y"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(uintptr_t{0x1234})), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds and has no effect on it: the next call creates a key
    // under the same root.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    // A plain HKEY, because Key would set itself to null on closing and the old number could not
    // be tried again.
    HKEY closed = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Closed", &closed), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetString(closed, "x", "y"), ERROR_INVALID_HANDLE);

    Key key;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "No\\Such\\Key", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The failed open leaves null behind, so the destructor has nothing to close and the variable
    // can be used for the next calls.
    EXPECT_EQ(static_cast<HKEY>(key), nullptr);
    // A backslash in front is an error, although one at the end of a path is accepted.
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "\\Leading", &key), ERROR_BAD_PATHNAME);
    // One character more than the 255 that a key name may have.
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), &key), ERROR_INVALID_PARAMETER);
    // The byte FF cannot occur in UTF-8, so the name is refused instead of being stored as it is.
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Bad\xFFName", &key), ERROR_INVALID_PARAMETER);

    Key readOnly;
    // Rights belong to the handle, not to the key: the same key is opened twice with different
    // access, and each handle is held to what it asked for.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Closed", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetString(readOnly, "x", "y"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(readOnly, "x"), ERROR_ACCESS_DENIED);
    Key sub;
    EXPECT_EQ(RegCreateKeyEx(readOnly, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    Key writeOnly;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Closed", 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetString(writeOnly, "x", "y"), ERROR_SUCCESS);
    LONG rc = 0;
    GetString(writeOnly, "x", &rc);
    EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
    // The answer is "not found" and not "access denied", which shows that the right to set values
    // also covers deleting them.
    EXPECT_EQ(RegDeleteValue(writeOnly, "missing"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, DeletingKeys)
{
    Key parent;
    // Creates all three levels at once; the handle, despite its name, is for the deepest one.
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Tree\\Child\\Grandchild", &parent), ERROR_SUCCESS);
    ASSERT_EQ(SetString(parent, "v", "1"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Tree\\Child"), ERROR_ACCESS_DENIED);  // it has a subkey
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Tree\\Missing"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "TREE\\child\\grandchild"), ERROR_SUCCESS);
    // The open key now names a deleted key.
    EXPECT_EQ(SetString(parent, "v", "2"), ERROR_KEY_DELETED);
    LONG rc = 0;
    GetString(parent, "v", &rc);
    EXPECT_EQ(rc, ERROR_KEY_DELETED);
    Key child;
    // Nothing can be created below a deleted key, so an old handle cannot bring back part of the
    // tree.
    EXPECT_EQ(RegCreateKey(parent, "Again", &child), ERROR_KEY_DELETED);
    // Creating the same path again gives a new key without the old values.
    Key fresh;
    // The new key takes over the path only: the missing "v" below shows that it inherited nothing
    // from the deleted one.
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Tree\\Child\\Grandchild", &fresh), ERROR_SUCCESS);
    GetString(fresh, "v", &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a root stays
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Tree"), ERROR_SUCCESS);
    Key gone;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Tree", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    // Deleting the tree from above also ended this handle's key, two levels down.
    EXPECT_EQ(SetString(fresh, "v", "3"), ERROR_KEY_DELETED);

    // RegDeleteTree without a subkey empties the key and keeps it.
    Key top;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Top\\A\\B", &child), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Top", &top), ERROR_SUCCESS);
    ASSERT_EQ(SetString(top, "v", "1"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTree(top, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(top).empty());
    EXPECT_TRUE(ValueNames(top).empty());
    EXPECT_EQ(SetString(top, "w", "2"), ERROR_SUCCESS);
}

TEST(Registry, ShortForms)
{
    // Creates the missing path and sets the default value of its last key. The length passed is 0,
    // yet the whole text is stored: 7 characters and a NUL, read back as 8.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", REG_SZ, "libX.so", 0), ERROR_SUCCESS);
    char buffer[32];
    LONG size = sizeof buffer;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "clsid\\{x}\\inprocserver32", buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "libX.so");
    EXPECT_EQ(size, 8);
    size = sizeof buffer;
    // CLSID came into being only as a step of the longer path. Its default value was never set,
    // and this short form answers with an empty text of size 1 where RegQueryValueEx would report
    // a missing value.
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "CLSID", buffer, &size), ERROR_SUCCESS);  // unset default
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(size, 1);
    size = 3;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8);
    // The classes root is a tree of its own.
    Key machine;
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "CLSID", &machine), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, ConcurrentThreadsLoseNothing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, as the loop variable changes while the threads
        // run. A failed ASSERT ends only its own thread's function; the count at the end then
        // comes out short.
        threads.emplace_back([t] {
            Key key;
            ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Threads", &key), ERROR_SUCCESS);
            for (DWORD i = 0; i < 200; ++i)
                ASSERT_EQ(SetDword(key, ("t" + std::to_string(t) + "_" + std::to_string(i)).c_str(), i),
                          ERROR_SUCCESS);
        });
    }
    for (auto& thread : threads)
        thread.join();
    Key key;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Threads", &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    // 4 threads with 200 names each, from t0_0 to t3_199 and all distinct, so any lost write
    // lowers the count.
    EXPECT_EQ(values, 800u);
}

TEST(Registry, AValueWrittenByOneProcessIsReadByAnother)
{
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Shared", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "Value", "before"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, "Value"), "before");

    // The child writes through its own connection; the parent's open key reads the new value.
    pid_t writer = Fork([] {
        HKEY child = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Shared", 0, KEY_ALL_ACCESS, &child) != ERROR_SUCCESS)
            return 1;
        // The exit codes differ by step: 1 means the key did not open, 2 that the write failed.
        return SetString(child, "Value", "from the child") == ERROR_SUCCESS ? 0 : 2;
    });
    ASSERT_EQ(Wait(writer), 0);
    // The key was opened, and its value read, before the child wrote; an answer remembered from
    // then would still be "before".
    EXPECT_EQ(GetString(key, "Value"), "from the child");

    // And the other way round: the child reads what the parent wrote after the fork.
    ASSERT_EQ(SetString(key, "Value", "from the parent"), ERROR_SUCCESS);
    pid_t reader = Fork([] {
        HKEY child = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Shared", 0, KEY_READ, &child) != ERROR_SUCCESS)
            return 1;
        return GetString(child, "Value") == "from the parent" ? 0 : 2;
    });
    EXPECT_EQ(Wait(reader), 0);
}

TEST(Registry, AKeyDeletedByAnotherProcessIsGoneHere)
{
    const char* path = "Software\\TarvoTrv\\Gone\\Section";
    Key first;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &first), ERROR_SUCCESS);
    ASSERT_EQ(SetString(first, "v", "old"), ERROR_SUCCESS);
    // Closed first, so that the opens below go by the path alone, with no handle keeping the key
    // in use.
    first.Close();
    // Opened by its path again and again, as the profile calls do.
    for (int i = 0; i < 3; ++i) {
        Key again;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &again), ERROR_SUCCESS);
    }
    Key held;
    // Stays open across the deletion, to show that an old handle learns of it as well as a new
    // open does.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &held), ERROR_SUCCESS);

    pid_t deleter = Fork([] {
        return RegDeleteTree(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Gone") == ERROR_SUCCESS ? 0 : 1;
    });
    ASSERT_EQ(Wait(deleter), 0);

    Key opened;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetString(held, "v", "lost"), ERROR_KEY_DELETED);
    Key created;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, &disposition),
              ERROR_SUCCESS);
    // Must say "created": reporting an existing key would mean that this process still believed in
    // the deleted one.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    LONG rc = 0;
    GetString(created, "v", &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);

    // The other process creates it anew: this one finds the new key, not the old one.
    pid_t writer = Fork([path] {
        // Deletes and creates in one go, so the path exists both before and after. Only the value
        // "new" tells the parent that it has the new key.
        if (RegDeleteTree(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Gone") != ERROR_SUCCESS)
            return 1;
        HKEY key = nullptr;
        if (RegCreateKey(HKEY_CURRENT_USER, path, &key) != ERROR_SUCCESS)
            return 2;
        return SetString(key, "v", "new") == ERROR_SUCCESS ? 0 : 3;
    });
    ASSERT_EQ(Wait(writer), 0);
    Key fresh;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &fresh), ERROR_SUCCESS);
    EXPECT_EQ(GetString(fresh, "v"), "new");
}

TEST(Registry, ADeletionWhoseProcessDiedUntoldIsSeenWithinAFewOpens)
{
    const char* path = "Software\\TarvoTrv\\Untold";
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
    key.Close();
    // A process that committed the deletion and died before telling the others: the database
    // changes and nothing else does.
    {
        // Works on the database file directly, past the registry functions, so no notice of the
        // change is given. The block ends the connection before the opens below.
        win32::SqliteDatabase db(win32::RegistryFile());
        // The fold column holds the name in lower case, so "Untold" is looked up as 'untold'.
        db.Exec("DELETE FROM keys WHERE fold = 'untold'");
    }
    int opens = 0;
    LONG rc = ERROR_SUCCESS;
    // Some opens may still succeed from what the process remembers, but not without limit: the
    // deletion must show by the 64th at the latest.
    while (rc == ERROR_SUCCESS && opens < 64) {
        Key again;
        rc = RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &again);
        ++opens;
    }
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    // Once noticed, the deletion has to stay noticed; the key must not come back on the next open.
    Key still;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &still), ERROR_FILE_NOT_FOUND);
}

// The stamp that caches above the registry go by: every kind of write changes it, whether this
// process or another one makes it; reads and opens of existing keys do not.
TEST(Registry, TheStampChangesWithEveryWriteOfAnyProcessAndOnlyThen)
{
    const char* path = "Software\\TarvoTrv\\Stamped";
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "v", "one"), ERROR_SUCCESS);
    win32::RegistryStamp before;
    ASSERT_TRUE(win32::TakeRegistryStamp(before));
    {
        Key again;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &again), ERROR_SUCCESS);
        EXPECT_EQ(GetString(again, "v"), "one");
        ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &again), ERROR_SUCCESS);  // exists: no write
    }
    win32::RegistryStamp now;
    ASSERT_TRUE(win32::TakeRegistryStamp(now));
    EXPECT_EQ(now, before);

    // One way of writing: the label for failure messages, whether a child does it, and the action.
    // The action is a plain function pointer, so its lambda can capture nothing and gets the key
    // as an argument.
    struct Write {
        const char* what;
        bool inChild;
        LONG (*run)(HKEY key);
    };
    // The order matters: each entry works on what the earlier ones left. The value must exist to
    // be deleted, and "Sub" is made before the child removes it. The last entry meets a key that
    // is already empty, and the stamp has to change even then.
    const Write writes[] = {
        {"set a value", false, [](HKEY k) { return SetString(k, "v", "two"); }},
        {"set a value in another process", true, [](HKEY k) { return SetString(k, "v", "three"); }},
        {"delete a value", false, [](HKEY k) { return RegDeleteValue(k, "v"); }},
        {"create a key", false,
         [](HKEY k) {
             HKEY made = nullptr;
             LONG rc = RegCreateKey(k, "Sub", &made);
             RegCloseKey(made);
             return rc;
         }},
        {"delete a key in another process", true, [](HKEY k) { return RegDeleteKey(k, "Sub"); }},
        {"delete a tree", false, [](HKEY k) { return RegDeleteTree(k, nullptr); }},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.what);
        // Taken anew on each turn, so that a change can only come from the one write in between.
        ASSERT_TRUE(win32::TakeRegistryStamp(before));
        if (write.inChild) {
            // The child uses the handle that was opened before the fork, so a handle must go on
            // working in a forked process.
            const HKEY open = key;
            pid_t child = Fork([&] { return write.run(open) == ERROR_SUCCESS ? 0 : 1; });
            ASSERT_EQ(Wait(child), 0);
        } else {
            ASSERT_EQ(write.run(key), ERROR_SUCCESS);
        }
        ASSERT_TRUE(win32::TakeRegistryStamp(now));
        EXPECT_FALSE(now == before);
    }

    // Another data root has a stamp of its own, never equal to this one's.
    ASSERT_TRUE(win32::TakeRegistryStamp(before));
    {
        testing_support::TestHome inner;
        ASSERT_TRUE(win32::TakeRegistryStamp(now));
        EXPECT_FALSE(now == before);
    }
}

// A process that died inside a write leaves the write begun and never ended: no stamp is given
// from then on, so nothing above the registry caches what it reads.
TEST(Registry, AWriteLeftUnfinishedByADeadProcessGivesNoStamp)
{
    // A root of its own, because the counter is left damaged for good and would take the stamp
    // away from whatever uses the same root.
    testing_support::TestHome root;
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Died", &key), ERROR_SUCCESS);
    win32::RegistryStamp stamp;
    ASSERT_TRUE(win32::TakeRegistryStamp(stamp));
    {
        // Opened for reading and writing without truncation, since the file's first 8 bytes are
        // the count to be raised. Adding one without the matching end is what a process killed
        // during a write leaves behind.
        std::fstream begun(root.Root() / "run" / "registry.writing", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(begun.is_open());
        uint64_t count = 0;
        begun.read(reinterpret_cast<char*>(&count), sizeof count);
        ++count;
        // Goes back to the start so that the raised count replaces the old one instead of
        // following it; a stream also needs a seek between reading and writing.
        begun.seekp(0);
        begun.write(reinterpret_cast<const char*>(&count), sizeof count);
    }
    EXPECT_FALSE(win32::TakeRegistryStamp(stamp));
    // Only the stamp is withheld: writing and reading go on, and a later write that does finish
    // does not bring the stamp back.
    ASSERT_EQ(SetString(key, "v", "still written"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, "v"), "still written");
    EXPECT_FALSE(win32::TakeRegistryStamp(stamp));
}

TEST(Registry, EightProcessesWritingAtOnceLoseNoValue)
{
    constexpr int kProcesses = 8;
    constexpr int kValues = 1000;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // All children are started before the first one is waited for, so that they really do
        // compete for the database.
        children.push_back(Fork([p] {
            HKEY key = nullptr;
            // Each process has a key of its own, but the levels above are shared, so their
            // creation is contended too.
            std::string path = "Software\\Tarvo\\Load\\P" + std::to_string(p);
            if (RegCreateKey(HKEY_CURRENT_USER, path.c_str(), &key) != ERROR_SUCCESS)
                return 1;
            for (int i = 0; i < kValues; ++i) {
                // The number carries both process and index: v7 of process 3 is 3007. A value that
                // ended up under the wrong key would therefore be noticed, not just a missing one.
                if (SetDword(key, ("v" + std::to_string(i)).c_str(), static_cast<DWORD>(p * kValues + i)) !=
                    ERROR_SUCCESS)
                    return 2;
            }
            return 0;
        }));
    }
    for (pid_t child : children)
        EXPECT_EQ(Wait(child), 0);
    for (int p = 0; p < kProcesses; ++p) {
        Key key;
        ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, ("Software\\Tarvo\\Load\\P" + std::to_string(p)).c_str(), &key),
                  ERROR_SUCCESS);
        for (int i = 0; i < kValues; ++i) {
            DWORD value = 0, size = sizeof value;
            ASSERT_EQ(RegQueryValueEx(key, ("v" + std::to_string(i)).c_str(), nullptr, nullptr,
                                      reinterpret_cast<LPBYTE>(&value), &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(value, static_cast<DWORD>(p * kValues + i));
        }
    }
}

TEST(Registry, AKilledProcessLosesNoCommittedValue)
{
    pid_t victim = Fork([] {
        HKEY key = nullptr;
        if (RegCreateKey(HKEY_CURRENT_USER, "Killed", &key) != ERROR_SUCCESS)
            return 1;
        // Results are not checked here; the count of names in the parent shows a write that failed
        // just as it shows one that was lost.
        for (DWORD i = 0; i < 100; ++i)
            SetDword(key, ("v" + std::to_string(i)).c_str(), i);
        // SIGKILL cannot be caught, so the process gets no chance to close or flush anything.
        // Returning 0 would make the expected 137 fail.
        raise(SIGKILL);
        return 0;
    });
    EXPECT_EQ(Wait(victim), 128 + SIGKILL);
    Key key;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Killed", &key), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key).size(), 100u);
}

TEST(Registry, EachDataRootHasItsOwnRegistry)
{
    Key outer;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Outer", &outer), ERROR_SUCCESS);
    ASSERT_EQ(SetString(outer, "v", "outer"), ERROR_SUCCESS);
    {
        // While this object lives, its directory is the data root; the reads after the block show
        // that the outer root is then in force again with its data.
        testing_support::TestHome inner;
        Key missing;
        EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Outer", &missing), ERROR_FILE_NOT_FOUND);
        // A key opened under the other root is not valid here.
        EXPECT_EQ(SetString(outer, "v", "inner"), ERROR_INVALID_HANDLE);
        EXPECT_EQ(win32::RegistryFile(), (inner.Root() / "registry.sqlite").string());
    }
    Key again;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Outer", &again), ERROR_SUCCESS);
    EXPECT_EQ(GetString(again, "v"), "outer");
}

TEST(Registry, ACorruptDatabaseIsRefusedNamingTheFile)
{
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Before", &key), ERROR_SUCCESS);
    // Closed while its own root is still in force, since a handle is not valid under another one.
    key.Close();
    testing_support::TestHome other;  // a fresh root whose database file we damage before first use
    std::string file = (other.Root() / "registry.sqlite").string();
    {
        // The letters fill the place of the header that every SQLite database starts with, so the
        // file cannot be taken for one.
        std::ofstream garbage(file, std::ios::binary);
        garbage << std::string(8192, 'x');
    }
    Key broken;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "After", &broken), ERROR_REGISTRY_CORRUPT);
    EXPECT_NE(win32::RegistryErrorText().find(file), std::string::npos) << win32::RegistryErrorText();
    // The damaged file is left as it was, for the operator to look at.
    std::ifstream check(file, std::ios::binary);
    // Compared byte for byte: a repair, a truncation or a new empty database in its place would
    // all show.
    std::string content((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::string(8192, 'x'));
}

TEST(Registry, AnEmptyFileIsTakenAsANewRegistryWithOneLineSayingSo)
{
    testing_support::TestHome other;
    std::string file = (other.Root() / "registry.sqlite").string();
    // Creates the file with no bytes in it. SQLite takes such a file for a new database, unlike
    // the garbage in the test above.
    std::ofstream(file, std::ios::binary).close();
    Key key;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Fresh", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "v", "new"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, "v"), "new");
    std::ifstream log(other.Root() / "logs" / "debug.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    // Exactly one line although the registry is used three times: the notice belongs to the first
    // opening, not to each call.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("empty"), std::string::npos) << lines[0];
}

TEST(Sqlite, ALockedDatabaseGivesABusyErrorNamingTheFile)
{
    std::filesystem::path file = win32::DataRoot() / "locked.sqlite";
    win32::SqliteDatabase holder(file);
    holder.Exec("CREATE TABLE t(x)");
    // Takes the lock at once and keeps it until the COMMIT at the end, so the other connection's
    // write has to fail.
    holder.Exec("BEGIN EXCLUSIVE");
    win32::SqliteOptions options;
    // A short wait keeps the test quick; the lock is never released while the waiter tries, so a
    // longer one would change nothing.
    options.busyTimeoutMs = 50;
    // Stands outside the try block on purpose: opening a locked file has to succeed, and only the
    // write may throw. Two connections shut each other out even inside one process.
    win32::SqliteDatabase waiter(file, options);
    try {
        waiter.Exec("INSERT INTO t VALUES(1)");
        FAIL() << "the write should have found the database locked";
    } catch (const win32::SqliteError& error) {
        EXPECT_TRUE(error.IsBusy());
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
    holder.Exec("COMMIT");
}

TEST(Sqlite, NotADatabaseIsRefusedAtOpen)
{
    std::filesystem::path file = win32::DataRoot() / "text.sqlite";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the database is opened.
    std::ofstream(file) << std::string(4096, 'y');
    try {
        // The constructor itself has to throw. SQLite alone may put off reading the file until the
        // first statement, so the wrapper must look at it while opening.
        win32::SqliteDatabase db(file);
        FAIL() << "a text file opened as a database";
    } catch (const win32::SqliteError& error) {
        EXPECT_TRUE(error.IsCorrupt());
        EXPECT_EQ(error.File(), file);
    }
}

}  // namespace
