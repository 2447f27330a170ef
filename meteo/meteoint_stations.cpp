// The station files' set-up: their headers checked against each other and
// the grid nodata, the anisotropy and the rotated coordinates, and the mean
// distance between the stations.
#include "meteo/meteoint.h"

#include <string>

#include "framework/error_codes.h"
#include "framework/grid_header.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_labels.h"
#include "framework/owned_grids.h"
#include "framework/value_checks.h"
#include "meteo/anisotropy.h"
#include "meteo/meteo_methods.h"
#include "meteo/station_distances.h"

// Brings the station files of a variable to the point where the first step can run.
// StartStationFiles reads and checks each file's header, and a second file must list the same
// stations in the same order as the first. The geometry then follows in a fixed order.
// DetectMeshOrientation may set the slope in degrees, the slope is turned into radians,
// MakeRotatedCoordGrids rotates the cells, CheckAnisotropy rotates the stations, and
// AverageStationDistances measures between those rotated stations. Stations are numbered from 1,
// while files are numbered from 0. A failed check throws after writing its message.
void meteointerpol::StartStationFiles() {
    stations.assign(static_cast<std::size_t>(station_file_count), {});
    station_files.clear();
    for (int f = 0; f < station_file_count; ++f) {
        stations[f] = fq::ReadStationDescription(*out, name, station_file_names[f], additional_columns[f]);
        CheckStationHeader(f);
        if (f == 1) {
            const fq::station_header& a = stations[1];
            const fq::station_header& b = stations[0];
            if (a.count != b.count) {
                *out << "\n\n------- Error 73 in Interpolation input data ---------\n"
                     << "meteorological station files " << station_file_names[1] << " \nand "
                     << station_file_names[0] << " contain a different number of stations \n(" << a.count
                     << " and " << b.count << ", resp.)\n"
                     << "these data has to be identical in both files for interpolation method 6\n"
                     << "------- Program terminated due to input data error ---------\n\n";
                throw fq::kBadStationRecord;
            }
            // Stations are paired by number and compared exactly, without a tolerance. Two files
            // with the same stations in another order are refused at the first number that
            // differs.
            for (int i = 1; i <= a.count; ++i) {
                if (a.z[i] == b.z[i] && a.x[i] == b.x[i] && a.y[i] == b.y[i]) continue;
                *out << "\n\n------- Error 73 in Interpolation input data ---------\n"
                     << "Altitude and/or coordinates of station " << i << " are different in\nmeteorological "
                     << "station files " << station_file_names[1] << "\nH: " << a.z[i] << ",\tX: " << a.x[i]
                     << "\tY: " << a.y[i] << "\nand\n"
                     << station_file_names[0] << "\nH: " << b.z[i] << ",\tX: " << b.x[i] << "\tY: " << b.y[i]
                     << "\n"
                     << "These data has to be identical in both files for interpolation method 6\n"
                     << "------- Program terminated due to input data error ---------\n\n";
                throw fq::kBadStationRecord;
            }
        }
        // The station count comes from the header read above, so the description has to be read
        // and checked before the file object is made.
        station_files.push_back(std::make_unique<fq::station_file>(station_file_names[f], additional_columns[f],
                                                                   stations[f].count, nodata_value));
        station_files.back()->Start(*out, name, start_date);
    }
    DetectMeshOrientation();
    // Converted in place, so this may run only once per slope: 90 degrees become about 1.5708. The
    // rotation and the range test in CheckAnisotropy both work on the radians.
    anisotropy_slope *= 0.017453292519944444f;
    MakeRotatedCoordGrids();
    CheckAnisotropy();
    AverageStationDistances();
    if (fq::UsesLookupMesh(method)) ChooseLookupStations(station_file_count);
    if (fq::UsesSplineMesh(method)) BuildSplineMesh(0);
    SetCurrent(station_files[0]->date());
}

