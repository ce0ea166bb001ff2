// The module's own way to copy a halftone calculator's energy table together with its row
// count, so that the overlay never reads a row past a calculator's table. HalftoneSimple answers
// it; a calculator of another module does not, and its table is taken as 256 rows (what
// getFastEnergyTable gives after construction). The copy comes from the COM task allocator.
#pragma once

#include "Includes/SimulationItf.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

namespace pxm::detail {

inline constexpr int kDefaultEnergyRows = 256;

}  // namespace pxm::detail

/* [local] */ struct IPXMEnergyTable : public IUnknown {
    // The table (rows × three floats, null with no rows) and its row count, taken at one time.
    virtual HRESULT STDMETHODCALLTYPE CopyEnergyTable(float** u_ppTable, int* u_pinRows) = 0;
};
DEFINE_INTERFACE_IID(IPXMEnergyTable, "1C5D1E61-0B6E-4A3E-9A83-7F1D25A3C0B4")
