/*
 * Sets up irrigation, connects it to the soil model and the routing, and takes it down again. The
 * constructor reads the section, finds the grids, maps the domain's cells to subbasins and
 * irrigation types, and builds the two statistics on copies of the withdrawal records. The setters
 * then take over arrays that other models own, and the soil storages can be linked only once the
 * tracer count is set. With method 0 the setters store nothing. Failures travel as thrown codes,
 * which the constructor turns into its status, while the setters let them reach the caller.
 */
#include "surface/irrigate.h"

#include <algorithm>
#include <cmath>

#include "control/irrigation_type_class.h"
#include "control/multilayer_landuse_class.h"
#include "control/soil_class.h"
#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/grid_labels.h"
#include "framework/control_file_session.h"
#include "framework/vegetation_layers.h"
#include "framework/error_codes.h"
#include "framework/grid_view.h"
#include "framework/tracer_names.h"
#include "framework/tracer_record.h"
#include "surface/irrigation_amount.h"

namespace {

constexpr const char* kNeedsRouting = "if irrigation is modelled, also routing has to be modelled!";

// The index of a whole number held in a grid cell within 1..last, else 0;
// compared as floats first, as a cast of a large value is undefined.
int IndexOf(float v, int last, const int* map) {
    // The negated test also turns NaN away. With last = 5 a value of 0.9 or 5.5 gives 0, and 2.7
    // is cut to 2. An entry of the map is returned as it stands and may be below 1, so the caller
    // has to test for that.
    if (!(v >= 1.0f) || v > static_cast<float>(last)) return 0;
    const int k = static_cast<int>(v);
    return map != nullptr ? map[k] : k;
}

}  // namespace

irrigationclass::irrigationclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                                 const std::string& name, const model_context& ctx,
                                 irrigation_type_class* table)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "irrigate"), name, ctx),
      irrigation_table(table),
      registry_(registry),
      capacity_(capacity) {
    if (status != 0 || method == 0) return;
    // The order matters: the series need the file names and codes from ReadSection, MapCells needs
    // the code grid from LookUpGrids, and CreateSeries copies the withdrawal records, which must
    // be filled by then.
    fq::CaptureStatus(status, *out, object_name, [&] {
        // Entry 0 of the table carries the number of types in its code. Without a table there are
        // 0 types, and no cell is irrigated.
        types = irrigation_table != nullptr ? irrigation_table[0].code : 0;
        vegetation_layers = fq::VegetationLayers(multilayer_table);
        ReadSection();
        fq::CloseControlFile(*this, control_file_path, {"error opening ", "Fehler beim schliessen ", "\n"});
        LookUpGrids();
        MapCells();
        withdrawal.assign(static_cast<std::size_t>(number_of_zones) + 1, zone_record{});
        for (int z = 0; z <= number_of_zones; ++z) {
            withdrawal[static_cast<std::size_t>(z)].zonenwert = zone_table[z].zonenwert;
            withdrawal[static_cast<std::size_t>(z)].rel = zone_table[z].rel;
        }
        CreateSeries(groundwater, "irrigation water amount from groundwater [mm]");
        CreateSeries(surface, "irrigation water amount from  surface water [mm]");
    });
    // Reached after a failure too, when the exception has skipped the close above.
    fq::CloseControlFileQuietly(*this);
}

void irrigationclass::ReadSection() {
    std::string& rest = line_buffer;
    // The two pairs are read one after the other from the file, so swapping the calls would
    // exchange the two statistics.
    ReadPair(control_file, groundwater.file, groundwater.code, "Name des GWSTANDstatfiles fuer ", rest);
    ReadPair(control_file, surface.file, surface.code, "Name des OWstatfiles fuer ", rest);
}

void irrigationclass::LookUpGrids() {
    grids.precipitation = fq::RequiredGrid(*this, fq::labels::kPrecipitation);
    grids.codes = fq::RequiredGrid(*this, fq::labels::kIrrigationCodes);
    grids.max_pumping = fq::RequiredGrid(*this, fq::labels::kMaxPumping);
    grids.amounts = fq::RequiredGrid(*this, fq::labels::kIrrigationAmounts);
    grids.sb_1 = fq::RequiredGrid(*this, fq::labels::kSb1);
    grids.sb_low = fq::RequiredGrid(*this, fq::labels::kSbLow);
    grids.sb_high = fq::RequiredGrid(*this, fq::labels::kSbHigh);
    grids.root_depth1 = fq::RequiredGrid(*this, fq::labels::kRootDepth1);
}

