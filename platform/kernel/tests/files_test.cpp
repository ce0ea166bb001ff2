// Kernel files: paths through the data root's drive folders, reads and writes, the create-replace
// that keeps the old file whole until it is committed, device links, and the level rule.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/KernelFile.h"
#include "platform/win32/DataRoot.h"

namespace {

using namespace kernel;

// Drives KernelFile against files under the data root and against a device link held in memory.
// The create-replace test looks at the target through an ordinary stream, outside KernelFile, so
// it sees what other readers would see while a replacement is pending. The device link and the
// bug-check handler are set for the process, so the tests that install them also undo that at
// their end.
std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(KernelFiles, CreateReplaceKeepsTheOldFileUntilClose)
{
    const auto host = win32::DataRoot() / "drives" / "c" / "VELD" / "store.bin";
    std::filesystem::create_directories(host.parent_path());
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // kernel file opens.
    std::ofstream(host, std::ios::binary) << "old";
    {
        KernelFile file;
        ASSERT_EQ(file.Open("\\DosDevices\\C:\\VELD\\store.bin", KernelFile::Disposition::CreateReplace), STATUS_SUCCESS);
        ASSERT_EQ(file.Write("new content", 11), STATUS_SUCCESS);
        EXPECT_EQ(Contents(host), "old");
        // Dropped without Close: the old file stays.
    }
    EXPECT_EQ(Contents(host), "old");
    KernelFile file;
    // The other prefix and the changed case must lead to the same host file, which the check of
    // its contents after Close proves.
    ASSERT_EQ(file.Open("\\??\\c:\\veld\\STORE.BIN", KernelFile::Disposition::CreateReplace), STATUS_SUCCESS);
    ASSERT_EQ(file.Write("new content", 11), STATUS_SUCCESS);
    // Close is what commits: the same open and write without it left "old" in place above.
    ASSERT_EQ(file.Close(), STATUS_SUCCESS);
    EXPECT_EQ(Contents(host), "new content");

    KernelFile reader;
    ASSERT_EQ(reader.Open("\\DosDevices\\C:\\VELD\\store.bin", KernelFile::Disposition::OpenExisting), STATUS_SUCCESS);
    EXPECT_EQ(reader.Size(), 11u);
    char buffer[32];
    uint32_t read = 0;
    ASSERT_EQ(reader.Read(buffer, sizeof buffer, &read), STATUS_SUCCESS);
    // The bytes read carry no terminator, so the string is built from the count, 11 here.
    EXPECT_EQ(std::string(buffer, read), "new content");
}

TEST(KernelFiles, NamesThatAreRefusedOrMissing)
{
    KernelFile file;
    // A name without a kernel prefix is refused for its form, with a different status from a
    // well-formed name that finds nothing.
    EXPECT_EQ(file.Open("C:\\no\\prefix", KernelFile::Disposition::OpenExisting), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(file.Open("\\DosDevices\\C:\\missing.bin", KernelFile::Disposition::OpenExisting),
              STATUS_OBJECT_NAME_NOT_FOUND);
    // No link is registered for this port, and opening for write does not create one.
    EXPECT_EQ(file.Open("\\DosDevices\\COM7", KernelFile::Disposition::OpenForWrite), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST(KernelFiles, DeviceLinksResolveToTheirOwners)
{
    // Holds the last write only: Write replaces the bytes, and Read copies from their start
    // without consuming them.
    struct Loop : DeviceLink {
        NTSTATUS Read(void* buffer, uint32_t size, uint32_t* read) override
        {
            // Copies no more than either side holds: a 4-byte buffer against the stored "Ln" gives
            // 2.
            const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(data.size()));
            std::memcpy(buffer, data.data(), n);
            *read = n;
            return STATUS_SUCCESS;
        }
        NTSTATUS Write(const void* buffer, uint32_t size) override
        {
            data.assign(static_cast<const char*>(buffer), size);
            return STATUS_SUCCESS;
        }
        std::string data;
    };
    auto loop = std::make_shared<Loop>();
    ASSERT_EQ(RegisterDeviceLink("\\DosDevices\\COM3", loop), STATUS_SUCCESS);
    KernelFile file;
    // Registered as COM3 and opened as com3, so link names must match without regard to case.
    ASSERT_EQ(file.Open("\\DosDevices\\com3", KernelFile::Disposition::OpenForWrite), STATUS_SUCCESS);
    ASSERT_EQ(file.Write("Ln", 2), STATUS_SUCCESS);
    char buffer[4];
    uint32_t read = 0;
    ASSERT_EQ(file.Read(buffer, sizeof buffer, &read), STATUS_SUCCESS);
    EXPECT_EQ(std::string(buffer, read), "Ln");
    file.Close();
    RegisterDeviceLink("\\DosDevices\\COM3", nullptr);
}

TEST(KernelFiles, AFileCallAtDispatchLevelIsABugCheck)
{
    // Throwing turns the bug check into something EXPECT_THROW can catch, so the test goes on to
    // unlock and to restore the handler.
    auto previous = SetBugCheckHandler([](const std::string& text) { throw BugCheckError(text); });
    SpinLock lock;
    KernelFile file;
    // Holding the spin lock raises this thread to dispatch level, where the open below must not be
    // allowed.
    lock.Lock();
    EXPECT_THROW(file.Open("\\DosDevices\\C:\\x", KernelFile::Disposition::OpenExisting), BugCheckError);
    lock.Unlock();
    SetBugCheckHandler(previous);
}

}  // namespace
