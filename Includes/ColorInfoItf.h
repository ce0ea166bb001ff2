// IColorInfo, the colour info of a design (ColorInfoUnit, class ColorInfo): the screens, masks,
// colourways and pictures of a design and its colour-info mode. It owns the screen info header,
// the mask info header and one colourway header per colourway, and hands them out with a
// reference. Every method returns S_OK, or E_FAIL with the object's ITDError record.
// Declarations only.
//
// Threads: apartment-threaded; called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/OmbraItf.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

// Callers hold one object that answers for a whole design, and reach the details through the
// header objects it hands out. Colourways, screens, masks and packages are addressed by number, so
// a call that adds, removes or moves one can change what a number kept from earlier stands for.
// Results come back through out pointers, while the HRESULT says only whether the call worked. The
// types below are named but not defined, since pointers to them are all the interface needs.
struct IPattern;
struct IScreenInfoHeader;
struct IMaskInfoHeader;
struct IColorwayHeader;
struct IBaseColor;

// This id names the class to create; the interface id at the end of the header names the interface
// asked of the object. The two are not interchangeable.
DEFINE_GUID_TEXT(CLSID_ColorInfo, "46A1C66A-C37A-427C-BBAC-37B8E349C5F6");

// Error numbers of the colour info.
constexpr int COLORINFO_E_NOCOLORWAY = 4283;  // the number names no colourway

