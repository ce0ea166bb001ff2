// CPatternProxy, the class PatternProxy: the flat face IPatternProxy over one pattern, through
// which every import filter writes a design. Each method fetches the sub-object that holds the
// value (raw data, comments, colour info and colourway headers, screen info and the screens'
// output parameter sets, package 0's image models, the overview) when it needs it and releases
// it before it returns; only the screen model of line access and the picture model are kept.
//
// Its own rules: screen number -1 (all bits of the parameter's width) names the last screen of
// package 0 where a method says so; colourway -1 the current one for the blotch, property and
// GetColor calls; the output set of a screen is chosen by its device; a colour call makes its
// colourway current only for the call; the screen model is cached by the caller's screen number.
// Every failure becomes the proxy's ITDError record and E_FAIL.
//
// Apartment-threaded: used on the thread that created it; its reference count is not
// interlocked and it takes no lock. It cannot be aggregated.
#pragma once

#include "Includes/ImageModelItf.h"
#include "Includes/PatternItf.h"
#include "Includes/PatternProxyItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

// Forward declarations are enough because this header only names these interfaces as CComPtr
// arguments or pointers in declarations. Code that calls through them, or lets such a CComPtr
// release its object, needs the full definitions.
struct IRawData;
struct IComments;
struct IColorInfo;
struct IColorwayHeader;
struct IScreenInfo;
struct IOutputParam;

