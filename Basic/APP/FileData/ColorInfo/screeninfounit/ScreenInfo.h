// CScreenInfo: one screen (colour separation) of a design, as the screen info header keeps it.
// It holds the screen's names, its printing, approval and raster flags, one protect and one mark
// flag per shade, the packages whose image models show it, its base colour and three output
// parameter sets (plot, engrave, expose; the current one is picked by the output device). It
// passes parameter calls to the current set, takes production values from the calibration data
// bank and checks itself against it, and reads and writes its tagged record (main ID 0x42BC,
// sub ID 10, version 100) with the records of its outputable sets behind it.
//
// A plain object owned and deleted by its header; it counts no references (its COM face is the
// item-object base's). Every failure is a thrown COmbraException*. Used from the header's
// apartment only; no lock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/TypeLibEnums.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ItemObject.h"
#include "Includes/OutputParamItf.h"
#include "Includes/PatternItf.h"
#include "Includes/ServiceItf.h"

// Error numbers of the screens.
constexpr int SCREENINFO_E_NODEVICE = 4260;     // no current set, or a device that is none of the three
constexpr int SCREENINFO_E_NOPACKAGE = 4334;    // the screen is not in the package
constexpr int SCREENINFO_E_OTHERMODEL = 4338;   // the screen is in the package with another model
constexpr int CALIBRATOR_E_UNKNOWNNAME = 28;    // LookUp: the bank holds no production of that name
constexpr int CALIBRATOR_E_NOPRODUCTION = 29;   // the getters: the production is unknown

class CScreenInfo : public CTagFileObject, public COmbraItemObject<CScreenInfo> {
public:
    static constexpr int16_t kMainID = 0x42BC;
    static constexpr int16_t kSubID = 10;
    static constexpr int16_t kVersion = 100;
    static constexpr uint16_t kNoModel = 0xFFFF;
    // How often CheckPPData counts a mismatched production name up looking for a free one.
    static constexpr int kMaxRenameSteps = 9999;

    struct PackageEntry {
        uint16_t package;
        uint16_t model;
        bool operator==(const PackageEntry&) const = default;
    };

    // A screen of `nrOfShades` shades in package 0 at `modelNr` (none for 0xFFFF), with its
    // three sets when `pattern` is not null, and the device, screen type and mesh of the
    // settings store.
    CScreenInfo(IPattern* pattern, unsigned short screenNr, unsigned short nrOfShades, unsigned short modelNr);
    ~CScreenInfo() override;
    CScreenInfo(const CScreenInfo&) = delete;
    CScreenInfo& operator=(const CScreenInfo&) = delete;

    // ---- the record (ScreenInfoRecord.cpp)
    uint64_t GetDeepSavedBytes() override;
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

    // ---- plain properties
    void GetName(BSTR* name) const;
    void SetName(BSTR name);
    void GetProductionName(BSTR* name) const;
    void SetProductionName(BSTR name);
    void GetWrongPPName(BSTR* name) const;
    void SetScreenNr(unsigned short screenNr) { m_usScreenNr = screenNr; }
    unsigned short GetScreenNr() const { return m_usScreenNr; }
    // Stores the number and names an unnamed screen: the number, or text 14 for screen 0.
    void Renumber(unsigned short screenNr);
    unsigned short GetNrOfShades() const { return m_usNrOfShades; }
    void SelectForPrinting(bool on) { m_bSelected = on; }
    bool IsSelectedForPrinting() const { return m_bSelected; }
    void SetPPApproved(bool on) { m_bPPApproved = on; }
    bool GetPPApproved() const { return m_bPPApproved; }
    void SetWasRastered(bool on) { m_bWasRastered = on; }
    bool GetWasRastered() const { return m_bWasRastered; }
    void SetShowProtect(bool on) { m_bShowProtect = on; }
    void GetShowProtect(bool* on) const;
    void SetShowMark(bool on) { m_bShowMark = on; }
    void GetShowMark(bool* on) const;
    void IsBackground(bool* on) const;
    void MakeBackground();
    double GetScaleFactor() const { return m_dbScaleFactor; }
    _OutputDevice GetDevice() const { return m_eDevice; }
    void SetDevice(_OutputDevice device) { m_eDevice = device; }
    void SetScreen(_ScreenType type, unsigned int mesh)
    {
        m_eScreenType = type;
        m_uiMesh = mesh;
    }
    _ScreenType GetScreenType() const { return m_eScreenType; }
    unsigned int GetMesh() const { return m_uiMesh; }
    void SetOffsetToNext(uint64_t offset) { m_ui64OffsetToNext = offset; }
    uint64_t GetOffsetToNext() const { return m_ui64OffsetToNext; }
    _EPPStatus GetPPStatus() const { return m_ePPStatus; }
    void SetPPStatus(_EPPStatus status) { m_ePPStatus = status; }
    // The older form's halftone table (empty when it has none) and colour-screen flag.
    const std::vector<uint16_t>& HalftoneTable() const { return m_halftoneTable; }
    bool HasHalftoneTable() const { return m_bHasHalftoneTable; }
    // The archive positions of the plot, engrave and expose records of the last save or load.
    uint64_t GetSetOffset(int device) const { return m_aui64SetOffsets.at(static_cast<size_t>(device)); }

