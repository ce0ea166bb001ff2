// The AVX2 path's table of row operations. This file alone is compiled with -mavx2; everything
// it compiles has internal linkage, so no AVX2 code can stand in for another path's, and the
// table is taken only when the processor reports AVX2.
#include "SimdAvx2.h"
#include "RowOps.h"
#include "ScalarRows.h"
#include "VectorRows.inl"

namespace mathkit::detail {

constinit const RowOps kAvx2Rows = MakeVectorRows<Avx2>();

}  // namespace mathkit::detail
