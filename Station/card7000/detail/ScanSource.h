// The image source of the emulated scan electronics: what PZE7000_ScanOneRow delivers while the
// board is emulated. By default the test chart of EmulationScanChart.h; card7032's own tests
// may install another source (an internal seam, not an export).
#pragma once

#include <functional>

#include "platform/win32/WinTypes.h"

namespace card7000 {

// Fills one row: (buffer, board scan mode, row since the last sequence start, samples).
using ScanSource = std::function<void(void* buffer, WORD mode, DWORD row, DWORD samples)>;

// Installs a source (an empty one brings the chart back).
void SetScanSourceForTests(ScanSource source);

// The current source filling one row.
void FillEmulatedScanRow(void* buffer, WORD mode, DWORD row, DWORD samples);

}  // namespace card7000
