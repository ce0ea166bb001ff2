#include "Basic/APP/FileData/model/FreeListInTmpFile.h"

#include <algorithm>

namespace {

std::unique_ptr<CModelLineInfo> MakeExtent(uint64_t offset, uint64_t bytes)
{
    auto extent = std::make_unique<CModelLineInfo>();
    extent->ui64Offset = offset;
    extent->ui64StoredSize = bytes;
    extent->boInTmpFile = 1;
    return extent;
}

}  // namespace

CFreeListInTmpFile::CFreeListInTmpFile()
{
    Reset();
}

void CFreeListInTmpFile::Reset()
{
    m_records.clear();
    m_records.push_back(MakeExtent(kFirstOffset, kInitialBytes));
}

CModelLineInfo* CFreeListInTmpFile::FindFreeSpace(uint64_t bytes)
{
    for (size_t i = 0; i < m_records.size();) {
        if (m_records[i]->ui64StoredSize == 0) {
            m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (m_records[i]->ui64StoredSize >= bytes) {
            return m_records[i].get();
        }
        ++i;
    }
    return nullptr;
}

void CFreeListInTmpFile::TakeFreeSpace(CModelLineInfo* extent, uint64_t bytes)
{
    const uint64_t taken = std::min(bytes, extent->ui64StoredSize);
    extent->ui64Offset += taken;
    extent->ui64StoredSize -= taken;
}

void CFreeListInTmpFile::ReleaseFileSpace(uint64_t offset, uint64_t bytes)
{
    if (bytes == 0) {
        return;
    }
    m_records.insert(m_records.begin(), MakeExtent(offset, bytes));
}
