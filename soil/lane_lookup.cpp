#include "soil/lane_lookup.h"

namespace fq {

bool LanesSupported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
}

FQ_LANES void LaneLookups(const layer_tables::lane_points& p, const double* x, double above, long long* guess,
                          double* out) {
    __m512i i = _mm512_loadu_si512(guess);
    _mm512_storeu_pd(out, LaneLookup(p, _mm512_loadu_pd(x), above, i));
    _mm512_storeu_si512(guess, i);
}

}  // namespace fq