    // ---- shade flags (a shade outside the arrays raises 5); Protect stores the byte as given,
    // Mark as 0 or 1
    void Protect(int shade, char on);
    void Mark(int shade, char on);
    char IsProtected(int shade) const;
    char IsMarked(int shade) const;
    bool SetProtect(bool transparency, int size, const char* flags);
    bool SetMark(bool transparency, int size, const char* flags);
    void GetProtect(bool transparency, int* size, char** flags) const;
    void GetMark(bool transparency, int* size, char** flags) const;

    // ---- package list
    unsigned short GetImageModelPosition(unsigned short package) const;
    void SetImageModelPosition(unsigned short package, unsigned short model);
    void AddScreenToPackage(unsigned short package, unsigned short model);
    void RemoveScreenFromPackage(unsigned short package);
    void ReplacePackageNr(unsigned short oldPackage, unsigned short newPackage);
    void GetInvolvedPackages(unsigned short* count, unsigned short** packages) const;
    const std::vector<PackageEntry>& Packages() const { return m_packages; }

    // ---- base colour
    void SetBaseColor(IBaseColor* color);
    void GetBaseColor(IBaseColor** color) const;
    void GetXYZColor(float* x, float* y, float* z) const;

    // ---- output parameter sets
    void GetPlotter(IOutputParam** set) const { HandOut(DevicePlotter, set); }
    void GetEngraver(IOutputParam** set) const { HandOut(DeviceEngraver, set); }
    void GetExposer(IOutputParam** set) const { HandOut(DeviceExposer, set); }
    void DestroySets();
    void SetOutputScreenNr(unsigned short screenNr);

    // ---- raster parameters of the current set (ScreenInfoOutput.cpp)
    void SetRasterParameter(double angle, double size, _RasterMode mode, _RasterCorr correction, double level);
    void GetRasterAngle(double* value);
    void GetRasterSize(double* value);
    void GetRasterMode(_RasterMode* value);
    void GetRasterCorrection(_RasterCorr* value);
    void GetRasterLevel(double* value);
    void GetRasterGraph(int* size, unsigned short** graph);
    void SetRasterGraph(int size, unsigned short* graph);
    void SetDefaultRasterGraph(int size);
    void SetRasterGraphMode(_ERasterGraphMode mode);
    void GetRasterGraphMode(_ERasterGraphMode* mode);
    void SetSplinePointsForRaster(unsigned short count, unsigned short* points);
    void GetSplinePointsForRaster(unsigned short* count, unsigned short** points);
    void SetOpenArea(double value);
    void GetOpenArea(double* value);

    // ---- output parameters of the current set
    void GetOutputable(unsigned short* value);
    void GetOutputRepeatsInCircumference(unsigned int* value);
    void GetOutputCircumference(double* value);
    void GetOutputRepeatWidth(double* value);
    void GetOutputRepeatHeight(double* value);
    void GetOutputDrop(double* value);
    void GetOutputDropKind(_EDropKind* value);
    void GetOutputHRes(double* value);
    void GetOutputVRes(double* value);
    void GetOutputWidth(double* value);
    void GetOutputHeight(double* value);
    void GetOutputStart(double* value);
    void GetOutputSpeed(double* value);
    void GetOutputFocus(double* value);
    void GetOutputPower(double* value);
    void GetOutputPulsLength(double* value);
    void GetEngraverOutputMode(_EngraverMode* value);
    void GetPlotterOutputMode(_PlotterMode* value);
    void GetOutputTime(unsigned int* value);
    void GetOutputStartPositionX(double* value);
    void GetOutputStartPositionY(double* value);

