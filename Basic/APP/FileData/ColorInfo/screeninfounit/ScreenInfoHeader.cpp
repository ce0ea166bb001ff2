// The screen info header's life cycle and its record.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfoHeader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/HeaderGuard.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/InfoHeaderLink.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraGlobals.h"

using screeninfo_detail::Raise;

// Builds, tears down, measures, saves and loads a list of screens kept as one tagged record with
// the screen records behind it. OwnFinalConstruct makes the empty slots and Create links the
// pattern and colour info; a load comes after both, since it hands the pattern to each screen it
// makes. The kLengthFlag bit of the main ID picks the record form in GetSavedBytes, SaveAsTagObj
// and LoadAsTagObj alike, so these three must change together. Destroy unlinks the header and
// destroys the screens' sets but keeps the screens in their slots; DeleteScreens and the
// destructor empty them.
CScreenInfoHeader::CScreenInfoHeader() : CTagFileObject(kMainID, 0, kVersion) {}

CScreenInfoHeader::~CScreenInfoHeader()
{
    Destroy();
    // Destroy keeps the screens, and it stops early when an observer refuses the event, so
    // whatever is still held is let go from here on.
    for (auto& screen : m_screens)
        screen.reset();
    DeleteOverlays();
    m_pPattern.Release();
    m_pColorInfo.Release();
}

HRESULT CScreenInfoHeader::OwnFinalConstruct()
{
    try {
        m_screens.resize(kSlots);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// ---- creation and teardown ---------------------------------------------------------------------

HRESULT CScreenInfoHeader::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    return Guarded<kRM>(__LINE__, [&] {
        screeninfo_detail::LinkInfoHeader(*this, u_pbyCreateInfo, uiBytes, m_pPattern, m_pColorInfo,
                                          "ScreenInfo");
    });
}

HRESULT CScreenInfoHeader::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int)
{
    InformedActionScope busy(*this);
    if (u_eReason != ObserverEvent_Destroy)
        return S_OK;
    // Both releases run before their results are joined; an && over the calls themselves would
    // skip the colour info whenever the pattern's release failed.
    const bool patternDone = ReleaseObservedByID(u_ulInfoSource, m_pPattern, true, nullptr);
    const bool colorInfoDone = ReleaseObservedByID(u_ulInfoSource, m_pColorInfo, true, nullptr);
    return patternDone && colorInfoDone ? S_OK : E_FAIL;
}

HRESULT CScreenInfoHeader::Destroy()
{
    return Guarded<kRM>(__LINE__, [&] {
        // A refused destroy event fails with the observer's record, so that the caller's
        // GetAllInfo has something to show.
        ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
        // Observation ends while the pointer still holds the object, and only then is it released.
        // A second Destroy finds both pointers null and passes over them.
        if (m_pPattern) {
            UnobserveObject(m_pPattern, true);
            m_pPattern.Release();
        }
        if (m_pColorInfo) {
            UnobserveObject(m_pColorInfo, true);
            m_pColorInfo.Release();
        }
        for (auto& screen : m_screens) {
            if (screen)
                screen->DestroySets();
        }
    });
}

HRESULT CScreenInfoHeader::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    return GetFinalDestroyImpl(u_ppIFinalDestroy);
}

HRESULT CScreenInfoHeader::GetFinalDestroyUnMshld(int*)
{
    return E_NOTIMPL;
}

void CScreenInfoHeader::DeleteScreens()
{
    for (auto& screen : m_screens) {
        if (!screen)
            continue;
        // The slot is emptied before DestroySets runs: if that throws, the screen is still deleted
        // on the way out and no slot points to it.
        std::unique_ptr<CScreenInfo> going = std::move(screen);
        going->DestroySets();
    }
    m_usNrOfScreens = 0;
}

void CScreenInfoHeader::DeleteOverlays() noexcept
{
    m_overlays.clear();
    m_usNrOfOverlays = 0;
}

// ---- the record --------------------------------------------------------------------------------

uint64_t CScreenInfoHeader::GetSavedBytes()
{
    const uint64_t bytes = (GetMainID() & kLengthFlag) != 0 ? kLongBytes : kOlderBytes;
    SetLength(bytes);
    return bytes;
}

uint64_t CScreenInfoHeader::GetDeepSavedBytes()
{
    // The header's own tag is not counted, but each screen's is: two screens of 100 and 120 deep
    // bytes behind a long body give 10 + 100 + 120 plus two tag lengths.
    uint64_t bytes = GetSavedBytes();
    for (USHORT i = 0; i < m_usNrOfScreens; ++i)
        bytes += ScreenOrRaise(i, __LINE__).GetDeepSavedBytes() + GetTagLength();
    return bytes;
}

void CScreenInfoHeader::UpdateMainID(int16_t on)
{
    CTagFileObject::UpdateMainID(on);
    for (USHORT i = 0; i < m_usNrOfScreens; ++i) {
        CScreenInfo& screen = ScreenOrRaise(i, __LINE__);
        if (on) {
            screen.UpdateMainID(kLengthFlag);
        } else {
            screen.UpdateMainID(0);
            screen.SetVersion(102);
        }
    }
}