// Zone values that are no subbasin code and irrigation codes beyond the
// table take no irrigation; the first such cell is reported.
void irrigationclass::MapCells() {
    // Rows and columns count from 1, hence the extra one of each: 3 rows by 4 columns need 20
    // entries, and cell (3, 4) takes the last, 19. Cells outside the domain keep 0, which means no
    // subbasin and no type.
    const std::size_t size = static_cast<std::size_t>(nrows + 1) * static_cast<std::size_t>(ncols + 1);
    subbasin_of_.assign(size, 0);
    type_of_.assign(size, 0);
    bool soil_rule = false;
    // The soil grid is required only if some type uses the soil-moisture rule; otherwise
    // theta_sat_ stays empty and must not be indexed.
    for (int k = 1; k <= types; ++k) soil_rule = soil_rule || irrigation_table[k].method == fq::kIrrigationSoilMoisture;
    float** soil_types = soil_rule ? fq::RequiredGrid(*this, fq::labels::kSoilTypes) : nullptr;
    const int soil_entries = soil_table != nullptr ? soil_table[0].code : 0;
    if (soil_rule) theta_sat_.assign(size, 0.0f);
    long outside = 0, untyped = 0;
    fq::ForEachDomainCell(fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents), [&](int r, int c) {
        const float zone = reference_grid[r][c];
        const int z = IndexOf(zone, largest_zone_code, zone_code_index);
        // The counter rises only for cells without a subbasin, so the message appears for the
        // first of them and the total follows after the loop.
        if (z < 1 && outside++ == 0)
            *out << "[" << object_name << "]: row " << r << ", column " << c << " of the zone grid holds " << zone
                 << ", which is no subbasin: such cells are not irrigated\n";
        subbasin_of_[At(r, c)] = std::max(z, 0);
        const float code = grids.codes[r][c];
        const int k = IndexOf(code, types, nullptr);
        // A code of 0 or nodata is the ordinary case of no irrigation and is not reported.
        if (k == 0 && code != 0.0f && code > nodata && untyped++ == 0)
            *out << "[" << object_name << "]: irrigation_codes row " << r << ", column " << c << " holds " << code
                 << ", which is no type of the irrigation table (1 to " << types
                 << "): such cells are not irrigated\n";
        type_of_[At(r, c)] = k;
        if (soil_rule && k > 0 && irrigation_table[k].method == fq::kIrrigationSoilMoisture) {
            const int s = IndexOf(soil_types[r][c], soil_entries, nullptr);
            // Leaves only this cell's call; its saturated water content stays 0 and the loop goes
            // on.
            if (s < 1) return;
            const soil_class& soil = soil_table[s];
            // The thresholds come from the retention curve of layer 2 (1 in single-layer soils).
            const int layer = std::min(2, std::max(1, soil_table[0].layer_count));
            if (static_cast<std::size_t>(layer) < soil.theta_sat.size())
                theta_sat_[At(r, c)] = static_cast<float>(soil.theta_sat[static_cast<std::size_t>(layer)]);
        }
    });
    if (outside > 1) *out << "[" << object_name << "]: " << outside << " cells lie in no subbasin\n";
}

void irrigationclass::CreateSeries(irrigation_series& s, const char* title) {
    // Each series gets its own copy, so its sums do not mix with the withdrawal table or the other
    // series.
    s.zones = withdrawal;
    int st = 0;
    zone_record* records = s.zones.data();
    s.series = std::make_unique<zonalstatistic>(st, *out, registry_, capacity_, cell_weights, nrows, ncols, &records,
                                                number_of_zones, s.code, 4, s.file, output_list_count, output_list);
    if (st != 0) throw st;
    s.series->WriteHeader(title, object_name, registry_, capacity_);
}

double irrigationclass::Weight(int r, int c) const {
    if (cell_weights == nullptr) return 1.0;
    const float w = cell_weights[r][c];
    return w > zonalstatistic::kWeightNodata ? w : 1.0;
}