// Refuses a header in two passes over its stations: first values equal to the grid nodata, then
// values outside their bounds. The nodata pass is needed because a marker such as -9999 can be a
// possible x or y and would pass the bounds, and it gives a message of its own.
void meteointerpol::CheckStationHeader(int f) const {
    const std::size_t i = static_cast<std::size_t>(f);
    const fq::station_header& h = stations[i];
    // Without a station every cell would get the lower replacement,
    // step by step; idw with regression still has its regression.
    if (h.count == 0 && method != fq::kIdwAndRegression) {
        *out << "\nerror reading station description from " << station_file_names[i]
             << ": line 2 holds no station altitude after its " << 4 + additional_columns[i] << " leading tokens\n";
        throw fq::kStationFileNotOpened;
    }
    // The grid nodata marks an unknown coordinate (as in the coordinate
    // grids): a station there would stand at -9999 m or 10 km off.
    static const char* const kWhat[3] = {"altitude", "x coordinate", "y coordinate"};
    for (int s = 1; s <= h.count; ++s) {
        const double parts[3] = {h.z[s], h.x[s], h.y[s]};
        for (int k = 0; k < 3; ++k) {
            if (parts[k] != static_cast<double>(nodata)) continue;
            fq::value_place at;
            at.file = station_file_names[i];
            at.line = k + 2;
            at.name = std::string(kWhat[k]) + " of station " + std::to_string(s);
            fq::RefuseValue(*out, std::to_string(static_cast<long>(nodata)) + " (nodata)",
                            "a known altitude or coordinate", at, fq::kStationFileNotOpened);
        }
    }
    // Coordinates lie where a grid can (corners within kLargestCorner of 0);
    // altitudes [m a.s.l.] between the lowest land (the shore of the Dead
    // Sea, -430 m) and the highest summit (8849 m).
    const fq::value_bounds bounds[3] = {fq::Between(-1000.0, 9000.0), fq::Between(-fq::kLargestCorner, fq::kLargestCorner),
                                        fq::Between(-fq::kLargestCorner, fq::kLargestCorner)};
    for (int s = 1; s <= h.count; ++s) {
        const double parts[3] = {h.z[s], h.x[s], h.y[s]};
        for (int k = 0; k < 3; ++k) {
            if (fq::InBounds(parts[k], bounds[k])) continue;
            fq::value_place at;
            at.file = station_file_names[i];
            at.line = k + 2;
            at.name = std::string(kWhat[k]) + " of station " + std::to_string(s);
            fq::CheckValue(*out, parts[k], bounds[k], at, fq::kStationFileNotOpened);
        }
    }
}
// For the mesh methods the slope and ratio found from the first file's stations replace those of
// the control file; other methods keep theirs. The slope is set in degrees, so this has to run
// before the conversion to radians.
void meteointerpol::DetectMeshOrientation() {
    if (!(fq::UsesLookupMesh(method) || fq::UsesSplineMesh(method)) || stations.empty()) return;
    const fq::mesh_orientation o = fq::DetectMeshOrientation(stations[0].x, stations[0].y, stations[0].count);
    anisotropy_slope = o.slope_degrees;
    anisotropy_ratio = o.ratio;
}

