// CScreenInfo: the screen's record, in the 64-bit form (bit 14 of the main ID set) and the older
// form, with the records of its outputable sets behind it.
//
// 64-bit body (k package entries, n shades):
//   0 screen number u16, 2 shades u16, 4 device u16, 6 screen type u16, 8 mesh u32,
//   12 name (20 UTF-16 units), 52 PP approved, 53 zero byte, 54 production name (32 units),
//   118 offset to next u64, 126/134/142 plot/engrave/expose record positions u64,
//   150 three reserved u64, 174 selected, 175 was rastered, 176 k u16, 178 k x (package, model),
//   then n protect bytes, n mark bytes and the open area (double): 186 + 4k + 2n bytes.
// Older body (s halftone steps):
//   0 screen number, 2 colour-screen flag, 4 s, 6 s x u16 halftone table, then device, type,
//   mesh u32, name (10 characters), u16 1, production name (32), offset to next u32, three set
//   positions u32, selected, was rastered, u16 0, s + s zero flag bytes, open area, two u32 0:
//   94 + 4s bytes; a reader takes the part from 74 + 2s on only for version 101 and above.
#include <cstring>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfo.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/ScreenInfoRaise.h"
#include "Basic/APP/WarnTexts/WarnTexts.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "Includes/TextManagerItf.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/Format.h"

using screeninfo_detail::Raise;

namespace {

constexpr uint64_t kLongFixed = 178;     // up to the package entries
constexpr uint64_t kOlderFixed = 94;     // with s = 0
constexpr uint64_t kOlderShortFixed = 74;  // the part below version 101
constexpr int kNameUnits = 20;
constexpr int kProductionUnits = 32;
constexpr int kOlderNameChars = 10;
constexpr int kOlderSteps = 125;
constexpr int16_t kOlderSetVersion = 101;

CComPtr<ITagObject> TagOf(IOutputParam* set)
{
    CComPtr<ITagObject> tag;
    ThrowIfFailed(set->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), set);
    return tag;
}

bool IsOutputable(IOutputParam* set)
{
    USHORT outputable = 0;
    ThrowIfFailed(set->GetOutputable(&outputable), set);
    return outputable != 0;
}

int GraphSizeOf(IOutputParam* set)
{
    int size = 0;
    USHORT* graph = nullptr;
    ThrowIfFailed(set->GetRasterGraph(&size, &graph), set);
    CoTaskMemFree(graph);
    return size;
}

_OutputDevice SettingsDevice()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    if (!settings)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    _OutputDevice device = DevicePlotter;
    ThrowIfFailed(settings->GetOutputDevice(&device), settings);
    return device;
}

bool KnownDevice(int device)
{
    return device >= DevicePlotter && device <= DeviceExposer;
}

}  // namespace

// ---- sizes -------------------------------------------------------------------------------------

uint64_t CScreenInfo::BodyBytes()
{
    if (LongForm())
        return kLongFixed + 4 * m_packages.size() + m_protect.size() + m_mark.size() + 8;
    if (m_usScreenNr == 0) {
        m_colorScreenFlag = 0;
        m_usHalftoneSteps = 1;
    } else {
        m_colorScreenFlag = 1;
        m_usHalftoneSteps = m_usNrOfShades == 2 ? 1 : kOlderSteps;
    }
    return kOlderFixed + 4ull * m_usHalftoneSteps;
}

void CScreenInfo::RefuseMismatchedGraphs()
{
    // A set whose graph is not the screen's number of shades would be written, but its own load
    // refuses it, so the design would not open again: such a screen is not written at all.
    for (auto& set : m_sets) {
        if (set && IsOutputable(set) && GraphSizeOf(set) != m_usNrOfShades)
            Raise(OUTPUTPARAM_E_SHADES, __LINE__);
    }
}

uint64_t CScreenInfo::GetSavedBytes()
{
    if (LongForm())
        RefuseMismatchedGraphs();
    const uint64_t bytes = BodyBytes();
    SetLength(bytes);
    return bytes;
}

uint64_t CScreenInfo::GetDeepSavedBytes()
{
    uint64_t bytes = GetSavedBytes();
    for (auto& set : m_sets) {
        if (!set || !IsOutputable(set))
            continue;
        CComPtr<ITagObject> tag = TagOf(set);
        ThrowIfFailed(tag->UpdateMainID_COM(static_cast<short>(GetMainID() & kLengthFlag)), tag);
        ULONGLONG deep = 0;
        ThrowIfFailed(tag->GetDeepSavedBytes_COM(&deep), tag);
        bytes += GetTagLength() + deep;
    }
    return bytes;
}

