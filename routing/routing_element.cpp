/*
 * Sets up the routing element of one subbasin (TG), gives its channels their discharge tables and
 * tears it down again. The constructor sizes the arrays from the keyword counts, and BuildWQTable
 * then fills one channel per call; the area check, the table files and the riverflow records read
 * what it stored and must come later. Channels are numbered from 1 in the order OL, SUMTRIB, ZL,
 * so the number alone tells the kind, and slot 0 stands for the subbasin itself. SourceIndex and
 * zone_code_index lead from a channel to its column in the shared discharges.
 */
#include "routing/routing_element.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

#include "framework/capture_status.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "routing/catchment_area_check.h"
#include "routing/discharge_units.h"
#include "framework/held_files.h"
#include "framework/output_open_failure.h"
#include "framework/run_log.h"

routingclass::routingclass(int& status, std::ostream& os, const std::string& path, const routing_element_setup& s)
    : modelobject(os, path) {
    status = 0;
    object_name = "routingmodel";
    tracer_count = s.tracer_count;
    tracers = s.tracers;
    lake_flag = s.lake_flag;
    lake_readgrids = s.lake_readgrids;
    tg_area = s.tg_area;
    rel_area_factor = s.rel_area_factor;
    n_subbasins = s.n_subbasins;
    tg_code = s.tg_code;
    n_ol = s.counts.ol;
    n_sumtrib = s.counts.sumtrib;
    n_amp = s.counts.amp;
    n_zl = s.counts.zl;
    n_al = s.counts.al;
    n_sp = s.counts.sp;
    dt = s.dt;
    area = s.area;
    // The member has no const, hence the cast; the code here only reads through it.
    zone_code_index = const_cast<int*>(s.zone_code_index);
    largest_zone_code = s.largest_code;
    gridinfo = s.gridinfo;
    SetGeometry(s.geometry);
    row_extents = s.row_extents;
    fq::CaptureStatus(status, *out, object_name, [&] {
        fq::ThrowOutOfMemory(*out, "routing: memory allocation error 16 \n", [&] {
            // One slot more than there are channels, so that the numbers from 1 index directly.
            channels.assign(static_cast<std::size_t>(ChannelCount()) + 1, routing_channel{});
            // Every "&" member has a share of its own: 2 OL, one SUMTRIB with 2 further members
            // and 1 ZL need 2 + 1 + 2 + 1 shares and slot 0, which makes 7.
            channel_share.assign(static_cast<std::size_t>(n_ol + n_sumtrib + n_amp + n_zl) + 1, 0.0f);
            if (n_zl > 0) {
                zl_number.assign(static_cast<std::size_t>(n_zl) + 1, 0);
                zl_mode.assign(static_cast<std::size_t>(n_zl) + 1, 0);
                zl_reader.resize(static_cast<std::size_t>(n_zl) + 1);
                zl_file.assign(static_cast<std::size_t>(n_zl) + 1, std::string());
                zl_column.assign(static_cast<std::size_t>(n_zl) + 1, 0);
                // One value for the water and one for each tracer, per inflow: 2 tracers and 3
                // inflows take 3 * 4 = 12 values, slot 0 included.
                zl_values.assign(static_cast<std::size_t>(tracer_count + 1) * static_cast<std::size_t>(n_zl + 1),
                                 0.0f);
            }
            outflow_values.assign(static_cast<std::size_t>(tracer_count) + 1, 0.0f);
            // Stays empty without abstractions; the loops from 1 to n_al then do not touch it.
            abstractions.resize(n_al > 0 ? static_cast<std::size_t>(n_al) + 1 : 0);
            if (n_sp > 0) {
                sp_code.assign(static_cast<std::size_t>(n_sp) + 1, 0);
                reservoirs.resize(static_cast<std::size_t>(n_sp) + 1);
                reservoir_setup r;
                r.out = out;
                r.tracers = tracers;
                r.tracer_count = tracer_count;
                r.tg_code = tg_code;
                r.tg_index = zone_code_index[tg_code];
                r.lake_flag = lake_flag;
                for (int j = 1; j <= n_sp; ++j) reservoirs[static_cast<std::size_t>(j)].Setup(r);
            }
        });
        channels[0].source = tg_code;
        channel_share[0] = area->area_share[zone_code_index[tg_code]];
        // The area passed here is the one from the set-up; CheckCatchmentArea replaces it through
        // UpdateArea.
        abstraction_setup a{out, tracers, tracer_count, tg_code, tg_area, rel_area_factor, dt};
        for (int i = 1; i <= n_al; ++i) abstractions[static_cast<std::size_t>(i)].Setup(a);
        // Every reservoir is a lake while lake modelling is on.
        if (fq::ReservoirsAreLakes(lake_flag))
            for (int j = 1; j <= n_sp; ++j) reservoirs[static_cast<std::size_t>(j)].LinkLake(*this);
    });
    state = 0;
}

