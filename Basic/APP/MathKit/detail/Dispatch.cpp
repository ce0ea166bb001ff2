// The choice of the row table: the widest path the processor supports, picked when the
// library is loaded, or the one a test forces.
#include <atomic>

#include "Basic/APP/MathKit/detail/KernelPath.h"
#include "Basic/APP/MathKit/detail/RowOps.h"

namespace mathkit::detail {

namespace {

std::atomic<const RowOps*> g_rows{&kSse2Rows};
std::atomic<KernelPath> g_path{KernelPath::Sse2};

const RowOps* TableOf(KernelPath path)
{
    switch (path) {
    case KernelPath::Scalar:
        return &kScalarRows;
    case KernelPath::Sse2:
        return &kSse2Rows;
    case KernelPath::Avx2:
        return &kAvx2Rows;
    }
    return &kScalarRows;
}

}  // namespace

const RowOps& Rows()
{
    return *g_rows.load(std::memory_order_relaxed);
}

bool KernelPathSupported(KernelPath path)
{
    if (path != KernelPath::Avx2) return true;
    // Also runs from load-time constructors, before the compiler's own CPU detection has run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

void SelectKernelPath()
{
    SetKernelPath(KernelPathSupported(KernelPath::Avx2) ? KernelPath::Avx2 : KernelPath::Sse2);
}

bool SetKernelPath(KernelPath path)
{
    if (!KernelPathSupported(path)) return false;
    g_path.store(path, std::memory_order_relaxed);
    g_rows.store(TableOf(path), std::memory_order_relaxed);
    return true;
}

KernelPath CurrentKernelPath()
{
    return g_path.load(std::memory_order_relaxed);
}

}  // namespace mathkit::detail