// ATL_NO_VTABLE permits leaving this class's own vtable pointer unset during construction and
// destruction, so neither the constructor nor the destructor may make virtual calls. The class is
// completed by the ATL object class derived from it, which supplies IUnknown. QueryInterface
// answers for the interfaces in the COM map, so a further base interface also needs an entry
// there.
class ATL_NO_VTABLE CPatternProxy : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CComCoClass<CPatternProxy, &CLSID_PatternProxy>,
                                    public IPatternProxy,
                                    public ITDErrorImpl {
public:
    // The first ProgID carries a version, the second does not. The apartment flag must agree with
    // CComSingleThreadModel above: COM then marshals calls from other apartments, which the plain
    // reference count relies on.
    DECLARE_REGISTRY(CPatternProxy, "ImportKit.PatternProxy.1", "ImportKit.PatternProxy", "PatternProxy Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CPatternProxy)
    COM_INTERFACE_ENTRY(IPatternProxy)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    CPatternProxy() = default;
    // The picture model, the screen model and the pattern go in this order; the record last.
    ~CPatternProxy() override;

    // UINT_PTR is as wide as a pointer, so a 64-bit address passes through unchanged where an
    // unsigned int would lose its upper half.
    HRESULT STDMETHODCALLTYPE SetData(UINT_PTR u_uiData) override;
    HRESULT STDMETHODCALLTYPE GetData(unsigned int** u_ppuiData) override;
    // Takes the kind of drop next to its value. SetPixel has no argument for the kind, so a caller
    // that must state one has to come through here.
    HRESULT STDMETHODCALLTYPE SetAllPixel(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_doubleDrop,
                                          _EDropKind u_eDropKind, double u_dbResX, double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE GetAllPixel(unsigned int* u_uiWidth, unsigned int* u_uiHeight, double* u_doubleDrop,
                                          _EDropKind* u_eDropKind, double* u_dbResX, double* u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetPixel(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_dbDrop,
                                       double u_dbResX, double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetOutputable(char u_boValue, int u_inScreenNr) override;
    // The flag comes out as an unsigned short although SetOutputable takes it as a char. Passing
    // the address of a char variable here would let the call write one byte past it.
    HRESULT STDMETHODCALLTYPE GetOutputable(unsigned int u_inScreenNr, unsigned short* u_bopOutputable) override;
    // The setter's screen number is signed and the getter's unsigned, but both have 32 bits: -1
    // converts to 0xFFFFFFFF, so the same bit pattern reaches either one.
    HRESULT STDMETHODCALLTYPE SetNrOfOutputs(unsigned int u_uiNrOfOutputs, int u_inScreenNr) override;
    HRESULT STDMETHODCALLTYPE GetNrOfOutputs(unsigned int u_inScreenNr, unsigned int* u_puiNrOfOutputs) override;
    // For this and the other text getters the COM rule for out strings applies: the caller owns
    // the returned BSTR and frees it with SysFreeString. A string passed to a setter stays the
    // caller's.
    HRESULT STDMETHODCALLTYPE GetRemarks(BSTR* u_pbstrRemark) override;
    // The argument must be a real BSTR, with its length stored in front of the text. A plain wide
    // literal compiles after a cast but has no such prefix.
    HRESULT STDMETHODCALLTYPE SetRemarks(BSTR u_bstrRemark) override;
    HRESULT STDMETHODCALLTYPE GetCustomer(BSTR* u_pbstrCustomer) override;
    HRESULT STDMETHODCALLTYPE SetCustomer(BSTR u_bstrCustomer) override;
    HRESULT STDMETHODCALLTYPE GetDate(BSTR* u_pbstrDate) override;
    HRESULT STDMETHODCALLTYPE SetDate(BSTR u_bstrDate) override;
    HRESULT STDMETHODCALLTYPE GetDesign(BSTR* u_pbstrDesign) override;
    HRESULT STDMETHODCALLTYPE SetDesign(BSTR u_bstrDesign) override;
    HRESULT STDMETHODCALLTYPE GetChartRemarks(BSTR* u_pbstrChartRemarks) override;
    HRESULT STDMETHODCALLTYPE SetChartRemarks(BSTR u_bstrChartRemarks) override;
    HRESULT STDMETHODCALLTYPE GetOrder(BSTR* u_pbstrOrder) override;
    HRESULT STDMETHODCALLTYPE SetOrder(BSTR u_bstrOrder) override;
    HRESULT STDMETHODCALLTYPE GetStartPixelValue(unsigned int ScreenNr, unsigned int* u_uipStartPixel) override;
    HRESULT STDMETHODCALLTYPE GetNrOfShades(unsigned int u_uiScreenNr, unsigned short* u_uspNumberOfShades) override;
    // The count has 16 bits, so 65535 is the largest that fits; 65536 would arrive as 0.
    HRESULT STDMETHODCALLTYPE SetNrOfShades(unsigned int u_uiScreenNr, unsigned short u_usNumberOfShades) override;
    HRESULT STDMETHODCALLTYPE DensityToPixelValue(unsigned int ScreenNr, unsigned short Density) override;
    // Here the text comes before the screen number, the reverse of GetScreenName, and the number
    // is a signed 32-bit one.
    HRESULT STDMETHODCALLTYPE GetProductionProcess(BSTR* Name, int ScreenNr) override;
    HRESULT STDMETHODCALLTYPE SetProductionProcess(BSTR Name, int ScreenNr) override;
    HRESULT STDMETHODCALLTYPE GetPPApproved(char* boYesNo, int inScreenNr) override;
    HRESULT STDMETHODCALLTYPE SetPPApproved(char boYesNo, int inScreenNr) override;
    HRESULT STDMETHODCALLTYPE GetNameOfColorway(unsigned short u_usNr, BSTR* u_pbstrName) override;
    // The colourway number is unsigned here, so a caller's -1 arrives as 65535 and not as the
    // negative value that the calls with a short parameter receive.
    HRESULT STDMETHODCALLTYPE SetNameOfColorway(unsigned short u_usNr, BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE ChangeSequence(unsigned int u_uiScreenNr, unsigned int u_uiNewPos,
                                             short u_shColorwayNr) override;
    // The array carries no length of its own: it must hold at least u_usNrOfScreens entries, since
    // the callee cannot check this.
    HRESULT STDMETHODCALLTYPE SetSequence(unsigned short u_usNrOfScreens, unsigned short* u_pusSequence) override;
    HRESULT STDMETHODCALLTYPE SetBlotch(char u_boBlotch, short u_shColorwayNr) override;
    HRESULT STDMETHODCALLTYPE GetBlotch(char* u_boBlotch, short u_shColorwayNr) override;
    HRESULT STDMETHODCALLTYPE SetColor(unsigned int u_uiScreenNr, IBaseColor* u_pColor, short u_shColorwayNr) override;
    // An interface pointer returned through an out parameter carries a reference under the COM
    // rules, so the caller releases the colour when done with it.
    HRESULT STDMETHODCALLTYPE GetColor(unsigned int u_uiScreenNr, IBaseColor** u_ppColor, short u_shColorwayNr) override;
    HRESULT STDMETHODCALLTYPE SetColorwayProperty(_EColorwayProperty u_Property, short u_shColorwayNr,
                                                  char uNoEvents_bo) override;
    HRESULT STDMETHODCALLTYPE GetNrOfColorways(unsigned short* pusNrOfColorways) override;
    // No number for the new colourway is handed back; GetNrOfColorways is the way to learn how
    // many there are afterwards.
    HRESULT STDMETHODCALLTYPE AddColorway(BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(unsigned short* u_pusNrOfScreens) override;
    HRESULT STDMETHODCALLTYPE SortColorways() override;
    // Like AddColorway, this returns nothing but the HRESULT, so the caller gets no screen number
    // from it.
    HRESULT STDMETHODCALLTYPE AddScreen(IBaseColor* u_pColor, _EHalftoneMode u_eHalftoneMode,
                                        _ECompressMode u_eCompressMode) override;
    // There is no screen number here or in DiscardLines, so the screen is the one whose model is
    // cached. After ReadLines for screen 2 and then for screen 3, a WriteLines concerns screen 3;
    // finish with one screen before reading from the next.
    HRESULT STDMETHODCALLTYPE WriteLines(int u_inStartX, int u_inWidth) override;
    // The one call of the read, write and discard trio that names a screen, and so the one that
    // decides which model the other two work on.
    HRESULT STDMETHODCALLTYPE ReadLines(int u_inStartX, int u_inWidth, unsigned short u_ScreenNr,
                                        ILineData** u_ppLineArray) override;
    HRESULT STDMETHODCALLTYPE DiscardLines(int u_inStartX, int u_inWidth) override;
    // The picture has its own cached model, so picture lines and screen lines can be used in turn
    // without one displacing the model of the other.
    HRESULT STDMETHODCALLTYPE WritePictureLines(int u_inStartX, int u_inWidth) override;
    HRESULT STDMETHODCALLTYPE ReadPictureLines(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray) override;
    HRESULT STDMETHODCALLTYPE DiscardPictureLines(int u_inStartX, int u_inWidth) override;
    HRESULT STDMETHODCALLTYPE GetCurrentColorway(unsigned short* pusNr) override;
    HRESULT STDMETHODCALLTYPE SetCurrentColorway(unsigned short u_usNr, char u_boUpdate) override;
    // The five raster values are set together but read by separate getters. To change only the
    // angle, read size, mode, correction and level first and pass them back unchanged.
    HRESULT STDMETHODCALLTYPE SetRasterParameter(unsigned short u_usScreenNr, double u_dbAngle, double u_dbSize,
                                                 _RasterMode u_eMode, _RasterCorr u_eCorrMode,
                                                 double u_dbLevel) override;
    HRESULT STDMETHODCALLTYPE GetRasterMode(unsigned short u_usScreenNr, _RasterMode* u_peRasterMode) override;
    HRESULT STDMETHODCALLTYPE GetRasterCorr(unsigned short u_usScreenNr, _RasterCorr* u_peRasterCorr) override;
    HRESULT STDMETHODCALLTYPE GetRasterLevel(unsigned short u_usScreenNr, double* u_pdbRasterLevel) override;
    HRESULT STDMETHODCALLTYPE GetRasterAngle(unsigned short u_usScreenNr, double* u_pdbRasterAngle) override;
    HRESULT STDMETHODCALLTYPE GetRasterSize(unsigned short u_usScreenNr, double* u_pdbRasterSize) override;
    HRESULT STDMETHODCALLTYPE GetRasterGraph(unsigned short u_usScreenNr, unsigned short** u_ppusRasterGraph,
                                             int* u_pinSize) override;
    // The array goes in by a plain pointer, although its name is the same as the getter's pointer
    // to a pointer: pass &graph to GetRasterGraph but graph to this method.
    HRESULT STDMETHODCALLTYPE SetRasterGraph(unsigned short u_usScreenNr, unsigned short* u_ppusRasterGraph,
                                             int u_pinSize) override;
    // Call this before the SetOutput methods. The device selects the output parameter set, so a
    // width written first lands in the set of the previous device, and GetOutputWidth after the
    // change reads a different set.
    HRESULT STDMETHODCALLTYPE SetDevice(unsigned short u_usScreenNr, _OutputDevice u_eOutputDevice) override;
    // From here on the output values take a 16-bit screen number, so the last screen is written as
    // 65535, which is what -1 becomes in an unsigned short.
    HRESULT STDMETHODCALLTYPE SetOutputRepeatsInCircumference(unsigned short u_usScreenNr,
                                                              unsigned int u_uiRepeatsInCircum) override;
    HRESULT STDMETHODCALLTYPE GetOutputRepeatsInCircumference(unsigned short u_usScreenNr,
                                                              unsigned int* u_puiRepeatsInCircum) override;
    HRESULT STDMETHODCALLTYPE SetOutputCircumference(unsigned short u_usScreenNr, double u_dbCircumference) override;
    HRESULT STDMETHODCALLTYPE GetOutputCircumference(unsigned short u_usScreenNr, double* u_pdbCircumference) override;
    HRESULT STDMETHODCALLTYPE SetOutputRepeatWidth(unsigned short u_usScreenNr, double u_dbRepeatWidth) override;
    HRESULT STDMETHODCALLTYPE GetOutputRepeatWidth(unsigned short u_usScreenNr, double* u_pdbRepeatWidth) override;
    HRESULT STDMETHODCALLTYPE SetOutputRepeatHeight(unsigned short u_usScreenNr, double u_dbRepeatHeight) override;
    HRESULT STDMETHODCALLTYPE GetOutputRepeatHeight(unsigned short u_usScreenNr, double* u_pdbRepeatHeight) override;
    HRESULT STDMETHODCALLTYPE SetOutputDrop(unsigned short u_usScreenNr, double u_dbOutputDrop) override;
    HRESULT STDMETHODCALLTYPE GetOutputDrop(unsigned short u_usScreenNr, double* u_pdbOutputDrop) override;
    HRESULT STDMETHODCALLTYPE SetOutputPulseLength(unsigned short u_usScreenNr, double u_dbOutputPulseLength) override;
    HRESULT STDMETHODCALLTYPE GetOutputPulseLength(unsigned short u_usScreenNr,
                                                   double* u_pdbOutputPulseLength) override;
    HRESULT STDMETHODCALLTYPE SetOutputVRes(unsigned short u_usScreenNr, double u_dbVRes) override;
    HRESULT STDMETHODCALLTYPE GetOutputVRes(unsigned short u_usScreenNr, double* u_pdbVRes) override;
    HRESULT STDMETHODCALLTYPE SetOutputHRes(unsigned short u_usScreenNr, double u_dbHRes) override;
    HRESULT STDMETHODCALLTYPE GetOutputHRes(unsigned short u_usScreenNr, double* u_pdbHRes) override;
    HRESULT STDMETHODCALLTYPE SetOutputWidth(unsigned short u_usScreenNr, double u_dbWidth) override;
    HRESULT STDMETHODCALLTYPE GetOutputWidth(unsigned short u_usScreenNr, double* u_pdbWidth) override;
    HRESULT STDMETHODCALLTYPE SetOutputHeight(unsigned short u_usScreenNr, double u_dbHeight) override;
    HRESULT STDMETHODCALLTYPE GetOutputHeight(unsigned short u_usScreenNr, double* u_pdbHeight) override;
    HRESULT STDMETHODCALLTYPE SetOutputStart(unsigned short u_usScreenNr, double u_dbStart) override;
    HRESULT STDMETHODCALLTYPE GetOutputStart(unsigned short u_usScreenNr, double* u_pdbStart) override;
    HRESULT STDMETHODCALLTYPE SetOutputSpeed(unsigned short u_usScreenNr, double u_dbSpeed) override;
    HRESULT STDMETHODCALLTYPE GetOutputSpeed(unsigned short u_usScreenNr, double* u_pdbSpeed) override;
    HRESULT STDMETHODCALLTYPE SetOutputPower(unsigned short u_usScreenNr, double u_dbPower) override;
    HRESULT STDMETHODCALLTYPE GetOutputPower(unsigned short u_usScreenNr, double* u_pdbPower) override;
    HRESULT STDMETHODCALLTYPE SetOutputFocus(unsigned short u_usScreenNr, double u_dbFocus) override;
    HRESULT STDMETHODCALLTYPE GetOutputFocus(unsigned short u_usScreenNr, double* u_pdbFocus) override;
    // Engraver and plotter modes have separate enums and separate methods, so a caller has to know
    // the screen's device, which GetDevice reports, before choosing between them.
    HRESULT STDMETHODCALLTYPE SetEngraverOutputMode(unsigned short u_usScreenNr, _EngraverMode u_OutputMode) override;
    HRESULT STDMETHODCALLTYPE GetEngraverOutputMode(unsigned short u_usScreenNr, _EngraverMode* u_pOutputMode) override;
    HRESULT STDMETHODCALLTYPE SetPlotterOutputMode(unsigned short u_usScreenNr, _PlotterMode u_OutputMode) override;
    HRESULT STDMETHODCALLTYPE GetPlotterOutputMode(unsigned short u_usScreenNr, _PlotterMode* u_pOutputMode) override;
    HRESULT STDMETHODCALLTYPE SetOutputTime(unsigned short u_usScreenNr, unsigned int u_uiOutputTime) override;
    HRESULT STDMETHODCALLTYPE GetOutputTime(unsigned short u_usScreenNr, unsigned int* u_puiOutputTime) override;
    HRESULT STDMETHODCALLTYPE SetOutputStartPositionX(unsigned short u_usScreenNr, double u_dbStartPosX) override;
    HRESULT STDMETHODCALLTYPE GetOutputStartPositionX(unsigned short u_usScreenNr, double* u_pdbStartPosX) override;
    HRESULT STDMETHODCALLTYPE SetOutputStartPositionY(unsigned short u_usScreenNr, double u_dbStartPosY) override;
    HRESULT STDMETHODCALLTYPE GetOutputStartPositionY(unsigned short u_usScreenNr, double* u_pdbStartPosY) override;
    // Earlier picture line access may have left a reference in m_pPictureModel. By COM counting,
    // that reference alone keeps the model object alive even after the pattern has let go of it.
    HRESULT STDMETHODCALLTYPE RemovePicture() override;
    HRESULT STDMETHODCALLTYPE IsModelDeleted(unsigned short u_usModelNr, char* u_pboYesNo) override;
    HRESULT STDMETHODCALLTYPE IsModelSelected(unsigned short u_usModelNr, char* u_pboYesNo) override;
    HRESULT STDMETHODCALLTYPE GetOverviewTRC(unsigned int* u_puiSize, unsigned int** ppOverview) override;
    // Elements are single bytes here but 32-bit values in GetOverviewTRC, so the two buffers
    // cannot be walked with the same pointer type.
    HRESULT STDMETHODCALLTYPE GetOverviewScreen(unsigned short u_usScreenNr, unsigned int* u_puiSize,
                                                unsigned char** ppOverview) override;
    HRESULT STDMETHODCALLTYPE GetOpenArea(unsigned short u_usScreenNr, double* u_pdbOpenArea) override;
    // The open area is passed by value, in spite of the pointer prefix in the parameter's name.
    HRESULT STDMETHODCALLTYPE SetOpenArea(unsigned short u_usScreenNr, double u_pdbOpenArea) override;
    HRESULT STDMETHODCALLTYPE GetDevice(unsigned short u_usScreenNr, _OutputDevice* u_pOutputDevice) override;
    HRESULT STDMETHODCALLTYPE GetPixmapType(unsigned short u_usScreenNr, _EPixmapType* u_pePixmapType) override;
    HRESULT STDMETHODCALLTYPE GetModelType(unsigned short u_usModelNr, _EModelType* u_peModelType) override;
    HRESULT STDMETHODCALLTYPE GetRenderedBlockAsTRC(int u_inStartX, int u_inStartY, int u_inWidth, int u_inHeight,
                                                    unsigned int* u_puiSize, unsigned int** ppOverview) override;
    HRESULT STDMETHODCALLTYPE GetScreenType(unsigned short u_usScreenNr, _ScreenType* u_peScreenType) override;
    HRESULT STDMETHODCALLTYPE GetMesh(unsigned short u_usScreenNr, unsigned int* u_puiMesh) override;
    // Type and mesh are set as a pair but read separately. To change one alone, fetch the other
    // with GetScreenType or GetMesh and hand it back.
    HRESULT STDMETHODCALLTYPE SetScreen(unsigned short u_usScreenNr, _ScreenType u_eScreenType,
                                        unsigned int u_uiMesh) override;
    HRESULT STDMETHODCALLTYPE GetScreenName(unsigned short u_usScreenNr, BSTR* u_pbstrName) override;
    HRESULT STDMETHODCALLTYPE SetScreenName(unsigned short u_usScreenNr, BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE GetProjectID(GUID* u_pguidID) override;
    HRESULT STDMETHODCALLTYPE SetProjectID(GUID u_guidID) override;
    HRESULT STDMETHODCALLTYPE SetPatternOpacity(unsigned short u_usOpacity, char u_boUpdate) override;
    // The void pointer says nothing about the room behind it, so the caller must provide enough
    // for the line. Ask GetLineLengths first with the same screen and the same
    // u_boForceUncompress, because a compressed line and its expanded form can differ in length.
    HRESULT STDMETHODCALLTYPE ReadLineBuffer(unsigned int u_uiLineNr, void* u_pvLineBuffer,
                                             unsigned int* u_puiLineLength, char u_boForceUncompress,
                                             unsigned short u_usScreenNr) override;
    HRESULT STDMETHODCALLTYPE GetLineLengths(unsigned int u_uiFirstLine, unsigned int u_uiNrOfLines,
                                             unsigned int* u_puiLineLengths, char u_boForceUncompress,
                                             unsigned short u_usScreenNr) override;

private:
    // The held pattern; a method that needs one fails with 3 without it.
    IPattern* Pattern() const;
    // These helpers return an owning CComPtr, so the reference is dropped on every way out,
    // including an early return. Pattern() returns a bare pointer instead: it is borrowed from
    // m_pPattern and must not be released.
    CComPtr<IRawData> RawData() const;
    CComPtr<IComments> Comments() const;
    CComPtr<IColorInfo> ColorInfo() const;
    CComPtr<IScreenInfo> ScreenInfo() const;
    CComPtr<IImageModelContainer> Container() const;
    // The number of the last screen of package 0 (temporary models not counted).
    static USHORT LastScreenOf(IImageModelContainer* container);
    // The last-screen rule for a parameter of 16 or 32 bits: package 0's container is fetched
    // whatever the number, and only all bits set name the last screen.
    USHORT Screen16(unsigned short screenNr) const;
    // The width matters: 0xFFFFFFFF names the last screen here, but 65535 does not, while Screen16
    // takes 65535 as the last. A 16-bit -1 widened without its sign becomes 0x0000FFFF and would
    // miss the rule, so resolve a number with the helper of its original width.
    USHORT Screen32(unsigned int screenNr) const;
    // The colourway header of a colourway, -1 naming the current one.
    CComPtr<IColorwayHeader> Header(short colorwayNr) const;
    // The output parameter set of a screen's device, null for a device that selects none.
    static CComPtr<IOutputParam> OutputSetOf(IScreenInfo* screenInfo, USHORT screenNr);
    // Makes the screen model that of the caller's screen number unless it already is.
    void SelectScreenModel(unsigned short screenNr);
    // Borrowed pointer without a reference of its own. Do not keep it across a SelectScreenModel
    // call, which may replace the cached model and release the old one.
    IImageModel* ScreenModel() const;
    IImageModel* PictureModel() const;

    // Members are destroyed in reverse order of declaration, so both models are released before
    // the pattern, and the base class with the error record goes after all of them. Moving these
    // fields would change that order.
    CComPtr<IPattern> m_pPattern;
    // A caller's 65535 is -1 when held in a short, a valid key, so the empty mark has to be
    // another value. The key is the number as passed: -1 and the last screen's real number count
    // as different, and switching between them fetches the model again.
    short m_shModelScreenNr = -2;  // the caller's number the screen model was fetched for; -2: none
    // Belongs together with m_shModelScreenNr: changing one without the other would make
    // SelectScreenModel keep a model for the wrong screen.
    CComPtr<IImageModel> m_pScreenModel;
    // Needs no key beside it, because the picture line calls take no number that could select
    // another model.
    CComPtr<IImageModel> m_pPictureModel;
};