// ---- wiring ----

void irrigationclass::SetQg(runoff_array qg) {
    if (method != 0) Qg = qg;
}

// The pointer leads into the withdrawal vector and is valid only until Release frees it;
// afterwards the answer is null.
irrigation_withdrawal_table irrigationclass::GetSurfaceWaterDemand() {
    return method != 0 && !withdrawal.empty() ? withdrawal.data() : nullptr;
}

void irrigationclass::SetRiverflowTable(riverflow_record* table) {
    if (method != 0) riverflow = table;
}

void irrigationclass::SetMaxirrig(irrigation_supply_array m, irrigation_supply_array from_reservoirs) {
    if (method == 0) return;
    // Both arrays are tested before either is stored, so a failure leaves the old pair in place.
    // If both are null, only the first is named.
    if (m == nullptr || from_reservoirs == nullptr) {
        *out << kNeedsRouting
             << (m == nullptr ? "\n(Adress of array maxirrig[] is NULL\n"
                              : "\n(Adress of array maxirrigFromReservoirs[] is NULL\n");
        throw fq::kRoutingMissing;
    }
    maxirrig = m;
    maxirrig_from_reservoirs = from_reservoirs;
}

void irrigationclass::SetRoutingTarget(routing_target* t) {
    if (method == 0) return;
    if (t == nullptr) {
        *out << kNeedsRouting << " " << "\n(Adress of array routing-target is NULL)\n";
        throw fq::kRoutingMissing;
    }
    target = t;
}

void irrigationclass::SetAbfrel(abfrel* a) {
    if (method == 0) return;
    if (a == nullptr) {
        *out << kNeedsRouting << " \n(Adress of array abfrel is NULL)\n";
        throw fq::kRoutingMissing;
    }
    area = a;
}

// ---- tracers ----

void irrigationclass::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                                   int capacity) {
    SetupTracersWith(status, count, table, registry, capacity, [&] {
        for (int j = 1; j <= tracer_count; ++j)
            tracer_records[j].input_flux_grid = fq::RequiredGrid(*this, fq::TracerFluxLabel(j, fq::labels::kTracerOfInput));
    });
}

// Has to run after SetupTracers, which sets the tracer count, and once the soil model's storage
// grids can be found. Entry 0 stays null.
void irrigationclass::LinkTracerStorage() {
    if (method == 0 || tracer_count < 1) return;
    soil_storage.assign(static_cast<std::size_t>(tracer_count) + 1, nullptr);
    for (int j = 1; j <= tracer_count; ++j)
        soil_storage[static_cast<std::size_t>(j)] = fq::RequiredGrid(*this, fq::TracerStorageLabel(j, fq::labels::kTracerOfSoil));
}

void irrigationclass::ReleaseTracers() {
    if (method == 0) return;
    teilmodellklasse::ReleaseTracers();
    std::vector<float**>().swap(soil_storage);
}

// ---- end of run ----

void irrigationclass::FlushStatistics() {
    if (method == 0) return;
    // A series may be absent if the set-up stopped early, hence the tests.
    for (irrigation_series* s : {&groundwater, &surface})
        if (s->series) s->series->Flush();
    if (tracer_records != nullptr)
        for (int j = 1; j <= tracer_count; ++j)
            if (tracer_records[j].statistics) tracer_records[j].statistics->Flush();
}

void irrigationclass::Release() {
    if (method > 0)
        for (irrigation_series* s : {&groundwater, &surface}) {
            // The series goes before the zone array it was built on.
            if (s->series) s->series->Destroy();
            s->series.reset();
            std::vector<zone_record>().swap(s->zones);
        }
    std::vector<zone_record>().swap(withdrawal);
    std::vector<int>().swap(subbasin_of_);
    std::vector<int>().swap(type_of_);
    std::vector<float>().swap(theta_sat_);
    // These pointers lead to data owned elsewhere, so they are only dropped, not freed.
    grids = irrigation_grids{};
    Qg = nullptr;
    riverflow = nullptr;
    maxirrig = maxirrig_from_reservoirs = nullptr;
    target = nullptr;
    area = nullptr;
    teilmodellklasse::Release();
}
