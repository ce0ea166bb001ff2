// CTextFileArchiver: the archiver that keeps values as text lines in a CStdioFile storage
// (Open with service 1), formatted and parsed with the caller's formats through the platform's
// one formatter and scanner. One archive belongs to one thread at a time.
#pragma once

#include "coreio/CoreIOApi.h"
#include "coreio/FileArchiver.h"

class COREIO_API CTextFileArchiver : public CFileArchiver {
public:
    CTextFileArchiver();
    ~CTextFileArchiver() override;
};
