#include "coreio/RegistryArchiver.h"

#include "coreio/detail/Raise.h"

namespace {
constexpr const char* kDefaultSection = "Settings";
}  // namespace

CRegistryArchiver::CRegistryArchiver() : m_pSection(nullptr), m_pApp(nullptr)
{
    try {
        m_pSection = new CString(kDefaultSection);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
}

CRegistryArchiver::~CRegistryArchiver()
{
    delete m_pSection;
}
