// One mask: its construction, its destruction event and its record.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/MaskInfo.h"

#include "Basic/APP/coreio/BinFileArchiver.h"

CMaskInfo::CMaskInfo(uint16_t index, int16_t modelNr)
    : CTagFileObject(kMainID, kSubID, kVersion), m_usMaskNr(index), m_usSequenceNr(index), m_shModelNr(modelNr)
{
}

CMaskInfo::~CMaskInfo()
{
    // The mask counts no references: whoever watches it learns of its end now, and the
    // observer mix-in then removes every registration that names it.
    InformObservers(ObserverEvent_Destroy, nullptr, 0);
}

uint64_t CMaskInfo::GetSavedBytes()
{
    SetLength(kBodyBytes);
    return kBodyBytes;
}

void CMaskInfo::SaveAsTagObj(CBinFileArchiver* archive)
{
    archive->SaveValue(m_usMaskNr);
    archive->SaveValue(m_usSequenceNr);
    archive->SaveBSTRAsUNICODE(m_bstrName, kNameUnits);
    archive->SaveValue(m_ui64OffsetToNext);
    archive->SaveBuffer(reinterpret_cast<const char*>(m_overview.data()), static_cast<UINT>(m_overview.size()));
    archive->SaveValue(m_shModelNr);
    archive->SaveValue(static_cast<uint8_t>(0));
    archive->SaveValue(static_cast<uint16_t>(0));
    archive->SaveValue(m_shPackageNr);
    archive->SaveValue(static_cast<int32_t>(m_eToggleStatus));
    archive->SaveValue(static_cast<int32_t>(m_eSelectedStatus));
    archive->SaveValue(m_dbSoftDistance);
}

void CMaskInfo::LoadAsTagObj(CBinFileArchiver* archive)
{
    // Everything is read into locals first, so a record that ends early leaves the mask as it
    // was.
    uint16_t maskNr = 0, sequenceNr = 0;
    archive->LoadValue(maskNr);
    archive->LoadValue(sequenceNr);
    COmbraBSTR name;
    archive->LoadString_U_AsBSTR(&name, kNameUnits);
    uint64_t next = 0;
    archive->LoadValue(next);
    Overview overview{};
    archive->LoadBuffer(reinterpret_cast<char*>(overview.data()), static_cast<UINT>(overview.size()));
    int16_t model = 0;
    archive->LoadValue(model);
    uint8_t reserved8 = 0;
    uint16_t reserved16 = 0;
    archive->LoadValue(reserved8);
    archive->LoadValue(reserved16);
    int16_t package = -1;
    int32_t toggle = SelectStatus_Off, selected = SelectStatus_On;
    double softDistance = 0.0;
    if (GetVersion() >= 101)
        archive->LoadValue(package);
    if (GetVersion() >= 102) {
        archive->LoadValue(toggle);
        archive->LoadValue(selected);
        archive->LoadValue(softDistance);
    }
    m_usMaskNr = maskNr;
    m_usSequenceNr = sequenceNr;
    m_bstrName = std::move(name);
    m_ui64OffsetToNext = next;
    m_overview = overview;
    m_shModelNr = model;
    m_shPackageNr = package;
    m_eToggleStatus = static_cast<_ESelectStatus>(toggle);
    m_eSelectedStatus = static_cast<_ESelectStatus>(selected);
    m_dbSoftDistance = softDistance;
    SetVersion(kVersion);
}
