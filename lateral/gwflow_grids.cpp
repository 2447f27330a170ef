// The groundwater model's grids: those it looks up, the ones it registers
// with their start values, and the control point file it creates.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "framework/numbered_label.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_labels.h"
#include "framework/grid_view.h"
#include "framework/held_files.h"
#include "framework/output_file_names.h"
#include "framework/grid_value_bounds.h"
#include "framework/registered_grid_check.h"
#include "framework/submodel_grids.h"
#include "lateral/gw_control_points.h"
#include "lateral/gwflow.h"

namespace {

// Binds the flow solver to its data: pointers to grids that other components own are gathered in
// shared and layers, and the model's own heads, transmissivities and flows are registered beside
// them. LookUpGrids comes first, because it sets geometry and sizes layers, which RegisterGrids
// then fills. RegisterGrids in turn needs the start heads before it can make the grids derived
// from them. A restart takes the heads from files and the rates asked of the soil columns from a
// companion file: WriteHeldBack saves those rates, ReadHeldBack puts them into column_exchange,
// and RestoreBaseflow copies them into the baseflow grid.
constexpr fq::full_table_message kNoFreeGrid{"no free grid (gridmaxanzahl must be larger than ", ")!\n"};
constexpr int kControlPointFileNotCreated = fq::kResultFileFailed;

}  // namespace

// Needs section.layers to be read already. The pointers refer to grids of other components, so
// nothing here is allocated or freed by this model.
void gwflowclass::LookUpGrids() {
    shared.elevation = fq::RequiredGrid(*this, fq::labels::kElevationModel);
    shared.recharge = fq::RequiredGrid(*this, fq::labels::kGroundwaterRecharge);
    shared.distance = fq::RequiredGrid(*this, fq::labels::kGroundwaterDistance);
    shared.soil_types = fq::RequiredGrid(*this, fq::labels::kSoilTypes);
    shared.baseflow = fq::RequiredGrid(*this, fq::labels::kBaseflow);
    geometry = fq::gw_geometry{};
    geometry.nrows = nrows;
    geometry.ncols = ncols;
    geometry.nodata = nodata;
    geometry.reference = reference_grid;
    geometry.extents = row_extents;
    geometry.cellsize = cellsize;
    // Without cell weights the two size grids are not required, and geometry carries just the
    // uniform cellsize.
    if (cell_weights != nullptr) {
        geometry.cell_x = fq::RequiredGrid(*this, fq::labels::kCellSizeX);
        geometry.cell_y = fq::RequiredGrid(*this, fq::labels::kCellSizeY);
    }
    const int L = section.layers;
    // One element more than there are layers, so that layer numbers index directly and element 0
    // stays unused.
    layers.assign(static_cast<std::size_t>(L) + 1, fq::gw_layer{});
    for (int l = 1; l <= L; ++l) {
        fq::gw_layer& g = layers[static_cast<std::size_t>(l)];
        g.thickness = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kAquiferThicknessPrefix, l));
        g.kx = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kGwKxPrefix, l));
        g.ky = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kGwKyPrefix, l));
        g.storage = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kGwStorageCoeffPrefix, l));
        g.fixed_head = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kGwBoundaryFixHPrefix, l));
        g.fixed_flux = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kGwBoundaryFixQPrefix, l));
        // A kolmation grid belongs to the boundary between layer l and l + 1, so the lowest layer
        // has none: three layers need grids 1 and 2.
        if (l < L) g.kolmation = fq::RequiredGrid(*this, fq::Numbered(fq::labels::kGwKolmationPrefix, l));
    }
    // Runs after the loop because the checks read geometry and the boundary pointers of every
    // layer.
    CheckAquiferGrids();
    // The soil columns, when the soil model runs: what they can give.
    const int theta = FindGridIndex(fq::labels::kTheta);
    const int level = FindGridIndex(fq::labels::kGroundwaterLevel);
    // Build takes the moisture stack and the level grid together, so both must be registered.
    // Otherwise soil_columns is left as it was.
    if (theta > 0 && level > 0)
        soil_columns.Build(soil_table, gridinfo[theta].stack, gridinfo[level].grid, shared.soil_types,
                           gridinfo[theta].last_layer);
    // Needs the finished geometry, and must come before RegisterGrids, whose StartHeads may load a
    // restart's rates into column_exchange.
    column_exchange.Prepare(geometry);
}

