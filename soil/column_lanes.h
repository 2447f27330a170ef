#pragma once
// Several soil columns of one soil type iterated side by side, one column
// to a lane of the vector unit: each lane takes exactly the steps, and
// gives exactly the bytes, of IterateColumn on its own column. A lane whose
// iteration has ended can take the next column while the others go on.
#include <vector>

#include "soil/soil_column.h"

namespace fq {

class column_lanes {
public:
    static constexpr int kLanes = 8;

    // Whether this machine and these settings step columns in lanes;
    // otherwise each column is iterated alone.
    static bool Usable(const soil_type_constants& s, const column_settings& set);

    explicit column_lanes(int layers = 0);
    // The soil type and settings of every lane until the next Begin; no
    // lane may be loaded.
    void Begin(const soil_type_constants& s, const column_settings& set);
    // Column c, set up for its iteration as IterateColumn would find it,
    // into a free lane; the column is read and written through until Store.
    void Load(int lane, soil_column& c);
    // One iteration of every loaded lane; the lanes whose iteration ended,
    // a bit per lane.
    unsigned Step();
    // Writes the ended lane's state back to its column and frees the
    // lane; the number of iterations, as IterateColumn returns it.
    int Store(int lane);
    // The loaded lanes, a bit per lane.
    unsigned Loaded() const { return loaded_; }

private:
    const soil_type_constants* soil_ = nullptr;
    const column_settings* set_ = nullptr;
    soil_column* columns_[kLanes] = {};
    int iterations_[kLanes] = {};
    unsigned loaded_ = 0;
    unsigned ended_ = 0;
};

}  // namespace fq
