#include "routing/subchannel_storage.h"

namespace fq {

storage_outflow_terms StorageOutflowTerms(double am, double af, double previous_share, double share) {
    storage_outflow_terms t;
    t.am = am;
    t.af = af;
    t.q = previous_share;
    t.f = share;
    // The mixed factors of the previous share and of this one.
    const double a_q = (1.0 - previous_share) * am + previous_share * af;
    const double a_f = (1.0 - share) * am + share * af;
    // While the mixed factor stays, splitting the last outflow by the share
    // keeps the balance and the results of an unchanged share. When the
    // share changes, that split would release water the storages never
    // held (on the rise) or keep back too little (on the fall): release
    // from the content they held instead. A factor of 1 holds its water
    // for good and has no finite content to carry.
    t.share_changed = a_q != a_f && a_q < 1.0 && a_f < 1.0;
    if (t.share_changed) {
        t.held_per_outflow = a_q / (1.0 - a_q);
        t.released = 1.0 - a_f;
    }
    return t;
}

double SubchannelOutflow(const storage_outflow_terms& t, double input, double last_outflow) {
    if (t.share_changed) return t.released * (t.held_per_outflow * last_outflow + input);
    // Main channel and flood plains, each a linear storage of its share.
    return input * (1.0 - t.f) * (1.0 - t.am) + t.am * last_outflow * (1.0 - t.q) + input * t.f * (1.0 - t.af) +
           t.af * last_outflow * t.q;
}

}  // namespace fq
