/*
 * Holds one block of bytes in COM task memory and copies it in and out, so that callers never
 * share the held block. The pointer is null exactly when the size is 0. Setting and loading both
 * build a complete new block first and hand it to Replace as the last step that touches the data.
 */
#include "Basic/APP/FileData/designinfo/EmbeddedProfile.h"

#include <cstring>

#include "Basic/APP/FileData/designinfo/RecordSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "platform/com/TaskMem.h"

CLyrEmbeddedProfile::~CLyrEmbeddedProfile()
{
    CoTaskMemFree(m_pBuffer);
}

// With null bytes the block is left unfilled, for the load to read into. Null comes back both for
// size 0 and for lack of memory, so callers test the size as well.
BYTE* CLyrEmbeddedProfile::CopyBlock(const BYTE* bytes, unsigned int size)
{
    if (size == 0)
        return nullptr;
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (block && bytes)
        std::memcpy(block, bytes, size);
    return block;
}

// Takes ownership of the block, which must come from the task allocator. Nothing here can fail.
void CLyrEmbeddedProfile::Replace(BYTE* block, unsigned int size)
{
    CoTaskMemFree(m_pBuffer);
    m_pBuffer = block;
    m_size = size;
}

HRESULT CLyrEmbeddedProfile::SetProfileBuffer(const BYTE* u_pbyBuffer, unsigned int u_uiSize)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (u_uiSize && !u_pbyBuffer)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        // The new block is made before the old one goes, so that a failure keeps the profile.
        BYTE* block = CopyBlock(u_pbyBuffer, u_uiSize);
        if (u_uiSize && !block)
            designinfo::Raise(OMBRA_E_OUTOFMEMORY, __FILE__, __LINE__);
        Replace(block, u_uiSize);
    });
}

// The copy belongs to the caller, who frees it with CoTaskMemFree. An empty profile succeeds with
// null and size 0.
HRESULT CLyrEmbeddedProfile::GetProfileBuffer(BYTE** u_ppbyBuffer, unsigned int* u_puiSize)
{
    if (!u_ppbyBuffer || !u_puiSize)
        return E_POINTER;
    *u_ppbyBuffer = nullptr;
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        BYTE* copy = CopyBlock(m_pBuffer, m_size);
        if (m_size && !copy)
            designinfo::Raise(OMBRA_E_OUTOFMEMORY, __FILE__, __LINE__);
        *u_ppbyBuffer = copy;
        *u_puiSize = m_size;
    });
}

uint64_t CLyrEmbeddedProfile::GetSavedBytes()
{
    // Widened before the addition: in 32 bits, a size of 0xFFFFFFFF plus 4 would wrap to 3.
    const uint64_t bytes = uint64_t{m_size} + 4;
    SetLength(bytes);
    return bytes;
}

void CLyrEmbeddedProfile::SaveAsTagObj(CBinFileArchiver* archive)
{
    archive->SaveValue(static_cast<uint32_t>(m_size));
    if (m_size)
        archive->SaveBuffer(reinterpret_cast<const char*>(m_pBuffer), m_size);
}

void CLyrEmbeddedProfile::LoadAsTagObj(CBinFileArchiver* archive)
{
    const uint64_t room = designinfo::BodyRoom(*this, archive);
    designinfo::RequireRoom(room, 4, __FILE__, __LINE__);
    uint32_t size = 0;
    archive->LoadValue(size);
    // The size must fit the body before the block is made.
    designinfo::RequireRoom(room, 4 + uint64_t{size}, __FILE__, __LINE__);
    BYTE* block = CopyBlock(nullptr, size);
    if (size && !block)
        designinfo::Raise(OMBRA_E_OUTOFMEMORY, __FILE__, __LINE__);
    try {
        if (size)
            archive->LoadBuffer(reinterpret_cast<char*>(block), size);
    } catch (...) {
        // The block is not yet a member, so the destructor would not free it.
        CoTaskMemFree(block);
        throw;
    }
    Replace(block, size);
    SetVersion(kVersion);
}
