// The header's packages: adding, removing, numbering, naming and ordering them, the undo lists,
// and the two clones of the structure.
#include "Basic/APP/FileData/model/ModelContainerHeader.h"
#include "Basic/APP/FileData/model/ModelContainerHeaderSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/RawDataItf.h"
#include "Includes/RepeaterItf.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/TaskMem.h"
#include "platform/utilities/ErrorCodes.h"


namespace {

// Marks an undo step without a stored model count. RemoveImageModelContainer pads the list with
// it, and GetUndoModelBegin returns it for steps outside the list.
constexpr uint16_t kEmptyModelCount = 0x8000;

}  // namespace

// ---- adding ------------------------------------------------------------------------------------

HRESULT CImageModelContainerHeader::AddImageModelContainer(BSTR u_bstrPAckageName, BSTR u_bstrPictureName,
                                                           unsigned int u_uiShapeOffsetX, unsigned int u_uiShapeOffsetY,
                                                           unsigned int u_uiShapeWidth, unsigned int u_uiShapeHeight,
                                                           unsigned int u_uiFillColorForMask)
{
    // The picture form: with screen false, AddPackage does not read the halftone mode, the color
    // or the screen number, so neutral values are passed.
    return AddPackage(u_bstrPAckageName, u_uiShapeOffsetX, u_uiShapeOffsetY, u_uiShapeWidth, u_uiShapeHeight, false,
                      u_bstrPictureName, HalftoneMode_0, nullptr, 0, 0, u_uiFillColorForMask);
}

HRESULT CImageModelContainerHeader::AddImageModelContainerWithOneScreen(
    BSTR u_bstrPAckageName, unsigned int u_uiShapeOffsetX, unsigned int u_uiShapeOffsetY, unsigned int u_uiShapeWidth,
    unsigned int u_uiShapeHeight, _EHalftoneMode u_eHalftoneMode, IBaseColor* u_pIBaseColor, char u_boIntoColorInfo,
    USHORT u_usScreenNr, unsigned int u_uiFillColorForMask)
{
    // The screen form: AddPackage makes no picture here, so the picture name is null.
    return AddPackage(u_bstrPAckageName, u_uiShapeOffsetX, u_uiShapeOffsetY, u_uiShapeWidth, u_uiShapeHeight, true,
                      nullptr, u_eHalftoneMode, u_pIBaseColor, u_boIntoColorInfo, u_usScreenNr, u_uiFillColorForMask);
}

// Works in two stages. First come the steps that can be refused without a trace: the limit, the
// name, and making and filling the container. Then the undo lists, the container list, the count
// and the table change, and the pattern and color info are told. A new step that can fail belongs
// in the first stage where possible.
HRESULT CImageModelContainerHeader::AddPackage(BSTR packageName, unsigned x, unsigned y, unsigned width,
                                               unsigned height, bool screen, BSTR pictureName, _EHalftoneMode mode,
                                               IBaseColor* color, char intoColorInfo, USHORT screenNr,
                                               unsigned maskFill)
{
    return Guarded(__LINE__, [&] {
        // Checked before the table is indexed with the count. The two public forms report the same
        // limit with different error codes.
        if (m_usNrOfPackages >= kMaxAddedPackages) {
            headersupport::Raise(screen ? kHeaderErrorRange : kHeaderErrorTableFull, __LINE__);
        }
        // The name is checked before anything changes, so that a refused name leaves no package.
        CComBSTR name(packageName);
        if (m_pPattern) {
            // CheckPackageName gets the address of the string and so can replace it. The string is
            // detached for the call and attached again on both ways out, so that it has one owner
            // throughout. The -1 stands for a package that has no number yet.
            BSTR checked = name.Detach();
            try {
                CheckPackageName(m_pPattern, &checked, -1);
            } catch (...) {
                name.Attach(checked);
                throw;
            }
            name.Attach(checked);
        }
        // The new number is the old count: with packages 0 to 2 present the new one is 3, which is
        // also its slot in m_vContainers.
        const uint16_t p = m_usNrOfPackages;
        // A copy, so the table entry stays as it is until the container exists.
        PackageEntry shape = m_vTable[p];
        // Width and height both 0 mean the whole design, and a single 0 gives an empty shape. On a
        // 4000 x 3000 design, 0 x 0 becomes 4000 x 3000 and 200 x 0 becomes 0 x 0.
        const bool whole = width == 0 && height == 0;
        const bool half = !whole && (width == 0 || height == 0);
        shape.shapeX = whole ? 0 : x;
        shape.shapeY = whole ? 0 : y;
        shape.shapeWidth = whole ? m_uiDesignWidth : (half ? 0 : width);
        shape.shapeHeight = whole ? m_uiDesignHeight : (half ? 0 : height);
        // A package made for a screen caches its shape's width, one with a picture the design
        // width.
        const uint32_t cache = screen ? shape.shapeWidth : m_uiDesignWidth;
        // The new package is made and filled before the count, the table and the undo lists change.
        CComPtr<IImageModelContainer> c = MakeContainer(CreationInfo(cache, shape, 2, p));
        try {
            if (!screen) {
                ThrowIfFailed(c->AddPicture(0xFFFFFF, CompressMode_Default), c);
                ThrowIfFailed(c->SetPictureName(pictureName), c);
            }
        } catch (...) {
            try {
                // The container is in no list yet, so it has to be ended here. An error from
                // ending it is dropped, and the caller gets the one that caused the failure.
                EndContainer(c);
            } catch (COmbraException* e) {
                e->Delete();
            }
            throw;
        }
        // A new step discards the steps that could have been redone: five entries with an index of
        // 3 are cut to three, the new one becomes the fourth and the index 4. The minimum keeps
        // resize from lengthening a shorter list.
        m_vPackageUndo.resize(std::min<size_t>(m_vPackageUndo.size(), m_uiUndoIndex));
        m_vModelCount.resize(std::min<size_t>(m_vModelCount.size(), m_uiUndoIndex));
        m_vPackageUndo.push_back(p);
        ++m_uiUndoIndex;
        // List and count grow together, because a package number is used as an index into both the
        // containers and the table.
        m_vContainers.push_back(c);
        ++m_usNrOfPackages;
        PackageEntry& e = m_vTable[p];
        // A picture brings one model. For a screen the number is filled in below, once AddScreen
        // has run.
        e.models = screen ? 0 : 1;
        SetName(e, name);
        e.shapeX = x;
        e.shapeY = y;
        if (!half) {
            e.shapeWidth = shape.shapeWidth;
            e.shapeHeight = shape.shapeHeight;
        }
        // The pattern learns the new count before the color info is given a screen and a mask for
        // package p.
        ThrowIfFailed(m_pPattern->SetNrOfPackages(m_usNrOfPackages), m_pPattern);
        CComPtr<IColorInfo> info = ColorInfo();
        if (screen) {
            ThrowIfFailed(info->AddScreen(mode, color, 0, p, intoColorInfo, screenNr, -1, TRUE, FALSE), info);
            // Asked of the container after AddScreen, so that the table holds the number of models
            // that really came about.
            USHORT models = 0;
            ThrowIfFailed(c->GetNrOfModels(&models), c);
            e.models = models;
        }
        ThrowIfFailed(info->AddMask(TRUE, ModelType_AlphaMask, maskFill, static_cast<short>(p)), info);
        // Comes last, when the table entry is complete.
        SaveVariableTags();
    });
}

