#pragma once
// The water a channel holds at the end of a step, in its flow's unit times
// one step: the values still waiting in the lags of its sub-channels and
// the content of their linear storages.
#include "routing/channel_routing.h"
#include "routing/wq_table.h"

namespace fq {

// Each waiting value and each linear storage of a sub-interval holds
// water for 1/nsub of a step. Main channel and flood plains together act
// as one storage of factor a = (1 - f) am + f af by the flood share f; one
// whose last outflow is A holds a A / (1 - a). The cascade releases from
// that content when the share changes, so the balance holds in every
// step.
double ChannelContent(const wq_table& w, const delay_buffer& b, int nsub, float am, float af);

}  // namespace fq
