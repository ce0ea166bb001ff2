// The 112-byte file header in front of the first record of every header archive
// (CHeaderBinFileArchiver). Numbers are in the archive's byte order.
//   offset  size  content
//   0       2     "II" in Intel order, "MM" in Motorola order
//   2       2     uint16 0x1388
//   4       10    product: "MIRALUMEN" and a NUL
//   14      10    version: " 2.10/01", a NUL and a blank
//   24      2     uint16 file type (EQTFFileType)
//   26      2     uint16 0
//   28      20    creation time, local, "%Y-%m-%d %H:%M:%S", NUL-padded
//   48      64    63 blanks and a NUL
// Readers look only at the first two bytes; nothing else of it is checked.
#pragma once

#include <cstdint>

class CBinFileArchiver;

namespace coreio::detail {

constexpr uint32_t kFileHeaderBytes = 112;
constexpr uint16_t kFileHeaderMagic = 0x1388;

// Writes the header at the archive's position in its current byte order, with the time of now,
// as one write.
void WriteFileHeader(CBinFileArchiver* archive, uint16_t fileType);

}  // namespace coreio::detail
