// IPatternProxy, the flat face through which an import filter writes a design into a pattern:
// size, drop and resolution, the design texts, colourways, screens with their colours, output
// and raster parameters by screen number, line access to the screens' image models and two
// rendered overviews. Screen number -1 (all bits set in the parameter's own width) names the
// last screen where the method says so; colourway -1 the current one. Every method answers S_OK,
// or E_FAIL with the proxy's ITDError record. Also the class id of PatternProxy. Declarations
// only.
//
// SetData takes the address of an IPattern as a pointer-sized number and keeps a counted
// reference; GetData writes that address back without a reference.
//
// Threads: apartment-threaded, and used only inside the import filter's apartment, so the
// interface is local (no proxy is generated: a design's lines and buffers never cross).
#pragma once

#include "Basic/APP/lines/LineDataItf.h"
#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

// Lets a caller fill and query one pattern through a flat list of calls instead of the objects
// behind it. SetData has to come first, since it hands over the pattern the other calls work on.
// Results come back through out pointers and the HRESULT carries only success or failure, so an
// out value is to be read after S_OK. The numbered slots are the binary contract: caller and
// implementation must agree on the order, so inserting, removing or moving a method shifts all the
// later ones.
struct IBaseColor;

DEFINE_GUID_TEXT(CLSID_PatternProxy, "FE047AC9-5008-4FC1-A371-43181DED80D4");

