/*
 * Live records form a stack behind one atomic pointer: look-ups go to the innermost, so records
 * must be destroyed in reverse order of creation.
 */
#include "framework/grid_lookup_record.h"

namespace fq {

namespace {
std::atomic<grid_lookup_record*> current{nullptr};
}

grid_lookup_record::grid_lookup_record() : outer_(current.exchange(this)) {}

grid_lookup_record::~grid_lookup_record() { current.store(outer_); }

std::vector<std::string> grid_lookup_record::Take() {
    const std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> taken;
    // The swap empties the record, so no look-up is returned twice.
    taken.swap(labels_);
    return taken;
}

void NoteGridLookUp(const std::string& label) {
    grid_lookup_record* r = current.load(std::memory_order_acquire);
    if (r == nullptr) return;
    const std::lock_guard<std::mutex> hold(r->lock_);
    r->labels_.push_back(label);
}

}  // namespace fq