// ---- removing ----------------------------------------------------------------------------------

void CImageModelContainerHeader::CheckRemovable(USHORT package)
{
    // Every model must be able to go to package 0 before the first change, or nothing changes.
    if (m_vContainers.empty() || !CImageModelContainer::FromInterface(m_vContainers[0])) {
        // Package 0 receives the models of a removed package, so without it there is nowhere to
        // move them.
        headersupport::Raise(kHeaderErrorPackageState, __LINE__);
    }
    IImageModelContainer* c = m_vContainers[package];
    USHORT count = 0;
    headersupport::TaskMemArray<_ModelProperties> props;
    ThrowIfFailed(c->GetModelsProperties(&count, &props.p), c);
    for (USHORT i = 0; i < count; ++i) {
        // The test relies on the order of the model type values: a type above ModelType_AlphaMask
        // prevents the removal.
        if (props.p[i].usModelType > ModelType_AlphaMask) {
            headersupport::Raise(kHeaderErrorPackageState, __LINE__);
        }
        void* ext = nullptr;
        ThrowIfFailed(c->GetImageModelExt(&ext, i), c);
        if (ext) {
            auto* model = static_cast<IImageModelExt*>(ext);
            const bool locked = model->IsModelLocked() != 0;
            // The reference is given back before Raise, which leaves by an exception.
            model->Release();
            if (locked) {
                headersupport::Raise(kHeaderErrorPackageState, __LINE__);
            }
        }
    }
}

