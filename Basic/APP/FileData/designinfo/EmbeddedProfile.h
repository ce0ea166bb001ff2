// CLyrEmbeddedProfile, the class LyrEmbeddedProfile: one colour profile embedded in a design, an
// opaque block of bytes in task memory. One tagged record (main ID 0x5B58, sub ID 0, version
// 100), the same in both header forms: uint32 size, then size bytes raw.
//
// A load reads into a new block and replaces the held one only once the whole body is read.
// Apartment-threaded; no lock.
#pragma once

#include <cstdint>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/TypeLibModules.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CLyrEmbeddedProfile : public CComObjectRootEx<CComSingleThreadModel>,
                                          public CComCoClass<CLyrEmbeddedProfile, &CLSID_LyrEmbeddedProfile>,
                                          public CTagFileObject,
                                          public ITDErrorImpl,
                                          public ILyrEmbeddedProfile,
                                          public ITagObjectImpl<CLyrEmbeddedProfile> {
public:
    DECLARE_REGISTRY(CLyrEmbeddedProfile, "DesignInfoUnit.LyrEmbeddedProfile.1", "DesignInfoUnit.LyrEmbeddedProfile",
                     "LyrEmbeddedProfile Class", THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CLyrEmbeddedProfile)
    COM_INTERFACE_ENTRY(ILyrEmbeddedProfile)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x5B58;
    static constexpr int16_t kVersion = 100;

    CLyrEmbeddedProfile() : CTagFileObject(kMainID, 0, kVersion) {}
    ~CLyrEmbeddedProfile() override;

    HRESULT STDMETHODCALLTYPE SetProfileBuffer(const BYTE* u_pbyBuffer, unsigned int u_uiSize) override;
    HRESULT STDMETHODCALLTYPE GetProfileBuffer(BYTE** u_ppbyBuffer, unsigned int* u_puiSize) override;

    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

private:
    // A task-memory copy of `size` bytes (null for 0); null also when memory is out.
    static BYTE* CopyBlock(const BYTE* bytes, unsigned int size);
    void Replace(BYTE* block, unsigned int size);

    unsigned int m_size = 0;
    BYTE* m_pBuffer = nullptr;
};
