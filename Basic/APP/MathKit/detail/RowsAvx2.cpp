// The AVX2 path's table of row operations. This file alone is compiled with -mavx2; everything
// it compiles has internal linkage, so no AVX2 code can stand in for another path's, and the
// table is taken only when the processor reports AVX2.
#include "Basic/APP/MathKit/detail/SimdAvx2.h"
#include "Basic/APP/MathKit/detail/RowOps.h"
#include "Basic/APP/MathKit/detail/ScalarRows.h"
#include "Basic/APP/MathKit/detail/VectorRows.inl"

namespace mathkit::detail {

constinit const RowOps kAvx2Rows = MakeVectorRows<Avx2>();

}  // namespace mathkit::detail
