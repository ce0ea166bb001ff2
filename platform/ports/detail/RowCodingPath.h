// The code path of the run-length and packed-bit coders: the baseline (SSE2, which every x86-64
// has, or plain loops on other processors) or AVX2 with the bit instructions that come with it,
// chosen at load by what the processor supports. Both give the same bytes; tests run each path
// they can.
#pragma once

namespace ports::detail {

enum class RowCodingPath { Baseline, Avx2 };

bool RowCodingPathSupported(RowCodingPath path);
// Selects a path for the whole process; false (and no change) when the processor lacks it.
bool SetRowCodingPath(RowCodingPath path);
RowCodingPath CurrentRowCodingPath();

}  // namespace ports::detail
