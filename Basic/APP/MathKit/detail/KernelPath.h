// Which implementation of the pixel rows the kernels run: plain scalar code, SSE2 (the x86-64
// baseline) or AVX2. Every path gives the same bits. The library picks the widest path the
// processor supports when it is loaded; tests force each path in turn. Switching the path
// while kernels run on other threads is not supported.
#pragma once

namespace mathkit::detail {

enum class KernelPath { Scalar, Sse2, Avx2 };

// Whether the processor can run the path.
bool KernelPathSupported(KernelPath path);
// Selects the widest supported path (called once at load).
void SelectKernelPath();
// Forces a path; false (and nothing changes) when the processor lacks it.
bool SetKernelPath(KernelPath path);
KernelPath CurrentKernelPath();

}  // namespace mathkit::detail
