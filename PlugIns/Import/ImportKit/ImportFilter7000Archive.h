// CImportFilter7000Archive, the inner filter of the older machine generation's archives (".arv"):
// the pattern settings, colours and kind tables of CImportFilter7000 over a fixed layout (records
// at fixed offsets, a 32-bit palette, its own colour derivation), and lines addressed through an
// offset table and coded with the archive's run-length code (ArchiveLineDecoder.h). A line is
// decoded into a scratch line and mirrored into the host's line by a LineFlipper; separation
// lines are decoded straight into the host's line. Lines may be asked in any order.
//
// ReadImportHeader checks the whole structure, the offset table included, before the pattern
// sees a call; PreImportLines makes the scratch line, the flipper and the decoder before its
// first call on the proxy.
//
// Apartment-threaded like its component; no lock.
#pragma once

#include <memory>
#include <vector>

#include "Basic/APP/Modifier/lineworks/LineWorksItf.h"
#include "PlugIns/Import/ImportKit/ArchiveLineDecoder.h"
#include "PlugIns/Import/ImportKit/ImportFilter7000.h"

namespace importkit {

class CImportFilter7000Archive : public CImportFilter7000 {
public:
    CImportFilter7000Archive(ImportOwner& owner, std::string lowerFileName);
    ~CImportFilter7000Archive() override;

    HRESULT STDMETHODCALLTYPE ReadImportHeader() override;
    HRESULT STDMETHODCALLTYPE PreImportLines() override;
    HRESULT STDMETHODCALLTYPE ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine,
                                         unsigned int u_uiSubThreadNr, unsigned int u_uiTurnNr,
                                         short u_shScreenNr) override;
    HRESULT STDMETHODCALLTYPE GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                           _ECompressMode* u_peCompressMode) override;

    _ECompressMode CompressModeOfColor(int index) const override;
    void ReadLabColorTable() override;
    void ReadOverview() override;
    void FillInversionTable(std::array<uint16_t, 256>& table) override;

private:
    int PixmapType() const { return m_kind == kC08 ? PixmapType_TrCCompressed : PixmapType_L08Compressed; }

    Image7000ArchiveHeader m_header;
    Image7000ArchiveImageRecord m_image;
    std::vector<uint64_t> m_offsets;  // width + 1 entries: line x is [m_offsets[x], m_offsets[x + 1])
    uint32_t m_longest = 0;
    CComPtr<ILineData> m_pScratch;
    CComPtr<ILineFlipper> m_pFlipper;
    std::unique_ptr<CArchiveLineDecoder> m_pDecoder;
    const void* m_pTable = nullptr;
};

}  // namespace importkit