// Removes a package by moving its models to package 0 and closing the gap in the numbers: masks,
// screens, table and containers with a higher number all move down by one. These steps have to
// agree, because the number is the only link between them. Package 0 and numbers out of range are
// ignored without an error.
HRESULT CImageModelContainerHeader::RemoveImageModelContainer(USHORT u_usPackageNr)
{
    return Guarded(__LINE__, [&] {
        const USHORT p = u_usPackageNr;
        if (p == 0 || p >= m_usNrOfPackages || p >= m_vContainers.size()) {
            return;
        }
        // Runs before the first change, so a locked or unsuitable model leaves masks, screens and
        // table untouched.
        CheckRemovable(p);
        CComPtr<IColorInfo> info = ColorInfo();
        ThrowIfFailed(info->RemovePicture(p, TRUE), info);
        CComPtr<IMaskInfoHeader> maskHeader;
        ThrowIfFailed(m_pPattern->GetMaskInfoHeader(&maskHeader), m_pPattern);
        if (maskHeader) {
            short alpha = -1;
            ThrowIfFailed(maskHeader->GetAlphaMaskNrForPackage(p, &alpha), maskHeader);
            if (alpha >= 0) {
                // The mask goes but its model stays, since the models are transferred to package 0
                // further down.
                ThrowIfFailed(info->RemoveAlphaMaskButNotModel(static_cast<USHORT>(alpha)), info);
            }
            CComPtr<IMaskInfo> masks;
            ThrowIfFailed(m_pPattern->GetMaskInfo(&masks), m_pPattern);
            USHORT count = 0;
            // Counted after the removal, so the loop covers the masks that are left.
            ThrowIfFailed(info->GetNumberOfMasks(&count), info);
            for (USHORT m = 0; masks && m < count; ++m) {
                short owner = -1;
                ThrowIfFailed(masks->GetPackageNrForAlphaMask(m, &owner), masks);
                // Owners above the removed number move down: when package 2 goes, owner 3 becomes
                // 2 and owner 1 stays.
                if (owner > static_cast<short>(p)) {
                    ThrowIfFailed(masks->SetPackageNrForAlphaMask(m, static_cast<short>(owner - 1)), masks);
                }
            }
        }
        CComPtr<IScreenInfoHeader> screenHeader;
        ThrowIfFailed(m_pPattern->GetScreenInfoHeader(&screenHeader), m_pPattern);
        CComPtr<IScreenInfo> screens;
        ThrowIfFailed(m_pPattern->GetScreenInfo(&screens), m_pPattern);
        if (screenHeader && screens) {
            // Fetches the whole list before the first action, so the action may change the
            // assignment of screens while the loop runs.
            auto each = [&](USHORT package, auto&& action) {
                USHORT n = 0;
                headersupport::TaskMemArray<USHORT> list;
                ThrowIfFailed(screenHeader->GetScreensFromSecondaryPackage(package, &n, &list.p), screenHeader);
                for (USHORT k = 0; k < n && list.p; ++k) {
                    action(list.p[k]);
                }
            };
            // The removed package gives up its screens first, which leaves number p free for the
            // screens of p + 1.
            each(p, [&](USHORT s) { ThrowIfFailed(screens->RemoveScreenFromPackage(s, p), screens); });
            // Ascending order is needed, since number q - 1 has been vacated by the time q moves
            // there. Going down, the screens of 4 would become 3 and then be moved again to 2
            // together with those of 3.
            for (USHORT q = static_cast<USHORT>(p + 1); q < m_usNrOfPackages; ++q) {
                each(q, [&](USHORT s) {
                    ThrowIfFailed(screens->ReplacePackageNr(s, q, static_cast<USHORT>(q - 1)), screens);
                });
            }
        }
        // Saved now, because the shift below overwrites this entry.
        const int16_t removedPosition = m_vTable[p].position;
        for (unsigned i = p; i + 1 < kTableEntries; ++i) {
            m_vTable[i] = m_vTable[i + 1];
        }
        for (unsigned i = 0; i + 1 < kTableEntries; ++i) {
            // Closes the gap in the display order. With positions 0, 2, 1, 3 and package 1
            // removed, the table holds 0, 1, 3 after the shift and 0, 1, 2 after this loop.
            if (m_vTable[i].position > removedPosition) {
                --m_vTable[i].position;
            }
        }
        USHORT zeroModels = 0;
        // Read before the transfer: the number package 0 has now is the index at which the
        // transferred models begin, and it is stored for undo below.
        ThrowIfFailed(m_vContainers[0]->GetNrOfModels(&zeroModels), m_vContainers[0]);
        // Needs the container still in its slot, so the erase comes later.
        ThrowIfFailed(m_vContainers[p]->TransferModelsToPackageZero(), m_vContainers[p]);
        m_vPackageUndo.resize(std::min<size_t>(m_vPackageUndo.size(), m_uiUndoIndex));
        m_vModelCount.resize(std::min<size_t>(m_vModelCount.size(), m_uiUndoIndex));
        m_vPackageUndo.push_back(p);
        ++m_uiUndoIndex;
        // Steps without a count are filled with the marker, so that index and step stay in line.
        // If this is the third step and the list was empty, it becomes marker, marker, count.
        m_vModelCount.resize(m_uiUndoIndex, kEmptyModelCount);
        m_vModelCount.back() = zeroModels;
        // Holds a reference beyond the erase, which drops the one in the list; EndContainer still
        // needs the object.
        CComPtr<IImageModelContainer> removed = m_vContainers[p];
        m_vContainers.erase(m_vContainers.begin() + p);
        --m_usNrOfPackages;
        EndContainer(removed);
        // The containers behind the gap have slid down one slot and learn their new numbers. Those
        // before it are told the number they already have.
        for (USHORT b = 0; b < m_vContainers.size(); ++b) {
            ThrowIfFailed(m_vContainers[b]->SetPackageNr(b), m_vContainers[b]);
        }
        // The pattern learns the new count as it does after an add, so that the two agree.
        ThrowIfFailed(m_pPattern->SetNrOfPackages(m_usNrOfPackages), m_pPattern);
        // Follows the renumbering, because the estimate takes package numbers from the slots.
        AdaptCacheToModels(PixmapType_None, -1);
        SaveVariableTags();
        m_boModifiedExceptBitmap = 1;
    });
}

