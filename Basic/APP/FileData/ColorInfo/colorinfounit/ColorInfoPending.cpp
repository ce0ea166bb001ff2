// The IColorInfo methods whose behaviour comes with the rest of the colour info: each answers
// E_NOTIMPL until then.
#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfo.h"

// Gives each of these interface methods a body so the class links, though none reads an argument
// or changes a member. The parameters are unnamed because nothing uses them. E_NOTIMPL is a
// failure HRESULT, so FAILED() is true for every call here and a caller must test the result
// before it relies on an effect or an output.
HRESULT CColorInfo::SetColorwayHeader(USHORT, IColorwayHeader*) { return E_NOTIMPL; }
HRESULT CColorInfo::GetColorwayNumber(BSTR, USHORT*) { return E_NOTIMPL; }
HRESULT CColorInfo::SetCurrentColorway(USHORT, char) { return E_NOTIMPL; }
// The base colour passed in is neither kept nor given another reference, so the caller's reference
// stays as it was and the screen count does not grow.
HRESULT CColorInfo::AddScreen(_EHalftoneMode, IBaseColor*, unsigned int, USHORT, char, USHORT, int, char, char)
{
    return E_NOTIMPL;
}
HRESULT CColorInfo::AddScreenAndForceCompressMode(_EHalftoneMode, IBaseColor*, unsigned int, USHORT, char, USHORT, int,
                                                  char, char, _ECompressMode)
{
    return E_NOTIMPL;
}
HRESULT CColorInfo::RemoveScreen(USHORT, USHORT) { return E_NOTIMPL; }
HRESULT CColorInfo::CopyScreen(USHORT, USHORT) { return E_NOTIMPL; }
HRESULT CColorInfo::AddMask(char, _EModelType, unsigned int, short) { return E_NOTIMPL; }
HRESULT CColorInfo::RemoveMask(USHORT) { return E_NOTIMPL; }
HRESULT CColorInfo::RemoveAlphaMaskButNotModel(USHORT) { return E_NOTIMPL; }
// The count is not written, not even as zero. A caller that starts with 0 still reads 0 after the
// failure, while an uninitialised variable stays uninitialised.
HRESULT CColorInfo::GetNumberOfScreens(USHORT, USHORT*) { return E_NOTIMPL; }
HRESULT CColorInfo::GetNumberOfMasks(USHORT*) { return E_NOTIMPL; }
HRESULT CColorInfo::SetNumberOfMasks(USHORT) { return E_NOTIMPL; }
HRESULT CColorInfo::CopyTo(IColorInfo*) { return E_NOTIMPL; }
// The output pointer is not set to null, so a caller must clear it beforehand if it may release it
// afterwards.
HRESULT CColorInfo::Clone(IColorInfo**, IPattern*) { return E_NOTIMPL; }
// No sub-object is released through this call.
HRESULT CColorInfo::Destroy() { return E_NOTIMPL; }
HRESULT CColorInfo::SetNumberOfColorways(USHORT) { return E_NOTIMPL; }
HRESULT CColorInfo::SetNumberOfScreens(USHORT) { return E_NOTIMPL; }
HRESULT CColorInfo::SetColor(USHORT, IBaseColor*) { return E_NOTIMPL; }
HRESULT CColorInfo::AddColorway(BSTR) { return E_NOTIMPL; }
HRESULT CColorInfo::DuplicateColorway(USHORT) { return E_NOTIMPL; }
HRESULT CColorInfo::RemoveColorway(USHORT) { return E_NOTIMPL; }
HRESULT CColorInfo::IsSameBaseColor(USHORT, unsigned int, char*) { return E_NOTIMPL; }
HRESULT CColorInfo::GetColorInfoMode(_EColorInfoMode*) { return E_NOTIMPL; }
HRESULT CColorInfo::SetColorInfoMode(_EColorInfoMode) { return E_NOTIMPL; }
HRESULT CColorInfo::ChangeSequence(USHORT, USHORT, char) { return E_NOTIMPL; }
HRESULT CColorInfo::SetColorForColorwayNr(USHORT, IBaseColor*, USHORT) { return E_NOTIMPL; }
HRESULT CColorInfo::AddPictureProperties(_UIModelProperties) { return E_NOTIMPL; }
HRESULT CColorInfo::RemovePicture(USHORT, char) { return E_NOTIMPL; }
// Neither the count nor the array pointer is set and nothing is allocated, so there is nothing for
// the caller to free.
HRESULT CColorInfo::GetPictureProperties(USHORT*, _UIModelProperties**) { return E_NOTIMPL; }
HRESULT CColorInfo::SetPictureProperties(USHORT, _UIModelProperties*) { return E_NOTIMPL; }
HRESULT CColorInfo::SetToggleStatusForPicture(USHORT, _ESelectStatus, char, char*) { return E_NOTIMPL; }
HRESULT CColorInfo::GetToggleStatusForPicture(USHORT, _ESelectStatus*, char*) { return E_NOTIMPL; }
HRESULT CColorInfo::SetSelectedStatusForPicture(USHORT, _ESelectStatus, char, char*) { return E_NOTIMPL; }
HRESULT CColorInfo::GetSelectedStatusForPicture(USHORT, _ESelectStatus*, char*) { return E_NOTIMPL; }
HRESULT CColorInfo::GetDeletedColors(USHORT*, USHORT**, USHORT**) { return E_NOTIMPL; }
HRESULT CColorInfo::SetEngravingMode(char) { return E_NOTIMPL; }
HRESULT CColorInfo::GetEngravingMode(char*) { return E_NOTIMPL; }
HRESULT CColorInfo::ChangeColorwaySequence(USHORT, USHORT, char) { return E_NOTIMPL; }
HRESULT CColorInfo::ImportColorwayFromPattern(IPattern*, BSTR) { return E_NOTIMPL; }
