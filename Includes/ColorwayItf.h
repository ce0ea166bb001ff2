// The colourway side of a design (ColorwayUnit):
//   IBaseColor       one base colour: CIE XYZ, its colour key and property, and its monitor RGB,
//                    TRC and HSV forms;
//   IColorwayHeader  one colourway as a whole: its print sequence, blotch, name, description,
//                    status, property bits, kitchen and lock;
//   IColorwayColor   the colours of that colourway, addressed by colour index (the blotch colour
//                    is the last one).
// Colour words: the RGB word holds red in bits 0-7, green 8-15, blue 16-23; the TRC word red in
// bits 16-23, green 8-15, blue 0-7. Declarations only, with the two classes' CLSIDs.
//
// Threads: called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/OmbraItf.h"
#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IPattern;
struct IColorInfo;

DEFINE_GUID_TEXT(CLSID_BaseColor, "23665D78-5627-418B-B7B8-245E9A715753");
DEFINE_GUID_TEXT(CLSID_ColorwayHeader, "9D123BAF-2960-4FF8-B7EB-E8BE512978B5");

struct IBaseColor : public IUnknown {
    // Slot 3: the colour's CIE XYZ values.
    virtual HRESULT STDMETHODCALLTYPE GetXYZ(float* u_pdbX, float* u_pdbY, float* u_pdbZ) = 0;
    // Slot 4: hue in degrees, saturation and value on 0-1, from the monitor RGB.
    virtual HRESULT STDMETHODCALLTYPE GetHSV(float* u_pdbH, float* u_pdbS, float* u_pdbV) = 0;
    // Slot 5: sets the colour from hue, saturation and value through its RGB word.
    virtual HRESULT STDMETHODCALLTYPE SetHSV(float u_dbH, float u_dbS, float u_dbV) = 0;
    // Slot 6: stores the three values as given.
    virtual HRESULT STDMETHODCALLTYPE SetXYZ(float u_flX, float u_flY, float u_flZ) = 0;
    // Slot 7: takes the other's property, colour key and XYZ (not its flags or spectrum).
    virtual HRESULT STDMETHODCALLTYPE CopyFrom(IBaseColor* u_pIBaseColor) = 0;
    // Slots 8, 9: the property.
    virtual HRESULT STDMETHODCALLTYPE SetProperty(_EBaseColorProperties u_eProperty) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperty(_EBaseColorProperties* u_peProperty) = 0;
    // Slots 10, 11: the colour key (name and book), copied both ways.
    virtual HRESULT STDMETHODCALLTYPE SetColorKey(_ColorKey u_ColorKey) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorKey(_ColorKey* u_pColorkey) = 0;
    // Slots 12-15: the monitor colour as an RGB or a TRC word.
    virtual HRESULT STDMETHODCALLTYPE SetRGBColor(ULONG u_ulRGBColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTrcColor(uint32_t u_trcColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRGBColor(ULONG* u_pulRGB) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrcColor(uint32_t* u_ptrcColor) = 0;
    // Slot 16: whether the colour was loaded from the pattern's own file.
    virtual HRESULT STDMETHODCALLTYPE SetOpenFlag(char u_boOpenFlag) = 0;
    // Slot 17: the deleted flag.
    virtual HRESULT STDMETHODCALLTYPE GetDeletedColorFlag(char* u_pboDeletedColor) = 0;
};
DEFINE_INTERFACE_IID(IBaseColor, IIDTEXT_IBaseColor)

struct IColorwayHeader : public IUnknown {
    // Slot 3: copies this colourway into a fresh one.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IColorwayHeader* u_pIColorwayHeader) = 0;
    // Slot 4: a new colourway numbered one above this one, holding a copy of it.
    virtual HRESULT STDMETHODCALLTYPE Clone(IColorwayHeader** u_ppIColorwayHeader, IPattern* u_pIPattern,
                                            IColorInfo* u_pIColorInfo) = 0;
    // Slot 5: appends a screen colour, a copy of the given one.
    virtual HRESULT STDMETHODCALLTYPE AddScreen(IBaseColor* u_pIBaseColor) = 0;
    // Slot 6: removes a colour.
    virtual HRESULT STDMETHODCALLTYPE RemoveScreen(USHORT u_usScreenNr) = 0;
    // Slot 7: moves a colour in the print sequence.
    virtual HRESULT STDMETHODCALLTYPE ChangeSequence(USHORT u_usOldPos, USHORT u_usNewPos, char u_boUpdate) = 0;
    // Slots 8, 9: the print sequence of a package (colour index per position) and its inverse
    // (position per colour index), in task-allocator memory that the caller frees.
    virtual HRESULT STDMETHODCALLTYPE GetSequence(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                                  USHORT** u_ppusSequence, char u_boBlotch) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSequenceInverse(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                                         USHORT** u_ppusSequence, char u_boBlotch) = 0;
    // Slots 10, 11: sets the sequence, or its inverse.
    virtual HRESULT STDMETHODCALLTYPE SetSequence(USHORT u_usNrOfScreens, USHORT* u_pusSequence) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSequenceInverse(USHORT u_usNrOfScreens, USHORT* u_pusSequence) = 0;
    // Slot 12: stores the colour count (no record is made or removed).
    virtual HRESULT STDMETHODCALLTYPE SetNumberOfScreens(USHORT u_usNrOfScreens) = 0;
    // Slots 13, 14: the blotch flag.
    virtual HRESULT STDMETHODCALLTYPE GetBlotch(char* u_pboBlotch) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBlotch(char u_boBlotch, char u_boUpdate) = 0;
    // Slots 15, 16: the offset to the next colourway.
    virtual HRESULT STDMETHODCALLTYPE GetOffsetToNextColorway(ULONGLONG* u_pui64Offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOffsetToNextColorway(ULONGLONG u_ui64Offset) = 0;
    // Slots 17-20: the name and the description.
    virtual HRESULT STDMETHODCALLTYPE SetName(BSTR u_bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* u_pbstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(BSTR u_bstrDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* u_pbstrDescription) = 0;
    // Slots 21, 22: the property bits.
    virtual HRESULT STDMETHODCALLTYPE SetProperty(_EColorwayProperty u_eProperty, char u_boSendEvent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperty(_EColorwayProperty* u_peProperty) = 0;
    // Slots 23, 24: the calculation property.
    virtual HRESULT STDMETHODCALLTYPE SetCalculationProperty(int u_inCalculationProperty) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCalculationProperty(int* u_pinCalculationProperty) = 0;
    // Slots 25, 26: clears property bits; tests them.
    virtual HRESULT STDMETHODCALLTYPE ResetProperty(_EColorwayProperty u_eProperty, char u_boSendEvent) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckProperty(char* u_pboCheck, _EColorwayProperty u_eProperty) = 0;
    // Slots 27, 28: the status.
    virtual HRESULT STDMETHODCALLTYPE SetStatus(_EColorwayStatus u_eStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(_EColorwayStatus* u_peStatus) = 0;
    // Slots 29, 30: the kitchen strings.
    virtual HRESULT STDMETHODCALLTYPE SetKitchen(_KitchenKey u_structKitchen) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetKitchen(_KitchenKey* u_pstructKitchen) = 0;
    // Slot 31: lets go of the pattern and the colour info.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    // Slots 32, 33: the final-destroy faces.
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    // Slots 34, 35: the colourway number.
    virtual HRESULT STDMETHODCALLTYPE SetColorwayNr(USHORT u_usColorwayNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorwayNr(USHORT* u_pusColorwayNr) = 0;
    // Slot 36: the number of screens (with the blotch when its flag is set) and the flag.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT* u_pusNrOfScreens, char* u_pboBlotch) = 0;
    // Slots 37, 38: the lock.
    virtual HRESULT STDMETHODCALLTYPE SetLockColorway(char u_boLocked) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLockColorway(char* u_pboLocked) = 0;
};
DEFINE_INTERFACE_IID(IColorwayHeader, IIDTEXT_IColorwayHeader)

struct IColorwayColor : public IUnknown {
    // Slots 3-6: the colour's base colour: itself (shared), replaced, copied from, copied to.
    virtual HRESULT STDMETHODCALLTYPE GetColor(USHORT u_usScreenNr, IBaseColor** u_ppIBaseColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyColorFrom(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyColorTo(USHORT u_usScreenNr, IBaseColor** u_ppIBaseColor) = 0;
    // Slots 7, 8: the colour record's sequence number.
    virtual HRESULT STDMETHODCALLTYPE GetSequenceNr(USHORT u_usScreenNr, USHORT* u_pusSequenceNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSequenceNr(USHORT u_usScreenNr, USHORT u_usSequenceNr) = 0;
    // Slot 9: the base colour's XYZ.
    virtual HRESULT STDMETHODCALLTYPE GetXYZColor(USHORT u_usScreenNr, float* u_pflX, float* u_pflY, float* u_pflZ) = 0;
    // Slots 10, 11: the base colour's colour key.
    virtual HRESULT STDMETHODCALLTYPE GetColorKey(USHORT u_usScreenNr, _ColorKey* u_pColorKey) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColorKey(USHORT u_usScreenNr, _ColorKey u_ColorKey) = 0;
    // Slots 12-15: the colour's picture list (one entry per package).
    virtual HRESULT STDMETHODCALLTYPE AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenProperties(USHORT u_usScreenNr, USHORT* u_pusNrOfPackages,
                                                          _UIModelProperties** u_ppstructUIPictureProp) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenProperties(USHORT u_usScreenNr, USHORT u_usNrOfPackages,
                                                          _UIModelProperties* u_pstructUIPictureProp) = 0;
    // Slots 16-19: visibility and selection of the colour in one package.
    virtual HRESULT STDMETHODCALLTYPE SetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                               _ESelectStatus u_eToggleStatus, char u_boUpdate,
                                                               char* u_pboFound) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                               _ESelectStatus* u_peToggleStatus, char* u_pboFound) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                                 _ESelectStatus u_eSelectedStatus, char* u_pboFound) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                                 _ESelectStatus* u_peSelectedStatus,
                                                                 char* u_pboFound) = 0;
    // Slot 20: the first entry of the old package takes the new number.
    virtual HRESULT STDMETHODCALLTYPE ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr,
                                                       USHORT u_usNewPackageNr) = 0;
};
DEFINE_INTERFACE_IID(IColorwayColor, IIDTEXT_IColorwayColor)