// Calls go through the vtable by position, so the order and signature of these methods are part of
// the binary contract. IUnknown takes slots 0-2, so the first method here is slot 3 and the
// fourteenth, GetNumberOfColorways, is slot 3 + 13 = 16. A method inserted in the middle would
// shift all later ones for callers already built.
struct IColorInfo : public IUnknown {
    // Slot 3: the screen info header with a reference (null while there is none).
    virtual HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader) = 0;
    // Slot 4: colourway u_usColorwayNr with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetColorwayHeader(USHORT u_usColorwayNr, IColorwayHeader** u_ppIColorwayHeader) = 0;
    // Slot 5: by COM rules the caller keeps its own reference to the header passed in; an
    // implementation that stores the pointer takes one of its own.
    virtual HRESULT STDMETHODCALLTYPE SetColorwayHeader(USHORT u_usColorwayNr, IColorwayHeader* u_pIColorwayHeader) = 0;
    // Slot 6: the current colourway.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentColorway(USHORT* u_pusCurrentColorway) = 0;
    // Slot 7: goes from a name to the number that the other methods take. The string stays the
    // caller's to free.
    virtual HRESULT STDMETHODCALLTYPE GetColorwayNumber(BSTR u_bstrName, USHORT* u_pusColorwayNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentColorway(USHORT u_usCurrentColorway, char u_boUpdate) = 0;
    // Slot 9: the position is a signed int, while the screen and package numbers are unsigned
    // 16-bit values.
    virtual HRESULT STDMETHODCALLTYPE AddScreen(_EHalftoneMode u_eHalftoneMode, IBaseColor* u_pIBaseColor,
                                                unsigned int u_uiFillColor, USHORT u_usPackageNr, char u_boIntoColorInfo,
                                                USHORT u_usScreenNr, int u_inPosition, char u_boImageModel,
                                                char u_boBackground) = 0;
    // Slot 10: the first nine parameters match slot 9 in type and order; the compress mode is
    // added as the last.
    virtual HRESULT STDMETHODCALLTYPE AddScreenAndForceCompressMode(_EHalftoneMode u_eHalftoneMode,
                                                                    IBaseColor* u_pIBaseColor,
                                                                    unsigned int u_uiFillColor, USHORT u_usPackageNr,
                                                                    char u_boIntoColorInfo, USHORT u_usScreenNr,
                                                                    int u_inPosition, char u_boImageModel,
                                                                    char u_boBackground,
                                                                    _ECompressMode u_eCompressMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScreen(USHORT u_usPackageNr, USHORT u_usScreenNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyScreen(USHORT u_usScreenNr, USHORT u_usPrintPosition) = 0;
    // Slot 13: the package number is a signed short here but a USHORT elsewhere in this interface,
    // so 40000 would arrive as -25536.
    virtual HRESULT STDMETHODCALLTYPE AddMask(char u_boImageModel, _EModelType u_eMaskType, unsigned int u_uiFillColor,
                                              short u_shPackageNrForAlphaMask) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveMask(USHORT u_usMaskNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAlphaMaskButNotModel(USHORT u_usMaskNr) = 0;
    // Slot 16: the number of colourways.
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfColorways(USHORT* u_pusNrOfColorways) = 0;
    // Slot 17: counts for one package, whereas the colourway and mask counts take no package
    // number.
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfScreens(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfMasks(USHORT* u_pusNrOfMasks) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNumberOfMasks(USHORT u_usNrOfMasks) = 0;
    // Slot 20: the target must already exist; slot 21 instead returns an object through its out
    // pointer.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IColorInfo* u_pIColorInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IColorInfo** u_ppIColorInfo, IPattern* u_pIPattern) = 0;
    // Slot 22: does not replace Release; each caller still gives back the references it holds.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    // Slot 23: the result is a plain int, which COM passes between apartments as a number, without
    // a proxy; slot 24 returns an interface pointer.
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    // Slot 25: the mask info header with a reference (null while there is none).
    virtual HRESULT STDMETHODCALLTYPE GetMaskInfoHeader(IMaskInfoHeader** u_ppIMaskInfoHeader) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNumberOfColorways(USHORT u_usNrOfColorways) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNumberOfScreens(USHORT u_usNrOfScreens) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddColorway(BSTR u_bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE DuplicateColorway(USHORT u_usColorwayNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveColorway(USHORT u_usColorwayNr) = 0;
    // Slot 32: the answer is in the out flag. A colour that differs is no failure, so S_OK alone
    // does not mean "same".
    virtual HRESULT STDMETHODCALLTYPE IsSameBaseColor(USHORT u_usScreenNr, unsigned int u_uiRGBColor, char* u_pboIsSame) = 0;
    // Slot 33: the colour info mode (a bit set of _EColorInfoMode).
    virtual HRESULT STDMETHODCALLTYPE GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode) = 0;
    // Slot 34: the value may join several mode bits, so test single bits rather than compare the
    // whole value with one enumerator.
    virtual HRESULT STDMETHODCALLTYPE SetColorInfoMode(_EColorInfoMode u_eColorInfoMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChangeSequence(USHORT u_usOldPos, USHORT u_usNewPos, char u_boUpdate) = 0;
    // Slot 36: names the colourway explicitly, which slot 28 does not. Both numbers are USHORT, so
    // the compiler does not notice when they are swapped.
    virtual HRESULT STDMETHODCALLTYPE SetColorForColorwayNr(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor,
                                                            USHORT u_usColorwayNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPictureProperties(_UIModelProperties u_structUIPictureProp) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePicture(USHORT u_usPackageNr, char u_boAndPackage) = 0;
    // Slot 39: the count and the array address come back separately and belong together; the count
    // bounds every read of the array.
    virtual HRESULT STDMETHODCALLTYPE GetPictureProperties(USHORT* u_pusNrOfPackages,
                                                           /* [opaque] */ _UIModelProperties** u_ppstructUIPictureProp) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPictureProperties(USHORT u_usNrOfPackages,
                                                           /* [opaque] */ _UIModelProperties* u_pstructUIPictureProp) = 0;
    // Slot 41: the found flag is reported apart from the HRESULT, so read both.
    virtual HRESULT STDMETHODCALLTYPE SetToggleStatusForPicture(USHORT u_usPackageNr, _ESelectStatus u_eToggleStatus,
                                                                char u_boUpdate, char* u_pboFound) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetToggleStatusForPicture(USHORT u_usPackageNr, _ESelectStatus* u_peToggleStatus,
                                                                char* u_pboFound) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelectedStatusForPicture(USHORT u_usPackageNr, _ESelectStatus u_eSelectedStatus,
                                                                  char u_boUpdate, char* u_pboFound) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelectedStatusForPicture(USHORT u_usPackageNr,
                                                                  _ESelectStatus* u_peSelectedStatus,
                                                                  char* u_pboFound) = 0;
    // Slot 45: one count serves both arrays; the entries at the same index form one colourway and
    // screen pair.
    virtual HRESULT STDMETHODCALLTYPE GetDeletedColors(USHORT* u_pusNrOfColors, USHORT** u_ppusColorwayNrs,
                                                       USHORT** u_ppusScreenNrs) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEngravingMode(char boEngraving) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEngravingMode(char* pboEngraving) = 0;
    // Slot 48: has the same parameter types as ChangeSequence in slot 35, so the compiler cannot
    // catch one called for the other.
    virtual HRESULT STDMETHODCALLTYPE ChangeColorwaySequence(USHORT u_usOldPos, USHORT u_usNewPos, char u_boUpdate) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImportColorwayFromPattern(IPattern* u_pIPattern,
                                                                BSTR u_bstrColorwayName) = 0;
};
// A COM interface id stands for one fixed set of slots and signatures. Changing them calls for a
// new id, or old callers would get this interface and call the wrong slots.
DEFINE_INTERFACE_IID(IColorInfo, IIDTEXT_IColorInfo)
