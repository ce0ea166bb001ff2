// CHeaderBinFileArchiver: the binary archiver of files that start with the framework's 112-byte
// file header; the first tagged record follows it. Opened without the create flag, it takes
// its byte order from the header's first two bytes ("MM" Motorola, anything else Intel).
// One archive belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/CoreIOApi.h"

// The file type written into the header: 4 for the framework's files; any other 16-bit value
// is kept as given.
enum EQTFFileType : uint16_t {
    QTFFileType_Default = 4,
};

class COREIO_API CHeaderBinFileArchiver : public CBinFileArchiver {
public:
    // Offset to the first tag: the header's length.
    static constexpr UINT kHeaderLength = 112;

    // File type 4, first tag at 112.
    CHeaderBinFileArchiver();
    ~CHeaderBinFileArchiver() override;

    // The file type written into the header.
    void SetQTFFileType(EQTFFileType type) { m_eFileType = type; }
    EQTFFileType GetQTFFileType() const { return m_eFileType; }

protected:
    // Writes the 112-byte file header at the position, in the current byte order, dated now.
    void WriteHeader() override;

    EQTFFileType m_eFileType;
};
