#include "routing/channel_content.h"

namespace fq {

double ChannelContent(const wq_table& w, const delay_buffer& b, int nsub, float am, float af) {
    if (b.empty() || nsub < 1) return 0.0;
    const std::vector<float>& water = b[0];
    const int stride = DelayStride(w, nsub);
    double sum = 0.0;
    for (int P = 1; P <= w.n_subchannels; ++P) {
        // Positions first .. first + nsub - 1 left the lag in this step.
        const int first = (P - 1) * stride + 1;
        const int last = w.last_position[static_cast<std::size_t>(P)];
        for (int p = first + nsub; p <= last && p < static_cast<int>(water.size()); ++p)
            sum += water[static_cast<std::size_t>(p)];
        // The next step weighs the outflow by this step's flood share: one
        // storage of the mixed factor.
        const double f = w.qvzuq[static_cast<std::size_t>(P)];
        const double a = (1.0 - f) * am + f * af;
        if (!(a < 1.0)) continue;
        for (int i = 1; i <= nsub; ++i) sum += a / (1.0 - a) * w.Qout(P, i);
    }
    return sum / nsub;
}

}  // namespace fq
