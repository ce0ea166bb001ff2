// Copying the screens into another header, and cloning the header for another design. The
// destination is reached through its interfaces only, so it runs its own checks and sends its
// own events to its own pattern.
#include <utility>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfoHeader.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/HeaderGuard.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/InfoHeaderLink.h"
#include "platform/com/TaskMem.h"

using screeninfo_detail::Raise;

namespace {

// A task-allocated flag array, freed at the end of the scope.
struct TaskArray {
    int size = 0;
    char* flags = nullptr;
    ~TaskArray() { CoTaskMemFree(flags); }
};

}  // namespace

void CScreenInfoHeader::CopyScreenInto(CScreenInfo& screen, USHORT destinationNr, USHORT packages,
                                       IScreenInfoHeader* header, IScreenInfo* info)
{
    const USHORT d = destinationNr;
    ThrowIfFailed(header->AddScreen(static_cast<_EHalftoneMode>(screen.GetNrOfShades()),
                                    screen.GetImageModelPosition(0)),
                  header);
    for (USHORT p = 1; p < packages; ++p) {
        const USHORT position = screen.GetImageModelPosition(p);
        if (position != CScreenInfo::kNoModel)
            ThrowIfFailed(info->AddScreenToPackage(d, p, position), info);
    }
    COmbraBSTR name;
    screen.GetName(&name);
    ThrowIfFailed(info->SetName(d, name), info);
    COmbraBSTR production;
    screen.GetProductionName(&production);
    ThrowIfFailed(info->SetProductionName(d, production), info);
    ThrowIfFailed(info->SelectForPrinting(d, screen.IsSelectedForPrinting() ? 1 : 0), info);
    // The interface's approval flag is the screen's negated: the flag is passed in that form,
    // so that the copy ends with the approval of the source and not its opposite.
    ThrowIfFailed(info->SetPPApproved(d, screen.GetPPApproved() ? 0 : 1), info);
    ThrowIfFailed(info->SetDevice(d, screen.GetDevice()), info);
    ThrowIfFailed(info->SetScreen(d, screen.GetScreenType(), screen.GetMesh()), info);
    ThrowIfFailed(info->SetWasRastered(d, screen.GetWasRastered() ? 1 : 0), info);
    double openArea = 0;
    screen.GetOpenArea(&openArea);
    ThrowIfFailed(info->SetOpenArea(d, openArea), info);
    {
        CComPtr<IBaseColor> color;
        screen.GetBaseColor(&color);
        ThrowIfFailed(info->SetBaseColor(d, color), info);
    }
    {
        TaskArray protect;
        TaskArray mark;
        screen.GetProtect(true, &protect.size, &protect.flags);
        screen.GetMark(true, &mark.size, &mark.flags);
        ThrowIfFailed(info->SetProtect(d, 1, protect.size, protect.flags), info);
        ThrowIfFailed(info->SetMark(d, 1, mark.size, mark.flags, 0), info);
    }
    using SourceSet = void (CScreenInfo::*)(IOutputParam**) const;
    using DestinationSet = HRESULT (STDMETHODCALLTYPE IScreenInfo::*)(USHORT, IOutputParam**);
    const std::pair<SourceSet, DestinationSet> sets[] = {{&CScreenInfo::GetEngraver, &IScreenInfo::GetEngraver},
                                                         {&CScreenInfo::GetExposer, &IScreenInfo::GetExposer},
                                                         {&CScreenInfo::GetPlotter, &IScreenInfo::GetPlotter}};
    for (const auto& [fromSource, fromDestination] : sets) {
        CComPtr<IOutputParam> from;
        (screen.*fromSource)(&from);
        CComPtr<IOutputParam> to;
        ThrowIfFailed((info->*fromDestination)(d, &to), info);
        if (from && to)
            ThrowIfFailed(from->CopyTo(to), from);
    }
    bool showProtect = false;
    bool showMark = false;
    screen.GetShowProtect(&showProtect);
    screen.GetShowMark(&showMark);
    ThrowIfFailed(info->SetShowProtect(d, showProtect ? 1 : 0), info);
    ThrowIfFailed(info->SetShowMark(d, showMark ? 1 : 0, 0), info);
}

HRESULT CScreenInfoHeader::CopyTo(IScreenInfoHeader* u_pIScreenInfoHeader)
{
    return Guarded<kRM>(__LINE__, [&] {
        if (!u_pIScreenInfoHeader)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        CComPtr<IScreenInfo> info;
        ThrowIfFailed(u_pIScreenInfoHeader->QueryInterface(IID_IScreenInfo, reinterpret_cast<void**>(&info)),
                      u_pIScreenInfoHeader);
        const USHORT packages = NrOfPackages();
        // The copies are appended: screen i of this header becomes screen held + i there, and
        // every value goes to that screen, not to the ones the destination held before.
        USHORT held = 0;
        ThrowIfFailed(u_pIScreenInfoHeader->GetNrOfScreens(0, &held), u_pIScreenInfoHeader);
        for (USHORT i = 0; i < m_usNrOfScreens; ++i)
            CopyScreenInto(ScreenOrRaise(i, __LINE__), static_cast<USHORT>(held + i), packages, u_pIScreenInfoHeader,
                           info);
    });
}

HRESULT CScreenInfoHeader::Clone(IScreenInfoHeader** u_ppIScreenInfoHeader, IPattern* u_pIPattern,
                                 IColorInfo* u_pIColorInfo)
{
    if (!u_ppIScreenInfoHeader)
        return E_POINTER;
    return Guarded<kRM>(__LINE__, [&] {
        screeninfo_detail::CloneInfoHeader(u_ppIScreenInfoHeader, CLSID_ScreenInfoHeader, u_pIPattern, u_pIColorInfo,
                                           [this](IScreenInfoHeader* made) {
                                               ThrowIfFailed(CopyTo(made), static_cast<IScreenInfoHeader*>(this));
                                           });
    });
}
