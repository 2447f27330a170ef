#pragma once
// Storage of one runoff array [tracer 0..T][subbasin 0..N], zeroed, handed
// out as the row pointers the other submodels take.
#include <cstddef>
#include <vector>

#include "framework/runoff_arrays.h"

struct runoff_rows {
    void Allocate(int tracers, int subbasins) {
        const std::size_t width = static_cast<std::size_t>(subbasins) + 1;
        values.assign((static_cast<std::size_t>(tracers) + 1) * width, 0.0f);
        rows.assign(static_cast<std::size_t>(tracers) + 1, nullptr);
        for (std::size_t t = 0; t < rows.size(); ++t) rows[t] = values.data() + t * width;
    }
    void Clear() {
        values = {};
        rows = {};
    }
    runoff_array Rows() { return rows.empty() ? nullptr : rows.data(); }

    std::vector<float> values;
    std::vector<float*> rows;
};