// An inflow has no subbasin, so its column lies behind those of the subbasins: with 12 subbasins,
// inflow number 3 is column 15. The position in zl_number counts from the first ZL: after 2 OL and
// 1 SUMTRIB, channel 4 is entry 1. zl_number must be filled before.
int routingclass::SourceIndex(int k) const {
    if (IsZl(k)) return n_subbasins + zl_number[static_cast<std::size_t>(k - n_ol - n_sumtrib)];
    return zone_code_index[channels[static_cast<std::size_t>(k)].source];
}

std::string routingclass::ChannelLabel(int k, int code) const {
    const char* kind = IsZl(k) ? "ZL" : (IsSumtrib(k) ? "SUMTRIB" : "OL");
    return "channel " + std::to_string(k) + " (" + kind + " " + std::to_string(code) + ") of TG " +
           std::to_string(tg_code);
}

// Stores the source and geometry of channel k, builds its table and returns its number of storage
// elements. A k outside the allocated channels throws from at(). The number of subintervals is
// kept once for the whole element, so all calls must pass the same nsub.
int routingclass::BuildWQTable(int k, int code, const std::vector<int>& members, int nsub, int observed_flag,
                               const fq::channel_values& values, const fq::discharge_classes& classes) {
    routing_channel& c = channels.at(static_cast<std::size_t>(k));
    c.source = code;
    if (IsSumtrib(k)) c.members = members;
    // The defaults come first because the table and both storage factors are computed from this
    // geometry.
    c.geometry = fq::WithDefaults(values);
    n_subintervals = nsub;
    observed_inflow_mode = observed_flag;
    // Only the first call allocates; later channels share these arrays, which are sized with the
    // nsub of that call.
    if (tg_outflow.empty()) {
        const std::size_t n = static_cast<std::size_t>(tracer_count + 1) * static_cast<std::size_t>(nsub + 1);
        tg_outflow.assign(n, 0.0f);
        channel_flow.assign(n, 0.0f);
    }
    c.table = fq::BuildWQTable(c.geometry, classes, nsub, dt, *out, ChannelLabel(k, code));
    c.am = fq::StorageFactor(c.geometry.kh, dt);
    c.af = fq::StorageFactor(c.geometry.kv, dt);
    // WriteWQTables and Release pass over channels without this mark, as their tables were never
    // filled.
    c.built = true;
    return c.table.n_storage_elements;
}

// Needs the source codes of all OL and SUMTRIB channels, so it has to follow their BuildWQTable
// calls.
void routingclass::CheckCatchmentArea() {
    fq::catchment_sources s;
    s.tg_index = zone_code_index[tg_code];
    for (int k = 1; k <= n_ol; ++k) s.ol_indices.push_back(zone_code_index[channels[static_cast<std::size_t>(k)].source]);
    for (int k = n_ol + 1; k <= n_ol + n_sumtrib; ++k) {
        const routing_channel& c = channels[static_cast<std::size_t>(k)];
        // The first member of a SUMTRIB is kept as the source and the others in members; the check
        // needs them together.
        std::vector<int> m{zone_code_index[c.source]};
        for (int code : c.members) m.push_back(zone_code_index[code]);
        s.sumtrib_indices.push_back(m);
    }
    const fq::catchment_shares shares = fq::ShareCatchment(*area, s, rel_area_factor);
    // channel_share must be at least as long as the shares, since copy does not enlarge it.
    std::copy(shares.channel_share.begin(), shares.channel_share.end(), channel_share.begin());
    tg_area = fq::CheckedTgArea(area->area_share[0], shares.sum, tg_area, tg_code, *out);
    // The abstractions hold their own copy of the area from the set-up and would go on with the
    // old one.
    for (int i = 1; i <= n_al; ++i) abstractions[static_cast<std::size_t>(i)].UpdateArea(tg_area);
}

