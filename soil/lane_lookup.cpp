#include "soil/lane_lookup.h"

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace fq {

namespace {

sigjmp_buf probe_return;

void ProbeFailed(int) { siglongjmp(probe_return, 1); }

// A few of the instructions the lanes use, on values the compiler cannot
// know.
FQ_LANES [[gnu::noinline]] double Probe(const double* v) {
    const __m512d x = _mm512_loadu_pd(v);
    const __m512i i = _mm512_maskz_srli_epi64(0xFF, _mm512_castpd_si512(x), 60);
    const __m512d p = _mm512_permutex2var_pd(x, i, _mm512_mul_pd(x, x));
    const __mmask8 m = _mm512_cmp_pd_mask(p, x, _CMP_GE_OQ);
    const __m256i k = _mm256_mask_set1_epi32(_mm256_setzero_si256(), m, 1);
    alignas(64) double out[8];
    _mm512_store_pd(out, _mm512_mask_blend_pd(m, x, p));
    return out[0] + out[7] + _mm256_extract_epi32(k, 0);
}

bool ProbeLanes() {
    __builtin_cpu_init();
    if (!(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")))
        return false;
    // The flags can be there without the instructions running: a simulator
    // such as valgrind's passes the flags on and stops at the first of them.
    // They are run once, with an illegal instruction caught.
    struct sigaction catching {}, before {};
    catching.sa_handler = ProbeFailed;
    sigemptyset(&catching.sa_mask);
    if (sigaction(SIGILL, &catching, &before) != 0) return false;
    bool runs = false;
    if (sigsetjmp(probe_return, 1) == 0) {
        volatile double v[8] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
        double copy[8];
        for (int l = 0; l < 8; ++l) copy[l] = v[l];
        volatile double r = Probe(copy);
        (void)r;
        runs = true;
    }
    sigaction(SIGILL, &before, nullptr);
    return runs;
}

}  // namespace

bool LanesSupported() {
    static const bool supported = [] {
        const char* v = std::getenv("FQ_SOIL_LANES");
        return !(v != nullptr && std::strcmp(v, "0") == 0) && ProbeLanes();
    }();
    return supported;
}

FQ_LANES void LaneLookups(const layer_tables::lane_points& p, const double* x, double above, long long* guess,
                          double* out) {
    __m512i i = _mm512_loadu_si512(guess);
    _mm512_storeu_pd(out, LaneLookup(p, _mm512_loadu_pd(x), above, i));
    _mm512_storeu_si512(guess, i);
}

}  // namespace fq
