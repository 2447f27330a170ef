// The inflows (ZL entries) of an element: their modes and the step's rows
// of the extern series.
#include "routing/routing_element.h"

#include "framework/error_codes.h"

// Supplies the inflow entries' water and concentrations to the routing. SetInflowMode stores an
// entry's mode and starting values and, for an extern entry alone, opens a reader on its series.
// ReadExternalInflows then visits those readers once per step: it checks the waiting row against
// the step's date, copies it into the work array behind the subbasins and moves the reader on by
// one row.
void routingclass::SetInflowMode(int entry, int n, int mode, const std::string& file, long start_row, float value,
                                 int column, long year, long month, long day, long hour) {
    const auto i = static_cast<std::size_t>(entry - n_ol - n_sumtrib);
    zl_number.at(i) = n;
    zl_mode.at(i) = mode;
    zl_values.at(i) = mode == fq::kInflowConstant ? value : 0.0f;
    if (mode != fq::kInflowExtern) return;
    fq::extern_inflow_request r;
    r.file = file;
    r.start_row = start_row;
    r.column = column;
    r.tracer_count = tracer_count;
    r.position = static_cast<int>(i);
    r.start = {hour, day, month, year};
    zl_reader[i] = fq::OpenExternInflow(r, *out);
    zl_file[i] = file;
    zl_column[i] = column;
    zl_date = r.start;
    // Entries count from 1, so with n_zl = 2 the stride is 3 and tracer 1 of entry 2 lies at 1 * 3
    // + 2 = 5.
    const auto stride = static_cast<std::size_t>(n_zl) + 1;
    for (int t = 0; t <= tracer_count; ++t)
        zl_values[static_cast<std::size_t>(t) * stride + i] = zl_reader[i]->GetValue(column - 5 + t);
}

void routingclass::ReadExternalInflows(float** work, long year, long month, long day, long hour) {
    for (int i = 1; i <= n_zl; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (zl_mode[u] != fq::kInflowExtern) continue;
        tablefileclass& r = *zl_reader[u];
        const int n = zl_number[u];
        // The previous step already moved the reader on, so a series may end right after the last
        // step that needs it.
        if (r.state == tablefileclass::kEnd) {
            *out << "error reading from " << zl_file[u] << " (or from its buffer) for inflow " << n
                 << "\nreached end of file!\n";
            throw fq::kRoutingEntryIncomplete;
        }
        zl_date = fq::RowDate(r);
        const fq::calendar_date step{hour, day, month, year};
        if (!(zl_date == step)) fq::RefuseRowDate(*out, zl_file[u], "", zl_date, step);
        fq::CheckInflowRow(r, zl_file[u], zl_column[u], tracer_count, *out);
        const int index = n_subbasins + n;
        const int first = zl_column[u] - 5;
        for (int t = 1; t <= tracer_count; ++t) work[t][index] = r.GetValue(first + t);
        const float area_km2 = channels[static_cast<std::size_t>(n_ol + n_sumtrib + i)].geometry.area;
        // Water is spread over the inflow channel's own area, not the TG's; concentrations need no
        // conversion.
        work[0][index] = static_cast<float>(M3sToMm(r.GetValue(first), area_km2, dt));
        r.Next();
    }
}