// Clears the undo lists and sets the index back to 0 together, since an index beyond the lists
// would refer to steps that are gone.
HRESULT CImageModelContainerHeader::RemoveAllTemporaryModels()
{
    return Guarded(__LINE__, [&] {
        for (CComPtr<IImageModelContainer>& c : m_vContainers) {
            if (c) {
                ThrowIfFailed(c->RemoveAllTemporaryModels(), c);
            }
        }
        m_vPackageUndo.clear();
        m_vModelCount.clear();
        m_uiUndoIndex = 0;
    });
}

// ---- table accessors ---------------------------------------------------------------------------

HRESULT CImageModelContainerHeader::GetNrOfPackages(USHORT* u_pusNrOfPackages)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_pusNrOfPackages);
        *u_pusNrOfPackages = m_usNrOfPackages;
    });
}

// The reverse of GetPackagePosition, found by searching the table: with positions 2, 0, 1,
// position 0 belongs to package 1. A position that no package holds is an error, just as one
// beyond the count is.
HRESULT CImageModelContainerHeader::GetPackageFromPosition(USHORT u_usPosition, USHORT* u_pusPackageNr)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_pusPackageNr);
        if (u_usPosition >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        for (USHORT p = 0; p < m_usNrOfPackages; ++p) {
            if (m_vTable[p].position == static_cast<int16_t>(u_usPosition)) {
                *u_pusPackageNr = p;
                return;
            }
        }
        headersupport::Raise(kHeaderErrorRange, __LINE__);
    });
}

HRESULT CImageModelContainerHeader::GetPackagePosition(USHORT u_usPackageNr, USHORT* u_pusPosition)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_pusPosition);
        CheckPackage(u_usPackageNr, __LINE__);
        *u_pusPosition = static_cast<USHORT>(m_vTable[u_usPackageNr].position);
    });
}

// Moves a package in the order and leaves all package numbers as they are. Moving position 1 to 3
// turns the positions 0, 1, 2, 3 into 0, 3, 1, 2: the packages passed on the way step back by one.
// Moving towards the front shifts them the other way.
HRESULT CImageModelContainerHeader::ChangePackageSequence(USHORT u_usOldPos, USHORT u_usNewPos)
{
    return Guarded(__LINE__, [&] {
        if (u_usOldPos == u_usNewPos) {
            return;
        }
        if (u_usOldPos >= m_usNrOfPackages || u_usNewPos >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        // Sent before the first position changes, so that observers still see the old order.
        InformPattern(ObserverEvent_BeforeDocChanged);
        // The package is looked up before the shift. Afterwards two packages can hold the same
        // position for a moment: in the move from 1 to 3 the neighbour at 2 has just become 1 as
        // well.
        int moved = -1;
        for (USHORT p = 0; p < m_usNrOfPackages; ++p) {
            if (m_vTable[p].position == static_cast<int16_t>(u_usOldPos)) {
                moved = p;
            }
        }
        if (moved < 0) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        const int16_t from = static_cast<int16_t>(u_usOldPos);
        const int16_t to = static_cast<int16_t>(u_usNewPos);
        for (USHORT p = 0; p < m_usNrOfPackages; ++p) {
            int16_t& pos = m_vTable[p].position;
            if (from < to && pos > from && pos <= to) {
                --pos;
            } else if (from > to && pos >= to && pos < from) {
                ++pos;
            }
        }
        // Written after the loop, so that the loop does not shift the new position.
        m_vTable[static_cast<size_t>(moved)].position = to;
        ThrowIfFailed(m_pPattern->HalftoneInitialize(), m_pPattern);
        uint16_t data[3] = {u_usOldPos, u_usNewPos, 0};
        // The size is in bytes: three 16-bit values make 6.
        InformPattern(ObserverEvent_PackageSequenceChanged, data, 6);
        SaveVariableTags();
        m_boModifiedExceptBitmap = 1;
    });
}

// Ends the containers held so far and leaves slots to be filled, as CopyStructure does for a
// clone. The table entries are not reset, and the pattern is not told of the count.
HRESULT CImageModelContainerHeader::SetNrOfPackages(USHORT u_usNrOfPackages)
{
    return Guarded(__LINE__, [&] {
        if (u_usNrOfPackages > kTableEntries) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        EndContainers(m_vContainers);
        m_usNrOfPackages = u_usNrOfPackages;
        m_vContainers.resize(u_usNrOfPackages);
    });
}

// Writes one position and does not shift the others. The caller has to keep the positions
// distinct, since GetPackageFromPosition stops at the first match.
HRESULT CImageModelContainerHeader::SetPackagePosition(USHORT u_usPackageNr, USHORT u_usPos)
{
    return Guarded(__LINE__, [&] {
        // A number outside the packages would write past the packages in use.
        if (u_usPackageNr >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        m_vTable[u_usPackageNr].position = static_cast<int16_t>(u_usPos);
    });
}

HRESULT CImageModelContainerHeader::SetPackageOffset(USHORT u_usPackageNr, ULONGLONG u_ui64Offset)
{
    return Guarded(__LINE__, [&] {
        CheckPackage(u_usPackageNr, __LINE__);
        m_vTable[u_usPackageNr].offset = u_ui64Offset;
    });
}

HRESULT CImageModelContainerHeader::GetPackageOffset(USHORT u_usPackageNr, ULONGLONG* u_pui64Offset)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_pui64Offset);
        CheckPackage(u_usPackageNr, __LINE__);
        *u_pui64Offset = m_vTable[u_usPackageNr].offset;
    });
}

