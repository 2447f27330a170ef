/*
 * Hands out the entries of a fixed table: registering fills the lowest free one, and resetting an
 * entry to its defaults frees it, because its values pointer is then null.
 */
#include "framework/statistics_registry.h"

#include <algorithm>

int statistics_registry::FirstFree(int capacity) const {
    // A capacity beyond the table must not index past its end.
    const int n = std::min(capacity, Size());
    for (int i = 0; i < n; ++i)
        if (entries_[static_cast<std::size_t>(i)].IsFree()) return i;
    return -1;
}

int statistics_registry::Register(const statistics_entry& entry, int capacity) {
    const int i = FirstFree(capacity);
    if (i >= 0) entries_[static_cast<std::size_t>(i)] = entry;
    return i;
}

void statistics_registry::Unregister(int i) {
    if (i >= 0 && i < Size()) entries_[static_cast<std::size_t>(i)] = statistics_entry{};
}

void statistics_registry::Clear() {
    for (statistics_entry& e : entries_) e = statistics_entry{};
}