    void SetOutputable(bool value);
    void SetOutputRepeatsInCircumference(unsigned int value);
    void SetOutputCircumference(double value);
    void SetOutputRepeatWidth(double value);
    void SetOutputRepeatHeight(double value);
    void SetOutputDrop(double value);
    void SetOutputDropKind(_EDropKind value);
    void SetOutputHRes(double value);
    void SetOutputVRes(double value);
    void SetOutputWidth(double value);
    void SetOutputHeight(double value);
    void SetOutputStart(double value);
    void SetOutputSpeed(double value);
    void SetOutputFocus(double value);
    void SetOutputPower(double value);
    void SetOutputPulsLength(double value);
    void SetEngraverOutputMode(_EngraverMode value);
    void SetPlotterOutputMode(_PlotterMode value);
    void SetOutputTime(unsigned int value);
    void SetOutputStartPositionX(double value);
    void SetOutputStartPositionY(double value);
    // Resets the current set; a failure is logged, not reported.
    void SetOutputDefault();

    // ---- the calibration data bank (ScreenInfoCalibrator.cpp)
    void SetPPDataFromCalibrator(BSTR ppName);
    void CheckPPData();
    void SetNrOfShades(unsigned short nrOfShades);

private:
    // The current set, or null when the device is none of the three or its slot is empty.
    IOutputParam* Current() const;
    IOutputParam* CurrentOrRaise(int line) const;
    void HandOut(int slot, IOutputParam** set) const;
    // Destroys, disconnects and releases every set held (a failed construction's clean-up).
    void DropSets() noexcept;
    void ReadSettingsDefaults();
    void ResetFlags(unsigned short nrOfShades);
    static bool SetFlags(std::vector<char>& stored, bool transparency, int size, const char* flags);
    static void GetFlags(const std::vector<char>& stored, bool transparency, int* size, char** flags);
    size_t ShadeIndex(const std::vector<char>& flags, int shade) const;
    void BuildAndSetGraph(IOutputParam* set, int n, const unsigned short* bank, int bankSize);
    bool GraphDiffers(int start, const unsigned short* bank, int bankSize);

    // The record's parts.
    bool LongForm() const { return (GetMainID() & kLengthFlag) != 0; }
    uint64_t BodyBytes();
    void SaveLongBody(CBinFileArchiver* archive);
    void SaveOlderBody(CBinFileArchiver* archive, bool* conversionFailed);
    void LoadLongBody(CBinFileArchiver* archive, unsigned short screenNr, unsigned short storedShades);
    void LoadOlderBody(CBinFileArchiver* archive, unsigned short storedShades, bool* conversionFailed);
    void RefuseMismatchedGraphs();
    void TrimOlderGraphs();
    void ShowConversionWarning();

    COmbraBSTR m_bstrName;
    COmbraBSTR m_bstrProductionName;
    bool m_bSelected = true;
    bool m_bPPApproved = false;
    _OutputDevice m_eDevice = DevicePlotter;
    bool m_bShowProtect = false;
    bool m_bShowMark = false;
    _ScreenType m_eScreenType = ScreenFlat;
    unsigned int m_uiMesh = 0;
    double m_dbScaleFactor = 0.0;
    double m_dbOpenArea = 0.0;
    bool m_bWasRastered = false;
    std::array<uint64_t, 3> m_aui64SetOffsets{};
    std::array<uint64_t, 3> m_aui64ReservedOffsets{};
    uint64_t m_ui64OffsetToNext = 0;
    unsigned short m_usScreenNr;
    unsigned short m_usNrOfShades;
    unsigned short m_usHalftoneSteps = 0;
    std::vector<PackageEntry> m_packages;
    CComPtr<IBaseColor> m_pBaseColor;
    std::vector<char> m_protect;
    std::vector<char> m_mark;
    bool m_bBackground = false;
    _EPPStatus m_ePPStatus = ePPCorrect;
    COmbraBSTR m_bstrWrongPPName;
    std::array<CComPtr<IOutputParam>, 3> m_sets;
    std::vector<uint16_t> m_halftoneTable;
    bool m_bHasHalftoneTable = false;
    int32_t m_colorScreenFlag = 0;
};
