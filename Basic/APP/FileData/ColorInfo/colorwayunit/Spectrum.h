// CSpectrum: the spectrum record a base colour was loaded with (main ID 0x4096 with the length
// flag, sub ID 20, version 100). The values are carried unchanged; nothing interprets them.
//
//   body, both layouts, 4 + 6n bytes (every number in the archive's byte order):
//     0  uint16  leading value
//     2  uint16  n, the number of samples
//     4  n x (int16, int32) samples
//
// Owned by its base colour and used on that object's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Basic/APP/coreio/TagFileObject.h"

class CSpectrum : public CTagFileObject {
public:
    static constexpr int16_t kMainID = 0x4096;
    static constexpr int16_t kSubID = 20;
    static constexpr int16_t kVersion = 100;

    CSpectrum();

    uint64_t GetSavedBytes() override;
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    // A sample count whose samples do not fit the stored length is refused with 0x1044 before
    // anything is allocated; memory that runs out is 1.
    void LoadAsTagObj(CBinFileArchiver* archive) override;

    uint16_t leading = 0;
    std::vector<int16_t> first;   // the 16-bit value of each sample
    std::vector<int32_t> second;  // the 32-bit value of each sample
};
