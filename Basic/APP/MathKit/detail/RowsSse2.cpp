// The SSE2 path's table of row operations (the x86-64 baseline; no special compile options).
#include "Basic/APP/MathKit/detail/SimdSse2.h"
#include "Basic/APP/MathKit/detail/RowOps.h"
#include "Basic/APP/MathKit/detail/ScalarRows.h"
#include "Basic/APP/MathKit/detail/VectorRows.inl"

namespace mathkit::detail {

constinit const RowOps kSse2Rows = MakeVectorRows<Sse2>();

}  // namespace mathkit::detail
