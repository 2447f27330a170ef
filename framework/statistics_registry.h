#pragma once
// The table through which one component finds another component's zone
// statistics series by its internal name ("<entity>_submodel:<module>").
#include <string>
#include <vector>

// One registered series. The arrays belong to the series and are shared, so
// a reader always sees the values of the series' latest line; the date and
// the column count are a copy taken when the series registered.
struct statistics_entry {
    long year = 0, month = 0, day = 0, hour = 0;
    long column_count = 0;             // value columns including the total
    double* values = nullptr;          // latest line, columns 1..; null marks a free entry
    double* second_values = nullptr;   // scratch columns for readers (the coupling's sums)
    double* area_shares = nullptr;     // area share of each column's zone; 1 for the total
    std::string name;                  // internal name
    long* zone_codes = nullptr;        // zone code of each column; 0 for the total

    bool IsFree() const { return values == nullptr; }
};

// Made once per run by the application: entries 0..capacity-1 are used, one
// more is allocated.
class statistics_registry {
public:
    static constexpr int kCapacity = 100;

    explicit statistics_registry(int entries = kCapacity + 1) : entries_(entries > 0 ? entries : 0) {}

    int Size() const { return static_cast<int>(entries_.size()); }
    statistics_entry& operator[](int i) { return entries_.at(static_cast<std::size_t>(i)); }
    const statistics_entry& operator[](int i) const { return entries_.at(static_cast<std::size_t>(i)); }

    // The first free entry among 0..capacity-1; -1 when all are taken.
    int FirstFree(int capacity) const;
    // Copies entry into the first free one; its index, or -1 when full.
    int Register(const statistics_entry& entry, int capacity);
    // Frees entry i (nothing for an index outside the table).
    void Unregister(int i);
    void Clear();

private:
    std::vector<statistics_entry> entries_;
};