void gwflowclass::CheckAquiferGrids() {
    // Limits the checks to domain cells, so whatever the input grids hold outside the domain
    // cannot stop a run.
    const auto inside = [&](long r, long c) { return geometry.Inside(static_cast<int>(r), static_cast<int>(c)); };
    const auto check = [&](const std::string& label, auto needed,
                           const fq::value_bounds& b = fq::kAnyFinite) {
        // A label with a value rule of its own is held to that rule. The bounds handed in as b
        // apply just to labels without one.
        fq::CheckRegisteredGrid(*this, label, fq::GridHasValueRule(label) ? fq::GridValueBounds(label) : b, needed);
    };
    // A fixed head [m] lies within 100 km of sea level and a fixed flux
    // [m/s] below a metre per second: beyond, the heads the sweep solves
    // for, and the discharges they feed, are no longer numbers. Nodata in
    // them is a free cell, so the bounds are the aquifer's own.
    const fq::value_bounds fixed_head = fq::Between(-1e5, 1e5), fixed_flux = fq::Between(-1.0, 1.0);
    for (int l = 1; l <= section.layers; ++l) {
        check(fq::Numbered(fq::labels::kAquiferThicknessPrefix, l), inside);
        check(fq::Numbered(fq::labels::kGwKxPrefix, l), inside);
        check(fq::Numbered(fq::labels::kGwKyPrefix, l), inside);
        check(fq::Numbered(fq::labels::kGwStorageCoeffPrefix, l), inside);
        if (l < section.layers) check(fq::Numbered(fq::labels::kGwKolmationPrefix, l), inside);
        // Nodata marks a free cell and a flux at or below nodata counts as
        // none; any other value is a head or a flux and must be one.
        const fq::gw_layer& g = layers[static_cast<std::size_t>(l)];
        // The two boundary grids differ in what they skip. With nodata at -9999, a value of -12000
        // is tested as a fixed head here, but is passed over as a flux in the next check.
        check(
            fq::Numbered(fq::labels::kGwBoundaryFixHPrefix, l),
            [&](long r, long c) { return inside(r, c) && g.fixed_head[r][c] != nodata; }, fixed_head);
        check(
            fq::Numbered(fq::labels::kGwBoundaryFixQPrefix, l),
            [&](long r, long c) { return inside(r, c) && g.fixed_flux[r][c] > nodata; }, fixed_flux);
    }
}

// Works in two passes over the layers: first the head grids of all layers, then, once StartHeads
// has filled them, everything that is copied or derived. Merging the passes would have StartHeads
// write to heads that do not exist yet.
void gwflowclass::RegisterGrids() {
    const int L = section.layers;
    entries.assign(static_cast<std::size_t>(L) + 1, gw_layer_entries{});
    // Each entry is checked: another component may hold the next one.
    owned_.next_entry = fq::TakeFreeGridEntry(*out, gridinfo, 1, kNoFreeGrid);
    const auto zero_in_domain = [&](int r, int c) { return geometry.Inside(r, c) ? 0.0f : nodata; };
    // Stores the gridinfo index of the new grid in entry. WriteOutput later finds the head and
    // flow grids through these indices.
    const auto own = [&](int& entry, const std::string& label, const std::string& file_name, int write_code) {
        return owned_.Own(*this, label, file_name, write_code, zero_in_domain, kNoFreeGrid, &entry);
    };
    for (int l = 1; l <= L; ++l) {
        const gw_layer_output& o = layer_output[static_cast<std::size_t>(l)];
        fq::gw_layer& g = layers[static_cast<std::size_t>(l)];
        g.head = own(entries[static_cast<std::size_t>(l)].head, fq::Numbered(fq::labels::kGwHeadPrefix, l), o.head_file,
                     o.head_code);
    }
    // Has to stand between the two loops: the second copies the heads into the three older states,
    // which would otherwise start at zero.
    StartHeads();
    for (int l = 1; l <= L; ++l) {
        const gw_layer_output& o = layer_output[static_cast<std::size_t>(l)];
        fq::gw_layer& g = layers[static_cast<std::size_t>(l)];
        gw_layer_entries& e = entries[static_cast<std::size_t>(l)];
        // The solver's own grids, written under their label when asked.
        auto own_state = [&](int& entry, const char* stem) {
            const std::string label = fq::Numbered(stem, l);
            return own(entry, label, label, 0);
        };
        g.head_old = own_state(e.old, fq::labels::kGwHeadOldPrefix);
        g.head_old_old = own_state(e.old_old, fq::labels::kGwHeadOldOldPrefix);
        g.head_prev = own_state(e.prev, fq::labels::kGwHeadPrevPrefix);
        g.tx = own_state(e.tx, fq::labels::kGwTransmissivityXPrefix);
        g.ty = own_state(e.ty, fq::labels::kGwTransmissivityYPrefix);
        g.flow_x = own(e.flow_x, fq::Numbered(fq::labels::kGwFlowXPrefix, l), o.x_file, o.x_code);
        g.flow_y = own(e.flow_y, fq::Numbered(fq::labels::kGwFlowYPrefix, l), o.y_file, o.y_code);
        g.leakage = own_state(e.leakage, fq::labels::kGwLeakagePrefix);
        g.upper_limit = own_state(e.upper, fq::labels::kAquiferUpperLimitPrefix);
        // The layers must be visited from the top down, since each upper limit builds on the one
        // above. With the surface at 100 m and thicknesses of 10 m and 20 m, layers 1 to 3 begin
        // at 100, 90 and 70 m.
        const fq::gw_layer* above = l > 1 ? &layers[static_cast<std::size_t>(l) - 1] : nullptr;
        fq::ForEachCellWithin(fq::DomainOf({reference_grid, nrows, ncols, nodata}), [&](int r, int c, bool inside) {
            // Copied before the domain test, so the nodata of outside cells reaches the older
            // heads too. The other grids already hold nodata there from zero_in_domain.
            g.head_old[r][c] = g.head_old_old[r][c] = g.head_prev[r][c] = g.head[r][c];
            if (!inside) return;
            // The distance is zero or negative, so adding it shortens the thickness: 10 m with the
            // level at -3 m leaves 7 m, and a kx of 1e-4 m/s gives a tx of 7e-4 m2/s. These are
            // start values; Step calls CalcTransmissivities before it sweeps.
            const double saturated = static_cast<double>(g.thickness[r][c]) + shared.distance[r][c];
            g.tx[r][c] = static_cast<float>(saturated * g.kx[r][c]);
            g.ty[r][c] = static_cast<float>(saturated * g.ky[r][c]);
            g.upper_limit[r][c] =
                above == nullptr ? shared.elevation[r][c]
                                 : static_cast<float>(static_cast<double>(above->upper_limit[r][c]) -
                                                      above->thickness[r][c]);
        });
    }
}