void routingclass::WriteWQTables() {
    for (int k = 1; k <= ChannelCount(); ++k) {
        const routing_channel& c = channels[static_cast<std::size_t>(k)];
        if (!c.built) continue;
        char name[64];
        std::string head;
        if (IsZl(k)) {
            std::snprintf(name, sizeof name, "wq_tabZL.%.3d", SourceIndex(k));
            head = "waterlevel-discharge-table for the channel of inflow " + std::to_string(c.source) +
                   " to the outlet of subbasin " + std::to_string(tg_code) + "\n";
        } else if (IsSumtrib(k)) {
            // The index is padded to three digits: 7 gives "wq_table.007", while 1234 keeps its
            // four.
            std::snprintf(name, sizeof name, "wq_table.%.3d", SourceIndex(k));
            head = "waterlevel-discharge-table for the channel of subbasins " + std::to_string(c.source);
            // Stops before the last member, which follows "and": source 3 with members 4 and 5
            // reads "3, 4 and 5". Writing m + 1 on the left avoids size() - 1, which would wrap
            // around for an empty list.
            for (std::size_t m = 0; m + 1 < c.members.size(); ++m) head += ", " + std::to_string(c.members[m]);
            head += " and " + std::to_string(c.members.empty() ? 0 : c.members.back()) +
                    " to the outlet of subbasin " + std::to_string(tg_code) + "\n";
        } else {
            std::snprintf(name, sizeof name, "wq_table.%.3d", SourceIndex(k));
            head = "waterlevel-discharge-table for the channel of subbasin " + std::to_string(c.source) +
                   " to the outlet of subbasin " + std::to_string(tg_code) + "\n";
        }
        // The text is made now and copied into the function below, so the later write does not
        // depend on the channel or on the local name buffer.
        const std::string text = head + fq::FormatWQTable(c.geometry, c.am, c.af, c.table, n_subintervals, dt);
        // Written once the set-up has succeeded.
        fq::CreateWhenSetUp(this, name, [os = out, file = std::string(name), text] {
            // Ctrl-C stays ignored while the file is open, so each way out has to arm the handler
            // again before it throws or returns.
            fq::IgnoreCtrlC();
            std::FILE* f = std::fopen(file.c_str(), "w");
            if (f == nullptr) {
                // Saved at once, because the calls that follow may change errno.
                const int error = errno;
                ArmCtrlCHandler();
                *os << "error opening file " << file << " (check user rights or disk space)\n"
                    << fq::OutputOpenFailure(file, error);
                throw fq::kResultFileFailed;
            }
            const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
            // The close runs after a short write too. Buffered text may reach the disk only here,
            // so a full disk can show up in this result alone.
            const bool closed = std::fclose(f) == 0;
            ArmCtrlCHandler();
            if (!written || !closed) {
                *os << "error writing file " << file << " (check user rights or disk space)\n";
                throw fq::kResultFileFailed;
            }
        });
    }
}

int routingclass::WQClassIndex(int k, float q) {
    return fq::WQClassIndex(channels.at(static_cast<std::size_t>(k)).table, q, dt);
}

// n carries the maximum found so far, so a caller can pass the result on from element to element:
// 4 with channels of 3 and 7 elements gives 7. A negative n counts as 0.
int routingclass::MaxStorageElements(int n) {
    int m = std::max(n, 0);
    for (int k = 1; k <= ChannelCount(); ++k)
        m = std::max(m, channels[static_cast<std::size_t>(k)].table.n_storage_elements);
    return m;
}

void routingclass::SetIrrigationArrays(irrigation_supply_array a, irrigation_supply_array from_reservoirs) {
    maxirrig = a;
    maxirrig_from_reservoirs = from_reservoirs;
}

// RouteAbstractions subtracts irrigation from the reservoir volume only when this table and the
// reservoir array of SetIrrigationArrays are both set.
void routingclass::SetIrrigationWithdrawalTable(irrigation_withdrawal_table table) { withdrawal = table; }

// A null table detaches the element. Inflow channels get no record, as they belong to no subbasin.
void routingclass::SetRiverflowTable(riverflow_record* table, int element_number) {
    riverflow = table;
    if (table == nullptr) return;
    for (int k = 1; k <= n_ol + n_sumtrib; ++k) {
        const routing_channel& c = channels[static_cast<std::size_t>(k)];
        // All members of a SUMTRIB point to the same local channel and take the area of that
        // channel, so the geometry must be set before.
        auto claim = [&](int code) {
            riverflow_record& r = table[zone_code_index[code]];
            r.routing_element = element_number;
            r.local_channel = k;
            r.area_km2 = c.geometry.area;
        };
        for (int code : c.members) claim(code);
        claim(c.source);
    }
    UpdateRiverflowTable();
}