/* [local] */ struct IPatternProxy : public IUnknown {
    // Slot 3.
    virtual HRESULT STDMETHODCALLTYPE SetData(UINT_PTR u_uiData) = 0;
    // The result is an IPattern address behind an unsigned int pointer type, so it must be cast
    // and not read as an integer. As no reference comes with it, the caller must not release it,
    // and must call AddRef to keep it longer than the proxy does.
    virtual HRESULT STDMETHODCALLTYPE GetData(unsigned int** u_ppuiData) = 0;
    // IRawData::SetAllPixel takes the same six values in the same order. There, resolutions are
    // pixels per millimetre, so a width of 4000 pixels at 10 stands for 400 mm.
    virtual HRESULT STDMETHODCALLTYPE SetAllPixel(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_doubleDrop, _EDropKind u_eDropKind, double u_dbResX, double u_dbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAllPixel(unsigned int* u_uiWidth, unsigned int* u_uiHeight, double* u_doubleDrop, _EDropKind* u_eDropKind, double* u_dbResX, double* u_dbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixel(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_dbDrop, double u_dbResX, double u_dbResY) = 0;
    // The value comes before the screen number, the reverse of SetNrOfShades. Both are integers,
    // so swapped arguments still compile: (1, 3) means value 1 for screen 3.
    virtual HRESULT STDMETHODCALLTYPE SetOutputable(char u_boValue, int u_inScreenNr) = 0;
    // The screen number is an unsigned int here but an unsigned short in many later methods, and
    // -1 must be converted afresh for each. A stored unsigned short of 65535 widens to 65535 and
    // not to 4294967295, so it no longer has all bits set. The flag comes back in two bytes,
    // though SetOutputable takes a char, so a char variable is too small.
    virtual HRESULT STDMETHODCALLTYPE GetOutputable(unsigned int u_inScreenNr, unsigned short* u_bopOutputable) = 0;
    // Slot 10.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfOutputs(unsigned int u_uiNrOfOutputs, int u_inScreenNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfOutputs(unsigned int u_inScreenNr, unsigned int* u_puiNrOfOutputs) = 0;
    // By the COM rules the caller frees the returned string with SysFreeString. The variable is
    // overwritten, so a string it already holds has to be freed before the call. The same goes for
    // the other BSTR getters.
    virtual HRESULT STDMETHODCALLTYPE GetRemarks(BSTR* u_pbstrRemark) = 0;
    // Needs a true BSTR, made with SysAllocString or a wrapper, because a plain wide literal lacks
    // the length stored in front of the text. The string stays the caller's to free.
    virtual HRESULT STDMETHODCALLTYPE SetRemarks(BSTR u_bstrRemark) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCustomer(BSTR* u_pbstrCustomer) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCustomer(BSTR u_bstrCustomer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDate(BSTR* u_pbstrDate) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDate(BSTR u_bstrDate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesign(BSTR* u_pbstrDesign) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDesign(BSTR u_bstrDesign) = 0;
    // Slot 20.
    virtual HRESULT STDMETHODCALLTYPE GetChartRemarks(BSTR* u_pbstrChartRemarks) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChartRemarks(BSTR u_bstrChartRemarks) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOrder(BSTR* u_pbstrOrder) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOrder(BSTR u_bstrOrder) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStartPixelValue(unsigned int ScreenNr, unsigned int* u_uipStartPixel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfShades(unsigned int u_uiScreenNr, unsigned short* u_uspNumberOfShades) = 0;
    // The count is an unsigned short, so 65535 is the largest that fits and 65536 would arrive as
    // 0.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfShades(unsigned int u_uiScreenNr, unsigned short u_usNumberOfShades) = 0;
    virtual HRESULT STDMETHODCALLTYPE DensityToPixelValue(unsigned int ScreenNr, unsigned short Density) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProductionProcess(BSTR* Name, int ScreenNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProductionProcess(BSTR Name, int ScreenNr) = 0;
    // Slot 30.
    virtual HRESULT STDMETHODCALLTYPE GetPPApproved(char* boYesNo, int inScreenNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPPApproved(char boYesNo, int inScreenNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNameOfColorway(unsigned short u_usNr, BSTR* u_pbstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNameOfColorway(unsigned short u_usNr, BSTR u_bstrName) = 0;
    // The colourway is a signed short, so -1 for the current one arrives unchanged. SetSequence
    // has no colourway parameter and takes the count of entries ahead of the array.
    virtual HRESULT STDMETHODCALLTYPE ChangeSequence(unsigned int u_uiScreenNr, unsigned int u_uiNewPos, short u_shColorwayNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSequence(unsigned short u_usNrOfScreens, unsigned short* u_pusSequence) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBlotch(char u_boBlotch, short u_shColorwayNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBlotch(char* u_boBlotch, short u_shColorwayNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColor(unsigned int u_uiScreenNr, IBaseColor* u_pColor, short u_shColorwayNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColor(unsigned int u_uiScreenNr, IBaseColor** u_ppColor, short u_shColorwayNr) = 0;
    // Slot 40.
    virtual HRESULT STDMETHODCALLTYPE SetColorwayProperty(_EColorwayProperty u_Property, short u_shColorwayNr, char uNoEvents_bo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfColorways(unsigned short* pusNrOfColorways) = 0;
    // Neither this call nor AddScreen returns the number of what it adds; GetNrOfColorways and
    // GetNrOfScreens give the counts.
    virtual HRESULT STDMETHODCALLTYPE AddColorway(BSTR u_bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfScreens(unsigned short* u_pusNrOfScreens) = 0;
    virtual HRESULT STDMETHODCALLTYPE SortColorways() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddScreen(IBaseColor* u_pColor, _EHalftoneMode u_eHalftoneMode, _ECompressMode u_eCompressMode) = 0;
    // Takes only a column range, with neither a line array nor a screen number, in contrast to
    // ReadLines. The range is a start and a width, not a start and an end: 100 and 50 cover
    // columns 100 to 149.
    virtual HRESULT STDMETHODCALLTYPE WriteLines(int u_inStartX, int u_inWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadLines(int u_inStartX, int u_inWidth, unsigned short u_ScreenNr, ILineData** u_ppLineArray) = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardLines(int u_inStartX, int u_inWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE WritePictureLines(int u_inStartX, int u_inWidth) = 0;
    // Slot 50.
    virtual HRESULT STDMETHODCALLTYPE ReadPictureLines(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray) = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardPictureLines(int u_inStartX, int u_inWidth) = 0;
    // The number comes back unsigned, while the colour and blotch methods take a signed short. Up
    // to 32767 it passes over unchanged; 40000 would turn into -25536.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentColorway(unsigned short* pusNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentColorway(unsigned short u_usNr, char u_boUpdate) = 0;
    // Sets five values in one call, and the interface has no setter for one of them alone. To
    // change only the angle, first read the other four with the getters below and pass them back.
    // Angle and size are both doubles, so a swap compiles unnoticed.
    virtual HRESULT STDMETHODCALLTYPE SetRasterParameter(unsigned short u_usScreenNr, double u_dbAngle, double u_dbSize, _RasterMode u_eMode, _RasterCorr u_eCorrMode, double u_dbLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterMode(unsigned short u_usScreenNr, _RasterMode* u_peRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterCorr(unsigned short u_usScreenNr, _RasterCorr* u_peRasterCorr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterLevel(unsigned short u_usScreenNr, double* u_pdbRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterAngle(unsigned short u_usScreenNr, double* u_pdbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterSize(unsigned short u_usScreenNr, double* u_pdbRasterSize) = 0;
    // Slot 60.
    virtual HRESULT STDMETHODCALLTYPE GetRasterGraph(unsigned short u_usScreenNr, unsigned short** u_ppusRasterGraph, int* u_pinSize) = 0;
    // Despite their prefixes, the graph is a plain array of unsigned short and the size is passed
    // by value, unlike in GetRasterGraph, where both are out parameters.
    virtual HRESULT STDMETHODCALLTYPE SetRasterGraph(unsigned short u_usScreenNr, unsigned short* u_ppusRasterGraph, int u_pinSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDevice(unsigned short u_usScreenNr, _OutputDevice u_eOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputRepeatsInCircumference(unsigned short u_usScreenNr, unsigned int u_uiRepeatsInCircum) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputRepeatsInCircumference(unsigned short u_usScreenNr, unsigned int* u_puiRepeatsInCircum) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputCircumference(unsigned short u_usScreenNr, double u_dbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputCircumference(unsigned short u_usScreenNr, double* u_pdbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputRepeatWidth(unsigned short u_usScreenNr, double u_dbRepeatWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputRepeatWidth(unsigned short u_usScreenNr, double* u_pdbRepeatWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputRepeatHeight(unsigned short u_usScreenNr, double u_dbRepeatHeight) = 0;
    // Slot 70.
    virtual HRESULT STDMETHODCALLTYPE GetOutputRepeatHeight(unsigned short u_usScreenNr, double* u_pdbRepeatHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputDrop(unsigned short u_usScreenNr, double u_dbOutputDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputDrop(unsigned short u_usScreenNr, double* u_pdbOutputDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputPulseLength(unsigned short u_usScreenNr, double u_dbOutputPulseLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputPulseLength(unsigned short u_usScreenNr, double* u_pdbOutputPulseLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputVRes(unsigned short u_usScreenNr, double u_dbVRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputVRes(unsigned short u_usScreenNr, double* u_pdbVRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputHRes(unsigned short u_usScreenNr, double u_dbHRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputHRes(unsigned short u_usScreenNr, double* u_pdbHRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputWidth(unsigned short u_usScreenNr, double u_dbWidth) = 0;
    // Slot 80.
    virtual HRESULT STDMETHODCALLTYPE GetOutputWidth(unsigned short u_usScreenNr, double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputHeight(unsigned short u_usScreenNr, double u_dbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputHeight(unsigned short u_usScreenNr, double* u_pdbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputStart(unsigned short u_usScreenNr, double u_dbStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputStart(unsigned short u_usScreenNr, double* u_pdbStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputSpeed(unsigned short u_usScreenNr, double u_dbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputSpeed(unsigned short u_usScreenNr, double* u_pdbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputPower(unsigned short u_usScreenNr, double u_dbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputPower(unsigned short u_usScreenNr, double* u_pdbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputFocus(unsigned short u_usScreenNr, double u_dbFocus) = 0;
    // Slot 90.
    virtual HRESULT STDMETHODCALLTYPE GetOutputFocus(unsigned short u_usScreenNr, double* u_pdbFocus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEngraverOutputMode(unsigned short u_usScreenNr, _EngraverMode u_OutputMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEngraverOutputMode(unsigned short u_usScreenNr, _EngraverMode* u_pOutputMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPlotterOutputMode(unsigned short u_usScreenNr, _PlotterMode u_OutputMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlotterOutputMode(unsigned short u_usScreenNr, _PlotterMode* u_pOutputMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputTime(unsigned short u_usScreenNr, unsigned int u_uiOutputTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputTime(unsigned short u_usScreenNr, unsigned int* u_puiOutputTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputStartPositionX(unsigned short u_usScreenNr, double u_dbStartPosX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputStartPositionX(unsigned short u_usScreenNr, double* u_pdbStartPosX) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputStartPositionY(unsigned short u_usScreenNr, double u_dbStartPosY) = 0;
    // Slot 100.
    virtual HRESULT STDMETHODCALLTYPE GetOutputStartPositionY(unsigned short u_usScreenNr, double* u_pdbStartPosY) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePicture() = 0;
    // The answer is in the out flag: S_OK says only that the query worked, not that the model is
    // deleted. The number is a model number, and the -1 convention covers just screens and
    // colourways.
    virtual HRESULT STDMETHODCALLTYPE IsModelDeleted(unsigned short u_usModelNr, char* u_pboYesNo) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsModelSelected(unsigned short u_usModelNr, char* u_pboYesNo) = 0;
    // The elements are four bytes wide here and one byte in GetOverviewScreen, so element 100 lies
    // 400 bytes into this buffer and 100 bytes into the other.
    virtual HRESULT STDMETHODCALLTYPE GetOverviewTRC(unsigned int* u_puiSize, unsigned int** ppOverview) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOverviewScreen(unsigned short u_usScreenNr, unsigned int* u_puiSize, unsigned char** ppOverview) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOpenArea(unsigned short u_usScreenNr, double* u_pdbOpenArea) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOpenArea(unsigned short u_usScreenNr, double u_pdbOpenArea) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevice(unsigned short u_usScreenNr, _OutputDevice* u_pOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPixmapType(unsigned short u_usScreenNr, _EPixmapType* u_pePixmapType) = 0;
    // Slot 110.
    virtual HRESULT STDMETHODCALLTYPE GetModelType(unsigned short u_usModelNr, _EModelType* u_peModelType) = 0;
    // A block is given by its start and extent, not by two corners: pixels (10, 20) to (59, 79)
    // take a width of 50 and a height of 60.
    virtual HRESULT STDMETHODCALLTYPE GetRenderedBlockAsTRC(int u_inStartX, int u_inStartY, int u_inWidth, int u_inHeight, unsigned int* u_puiSize, unsigned int** ppOverview) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenType(unsigned short u_usScreenNr, _ScreenType* u_peScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMesh(unsigned short u_usScreenNr, unsigned int* u_puiMesh) = 0;
    // Type and mesh are set together but read apart, so changing the mesh alone means passing the
    // result of GetScreenType back in.
    virtual HRESULT STDMETHODCALLTYPE SetScreen(unsigned short u_usScreenNr, _ScreenType u_eScreenType, unsigned int u_uiMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenName(unsigned short u_usScreenNr, BSTR* u_pbstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenName(unsigned short u_usScreenNr, BSTR u_bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProjectID(GUID* u_pguidID) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProjectID(GUID u_guidID) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPatternOpacity(unsigned short u_usOpacity, char u_boUpdate) = 0;
    // Slot 120.
    virtual HRESULT STDMETHODCALLTYPE ReadLineBuffer(unsigned int u_uiLineNr, void* u_pvLineBuffer, unsigned int* u_puiLineLength, char u_boForceUncompress, unsigned short u_usScreenNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLineLengths(unsigned int u_uiFirstLine, unsigned int u_uiNrOfLines, unsigned int* u_puiLineLengths, char u_boForceUncompress, unsigned short u_usScreenNr) = 0;
};
// A change to the method list above calls for a new id, since COM treats a published interface as
// fixed.
DEFINE_INTERFACE_IID(IPatternProxy, IIDTEXT_IPatternProxy)
