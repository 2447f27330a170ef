#pragma once
// Base of every time-step submodel: takes over the model context, reads
// the first two lines of the submodel's control-file section (the method,
// 0 switching the submodel off, and the time step), and offers the default
// step with its progress line, the floating-point report, solar geometry,
// the tracer hooks and three small arithmetic helpers.
//
// The switched-off submodel is handled here once: with method 0 the step
// prints nothing, no tracer is set up or released, and the statistics have
// nothing to flush. A submodel overrides only what it does when on.
//
// A submodel is built to one pattern:
// - its chief class reads its section, registers its grids, is wired by the
//   application through setters, and loops over the rows of its grids;
// - the physics of one cell lives in free functions in files of their own,
//   named for what they compute and taking a small input record, so that
//   they are tested directly;
// - state that belongs together is a struct, not dozens of loose members;
// - a source file past about 600 lines or a function past about 80 is a
//   sign to split.
//
// The helpers it is written with, one for each recurring thing:
//   grid labels          fq::labels::k...             framework/grid_labels.h
//   look-up by label     fq::RequiredGrid, fq::OptionalGrid
//                                                      framework/submodel_grids.h
//   grids of its own     fq::owned_grids (Own, OwnInDomain, ReadOrOwn, OwnStack, OwnAt,
//                        Adopt, AdoptStack, ReadAndAdopt, ReadChecked, Show,
//                        Free, EntryOf, Release): every grid a submodel
//                        holds goes through one, none by hand
//                                                      framework/owned_grids.h
//   state over a restart owned_grids::ReadOrOwn with write code 3 (read when
//                        the section's readgrid is 1): the last step writes
//                        it, the restart set lists it and a restart reads
//                        and checks it; no section of the storage file
//   grid output          WriteGridsByCode for each of owned_grids::Entries()
//                        at the end of the step
//   label of a layer     fq::Numbered                  framework/numbered_label.h
//   domain test          fq::InDomain (> nodata), fq::IsDataCell (!= nodata)
//                                                      framework/grid_domain.h
//   zone of a cell       fq::ZoneOf                    framework/cell_zone.h
//   vegetation layers    fq::VegetationLayers          framework/vegetation_layers.h,
//                        kept in the base's vegetation_layers
//   error capture        fq::CaptureStatus (with fq::OutOfMemoryIn),
//                        fq::ThrowOutOfMemory, fq::FailureCode (a body's
//                        code, nothing escaping)       framework/capture_status.h
//   tracers              SetupTracersWith              (this header)
//   error codes          fq::k...                      framework/error_codes.h
//   value with range     ReadInRange, ReadCountInRange (control file),
//                        fq::CheckValue, fq::CheckGridCells (other input)
//                                                      framework/value_checks.h
//   domain loop          fq::ForEachDomainCell         framework/grid_view.h
//   parallel rows        fq::ParallelFor, fq::ParallelForEachDomainCell
//                                                      framework/parallel_errors.h,
//                                                      framework/parallel_rows.h
//   per-zone sums        fq::zone_block_sums over fq::RowBlocks
//                                                      framework/zone_block_sums.h
//   messages from rows   fq::row_messages (loops that cannot fail),
//                        fq::ParallelRowsInOrder (loops whose rows may fail)
//                                                      framework/row_messages.h,
//                                                      framework/parallel_rows.h
//
// A submodel to copy (its grids a struct, its per-cell physics in
// free functions of their own):
//
//   // needs: fq::labels::kPrecipitation; provides: fq::labels::kSnowRate
//   class examplemodel : public teilmodellklasse {
//   public:
//       examplemodel(int& status, std::ostream& os, const std::string& name, const model_context& ctx)
//           : teilmodellklasse(status, fq::PrintBuildLine(os, "examplemod"), name, ctx) {
//           if (status != 0) return;
//           fq::CaptureStatus(status, *out, object_name, fq::OutOfMemoryIn(object_name), [&] {
//               ReadInRange(control_file, factor, "factor in ", line_buffer, fq::kNonNegative);
//               fq::CloseControlFile(*this, control_file_path);
//               precipitation = fq::RequiredGrid(*this, fq::labels::kPrecipitation);
//               snow = owned.Own(*this, fq::labels::kSnowRate, snow_file, snow_code,
//                                [&](int r, int c) { return fq::InDomain(reference_grid, r, c, nodata) ? 0.0f : nodata; },
//                                fq::kNoFreeGridGerman);
//           });
//       }
//       void Step(long hour, long day, long month, long year) override {
//           teilmodellklasse::Step(hour, day, month, year);
//           if (method == 0) return;
//           fq::ParallelForEachDomainCell(fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents),
//                                         [&](int r, int c) { snow[r][c] = SnowPart(precipitation[r][c], factor); });
//       }
//       void Release() override {
//           owned.Release(*this);
//           teilmodellklasse::Release();
//       }
//   private:
//       fq::owned_grids owned;
//       float** precipitation = nullptr;  // mm per step
//       float** snow = nullptr;           // mm per step
//       double factor = 0.0;              // 1
//       std::string snow_file;
//       int snow_code = 0;
//   };
//
// A submodel constructor passes its status on and stops when the base
// failed; it prints its build line while its base arguments are evaluated:
//
//   snowmodel::snowmodel(int& status, std::ostream& os, statistics_registry* reg, int cap,
//                        const std::string& name, const model_context& ctx)
//       : teilmodellklasse(status, fq::PrintBuildLine(os, "snowmod"), name, ctx) {
//       if (status != 0) return;
//       fq::CaptureStatus(status, [&] { ... go on reading the open section ... });
//   }
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "framework/capture_status.h"
#include "framework/model_context.h"
#include "framework/modelobject.h"
#include "framework/owned_grids.h"
#include "framework/statistics_registry.h"