// Checks the name, then stores it, saves the tags and informs the pattern, in that order, so a
// refused name changes nothing and observers find the new one in place.
HRESULT CImageModelContainerHeader::SetPackageName(USHORT u_usPackageNr, BSTR u_bstrPAckageName)
{
    return Guarded(__LINE__, [&] {
        if (u_usPackageNr >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        CComBSTR name(u_bstrPAckageName);
        CComPtr<IImageModelContainerHeader> held;
        if (m_pPattern) {
            ThrowIfFailed(m_pPattern->GetImageModelContainerHeader(&held), m_pPattern);
        }
        // The check needs a pattern that already has its header; until then the name is taken as
        // given.
        if (held) {
            BSTR checked = name.Detach();
            try {
                // The package's own number is passed, where AddPackage passes -1 for a package
                // still to be made.
                CheckPackageName(m_pPattern, &checked, static_cast<short>(u_usPackageNr));
            } catch (...) {
                name.Attach(checked);
                throw;
            }
            name.Attach(checked);
        }
        SetName(m_vTable[u_usPackageNr], name);
        SaveVariableTags();
        // A local copy, since the event takes an address and a size, here 2 bytes.
        uint16_t package = u_usPackageNr;
        InformPattern(ObserverEvent_PackageNameChanged, &package, 2);
        m_boModifiedExceptBitmap = 1;
    });
}

// Returns a string of kNameUnits units whatever the length of the name, so its BSTR length says
// nothing about the name. The caller frees it.
HRESULT CImageModelContainerHeader::GetPackageName(USHORT u_usPackageNr, BSTR* u_pbstrPackageName)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_pbstrPackageName);
        if (u_usPackageNr >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        OLECHAR units[kNameUnits];
        for (unsigned i = 0; i < kNameUnits; ++i) {
            units[i] = static_cast<OLECHAR>(m_vTable[u_usPackageNr].name[i]);
        }
        *u_pbstrPackageName = SysAllocStringLen(units, kNameUnits);
        if (!*u_pbstrPackageName) {
            headersupport::Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        }
    });
}

// Hands out an added reference that the caller releases. A slot that is still empty gives null
// without an error of its own.
HRESULT CImageModelContainerHeader::GetImageModelContainer(USHORT u_usPackageNr,
                                                           IImageModelContainer** u_ppIImageModelContainer)
{
    if (!u_ppIImageModelContainer) {
        return E_POINTER;
    }
    return Guarded(__LINE__, [&] {
        CheckPackage(u_usPackageNr, __LINE__);
        *u_ppIImageModelContainer = m_vContainers[u_usPackageNr];
        if (*u_ppIImageModelContainer) {
            (*u_ppIImageModelContainer)->AddRef();
        }
    });
}

// The slot takes a reference of its own and the caller keeps his. The table entry is left alone,
// so the number of models has to be set separately.
HRESULT CImageModelContainerHeader::SetImageModelContainer(USHORT u_usPackageNr,
                                                           IImageModelContainer* u_pIImageModelContainer)
{
    return Guarded(__LINE__, [&] {
        // Checked, so that no slot outside the packages is written and no empty package is kept.
        if (u_usPackageNr >= m_usNrOfPackages || u_usPackageNr >= m_vContainers.size()) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        if (!u_pIImageModelContainer) {
            headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
        }
        // The replaced container's reference is given up with the slot.
        m_vContainers[u_usPackageNr] = u_pIImageModelContainer;
    });
}

// Changes the number in the table only; the container and its models are not touched.
// CopyStructure and AddPackage keep the two in step by setting both sides.
HRESULT CImageModelContainerHeader::SetNumberOfModels(USHORT u_usPackageNr, USHORT u_usNrOfModels)
{
    return Guarded(__LINE__, [&] {
        if (u_usPackageNr >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        m_vTable[u_usPackageNr].models = u_usNrOfModels;
    });
}

HRESULT CImageModelContainerHeader::GetNumberOfModels(USHORT u_usPackageNr, USHORT* u_pusNrOfModels)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_pusNrOfModels);
        if (u_usPackageNr >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        *u_pusNrOfModels = m_vTable[u_usPackageNr].models;
    });
}

