// CRegistryArchiver: the archiver over the profile of a host application (its CWinApp profile
// functions): a current section, "Settings" after construction, and the application whose
// profile receives the reads and writes (none after construction). One archiver belongs to one
// thread at a time.
#pragma once

#include "coreio/Archiver.h"
#include "coreio/CoreIOApi.h"
#include "mfc/String.h"

class CWinApp;

class COREIO_API CRegistryArchiver : public CArchiver {
public:
    // Section "Settings", no application; an exception while constructing raises 1.
    CRegistryArchiver();
    ~CRegistryArchiver() override;

protected:
    CString* m_pSection;
    CWinApp* m_pApp;
};