// A restart reads each layer's heads from the file that the layer also writes to. Otherwise all
// layers start from the same head, the soil model's groundwater level expressed as an elevation.
void gwflowclass::StartHeads() {
    fq::NoteOutputFile(HeldBackFileName(), "the groundwater model's rates asked of the soil columns, for a restart",
                       this);
    for (int l = 1; l <= section.layers; ++l) {
        fq::gw_layer& g = layers[static_cast<std::size_t>(l)];
        if (readgrid == 1) {
            const std::string& file = layer_output[static_cast<std::size_t>(l)].head_file;
            ReadGrid(file, &g.head, 0, false, true);
            CheckStoredHeads(file, g.head, l);
            // Read once, with layer 1, because the rates belong to the exchange between that layer
            // and the soil columns.
            if (l == 1) ReadHeldBack();
            continue;
        }
        fq::ForEachCellWithin(fq::DomainOf({reference_grid, nrows, ncols, nodata}), [&](int r, int c, bool inside) {
            if (!inside) {
                g.head[r][c] = nodata;
                return;
            }
            const double distance = shared.distance[r][c];
            double h = static_cast<double>(shared.elevation[r][c]) + distance;
            // Water standing on a cell counts towards the head when the level is within 1 cm of
            // the surface. At an elevation of 250 m, a distance of -0.005 m and 20 mm of ponding
            // the head is 250.015 m. The ponding grid may be null, so ponds_in_use must be 1 just
            // when it was found.
            if (ponds_in_use == 1 && std::fabs(distance) < 0.01) h += shared.ponding[r][c] / 1000.0;
            g.head[r][c] = static_cast<float>(h);
        });
    }
}

std::string gwflowclass::HeldBackFileName() const {
    // Element 0 is unused, so a size above 1 means that layer 1 exists and can lend its file name.
    return layer_output.size() > 1 ? fq::SuffixedName(layer_output[1].head_file, ".held") : std::string();
}

namespace {

// The storage change asked of a soil column [m/s], negative where the
// column is filled from below: 0.01 m/s is 36 m in an hour, far beyond any
// column's water, so a rate beyond it is no state a run can leave.
constexpr fq::value_bounds kHeldRateBounds = fq::Between(-0.01, 0.01);

}  // namespace

