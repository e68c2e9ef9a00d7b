/*
 * Picks the row-kernel table for the running processor: AVX2 when the CPU reports it, otherwise
 * SSE2. The scalar table is returned only when asked for by path or when a requested path is
 * unsupported. Both choices are cached in function-local statics.
 */
#include "render/rowkernels.h"

namespace kiso {

bool KernelPathSupported(TKernelPath path) {
    switch (path) {
        case TKernelPath::Avx2:
            return __builtin_cpu_supports("avx2");
        default:
            return true;
    }
}

const TRowKernels& KernelsFor(TKernelPath path) {
    if (!KernelPathSupported(path)) return kScalarKernels;
    switch (path) {
        case TKernelPath::Avx2:
            return kAvx2Kernels;
        case TKernelPath::Sse2:
            return kSse2Kernels;
        default:
            return kScalarKernels;
    }
}

TKernelPath BestKernelPath() {
    static const TKernelPath best =
        KernelPathSupported(TKernelPath::Avx2) ? TKernelPath::Avx2 : TKernelPath::Sse2;
    return best;
}

const TRowKernels& Kernels() {
    static const TRowKernels& chosen = KernelsFor(BestKernelPath());
    return chosen;
}

}  // namespace kiso
