// The SSE2 path's table of row operations (the x86-64 baseline; no special compile options).
#include "SimdSse2.h"
#include "RowOps.h"
#include "ScalarRows.h"
#include "VectorRows.inl"

namespace mathkit::detail {

constinit const RowOps kSse2Rows = MakeVectorRows<Sse2>();

}  // namespace mathkit::detail