// A missing file is reported and accepted, while a value out of bounds ends the set-up with an
// error. The file's grid is a temporary; the rates live on in column_exchange.
void gwflowclass::ReadHeldBack() {
    const std::string file = HeldBackFileName();
    // Restart files of a run that kept no such file: the columns owe nothing.
    if (!std::filesystem::exists(file)) {
        *out << "[" << object_name << "]: no file " << file
             << " of the rates asked of the soil columns; the restart starts without a held-back drawdown\n";
        return;
    }
    // Starts as null and is allocated by ReadGrid, so this method owns the matrix and has to free
    // it on every way out.
    float** asked = nullptr;
    ReadGrid(file, &asked, 0, true, true);
    // Read as the start state that this model rewrites at its end.
    fq::NoteInputReadInto(file, this);
    // The check throws on a refused value. The matrix is freed before the error is passed on.
    try {
        fq::value_place p;
        p.file = file;
        p.name = "rate asked of the soil column";
        fq::CheckGridCells(
            *out, asked, nrows, ncols, nodata,
            [&](long r, long c) { return geometry.Inside(static_cast<int>(r), static_cast<int>(c)); },
            kHeldRateBounds, p, fq::kGridValueRefused);
    } catch (...) {
        FreeMatrix(asked, 1, nrows, 1, ncols);
        throw;
    }
    // The matrix is freed on the next line, so RestoreAsked must not keep the pointer.
    column_exchange.RestoreAsked(geometry, asked);
    FreeMatrix(asked, 1, nrows, 1, ncols);
}

void gwflowclass::RestoreBaseflow() {
    // Without a held-back file HasAsked is false, and the baseflow grid keeps what the soil model
    // put there. Otherwise the domain cells must be set before the first step, because PrepareStep
    // reads them to carry over a shortfall.
    if (method == 0 || readgrid != 1 || !column_exchange.HasAsked() || shared.baseflow == nullptr) return;
    fq::ForEachDomainCell(fq::DomainOf({reference_grid, nrows, ncols, nodata}),
                          [&](int r, int c) { shared.baseflow[r][c] = column_exchange.Asked(r, c); });
}

// Writes nothing when no rates have been asked. Cells outside the domain get nodata, which the
// check in ReadHeldBack passes over.
void gwflowclass::WriteHeldBack() {
    if (!column_exchange.HasAsked()) return;
    float** asked = matrix<float>(1, nrows, 1, ncols);
    for (int r = 1; r <= nrows; ++r)
        for (int c = 1; c <= ncols; ++c)
            asked[r][c] = geometry.Inside(r, c) ? column_exchange.Asked(r, c) : static_cast<float>(nodata);
    try {
        WriteGrid(HeldBackFileName(), asked);
    } catch (...) {
        FreeMatrix(asked, 1, nrows, 1, ncols);
        throw;
    }
    FreeMatrix(asked, 1, nrows, 1, ncols);
}

// The layer number serves just to name the grid in the message. One head that is not finite would
// spread from cell to cell with the sweeps, so it is refused before the first step.
void gwflowclass::CheckStoredHeads(const std::string& file_name, float** head, int l) {
    fq::value_place p;
    p.file = file_name;
    p.name = fq::Numbered(fq::labels::kGwHeadPrefix, l);
    fq::CheckGridCells(
        *out, head, nrows, ncols, nodata,
        [&](long r, long c) { return geometry.Inside(static_cast<int>(r), static_cast<int>(c)); }, fq::kAnyFinite,
        p, fq::kGridValueRefused);
}

// Also switches the recording on, since RecordControlPoint returns at once while control_points is
// null.
void gwflowclass::CreateControlPointFile() {
    const int L = section.layers;
    const int bytes = fq::GwControlPointRecordBytes(L);
    // Each layer has six values: with three layers a record holds 19 floats, and
    // RecordControlPoint starts the layers at offsets 0, 6 and 12. Changing the six means changing
    // it there as well.
    control_points = std::make_unique<control_point_ring>(fq::ControlPointCapacity(bytes), 6 * L + 1, bytes);
    // Created anew once the set-up has succeeded.
    fq::CreateWhenSetUp(this, section.control_file, [os = out, file = section.control_file,
                               header = fq::GwControlPointHeader(section.control_row, section.control_col, L)] {
        // Runs later than the enclosing method, so it works on captured copies of the file name
        // and header. Opening for writing discards an existing file's content.
        std::FILE* f = std::fopen(file.c_str(), "w");
        if (f == nullptr) {
            *os << "error opening file for gw-fluxes (single point) " << file
                << "\n-> check disk space or user rights\n";
            throw kControlPointFileNotCreated;
        }
        const bool written = std::fwrite(header.data(), 1, header.size(), f) == header.size();
        // The close is tested first so that it also happens after a failed write. Its result
        // counts because buffered data may reach the disk only then.
        if (std::fclose(f) != 0 || !written) {
            *os << "error writing file for gw-fluxes (single point) " << file
                << "\n-> check disk space or user rights\n";
            throw kControlPointFileNotCreated;
        }
    });
}
