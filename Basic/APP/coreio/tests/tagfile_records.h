// Test records over CTagFileObject and a memory archive with byte access, shared by the
// tagged-record, date and header tests.
#pragma once

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Includes/OmbraException.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/TagFileObject.h"

namespace tagfile_test {

using Bytes = std::vector<uint8_t>;

// A record whose body is a byte string. Loads read at most `readLimit` bytes of the stored body
// (never more than it stores), so a test can leave part of a body unread. `reportedLength`, when
// set, replaces the body size that GetSavedBytes reports (the body written stays `body`).
class BlobRecord : public CTagFileObject {
public:
    BlobRecord(int16_t mainID, int16_t subID, int16_t version, Bytes body = {})
        : CTagFileObject(mainID, subID, version), body(std::move(body))
    {
    }

    void SaveAsTagObj(CBinFileArchiver* archive) override
    {
        if (!body.empty())
            archive->SaveBuffer(reinterpret_cast<const char*>(body.data()), static_cast<UINT>(body.size()));
    }
    void LoadAsTagObj(CBinFileArchiver* archive) override
    {
        const uint64_t n = std::min<uint64_t>(GetLength(), readLimit);
        body.assign(n, 0);
        if (n)
            archive->LoadBuffer(reinterpret_cast<char*>(body.data()), static_cast<UINT>(n));
        ++loads;
    }
    uint64_t GetSavedBytes() override
    {
        SetLength(reportedLength ? reportedLength : body.size());
        return GetLength();
    }

    Bytes body;
    uint64_t readLimit = UINT32_MAX;
    uint64_t reportedLength = 0;
    int loads = 0;
};

// A plain binary archive over a memory file (first tag at 0).
class MemoryArchive : public CBinFileArchiver {
public:
    explicit MemoryArchive(bool intel = true)
    {
        Open("", FileService_MemFile, 0);
        SetIntel(intel);
    }
};

// Every byte of the archive; the position is left where it was.
inline Bytes ReadAll(CBinFileArchiver& archive)
{
    const ULONGLONG position = archive.GetPosition();
    Bytes bytes(archive.GetLength());
    archive.Seek(0, 0, false);
    if (!bytes.empty())
        archive.LoadBuffer(reinterpret_cast<char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    archive.Seek(static_cast<LONGLONG>(position), 0, false);
    return bytes;
}

// Appends raw bytes at the end of the archive.
inline void Append(CBinFileArchiver& archive, const Bytes& bytes)
{
    archive.Seek(0, 2, false);
    archive.SaveBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
}

inline Bytes Slice(const Bytes& bytes, size_t offset, size_t count)
{
    return Bytes(bytes.begin() + offset, bytes.begin() + offset + count);
}

// The error number of the COmbraException that `body` throws (freed here); 0 when none.
template <class Body>
int ErrorOf(Body&& body)
{
    try {
        body();
    } catch (COmbraException* e) {
        const int error = e->GetError();
        e->Delete();
        return error;
    }
    return 0;
}

// Sets a locale with a decimal comma for the life of the object, so that a test shows that the
// archivers' numbers and texts do not follow the process locale. A missing locale fails the test.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() : previous_(std::setlocale(LC_ALL, nullptr))
    {
        bool set = false;
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            set = set || std::setlocale(LC_ALL, name) != nullptr;
        EXPECT_TRUE(set) << "no German locale is installed (locales-all)";
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

}  // namespace tagfile_test