// Copies the current discharges into the records of all subbasins that drain through this element.
// Each member keeps its own flow but uses the area and table of the common channel.
void routingclass::UpdateRiverflowTable() {
    if (riverflow == nullptr) return;
    for (int k = 1; k <= n_ol + n_sumtrib; ++k) {
        const routing_channel& c = channels[static_cast<std::size_t>(k)];
        auto update = [&](int code) {
            const int i = zone_code_index[code];
            riverflow_record& r = riverflow[i];
            // Until the discharges are linked the water counts as 0, and the speed is that of the
            // class for zero flow.
            const float water = work_discharges != nullptr ? work_discharges[0][i] : 0.0f;
            for (int l = 0; l <= tracer_count; ++l)
                r.flow_mm[l] = work_discharges != nullptr ? work_discharges[l][i] : 0.0f;
            // Both start from 0 at each update, so amounts entered since the last one do not carry
            // over.
            r.river_infiltration = 0.0;
            r.reserved = 0.0;
            r.flowm3s = MmToM3s(water, c.geometry.area, dt);
            r.speed = c.table.v[static_cast<std::size_t>(fq::WQClassIndex(c.table, water, dt))];
        };
        for (int code : c.members) update(code);
        update(c.source);
    }
}

// 1 mm on 1 km2 is 1000 m3, hence 60 s / 1000 = 0.06 per minute of the step. 2 m3/s over 60
// minutes on 10 km2 give 2 * 0.06 * 60 / 10 = 0.72 mm. The area must not be 0.
double routingclass::M3sToMm(float q, float a, float dt_minutes) { return q * 0.06 * dt_minutes / a; }

// The float product of the water and the area, as the flows always were.
double routingclass::MmToM3s(float q, float a, float dt_minutes) {
    return fq::MmKm2PerStepToM3s(q * a, dt_minutes);
}

// Reports come before clearing: the notes need the tables, and the listing needs the sources and
// inflow numbers. The counts are not reset here, so no routing step may follow on the emptied
// arrays.
void routingclass::Release() {
    for (int j = 1; j <= ChannelCount(); ++j) {
        const routing_channel& c = channels[static_cast<std::size_t>(j)];
        if (!c.built) continue;
        const std::string note = c.class_range.Note(c.table, ChannelLabel(j, c.source));
        if (note.empty()) continue;
        *out << note;
        // The note goes to the run log as well as to the output stream.
        fq::AppendToRunLog(note, *out);
    }
    *out << " free memory TG " << tg_code << "\n";
    for (int j = 1; j <= ChannelCount(); ++j) {
        const routing_channel& c = channels[static_cast<std::size_t>(j)];
        if (IsZl(j)) {
            *out << ",(only ZL's) ";
        } else {
            *out << ", OL " << j << " (Subb. " << c.source;
            for (int m : c.members) *out << ", " << m;
            *out << ")";
        }
    }
    if (n_zl > 0) {
        *out << "\n --> ZLs...";
        for (int i = 1; i <= n_zl; ++i) *out << " " << zl_number[static_cast<std::size_t>(i)] << ",";
    }
    if (n_al > 0) {
        *out << "\n --> ALs...";
        for (int i = 1; i <= n_al; ++i) {
            AL_class& a = abstractions[static_cast<std::size_t>(i)];
            // A file that cannot be written was reported; the release goes on.
            try {
                // Written out before a.Release(). Only integer error codes are caught; any other
                // exception leaves the method.
                a.FlushToDisk(1);
            } catch (int) {
            }
            *out << " " << a.Code() << ",";
            a.Release();
        }
        abstractions.clear();
    }
    if (n_sp > 0) {
        *out << "\n --> SPs...";
        for (int j = 1; j <= n_sp; ++j) {
            SP_class& r = reservoirs[static_cast<std::size_t>(j)];
            // A file that cannot be written was reported; the release goes on.
            try {
                r.FlushToDisk(1);
            } catch (int) {
            }
            *out << " " << j << " \n";
            // Comes after the flush, so that the reservoir still has its output when it is
            // written.
            r.Release();
        }
        sp_code.clear();
        reservoirs.clear();
    }
    *out << " Rest...";
    channels.clear();
    channel_share.clear();
    zl_number.clear();
    zl_mode.clear();
    zl_values.clear();
    zl_reader.clear();
    zl_file.clear();
    zl_column.clear();
    tg_outflow.clear();
    channel_flow.clear();
    // Only the pointers are dropped; nothing they point to is deleted here.
    riverflow = nullptr;
    work_discharges = nullptr;
    *out << " ok\n";
    // The base class goes last, after the final message has been written through out.
    modelobject::Release();
}
