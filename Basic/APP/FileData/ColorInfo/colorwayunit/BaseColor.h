// CBaseColor, the class BaseColor: one colour value of a design (see Includes/ColorwayItf.h): CIE
// XYZ with a colour key (name and book), a property and, when one was stored, the spectrum it
// was loaded with. It converts to and from the monitor's RGB through CcmBridge and saves itself
// as one tagged record (main ID 0x4064 with the length flag, sub ID 10, version 101) followed by
// its spectrum record:
//
//   with the length flag (current layout), 256 bytes:
//     0  int16 X, Y, Z  (value x 100, add 0.5, truncate)
//     6  book, 10 UTF-16 units       26  name, 10 UTF-16 units     46  uint16 property
//    48  uint64 spectrum position (0: none)
//    56  book, 50 UTF-16 units      156  name, 50 UTF-16 units
//   without it (older layout), 119 bytes:
//     0  int16 X, Y, Z    6  book, 10 chars   16  name, 10 chars   26  uint16 property
//    28  75 chars, empty  103  uint32 spectrum position            107  three uint32 0
// Every number in the archive's byte order; 8-bit text fields are Windows-1252. A version-100
// record takes book and name from the 10-unit fields, a later one from the 50-unit fields.
//
// Apartment-threaded; no lock. It has no creation step, observers or final destroy.
#pragma once

#include <cstdint>
#include <memory>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/Spectrum.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/TypeLibModules.h"
#include "Includes/ColorwayItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CBaseColor : public CComObjectRootEx<CComSingleThreadModel>,
                                 public CComCoClass<CBaseColor, &CLSID_BaseColor>,
                                 public CTagFileObject,
                                 public ITDErrorImpl,
                                 public IBaseColor,
                                 public ITagObjectImpl<CBaseColor> {
public:
    DECLARE_REGISTRY(CBaseColor, "ColorwayUnit.BaseColor.1", "ColorwayUnit.BaseColor", "BaseColor Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CBaseColor)
    COM_INTERFACE_ENTRY(IBaseColor)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(ITagObject)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x4064;
    static constexpr int16_t kSubID = 10;
    static constexpr int16_t kVersion = 101;
    static constexpr uint64_t kCurrentBytes = 256;
    static constexpr uint64_t kOlderBytes = 119;

    CBaseColor();
    ~CBaseColor() override;

    // ---- IBaseColor
    HRESULT STDMETHODCALLTYPE GetXYZ(float* u_pdbX, float* u_pdbY, float* u_pdbZ) override;
    HRESULT STDMETHODCALLTYPE GetHSV(float* u_pdbH, float* u_pdbS, float* u_pdbV) override;
    HRESULT STDMETHODCALLTYPE SetHSV(float u_dbH, float u_dbS, float u_dbV) override;
    HRESULT STDMETHODCALLTYPE SetXYZ(float u_flX, float u_flY, float u_flZ) override;
    HRESULT STDMETHODCALLTYPE CopyFrom(IBaseColor* u_pIBaseColor) override;
    HRESULT STDMETHODCALLTYPE SetProperty(_EBaseColorProperties u_eProperty) override;
    HRESULT STDMETHODCALLTYPE GetProperty(_EBaseColorProperties* u_peProperty) override;
    HRESULT STDMETHODCALLTYPE SetColorKey(_ColorKey u_ColorKey) override;
    HRESULT STDMETHODCALLTYPE GetColorKey(_ColorKey* u_pColorkey) override;
    HRESULT STDMETHODCALLTYPE SetRGBColor(ULONG u_ulRGBColor) override;
    HRESULT STDMETHODCALLTYPE SetTrcColor(uint32_t u_trcColor) override;
    HRESULT STDMETHODCALLTYPE GetRGBColor(ULONG* u_pulRGB) override;
    HRESULT STDMETHODCALLTYPE GetTrcColor(uint32_t* u_ptrcColor) override;
    HRESULT STDMETHODCALLTYPE SetOpenFlag(char u_boOpenFlag) override;
    HRESULT STDMETHODCALLTYPE GetDeletedColorFlag(char* u_pboDeletedColor) override;

    // ---- the record
    uint64_t GetSavedBytes() override;
    uint64_t GetDeepSavedBytes() override;
    // Sets or clears the length flag of this record and of its spectrum.
    void UpdateMainID(int16_t on) override;
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;

private:
    // Red, green and blue (0-255) through the monitor-to-XYZ transform into X, Y, Z.
    void PutMonitorColour(unsigned red, unsigned green, unsigned blue);
    // The engine's 4-byte pixel of the colour: blue, green, red, spare.
    void MonitorPixel(unsigned char pixel[4]) const;
    void SaveCurrent(CBinFileArchiver* archive, uint64_t spectrumPosition);
    void SaveOlder(CBinFileArchiver* archive, uint64_t spectrumPosition);
    void LoadCurrent(CBinFileArchiver* archive, uint64_t* spectrumPosition);
    void LoadOlder(CBinFileArchiver* archive, uint64_t* spectrumPosition);
    // Shows warning 3 when a text field could not be converted (a log line without a text
    // manager).
    static void WarnTextField();

    _EBaseColorProperties m_eProperty = BCP_None;
    COmbraBSTR m_bstrName;
    COmbraBSTR m_bstrBook;
    float m_flX = 94.81f;
    float m_flY = 100.0f;
    float m_flZ = 107.3f;
    bool m_boDeleted = false;
    bool m_boOpenFlag = false;
    std::unique_ptr<CSpectrum> m_pSpectrum;
};
