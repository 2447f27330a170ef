/*
 * Sorts stations into mesh columns by walking from neighbour to neighbour with StepStation, and
 * copies one record's values onto the nodes of a mesh. A mesh whose columns differ in length is
 * refused, since one row count has to hold for all of them.
 */
#include "meteo/spline_mesh.h"

#include <deque>

#include "meteo/idw_interpolation.h"

#include "framework/error_codes.h"

namespace fq {

int AnyNonZero(const int* a, int n) {
    for (int i = 1; i <= n; ++i)
        if (a[i] != 0) return 1;
    return 0;
}

spline_mesh_columns BuildSplineColumns(std::ostream& out, const station_points& p, const mesh_spacing& m) {
    spline_mesh_columns mesh;
    // 1 marks a station not yet in a column. Element 0 is no station and is cleared, as station
    // numbers begin at 1.
    std::vector<int> available(static_cast<std::size_t>(p.n) + 1, 1);
    available[0] = 0;
    // Each pass takes at least its start station, so the loop ends.
    while (AnyNonZero(available.data(), p.n)) {
        int start = 0;
        // Among stations of equal x the lowest number starts the column.
        for (int s = 1; s <= p.n; ++s)
            if (available[s] && (start == 0 || p.x[s] < p.x[start])) start = s;
        std::deque<int> column;
        int s = start;
        // The walk stops at 0 or at a station already taken, so no station enters two columns.
        do {
            available[s] = 0;
            column.push_back(s);
            s = StepStation(p, s, mesh_step::down, m);
        } while (s != 0 && available[s]);
        // The second walk leaves from the start again; adding at the front keeps the north to
        // south order.
        s = StepStation(p, start, mesh_step::up, m);
        while (s != 0 && available[s]) {
            column.push_front(s);
            available[s] = 0;
            s = StepStation(p, s, mesh_step::up, m);
        }
        mesh.columns.emplace_back(column.begin(), column.end());
    }
    bool equal = !mesh.columns.empty();
    for (const auto& c : mesh.columns) equal = equal && c.size() == mesh.columns.front().size();
    // A file without stations gives no mesh either.
    if (!equal) {
        out << "Error converting the station coordinates into a grid:\nThe actual version of Fluvo-QOR accepts "
               "only station meshs\nwith an equal number of more or less equally spaced stations\nin each "
               "column, whereas the total number of both, rows \nand columns, are each virtually unlimited\n"
            << "\n";
        throw fq::kMethodNotAllowed;
    }
    mesh.rows = static_cast<int>(mesh.columns.front().size());
    return mesh;
}

void FillMeshValues(float** station_index, const double* values, int rows, int columns, float nodata,
                    float spline_marker, float** mesh_values) {
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= columns; ++j) {
            // The table holds station numbers as floats, so the cast gives the index into values.
            const double v = values[static_cast<int>(station_index[i][j])];
            mesh_values[i][j] = IsValidValue(v, nodata) ? static_cast<float>(v) : spline_marker;
        }
}

}  // namespace fq
