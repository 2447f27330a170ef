#pragma once
// The two parallel linear storages of one sub-channel, main channel and
// flood plains, over one model step. They act as one storage of the mixed
// factor a = (1 - s) am + s af by the flood share s; the content of one
// whose last outflow is A is a / (1 - a) A. The storages keep no content
// of their own, so the content is carried through the last outflow and
// the share it was released at. Water in mm per model step throughout.

namespace fq {

struct storage_outflow_terms {
    double am = 0.0;  // storage factor of the main channel [-], exp(-dt / k)
    double af = 0.0;  // of the flood plains [-]
    double q = 0.0;   // flood share of the previous step [-]
    double f = 0.0;   // flood share of this step [-]
    // With the share changed: the previous step's content per unit of its
    // outflow, and the share of content and input this step releases.
    bool share_changed = false;
    double held_per_outflow = 0.0;  // a_q / (1 - a_q)
    double released = 0.0;          // 1 - a_f
};

storage_outflow_terms StorageOutflowTerms(double am, double af, double previous_share, double share);

// The outflow of a sub-interval whose input leaves the lag and whose
// outflow in the previous step was last_outflow.
double SubchannelOutflow(const storage_outflow_terms& t, double input, double last_outflow);

}  // namespace fq
