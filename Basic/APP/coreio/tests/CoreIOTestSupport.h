// Helpers of the CoreIO tests: catching a COmbraException into a plain record, files with given
// bytes, and a child process that holds a file open.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Includes/OmbraException.h"
#include "platform/com/Apartment.h"
#include "platform/com/BStr.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/File64.h"

namespace coreio_test {

// The calling thread inside a single-threaded apartment for the scope: the locator registers
// services such as the logger in the Global Interface Table, which needs an apartment.
class ApartmentScope {
public:
    ApartmentScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ApartmentScope() { CoUninitialize(); }
    ApartmentScope(const ApartmentScope&) = delete;
    ApartmentScope& operator=(const ApartmentScope&) = delete;
};

using Bytes = std::vector<unsigned char>;

// What a caught COmbraException carried.
struct Raised {
    bool raised = false;
    int error = 0;
    int cause = 0;
    std::optional<std::string> text;  // nullopt when the record has no text
};

// Runs `body` and returns what it raised (freeing the exception); any other exception fails.
inline Raised Catch(const std::function<void()>& body)
{
    Raised result;
    try {
        body();
    } catch (COmbraException* e) {
        result.raised = true;
        result.error = e->GetError();
        result.cause = e->GetFileExceptionCause();
        if (BSTR text = e->GetLangIndepString())
            result.text = com::BstrToUtf8(text);
        e->Delete();
    } catch (CException* e) {
        ADD_FAILURE() << "a class-library exception escaped: " << e->GetRuntimeClass()->m_lpszClassName;
        e->Delete();
    }
    return result;
}

inline Bytes MakeBytes(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<unsigned char>(v));
    return out;
}

// Writes a file (made anew) through the 64-bit file.
inline void WriteFileBytes(const char* path, const Bytes& bytes)
{
    CFile64 file;
    ASSERT_TRUE(file.Open(path, 0x1000 | 0x0002));
    if (!bytes.empty()) {
        file.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    file.Close();
}

// The whole content of a file, read through the 64-bit file (sharing everything).
inline Bytes ReadFileBytes(const char* path)
{
    CFile64 file;
    EXPECT_TRUE(file.Open(path, 0x0040));
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    if (!bytes.empty()) {
        EXPECT_EQ(file.Read(bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
    }
    file.Close();
    return bytes;
}

// The bytes written so far into an archive over a memory file.
inline Bytes ArchiveBytes(CBinFileArchiver& archive)
{
    ULONGLONG position = archive.GetPosition();
    Bytes bytes(static_cast<size_t>(archive.GetLength()));
    archive.Seek(0, 0);
    if (!bytes.empty())
        archive.LoadBuffer(reinterpret_cast<char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    archive.Seek(static_cast<LONGLONG>(position), 0);
    return bytes;
}

// A child process that runs `body` (which reports whether it is ready) and then waits until it
// is told to finish; what it opened stays open in that other process meanwhile.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<bool()>& body)
    {
        int toParent[2], toChild[2];
        if (pipe(toParent) != 0 || pipe(toChild) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toParent[0]);
            close(toChild[1]);
            char status = body() ? 'y' : 'n';
            (void)!write(toParent[1], &status, 1);
            char go;
            (void)!read(toChild[0], &go, 1);
            _exit(0);
        }
        close(toParent[1]);
        close(toChild[0]);
        ready_ = toParent[0];
        go_ = toChild[1];
    }
    ~ChildProcess() { Finish(); }

    bool WaitReady() const
    {
        char status = 0;
        return ready_ >= 0 && read(ready_, &status, 1) == 1 && status == 'y';
    }
    void Finish()
    {
        if (pid_ <= 0)
            return;
        char go = 'g';
        (void)!write(go_, &go, 1);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(ready_);
        close(go_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int ready_ = -1;
    int go_ = -1;
};

}  // namespace coreio_test