// Kept in the header as well as passed on to the containers; empty slots are skipped.
HRESULT CImageModelContainerHeader::SetUndoRedoFlag(_EXXdoFlag u_eUndoRedoFlag)
{
    return Guarded(__LINE__, [&] {
        m_eUndoRedoFlag = u_eUndoRedoFlag;
        for (CComPtr<IImageModelContainer>& c : m_vContainers) {
            if (c) {
                ThrowIfFailed(c->SetUndoRedoFlag(u_eUndoRedoFlag), c);
            }
        }
    });
}

HRESULT CImageModelContainerHeader::SetBackgroundFlag(USHORT u_usPackageNr, char u_boBackgroundFlag, char u_boUpdate)
{
    return Guarded(__LINE__, [&] {
        if (u_usPackageNr >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        // Any value other than 0 becomes 1, so that the comparison with the stored flag works and
        // repeated calls end without an event.
        const uint8_t flag = u_boBackgroundFlag ? 1 : 0;
        if (m_vTable[u_usPackageNr].background == flag) {
            return;
        }
        // With u_boUpdate set, the notice goes out before the change and the overlay update after
        // it; otherwise just the table entry changes.
        if (u_boUpdate) {
            InformPattern(ObserverEvent_BeforeDocChanged);
        }
        m_vTable[u_usPackageNr].background = flag;
        if (u_boUpdate && m_pPattern) {
            ThrowIfFailed(m_pPattern->UpdateStructForOverlayCalc(TRUE), m_pPattern);
        }
    });
}

HRESULT CImageModelContainerHeader::GetBackgroundFlag(USHORT u_usPackageNr, char* u_pboBackgroundFlag)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_pboBackgroundFlag);
        if (u_usPackageNr >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        *u_pboBackgroundFlag = static_cast<char>(m_vTable[u_usPackageNr].background);
    });
}

// Stored as given, without scaling or a check against the design, and the container is not told.
HRESULT CImageModelContainerHeader::SetShapeCoordinates(USHORT u_usPackageNr, unsigned int u_uiShapeOffsetX,
                                                        unsigned int u_uiShapeOffsetY, unsigned int u_uiShapeWidth,
                                                        unsigned int u_uiShapeHeight)
{
    return Guarded(__LINE__, [&] {
        if (u_usPackageNr >= m_usNrOfPackages) {
            headersupport::Raise(kHeaderErrorRange, __LINE__);
        }
        PackageEntry& e = m_vTable[u_usPackageNr];
        e.shapeX = u_uiShapeOffsetX;
        e.shapeY = u_uiShapeOffsetY;
        e.shapeWidth = u_uiShapeWidth;
        e.shapeHeight = u_uiShapeHeight;
    });
}

// Gives the index in package 0 at which the models of a removed package begin. A removal that
// raises the index to 3 stores its count at index 2, so the number is found once the index is back
// at 2; at 3 the list has ended and the marker is returned.
HRESULT CImageModelContainerHeader::GetUndoModelBegin(USHORT* u_pusModelBegin)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_pusModelBegin);
        *u_pusModelBegin = m_uiUndoIndex < m_vModelCount.size() ? m_vModelCount[m_uiUndoIndex] : kEmptyModelCount;
    });
}

// ---- clones ------------------------------------------------------------------------------------

CComPtr<IImageModelContainerHeader> CImageModelContainerHeader::MakeClone(IPattern* pattern, _ELoadModelMode mode,
                                                                          int minLines, char writeDirectly,
                                                                          CImageModelContainerHeader** object)
{
    // CreateInstance returns the object with a reference count of 0; the smart pointer below takes
    // the first reference.
    CComObject<CImageModelContainerHeader>* made = nullptr;
    const HRESULT hr = CComObject<CImageModelContainerHeader>::CreateInstance(&made);
    if (FAILED(hr) || !made) {
        ThrowIfFailedNoItf(FAILED(hr) ? hr : E_OUTOFMEMORY);
    }
    CComPtr<IImageModelContainerHeader> clone(static_cast<IImageModelContainerHeader*>(made));
    ModelContainerHeaderCreateInfo info{pattern, mode, minLines, static_cast<uint8_t>(writeDirectly ? 1 : 0)};
    const HRESULT created = made->Create(reinterpret_cast<BYTE*>(&info), sizeof info);
    if (FAILED(created)) {
        // The exception is made while the clone still exists, because it is built from the clone's
        // interface. It is then held back until the clone is destroyed, and an error during that
        // is dropped so that the first one reaches the caller.
        COmbraException* failure = nullptr;
        try {
            ThrowIfFailed(created, clone);
        } catch (COmbraException* e) {
            failure = e;
        }
        try {
            DestroyAndFinalRelease(clone);
        } catch (COmbraException* e) {
            e->Delete();
        }
        throw failure;
    }
    *object = made;
    return clone;
}

