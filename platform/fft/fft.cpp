// The kit's entry points: picks the vector kernel when the processor has it, else the scalar one.
#include "platform/fft/fft.h"

#include "platform/fft/fft_avx2.h"
#include "platform/fft/fft_tables.h"

namespace jsfx::platform::fft {

namespace {

struct Kernel {
    void (*complex_transform)(double*, int, bool);
    void (*real_transform)(double*, int, bool);
    const char* name;
};

const Kernel& kernel() {
    static const Kernel chosen = [] {
        detail::tables();
        detail::vector_tables();
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return Kernel{avx2::complex_transform, avx2::real_transform, "avx2"};
        return Kernel{reference::complex_transform, reference::real_transform, "scalar"};
    }();
    return chosen;
}

// Tables and kernel choice are made while the library loads, off any audio thread.
[[maybe_unused]] const bool ready_at_load = (kernel(), true);

}  // namespace

void prepare() { kernel(); }

void complex_transform(double* data, int n, bool inverse) { kernel().complex_transform(data, n, inverse); }

void real_transform(double* data, int n, bool inverse) { kernel().real_transform(data, n, inverse); }

const char* kernel_name() { return kernel().name; }

void complex_multiply(double* dest, const double* src, int count) {
    if (!dest || !src || count <= 0) return;
    for (int i = 0; i < count; ++i) {
        const double ar = dest[2 * i], ai = dest[2 * i + 1];
        const double br = src[2 * i], bi = src[2 * i + 1];
        dest[2 * i] = ar * br - ai * bi;
        dest[2 * i + 1] = ar * bi + ai * br;
    }
}

}  // namespace jsfx::platform::fft