struct tracer_info;
struct tracer_record;

class teilmodellklasse : public modelobject {
public:
    // Status 0 on success, the error code of a failure (28 control file
    // not readable, 17 section or value missing, 63 min_to_int_end longer
    // than the time step, 11 close failed), 103 for any other failure.
    // With method 1 and above the control file is left open after the time
    // step line; with method 0 it is closed. Without a zone code index the
    // context is not taken over and no section is read.
    teilmodellklasse(int& status, std::ostream& os, const std::string& module_name, const model_context& ctx);

    // A section's time step in minutes: from a minute (GetTimeStep keeps
    // whole minutes) to a month of 31 days.
    static constexpr fq::value_bounds kTimeStepRange = fq::Between(1.0, 44640.0);

    virtual int GetMethod();
    virtual int GetTimeStep();  // minutes, truncated
    // Prints the values that locate the fault once after a floating-point
    // error was signalled; the next call clears the flag again.
    virtual void FpeReport(int i1, int i2, int i3, int i4, double a1, double a2, double a3, double a4, double a5);

    // Solar geometry at the submodel's reference meridian (see
    // framework/solar_geometry.h).
    virtual double SolarDeclination(long day, int month);
    virtual double EquationOfTime(long day, int month);
    virtual double SunElevation(long day, int month, double latitude, double longitude, double hour);
    virtual void SunPosition(long day, int month, double& azimuth, double& elevation, double latitude,
                             double longitude, double hour);
    virtual double CosAngle(double a1, double z1, double a2, double z2);
    virtual void SunriseSunset(long day, int month, double& sunrise_out, double& sunset_out, double latitude,
                               double longitude);
    // Day and night parts of the current step into the daylight fields.
    virtual void DaylightFraction();

    // Per tracer of the table (entries 1..count): the decay factor per step
    // of a radioactive tracer (written into the shared table), a zone
    // statistics series of its concentration, and a concentration storage
    // grid (read from its file when readgrid is 1) and a flux grid, each
    // registered in the first free gridinfo entry. Status 0, or the error
    // code (1 memory or statistics, 12 no free grid entry, the grid reader's
    // and the statistics files' codes), 103 for any other failure. With
    // method 0 nothing is set up (status 0).
    virtual void SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                              int capacity);
    // A submodel's SetupTracers: the tracers of the table as above, then
    // what the submodel adds (own_part), whose thrown code becomes the
    // status; nothing more when the submodel is off or the first part failed.
    template <class OwnPart>
    void SetupTracersWith(int& status, int count, tracer_info* table, statistics_registry* registry, int capacity,
                          OwnPart&& own_part) {
        teilmodellklasse::SetupTracers(status, count, table, registry, capacity);
        if (status != 0 || method == 0) return;
        fq::CaptureStatus(status, *out, object_name, own_part);
    }
    // The first part of every SetupTracers: takes over the table of count
    // tracers and makes their records; false when there are none. Without
    // a table, a line says so and kUnexpectedFailure is thrown.
    bool TakeTracerTable(int count, tracer_info* table);
    virtual double Multiply(double a, double b);
    virtual double WeightedMean(double a, double b, double c, double d);  // 0 when c + d = 0
    virtual double ScaledRatio(double a, double b, double c);             // 0 when b = c
    // Frees and unregisters what SetupTracers made, also after a failed
    // set-up; the series' pending lines are written first.
    virtual void ReleaseTracers();
    // Stores the date of the step and prints its progress line when due;
    // nothing with method 0.
    virtual void Step(long hour, long day, long month, long year);
    // Writes the buffered lines of the submodel's statistics series.
    virtual void FlushStatistics();

    void Release() override;

    int tracer_count = 0;
    tracer_info* tracer_info_table = nullptr;  // entries 1..tracer_count, shared
    tracer_record* tracer_records = nullptr;   // entries 1..tracer_count
    int method = 0;
    int readgrid = 0;  // 1: initial storage grids are read from files
    // 1 after a floating-point error was signalled, 2 once reported. Written
    // by the SIGFPE handler, hence lock-free and async-signal-safe.
    volatile std::sig_atomic_t fpe_flag = 0;
    float time_step = 0.0f;  // minutes
    float steps_per_day = 0.0f;
    double latitude = 0.0;
    double longitude = 0.0;
    double reference_meridian = 0.0;
    float day_fraction = 0.0f;
    float night_fraction = 0.0f;
    float dark_before_sunrise = 0.0f;  // hours
    float dark_after_sunset = 0.0f;
    int night_flag = 0;
    double sunrise = 0.0;  // clock hours of the current day
    double sunset = 0.0;
    double pi = 3.141592653;
    double degrees_per_radian = 57.29577952383886;
    double equation_of_time_table[14] = {11.3, -3.2, -13.6, -12.6, -4.2, 2.8, 2.5,
                                         -3.5, -6.3, -0.3,  10,    16.4, 11.3, -3.2};
    float** reference_grid = nullptr;  // gridinfo entry 1, the zone grid
    // Vegetation layers of the land use (fq::VegetationLayers), set by the
    // submodels that work per layer; 1 for the others.
    int vegetation_layers = 1;
    float local_time_shift = 0.0f;

private:
    void TakeOver(const std::string& module_name, const model_context& ctx);
    void ReadSectionStart();
    void SetupTracer(int i, statistics_registry* registry, int capacity);
    fq::owned_grids tracer_grids_;  // the storage and flux grids of the tracers

    std::vector<int> output_list_copy_;
};