// ---- save --------------------------------------------------------------------------------------

void CScreenInfo::SaveAsTagObj(CBinFileArchiver* archive)
{
    const uint64_t bodyStart = archive->GetPosition();
    m_aui64SetOffsets = {};
    m_aui64ReservedOffsets = {};
    // The record code has just asked GetSavedBytes (and so checked the graphs) for the header.
    const uint64_t body = BodyBytes();
    uint64_t handled = 0;
    std::array<CComPtr<ITagObject>, 3> tags;
    for (size_t slot = 0; slot < 3; ++slot) {
        IOutputParam* set = m_sets[slot];
        if (!set || !IsOutputable(set))
            continue;
        m_aui64SetOffsets[slot] = bodyStart + body + handled;
        tags[slot] = TagOf(set);
        ThrowIfFailed(tags[slot]->UpdateMainID_COM(static_cast<short>(GetMainID() & kLengthFlag)), tags[slot]);
        ULONGLONG deep = 0;
        ThrowIfFailed(tags[slot]->GetDeepSavedBytes_COM(&deep), tags[slot]);
        handled += GetTagLength() + deep;
    }
    bool conversionFailed = false;
    if (LongForm()) {
        SaveLongBody(archive);
    } else {
        SaveOlderBody(archive, &conversionFailed);
        for (auto& tag : tags) {
            if (tag)
                ThrowIfFailed(tag->SetVersion_COM(kOlderSetVersion), tag);
        }
    }
    for (auto& tag : tags) {
        if (tag)
            ThrowIfFailed(tag->SaveTagObj_COM(archive), tag);
    }
    if (conversionFailed)
        ShowConversionWarning();
}

void CScreenInfo::SaveLongBody(CBinFileArchiver* archive)
{
    archive->SaveValue(static_cast<uint16_t>(m_usScreenNr));
    archive->SaveValue(static_cast<uint16_t>(m_usNrOfShades));
    archive->SaveValue(static_cast<uint16_t>(m_eDevice));
    archive->SaveValue(static_cast<uint16_t>(m_eScreenType));
    archive->SaveValue(static_cast<uint32_t>(m_uiMesh));
    archive->SaveBSTRAsUNICODE(m_bstrName, kNameUnits);
    archive->SaveValue(static_cast<uint8_t>(m_bPPApproved));
    archive->SaveValue(static_cast<uint8_t>(0));
    archive->SaveBSTRAsUNICODE(m_bstrProductionName, kProductionUnits);
    archive->SaveValue(m_ui64OffsetToNext);
    archive->SaveValueA(m_aui64SetOffsets.data(), 3);
    archive->SaveValueA(m_aui64ReservedOffsets.data(), 3);
    archive->SaveValue(m_bSelected);
    archive->SaveValue(m_bWasRastered);
    archive->SaveValue(static_cast<uint16_t>(m_packages.size()));
    if (!m_packages.empty()) {
        std::vector<uint16_t> entries;
        entries.reserve(2 * m_packages.size());
        for (const PackageEntry& entry : m_packages) {
            entries.push_back(entry.package);
            entries.push_back(entry.model);
        }
        archive->SaveValueA(entries.data(), static_cast<int>(entries.size()));
    }
    if (!m_protect.empty())
        archive->SaveBuffer(m_protect.data(), static_cast<UINT>(m_protect.size()));
    if (!m_mark.empty())
        archive->SaveBuffer(m_mark.data(), static_cast<UINT>(m_mark.size()));
    archive->SaveValue(m_dbOpenArea);
}

void CScreenInfo::SaveOlderBody(CBinFileArchiver* archive, bool* conversionFailed)
{
    const unsigned s = m_usHalftoneSteps;
    std::vector<uint16_t> table(s);
    table[0] = 254;
    for (unsigned i = 1; i < s; ++i)
        table[i] = static_cast<uint16_t>((s - i) * 254 / s);
    archive->SaveValue(static_cast<uint16_t>(m_usScreenNr));
    archive->SaveValue(static_cast<uint16_t>(m_colorScreenFlag));
    archive->SaveValue(static_cast<uint16_t>(s));
    archive->SaveValueA(table.data(), static_cast<int>(s));
    m_halftoneTable = std::move(table);
    m_bHasHalftoneTable = true;
    archive->SaveValue(static_cast<uint16_t>(m_eDevice));
    archive->SaveValue(static_cast<uint16_t>(m_eScreenType));
    archive->SaveValue(static_cast<uint32_t>(m_uiMesh));
    SaveBSTR(archive, m_bstrName, kOlderNameChars, conversionFailed);
    archive->SaveValue(static_cast<uint16_t>(1));
    SaveBSTR(archive, m_bstrProductionName, kProductionUnits, conversionFailed);
    archive->SaveValue(static_cast<uint32_t>(m_ui64OffsetToNext));
    for (uint64_t offset : m_aui64SetOffsets)
        archive->SaveValue(static_cast<uint32_t>(offset));
    archive->SaveValue(m_bSelected);
    archive->SaveValue(m_bWasRastered);
    archive->SaveValue(static_cast<int16_t>(0));
    const std::vector<char> zeros(2 * s, 0);
    archive->SaveBuffer(zeros.data(), static_cast<UINT>(zeros.size()));
    archive->SaveValue(m_dbOpenArea);
    archive->SaveValue(static_cast<uint32_t>(0));
    archive->SaveValue(static_cast<uint32_t>(0));
}