// Builds the packages in a fresh clone from this header's, without pixel data. The measures come
// from the target's pattern, so the clone may have another size. The model counts, the properties
// and the models are set in that order for each package.
void CImageModelContainerHeader::CopyStructure(CImageModelContainerHeader* target, IPattern* pattern,
                                               _ELoadModelMode mode, int minLines)
{
    const USHORT n = m_usNrOfPackages;
    // Creates the empty slots and the count that the loops below rely on.
    ThrowIfFailed(target->SetNrOfPackages(n), static_cast<IImageModelContainerHeader*>(target));
    for (USHORT p = 0; p < n; ++p) {
        PackageEntry& e = target->m_vTable[p];
        e.name = m_vTable[p].name;
        e.position = m_vTable[p].position;
        e.background = m_vTable[p].background;
    }
    CComPtr<IRawData> raw;
    ThrowIfFailed(pattern->GetRawData(&raw), pattern);
    if (!raw) {
        headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    }
    unsigned width2 = 0;
    unsigned height2 = 0;
    ThrowIfFailed(raw->GetWidthPixel(&width2), raw);
    ThrowIfFailed(raw->GetHeightPixel(&height2), raw);
    // A design without width or height has no scale: the offsets become 0.
    const double scaleX = m_uiDesignWidth ? double(width2) / double(m_uiDesignWidth) : 0.0;
    // A design 4000 wide copied to one 2000 wide has a scale of 0.5, which turns an offset of 300
    // into 150. Fractions are cut off when the offset is stored.
    const double scaleY = m_uiDesignHeight ? double(height2) / double(m_uiDesignHeight) : 0.0;
    // The full mode caches the target's width and the NotLess mode the requested minimum, with
    // negative values as 0. The other modes start with one column; the memory-matching mode widens
    // it at the end.
    const unsigned cache = mode == LoadModelMode_Full      ? width2
                           : mode == LoadModelMode_NotLess ? static_cast<unsigned>(std::max(minLines, 0))
                                                           : 1u;
    target->m_uiCacheWidth = cache;
    for (USHORT p = 0; p < n; ++p) {
        PackageEntry& e = target->m_vTable[p];
        const bool full = mode == LoadModelMode_Full;
        e.shapeX = full ? static_cast<uint32_t>(m_vTable[p].shapeX * scaleX) : 0;
        e.shapeY = full ? static_cast<uint32_t>(m_vTable[p].shapeY * scaleY) : 0;
        // The shape spans the whole target in all modes, while the offsets are carried over in the
        // full mode only.
        e.shapeWidth = width2;
        e.shapeHeight = height2;
        CComPtr<IImageModelContainer> c = target->MakeContainer(target->CreationInfo(cache, e, 2, p));
        target->m_vContainers[p] = c;
        // Borrowed without a reference: the slot of this header keeps the container alive during
        // the loop.
        IImageModelContainer* old = m_vContainers[p];
        USHORT pictures = 0;
        ThrowIfFailed(old->GetNrOfPictures(&pictures, FALSE), old);
        if (pictures) {
            CComBSTR name;
            ThrowIfFailed(old->GetPictureName(&name), old);
            ThrowIfFailed(c->SetPictureName(name), c);
        }
        USHORT models = 0, screens = 0, masks = 0;
        ThrowIfFailed(old->GetNrOfModels(&models), old);
        ThrowIfFailed(old->GetNrOfScreens(&screens, TRUE), old);
        ThrowIfFailed(old->GetNrOfMasks(&masks, TRUE), old);
        ThrowIfFailed(old->GetNrOfPictures(&pictures, TRUE), old);
        ThrowIfFailed(c->SetNrOfModels(models), c);
        e.models = models;
        ThrowIfFailed(c->SetNrOfScreens(screens), c);
        ThrowIfFailed(c->SetNrOfMasks(masks), c);
        ThrowIfFailed(c->SetNrOfPictures(pictures), c);
        if (models) {
            USHORT count = 0;
            headersupport::TaskMemArray<_ModelProperties> props;
            ThrowIfFailed(old->GetModelsProperties(&count, &props.p), old);
            // The properties go in before the models are created, so that they are in place when
            // SetNumberAndCreateModels runs.
            ThrowIfFailed(c->SetModelsProperties(count, props.p), c);
            ThrowIfFailed(c->SetNumberAndCreateModels(models), c);
        }
    }
    // Waits until all packages are filled, since the estimate reads the models from the target's
    // containers.
    if (mode == LoadModelMode_MatchToMemory) {
        target->AdaptCacheToModels(PixmapType_None, -1);
    }
}

