#pragma once
// Warm-up of the channels before the first step: the network is routed on
// the start values until water has had time to pass every channel.

namespace fq {

// Runs for channels whose slowest whole-hour travel times add up to
// slowest_hours along the network, at dt minutes a step: at least one.
int WarmupRunCount(long slowest_hours, float dt);

}  // namespace fq