void CScreenInfo::ShowConversionWarning()
{
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    if (texts) {
        ThrowIfFailed(texts->SetWarningDialog(3), texts);
        return;
    }
    const CString text = GetWarningString(3);
    DllLogMsg(4096, __FILE__, __LINE__, win32::Format("Warning: %s", static_cast<const char*>(text)).c_str());
}

// ---- load --------------------------------------------------------------------------------------

void CScreenInfo::LoadAsTagObj(CBinFileArchiver* archive)
{
    const uint64_t length = GetLength();
    uint16_t screenNr = 0, colorFlag = 0, storedShades = 0;
    archive->LoadValue(screenNr);
    if (!LongForm())
        archive->LoadValue(colorFlag);
    archive->LoadValue(storedShades);
    bool conversionFailed = false;
    if (LongForm()) {
        LoadLongBody(archive, screenNr, storedShades);
    } else {
        // Counts come from the file: the body must hold them before anything is allocated.
        const uint64_t needed = GetVersion() >= 101 ? kOlderFixed + 4ull * storedShades
                                                    : kOlderShortFixed + 2ull * storedShades;
        if (needed > length)
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        m_usScreenNr = screenNr;
        m_colorScreenFlag = colorFlag;
        LoadOlderBody(archive, storedShades, &conversionFailed);
    }
    if (m_bstrName.Length() == 0)
        m_bstrName = COmbraBSTR(win32::Format("%d", static_cast<int>(m_usScreenNr)).c_str());
    SetVersion(kVersion);
    for (size_t slot = 0; slot < 3; ++slot) {
        IOutputParam* set = m_sets[slot];
        if (!set)
            continue;
        if (m_aui64SetOffsets[slot] != 0) {
            CComPtr<ITagObject> tag = TagOf(set);
            ThrowIfFailed(tag->UpdateMainID_COM(static_cast<short>(GetMainID() & kLengthFlag)), tag);
            ThrowIfFailed(tag->LoadTagObjFrom_COM(archive, m_aui64SetOffsets[slot]), tag);
        } else if (LongForm() && m_usNrOfShades >= 2) {
            ThrowIfFailed(set->SetDefaultRasterGraph(m_usNrOfShades), set);
        }
    }
    if (conversionFailed)
        ShowConversionWarning();
    CheckPPData();
    if (!LongForm())
        TrimOlderGraphs();
}

void CScreenInfo::LoadLongBody(CBinFileArchiver* archive, unsigned short screenNr, unsigned short storedShades)
{
    uint16_t device = 0, screenType = 0;
    uint32_t mesh = 0;
    archive->LoadValue(device);
    archive->LoadValue(screenType);
    archive->LoadValue(mesh);
    COmbraBSTR name, production;
    archive->LoadString_U_AsBSTR(&name, kNameUnits);
    uint8_t approved = 0, ignored = 0;
    archive->LoadValue(approved);
    archive->LoadValue(ignored);
    archive->LoadString_U_AsBSTR(&production, kProductionUnits);
    uint64_t next = 0;
    std::array<uint64_t, 3> offsets{}, reserved{};
    archive->LoadValue(next);
    archive->LoadValueA(offsets.data(), 3);
    archive->LoadValueA(reserved.data(), 3);
    bool selected = false, rastered = false;
    archive->LoadValue(selected);
    archive->LoadValue(rastered);
    uint16_t count = 0;
    archive->LoadValue(count);
    // Counts come from the file: the body must hold the entries and both flag arrays before
    // anything is allocated; the screen stays as it was when it does not.
    if (kLongFixed + 8 + 4ull * count + 2ull * storedShades > GetLength())
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    std::vector<uint16_t> entries(2ull * count);
    if (count)
        archive->LoadValueA(entries.data(), static_cast<int>(entries.size()));
    std::vector<char> protect(storedShades), mark(storedShades);
    if (!protect.empty()) {
        archive->LoadBuffer(protect.data(), static_cast<UINT>(protect.size()));
        archive->LoadBuffer(mark.data(), static_cast<UINT>(mark.size()));
    }
    double openArea = 0;
    archive->LoadValue(openArea);

    m_eDevice = KnownDevice(device) ? static_cast<_OutputDevice>(device) : SettingsDevice();
    m_usScreenNr = screenNr;
    m_colorScreenFlag = 0;
    m_usNrOfShades = storedShades;
    m_eScreenType = static_cast<_ScreenType>(screenType);
    m_uiMesh = mesh;
    m_bstrName = std::move(name);
    m_bstrProductionName = std::move(production);
    m_bPPApproved = approved != 0;
    m_ui64OffsetToNext = next;
    m_aui64SetOffsets = offsets;
    m_aui64ReservedOffsets = reserved;
    m_bSelected = selected;
    m_bWasRastered = rastered;
    m_packages.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_packages[i] = {entries[2 * i], entries[2 * i + 1]};
    m_protect = std::move(protect);
    m_mark = std::move(mark);
    m_dbOpenArea = openArea;
}