// Clones the structure and leaves the models without content. The minimum also selects the mode:
// -1 lets the memory decide, any other number asks for that many columns.
HRESULT CImageModelContainerHeader::CloneWithEmptyModels(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                                         IPattern* u_pIPattern, int u_inMinNrOfLines,
                                                         char u_boWriteDirectlyIntoFile)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_ppImageModelContainerHeader);
        HEADER_OUT(u_pIPattern);
        *u_ppImageModelContainerHeader = nullptr;
        const _ELoadModelMode mode = u_inMinNrOfLines == -1 ? LoadModelMode_MatchToMemory : LoadModelMode_NotLess;
        CImageModelContainerHeader* object = nullptr;
        CComPtr<IImageModelContainerHeader> clone =
            MakeClone(u_pIPattern, mode, u_inMinNrOfLines, u_boWriteDirectlyIntoFile, &object);
        try {
            // The clone is not handed out until its structure is complete. On failure it is
            // destroyed and the output stays null, as set above.
            CopyStructure(object, u_pIPattern, mode, u_inMinNrOfLines);
        } catch (...) {
            try {
                DestroyAndFinalRelease(clone);
            } catch (COmbraException* e) {
                e->Delete();
            }
            throw;
        }
        *u_ppImageModelContainerHeader = clone.Detach();
    });
}

// Fills the loaded models of a full-mode clone with a scaled block taken from this header's
// pattern. The last two parameters are divisors of the zoom and must not be 0, which PreviewClone
// checks beforehand.
void CImageModelContainerHeader::FillPreview(CImageModelContainerHeader* target, int startX, int startY,
                                             unsigned fifth, unsigned sixth)
{
    CComPtr<IRepeater> repeater;
    ThrowIfFailed(m_pPattern->GetRepeater(&repeater), m_pPattern);
    if (!repeater) {
        headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);
    }
    for (USHORT p = 0; p < target->m_usNrOfPackages; ++p) {
        IImageModelContainer* c = target->m_vContainers[p];
        const unsigned width2 = target->m_vTable[p].shapeWidth;
        const unsigned height2 = target->m_vTable[p].shapeHeight;
        USHORT count = 0;
        headersupport::TaskMemArray<_ModelProperties> props;
        ThrowIfFailed(c->GetModelsProperties(&count, &props.p), c);
        for (USHORT k = 0; k < count; ++k) {
            if (!props.p[k].boLoaded || width2 == 0) {
                continue;
            }
            CComPtr<IImageModel> model;
            ThrowIfFailed(c->GetImageModel(&model, k), c);
            if (!model) {
                continue;
            }
            // Starts with null pointers, so that the release loop can pass over entries that were
            // not filled.
            std::vector<ILineData*> lines(width2, nullptr);
            ThrowIfFailed(model->ReadLines(0, static_cast<int>(width2), lines.data()), model);
            // The result is kept and not thrown at once, because the lines have to be released
            // first, on success and on failure alike.
            HRESULT copied = repeater->CopyBlockToLines(p, k, startX, startY, lines.data(), static_cast<int>(width2),
                                                        static_cast<int>(height2), 0, 0, static_cast<int>(width2),
                                                        static_cast<int>(height2), FALSE, double(width2) / fifth,
                                                        double(height2) / sixth);
            for (ILineData* l : lines) {
                if (l) {
                    l->Release();
                }
            }
            if (FAILED(copied)) {
                // Lines that were read are closed in one of two ways: discarded after a failed
                // copy, before the error is raised, or written back after a good one.
                model->DiscardLines(0, static_cast<int>(width2));
                ThrowIfFailed(copied, repeater);
            }
            ThrowIfFailed(model->WriteLines(0, static_cast<int>(width2)), model);
        }
    }
}

// Makes a clone in the full mode and fills it with a section of the design. The full mode gives it
// a cache as wide as the target, and FillPreview reads all those columns at once.
HRESULT CImageModelContainerHeader::PreviewClone(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                                 IPattern* u_pIPattern, int u_inFileStartX, int u_inFileStartY,
                                                 unsigned int u_uiHeightInFile, unsigned int u_uiWidthInFile)
{
    return Guarded(__LINE__, [&] {
        HEADER_OUT(u_ppImageModelContainerHeader);
        HEADER_OUT(u_pIPattern);
        *u_ppImageModelContainerHeader = nullptr;
        // A zoom divisor of 0 has no zoom: refused before anything is made.
        if (u_uiHeightInFile == 0 || u_uiWidthInFile == 0) {
            headersupport::Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        }
        CImageModelContainerHeader* object = nullptr;
        CComPtr<IImageModelContainerHeader> clone = MakeClone(u_pIPattern, LoadModelMode_Full, -1, 0, &object);
        try {
            // The -1 has no effect on the cache width here, since the full mode takes the target's
            // width.
            CopyStructure(object, u_pIPattern, LoadModelMode_Full, -1);
            // Needs the finished structure, as it walks the target's packages and their shapes. If
            // it fails, the half-filled clone is destroyed like one whose structure failed.
            FillPreview(object, u_inFileStartX, u_inFileStartY, u_uiHeightInFile, u_uiWidthInFile);
        } catch (...) {
            try {
                DestroyAndFinalRelease(clone);
            } catch (COmbraException* e) {
                e->Delete();
            }
            throw;
        }
        *u_ppImageModelContainerHeader = clone.Detach();
    });
}