// Replaces the coordinate grids by rotated ones, so that cells and stations share one coordinate
// system. With a ratio of 1 the ellipse is a circle and rotation would change no distance, so the
// grids stay as they are.
void meteointerpol::MakeRotatedCoordGrids() {
    if (!(anisotropy_ratio < 1.0f) || !fq::UsesStationCoordinates(method)) return;
    // A cell's rotated x or y, from the unrotated coordinates.
    auto rotated = [&](int r, int c, bool x) {
        // The x grid alone decides whether a cell is unknown; such a cell gets nodata in both
        // rotated grids.
        if (coord_x_grid[r][c] == nodata) return nodata;
        double rx = 0, ry = 0, rr = 0;
        fq::RotatePoint(coord_x_grid[r][c], coord_y_grid[r][c], xllcorner, yllcorner, anisotropy_slope, rx, ry, rr);
        return static_cast<float>(x ? rx : ry);
    };
    // The y grid's search starts behind the x grid's entry, the first free
    // one: it finds the entry a search from 1 would.
    coord_x_rot = rotated_grids_.Own(
        *this, fq::labels::kCoordXRotPrefix + name, "", 0, [&](int r, int c) { return rotated(r, c, true); },
        fq::kNoMoreFreeGrids, &rotated_grid_index[0]);
    coord_y_rot = rotated_grids_.Own(
        *this, fq::labels::kCoordYRotPrefix + name, "", 0, [&](int r, int c) { return rotated(r, c, false); },
        fq::kNoMoreFreeGrids, &rotated_grid_index[1]);
    // Switched only after both grids are made: the lambda reads these members, and an earlier
    // switch would compute y from an x that is already rotated.
    coord_x_grid = coord_x_rot;
    coord_y_grid = coord_y_rot;
}

// Fills rotated_x and rotated_y for each station file, about the same corner and with the same
// slope as the cells. Methods without station coordinates return early and leave these vectors
// alone, which AverageStationDistances tests for.
void meteointerpol::CheckAnisotropy() {
    idw_weight_code = fq::IdwWeightCode(idw_weight);
    if (!fq::UsesStationCoordinates(method)) return;
    rotated_x.assign(stations.size(), {});
    rotated_y.assign(stations.size(), {});
    station_radius.assign(stations.size(), {});
    for (std::size_t f = 0; f < stations.size(); ++f) {
        // Compared in float: 90 degrees converted in float lies just above pi/2 in double.
        const float half_pi = static_cast<float>(fq::kMeshHalfPi);
        // Both ends are allowed, so slopes of exactly -90 and +90 degrees pass.
        if (anisotropy_slope < -half_pi || anisotropy_slope > half_pi) {
            *out << "anisotropy slope has to range from -90 to +90 degree \n";
            throw fq::kAnisotropyRefused;
        }
        if (anisotropy_ratio <= 0.0f || anisotropy_ratio > 1.0f) {
            *out << "ratio of anisotropy has to range from +1 to >0 liegen\n";
            throw fq::kAnisotropyRefused;
        }
        const fq::station_header& s = stations[f];
        if (anisotropy_ratio < 1.0f) {
            // One entry more than there are stations, because they count from 1: five stations
            // need six entries, and entry 0 stays 0.
            const std::size_t n = static_cast<std::size_t>(s.count) + 1;
            rotated_x[f].assign(n, 0.0);
            rotated_y[f].assign(n, 0.0);
            station_radius[f].assign(n, 0.0);
            for (int i = 1; i <= s.count; ++i)
                fq::RotatePoint(s.x[i], s.y[i], xllcorner, yllcorner, anisotropy_slope, rotated_x[f][i],
                                rotated_y[f][i], station_radius[f][i]);
        } else {
            // Without anisotropy the plain coordinates are copied, so later code can read
            // rotated_x and rotated_y in either case. The station_radius of the file stays empty
            // here.
            rotated_x[f] = s.x;
            rotated_y[f] = s.y;
        }
    }
}

// Uses the first file only; a second one has passed the check for identical stations. With a ratio
// below 1 the distances are taken between rotated positions.
void meteointerpol::AverageStationDistances() {
    lookup_tolerance = 0.25;
    *out << "calculating average horizontal and vertical distance to the next station...\n";
    // Empty when the method uses no station coordinates; the averages then keep their earlier
    // values and are still printed.
    if (!rotated_x.empty()) {
        const fq::station_spacing s = fq::AverageStationDistances(rotated_x[0], rotated_y[0], stations[0].count);
        avg_horizontal_distance = s.horizontal;
        avg_vertical_distance = s.vertical;
    }
    *out << "avg. horizontal distance: " << avg_horizontal_distance << " m\n";
    *out << "avg. vertical   distance: " << avg_vertical_distance << " m\n";
}