void CScreenInfoHeader::SaveAsTagObj(CBinFileArchiver* archive)
{
    // The archive stands at the start of the body here, and the screens begin right behind it: a
    // body at 1000 gives 1010 in the long form and 1048 in the older one.
    m_ui64OffsetToFirstScreen = archive->GetPosition() + GetSavedBytes();
    archive->SaveValue(static_cast<uint16_t>(m_usNrOfScreens));
    if ((GetMainID() & kLengthFlag) != 0) {
        archive->SaveValue(static_cast<uint64_t>(m_ui64OffsetToFirstScreen));
    } else {
        // No overlay record is written behind the screens, so the new file names none: the
        // old file's overlay position would point into a layout this file does not have.
        archive->SaveValue(static_cast<uint16_t>(0));
        archive->SaveValue(static_cast<uint32_t>(m_ui64OffsetToFirstScreen));
        archive->SaveValue(static_cast<uint32_t>(0));
        for (int i = 0; i < 3; ++i)
            archive->SaveValue(static_cast<uint32_t>(0xFFFFFFFFu));
        for (int i = 0; i < 6; ++i)
            archive->SaveValue(static_cast<uint32_t>(0));
    }
    for (USHORT i = 0; i < m_usNrOfScreens; ++i) {
        CScreenInfo& screen = ScreenOrRaise(i, __LINE__);
        const bool last = i + 1 == m_usNrOfScreens;
        // Set before the save because the screen's own record carries it. The position is still
        // that of this screen's tag: at 1010, with 300 deep bytes and a tag length of, say, 8, the
        // next screen starts at 1318.
        screen.SetOffsetToNext(last ? 0 : archive->GetPosition() + screen.GetDeepSavedBytes() + GetTagLength());
        screen.SetScreenNr(i);
        screen.SaveTagObj(archive);
    }
}

void CScreenInfoHeader::LoadAsTagObj(CBinFileArchiver* archive)
{
    DeleteScreens();
    // Every load starts without overlays, so a second load never adds to the first one's.
    DeleteOverlays();
    uint16_t stored = 0;
    archive->LoadValue(stored);
    // Both stay 0 in the long form, which stores neither, and LoadOverlays then has nothing to
    // read.
    uint32_t overlayOffset = 0;
    uint16_t overlays = 0;
    if ((GetMainID() & kLengthFlag) != 0) {
        uint64_t first = 0;
        archive->LoadValue(first);
        m_ui64OffsetToFirstScreen = first;
    } else {
        uint32_t first = 0;
        archive->LoadValue(overlays);
        archive->LoadValue(first);
        archive->LoadValue(overlayOffset);
        if (GetVersion() >= 101) {
            uint32_t ignored[9];
            archive->LoadValueA(ignored, 9);
        }
        m_ui64OffsetToFirstScreen = first;
    }
    m_uiOffsetToOverlayTable = overlayOffset;
    // This has to follow the test for 101 above, which needs the version the record was stored
    // with.
    SetVersion(kVersion);
    // A stored count above the list's 64 screens is no list this header can hold; it is refused
    // before any screen is made, so the loader never writes past the slots.
    if (stored > kMaxScreens)
        Raise(SCREENINFO_E_TOOMANY, __LINE__);
    uint64_t position = m_ui64OffsetToFirstScreen;
    try {
        for (USHORT i = 0; i < stored; ++i) {
            m_screens[i] = std::make_unique<CScreenInfo>(m_pPattern, i, 256, 0);
            CScreenInfo& screen = *m_screens[i];
            try {
                // The screen takes over the header's length form before it reads its record.
                screen.UpdateMainID(static_cast<int16_t>(GetMainID() & kLengthFlag));
                screen.LoadTagObjFrom(archive, position);
            } catch (...) {
                // The half-read screen leaves its slot and was never counted. A COmbraException
                // from its teardown is deleted here, so the rethrow below passes on the error that
                // stopped the load.
                std::unique_ptr<CScreenInfo> failed = std::move(m_screens[i]);
                try {
                    failed->DestroySets();
                } catch (COmbraException* e) {
                    e->Delete();
                }
                throw;
            }
            if (i == 0)
                screen.MakeBackground();
            ++m_usNrOfScreens;
            position = screen.GetOffsetToNext();
            // A next position of 0 ends the chain early: with 5 stored and a 0 in the third
            // screen, three are kept and the difference is only logged.
            if (position == 0)
                break;
        }
        m_usNrOfOverlays = overlays;
        LoadOverlays(archive);
    } catch (...) {
        // Screens read before the failure stay in the header, so the cached answer must follow
        // them too.
        RecomputeProtected();
        throw;
    }
    if (m_usNrOfScreens != stored)
        DllLogMsg(0x1000, __FILE__, __LINE__, "Error: Projected colors differ from real number of screens !\n");
    // The cached answer follows the screens just read.
    RecomputeProtected();
}

void CScreenInfoHeader::LoadOverlays(CBinFileArchiver* archive)
{
    // Every overlay body of one load comes out of the same archive: their sum is bounded by its
    // length, so a long chain of overlays over one large record cannot allocate without end.
    uint64_t budget = archive->GetLength();
    uint64_t position = m_uiOffsetToOverlayTable;
    // The member counts overlays held, so it restarts at 0 and grows only once an overlay is read
    // whole; the number wanted lives on in this local.
    const USHORT count = m_usNrOfOverlays;
    m_usNrOfOverlays = 0;
    for (USHORT j = 0; j < count; ++j) {
        auto overlay = std::make_unique<COverlayTable>();
        overlay->UpdateMainID(static_cast<int16_t>(GetMainID() & kLengthFlag));
        overlay->SetBodyBudget(budget);
        overlay->LoadTagObjFrom(archive, position);
        // The cap keeps the unsigned budget from wrapping: with 300 left and a length of 400 it
        // becomes 0, not a huge number.
        budget -= std::min(budget, overlay->GetLength());
        position = overlay->GetOffsetToNext();
        m_overlays.push_back(std::move(overlay));
        ++m_usNrOfOverlays;
    }
}
