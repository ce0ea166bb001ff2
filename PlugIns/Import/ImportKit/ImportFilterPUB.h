// CImportFilterPUB, the inner filter of publication files (".pub"): a 100-byte header, the
// uncompressed lines in one of five pixel types and, for the palette type, a palette behind the
// lines. The filter reads through a class-library file object of its own (opened read-only,
// deny-write); the base's archiver is only closed on failures. ReadImportHeader checks the
// header, the lines and the palette against the file before the pattern sees a call; each
// ImportLine reads the line at its own position, so lines may be asked in any order.
//
// The class-library file object moves by 32-bit offsets: a file whose lines reach beyond 2 GiB
// is refused as the file object's failure.
//
// Apartment-threaded like its component; no lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "platform/mfc/File.h"

namespace importkit {

class CImportFilterPUB : public CImportFilterBase {
public:
    CImportFilterPUB(ImportOwner& owner, std::string lowerFileName);
    ~CImportFilterPUB() override;

    HRESULT STDMETHODCALLTYPE ReadImportHeader() override;
    HRESULT STDMETHODCALLTYPE PreImportLines() override;
    HRESULT STDMETHODCALLTYPE ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine,
                                         unsigned int u_uiSubThreadNr, unsigned int u_uiTurnNr,
                                         short u_shScreenNr) override;
    HRESULT STDMETHODCALLTYPE GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                           _ECompressMode* u_peCompressMode) override;
    HRESULT STDMETHODCALLTYPE GetColorMode(_EColorMode* u_peColorMode) override;
    HRESULT STDMETHODCALLTYPE SupportCombineFiles(char* u_pboCombine) override;

    int FileKind() const override { return 1004; }
    void FillBaseColor(int index, IBaseColor* color, int colorway) override;
    uint16_t ColorCount() const override;
    int ShadesOfColor(int index) const override;

private:
    void ReadHeader();
    uint32_t LineBytes() const;
    short BytesPerPixel() const { return m_type == 1 || m_type == 3 ? 1 : 4; }
    void Decode(const uint8_t* in, void* out) const;

    std::unique_ptr<CFile> m_pFile;
    int16_t m_type = -1;  // the PUB type; -1 before the header is read
    _EColorMode m_eColorMode = ColorMode_GreyShade;
    uint32_t m_bilevelBytes = 0;
    std::vector<uint8_t> m_palette;  // type 2: 256 entries of three components
    std::vector<uint8_t> m_read;     // one line
    bool m_boRead = false;
};

}  // namespace importkit
