// COverview, the class Overview: the square thumbnail of a design, size x size 32-bit pixels
// (0x00RRGGBB), drawn from the pattern through the overview renderer. One tagged record (main ID
// 0x4578, sub ID 0):
//
//   wide body (bit 0x4000), 4 + 4s² + 1 bytes: uint32 size s, the pixels raw (not affected by the
//   archive's order), uint8 valid (read only above version 100)
//   narrow body (bit clear), 4 + 4s² + 4 + L bytes: uint32 s, the pixels with bytes 0 and 2
//   exchanged on reading, int32 L (written 22500), L bytes (written zero)
//
// A load reads the pixels into a new buffer and replaces the held one only once the whole body
// is read. Apartment-threaded; no lock.
#pragma once

#include <cstdint>
#include <vector>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/TypeLibModules.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/PatternItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE COverview : public CComObjectRootEx<CComSingleThreadModel>,
                                public CComCoClass<COverview, &CLSID_Overview>,
                                public CTagFileObject,
                                public ITDErrorImpl,
                                public IOverview,
                                public ITagObjectImpl<COverview> {
public:
    DECLARE_REGISTRY(COverview, "DesignInfoUnit.Overview.1", "DesignInfoUnit.Overview", "Overview Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(COverview)
    COM_INTERFACE_ENTRY(IOverview)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x4578;
    static constexpr int16_t kVersion = 101;
    // The size of the older form's picture and of its zero block.
    static constexpr unsigned int kI8000Size = 150;
    static constexpr int32_t kExtraBytes = 22500;
    // GetSysColor(COLOR_BTNFACE): no window system runs below the UI, so the grey is fixed.
    static constexpr uint32_t kButtonFace = 0x00F0F0F0;

    COverview() : CTagFileObject(kMainID, 0, kVersion) {}

    HRESULT STDMETHODCALLTYPE IsValid(char* u_pboValid) override;
    HRESULT STDMETHODCALLTYPE GetSize(unsigned int* u_puiSize) override;
    HRESULT STDMETHODCALLTYPE SetSizeAndClear(unsigned int u_uiSize) override;
    HRESULT STDMETHODCALLTYPE SetI8000Overview() override;
    HRESULT STDMETHODCALLTYPE GetOverviewTRC(unsigned int* u_puiCount, unsigned int** u_ppuiPixels) override;
    HRESULT STDMETHODCALLTYPE SetOverviewTRC(IPattern* u_pIPattern) override;
    HRESULT STDMETHODCALLTYPE GetScaledRGBOverview(unsigned int u_uiSize, unsigned int** u_ppuiPixels) override;
    HRESULT STDMETHODCALLTYPE GetColorwayOverview(IPattern* u_pIPattern, USHORT u_usColorway, unsigned int u_uiSize,
                                                  unsigned int** u_ppuiPixels) override;
    HRESULT STDMETHODCALLTYPE SetI8000G08Overview(const BYTE* u_pbyPixels) override;
    HRESULT STDMETHODCALLTYPE CreateOverviewTRC(IPattern* u_pIPattern, _ModelPosition* u_pPositions, USHORT u_usCount,
                                                USHORT u_usColorway, unsigned int u_uiSize,
                                                unsigned int** u_ppuiPixels) override;

    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

private:
    struct Fit {
        unsigned int w = 0;
        unsigned int h = 0;
        double scaleX = 0;
        double scaleY = 0;
    };
    // The picture size and scales for a square of `size` from the pattern's raw data; 6 for a
    // design without a positive finite size.
    static Fit ComputeFit(IPattern* pattern, unsigned int size);

    bool m_valid = false;
    unsigned int m_size = 0;
    std::vector<uint32_t> m_pixels;
};