void CScreenInfo::LoadOlderBody(CBinFileArchiver* archive, unsigned short storedShades, bool* conversionFailed)
{
    const size_t n = storedShades;
    std::vector<uint16_t> table(n + 1, 0);
    if (n)
        archive->LoadValueA(table.data() + 1, static_cast<int>(n));
    m_halftoneTable = std::move(table);
    m_bHasHalftoneTable = true;
    m_usHalftoneSteps = storedShades;
    m_usNrOfShades = static_cast<unsigned short>(n + 1);
    uint16_t device = 0, screenType = 0;
    uint32_t mesh = 0;
    archive->LoadValue(device);
    m_eDevice = KnownDevice(device) ? static_cast<_OutputDevice>(device) : SettingsDevice();
    archive->LoadValue(screenType);
    archive->LoadValue(mesh);
    m_eScreenType = static_cast<_ScreenType>(screenType);
    m_uiMesh = mesh;
    m_bstrName = COmbraBSTR();
    m_bstrProductionName = COmbraBSTR();
    LoadBSTR(archive, &m_bstrName.m_str, kOlderNameChars, conversionFailed);
    uint16_t ignored = 0;
    archive->LoadValue(ignored);
    LoadBSTR(archive, &m_bstrProductionName.m_str, kProductionUnits, conversionFailed);
    m_bPPApproved = false;
    uint32_t next = 0;
    uint32_t offsets[3] = {};
    archive->LoadValue(next);
    archive->LoadValueA(offsets, 3);
    m_ui64OffsetToNext = next;
    for (size_t i = 0; i < 3; ++i)
        m_aui64SetOffsets[i] = offsets[i];
    m_aui64ReservedOffsets = {};
    // Both flag arrays hold one entry per shade, the loaded screen's last shade included: the
    // stored bytes first, the last entry 0, so no shade operation reaches past them.
    m_protect.assign(n + 1, 0);
    m_mark.assign(n + 1, 0);
    if (GetVersion() >= 101) {
        archive->LoadValue(m_bSelected);
        archive->LoadValue(m_bWasRastered);
        int16_t zero = 0;
        archive->LoadValue(zero);
        if (n) {
            archive->LoadBuffer(m_protect.data(), static_cast<UINT>(n));
            archive->LoadBuffer(m_mark.data(), static_cast<UINT>(n));
        }
        for (char& flag : m_mark) {
            if (flag == 2)
                flag = 1;
        }
        archive->LoadValue(m_dbOpenArea);
        uint32_t unused[2] = {};
        archive->LoadValueA(unused, 2);
    } else {
        m_bWasRastered = false;
        m_bSelected = true;
        m_dbOpenArea = 0.0;
    }
}

void CScreenInfo::TrimOlderGraphs()
{
    // The older layout always stores 256-entry graphs, while a 2-shade screen has two shades; a
    // 64-bit save of such sets could not be read back. They keep the two entries that count.
    if (m_usNrOfShades != 2)
        return;
    for (auto& set : m_sets) {
        if (!set)
            continue;
        int size = 0;
        USHORT* graph = nullptr;
        ThrowIfFailed(set->GetRasterGraph(&size, &graph), set);
        USHORT two[2] = {0, size > 1 && graph ? graph[1] : static_cast<USHORT>(0)};
        CoTaskMemFree(graph);
        if (size != 2)
            ThrowIfFailed(set->SetRasterGraph(2, two), set);
    }
}
