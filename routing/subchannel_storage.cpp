#include "routing/subchannel_storage.h"

namespace fq {

storage_outflow_terms StorageOutflowTerms(double am, double af, double q, double f) {
    storage_outflow_terms t;
    t.am = am;
    t.af = af;
    t.q = q;
    t.f = f;
    const double a_q = (1.0 - q) * am + q * af;
    const double a_f = (1.0 - f) * am + f * af;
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

double SubchannelOutflow(const storage_outflow_terms& t, double x, double A) {
    if (t.share_changed) return t.released * (t.held_per_outflow * A + x);
    return x * (1.0 - t.f) * (1.0 - t.am) + t.am * A * (1.0 - t.q) + x * t.f * (1.0 - t.af) + t.af * A * t.q;
}

}  // namespace fq
