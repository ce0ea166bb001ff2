// Copying the masks into another header, and cloning the header for another design. The
// destination is reached through its interfaces only, so it runs its own checks and sends its
// own events to its own pattern.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/MaskInfoHeader.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/InfoHeaderLink.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/MaskHeaderGuard.h"

using maskinfo_detail::Raise;

// Each mask is appended to the destination with AddMask and its properties are then set under the
// same number i, so the numbers agree only if the destination starts with no masks. The order of
// the calls matters, because some setters affect what others stored. A failure stops the copy and
// leaves the masks already added in place.
HRESULT CMaskInfoHeader::CopyTo(IMaskInfoHeader* u_pIMaskInfoHeader)
{
    return Guarded(__LINE__, [&] {
        if (!u_pIMaskInfoHeader)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        CComPtr<IMaskInfo> info;
        ThrowIfFailed(u_pIMaskInfoHeader->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&info)),
                      u_pIMaskInfoHeader);
        for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
            CMaskInfo& mask = MaskOrRaise(i, __LINE__);
            ThrowIfFailed(u_pIMaskInfoHeader->AddMask(static_cast<USHORT>(mask.ModelNr())), u_pIMaskInfoHeader);
            ThrowIfFailed(info->SetSequenceNr(i, mask.SequenceNr()), info);
            // The name goes before the package number, since setting a package other than -1
            // renames the mask to "P n".
            ThrowIfFailed(info->SetName(i, mask.Name(), 0), info);
            ThrowIfFailed(info->SetToggleStatusForMask(i, mask.ToggleStatus(), 0), info);
            ThrowIfFailed(info->SetSelectedStatusForMask(i, mask.SelectedStatus()), info);
            CMaskInfo::Overview overview = mask.GetOverview();
            ThrowIfFailed(info->SetMaskOverview(i, overview.data()), info);
            ThrowIfFailed(info->SetPackageNrForAlphaMask(i, mask.PackageNr()), info);
            ThrowIfFailed(info->SetSoftDistance(i, mask.SoftDistance()), info);
        }
        // This comes last because the destination checks the number against the masks it holds by
        // then.
        ThrowIfFailed(u_pIMaskInfoHeader->SetCurrentOrdinaryMask(static_cast<USHORT>(m_shCurrentOrdinaryMask)),
                      u_pIMaskInfoHeader);
    });
}

HRESULT CMaskInfoHeader::Clone(IMaskInfoHeader** u_ppIMaskHeader, IPattern* u_pIPattern, IColorInfo* u_pIColorInfo)
{
    // A null output pointer is answered outside Guarded, so no error record is made for it.
    if (!u_ppIMaskHeader)
        return E_POINTER;
    return Guarded(__LINE__, [&] {
        screeninfo_detail::CloneInfoHeader(u_ppIMaskHeader, CLSID_MaskInfoHeader, u_pIPattern, u_pIColorInfo,
                                           [this](IMaskInfoHeader* made) {
                                               // CopyTo reports failure as an HRESULT, so it is
                                               // turned into an exception here to stop the cloning.
                                               ThrowIfFailed(CopyTo(made), static_cast<IMaskInfoHeader*>(this));
                                           });
    });
}
