/*
 * Ties the archive's first-tag offset to the header: the base is given the same 112 bytes that
 * WriteHeader later fills.
 */
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"

#include "Basic/APP/coreio/detail/FileHeader.h"

CHeaderBinFileArchiver::CHeaderBinFileArchiver() : CBinFileArchiver(kHeaderLength), m_eFileType(QTFFileType_Default) {}

CHeaderBinFileArchiver::~CHeaderBinFileArchiver() = default;

void CHeaderBinFileArchiver::WriteHeader()
{
    coreio::detail::WriteFileHeader(this, static_cast<uint16_t>(m_eFileType));
}
