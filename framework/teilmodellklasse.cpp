/*
 * Does the common work of a time-step submodel. The constructor copies the model context and reads
 * the start of the control-file section, leaving method, time_step and an open control file for
 * the derived class to go on with. SetupTracers then makes the tracers' records, series and grids,
 * Step stores the date of the step, and ReleaseTracers and Release undo the set-up. Errors in
 * construction and tracer set-up reach the caller as a status through fq::CaptureStatus. The solar
 * functions pass their work on to free functions.
 */
#include "framework/teilmodellklasse.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <sstream>

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_domain.h"
#include "framework/grid_labels.h"
#include "framework/registered_grid_check.h"
#include "framework/solar_geometry.h"
#include "framework/tracer_decay.h"
#include "framework/tracer_info.h"
#include "framework/tracer_names.h"
#include "framework/tracer_record.h"
#include "framework/tracer_storage_start.h"
#include "framework/zonalstatistic.h"
#include "framework/zone_series.h"

teilmodellklasse::teilmodellklasse(int& status, std::ostream& os, const std::string& module_name,
                                   const model_context& ctx)
    : modelobject(os, ctx.control_file_path) {
    status = 0;
    // method keeps its initial 0 here, so the object reports status 0 and behaves like a
    // switched-off submodel.
    if (ctx.zone_code_index == nullptr) return;
    fq::CaptureStatus(status, *out, object_name, [&] {
        TakeOver(module_name, ctx);
        ReadSectionStart();
    });
    // A failure can strike with the section half read, and a derived constructor that stops on the
    // status would not close the file.
    if (status != 0) fq::CloseControlFileQuietly(*this);
}

void teilmodellklasse::TakeOver(const std::string& module_name, const model_context& ctx) {
    latitude = ctx.latitude;
    longitude = ctx.longitude;
    reference_meridian = ctx.reference_meridian;
    min_to_int_end = ctx.min_to_int_end;
    SetGeometry(ctx.geometry);
    output_interval = ctx.output_interval;

    // Our own copy, element 0 holding the count.
    const int count = ctx.output_list != nullptr && ctx.output_list_count > 0 ? ctx.output_list_count : 0;
    // The context's list is read from entry 1, so the copy has count + 1 elements: three entries
    // make a vector of four with 3 in front. A null list or a count below 1 gives the single
    // element 0. output_list points into this vector, which must not be resized while the pointer
    // is in use.
    output_list_copy_.assign(static_cast<std::size_t>(count) + 1, 0);
    output_list_copy_[0] = count;
    for (int i = 1; i <= count; ++i) output_list_copy_[static_cast<std::size_t>(i)] = ctx.output_list[i];
    output_list_count = count;
    output_list = output_list_copy_.data();

    gridinfo = ctx.gridinfo;
    reference_grid = gridinfo != nullptr ? gridinfo[1].grid : nullptr;
    zone_code_index = ctx.zone_code_index;
    zone_table = ctx.zone_table;
    row_extents = ctx.row_extents;
    number_of_zones = ctx.number_of_zones;
    largest_zone_code = ctx.largest_zone_code;
    SetEndDate(ctx.end_year, ctx.end_month, ctx.end_day, ctx.end_hour);
    local_time_shift = ctx.local_time_shift;
    landuse_table = ctx.landuse_table;
    soil_table = ctx.soil_table;
    multilayer_table = ctx.multilayer_table;

    const int w = FindGridIndex(fq::labels::kRelCellArea);
    cell_weights = w > 0 ? gridinfo[w].grid : nullptr;

    // ReadSectionStart builds the section heading from this name, so it has to be set first;
    // "snow" leads to "[snow]".
    object_name = module_name;
    *out << "initializing module " << object_name << "\n";
}

void teilmodellklasse::ReadSectionStart() {
    fq::OpenControlFile(*this, control_file_path);
    key_buffer = std::string("[").append(object_name).append("]");
    FindSection(key_buffer, true);
    // The key's buffer takes the rest of each value line.
    ReadValue(control_file, method, "flow control parameter for ", key_buffer);
    ReadValue(control_file, time_step, "time interval for ", key_buffer);

    hour_shift = min_to_int_end / 60.0f;
    // Both sides are in hours, and the small margin lets equal lengths pass despite rounding: 1440
    // minutes against a step of 1440 is accepted, against a step of 60 it is refused as 24 >
    // 1.00001. The test does not look at method, so it holds for a switched-off submodel too.
    if (hour_shift > time_step / 60.0f + 0.00001f) {
        *out << "\n-------- error --------\n\nthe time step " << time_step
             << " minutes as given in the section for the module " << object_name
             << " \nis shorter than the parameter min_to_int_end with " << min_to_int_end
             << " minutes\nfrom the [program_output]-section which gives the shift from \n"
                "the hour entry of meteo-data to the time step end\n"
                "this parameter (the 4-th in the section [program_output])\n"
                "should be set to 0 if the hour markes the end of the time step\n"
                "e.g. like in \"1984 01 01 24\" for daily time steps -> parameter set to 0\n"
                "and it should set to the variable $time, if the hour marks the time step start\n"
                "e.g. like in \"1984 01 01 00\" for daily time steps -> parameter set to 1440 or $time\n"
                "\n-------- error --------\n";
        // Where the step stands and what it must be.
        std::ostringstream value, expected;
        value << time_step;
        expected << "a time step of at least min_to_int_end, " << min_to_int_end << " minutes";
        fq::RefuseValue(*out, value.str(), expected.str(),
                        ControlPlace("time interval for ", LineOfLastEntry(control_file, key_buffer)),
                        fq::kIntervalEndTooLong);
    }
    if (method != 0 && !fq::InBounds(time_step, kTimeStepRange)) {
        // Every fraction of a step divides by it, and the whole minutes of
        // GetTimeStep must not be 0.
        fq::CheckValue(*out, time_step, kTimeStepRange,
                       ControlPlace("time interval for ", LineOfLastEntry(control_file, key_buffer)),
                       fq::kControlFileError);
    }
    // A switched-off submodel skips the range check and may have a step of 0, which must not be
    // divided by. A step of 60 minutes gives 24.
    steps_per_day = time_step > 0.0f ? 1440.0f / time_step : 0.0f;
    if (method == 0) fq::CloseControlFile(*this, control_file_path);
}

int teilmodellklasse::GetMethod() { return method; }
int teilmodellklasse::GetTimeStep() { return static_cast<int>(time_step); }

void teilmodellklasse::FpeReport(int i1, int i2, int i3, int i4, double a1, double a2, double a3, double a4,
                                 double a5) {
    // Called from parallel loops while the signal handler may set the flag:
    // only the thread that moves it from 1 to 2 prints.
    std::sig_atomic_t expected = 1;
    // A failed exchange puts the flag's real value into expected: 0 means nothing to report, 2
    // that an earlier call has printed. So a flag of 1 is printed and becomes 2, and the next call
    // finds 2 and sets it back to 0.
    if (__atomic_compare_exchange_n(&fpe_flag, &expected, 2, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
        std::ostringstream s;
        s << "fpe in i1: " << i1 << ", i2: " << i2 << ", i3: " << i3 << ", i4: " << i4 << "\na1: " << a1
          << " a2: " << a2 << " a3: " << a3 << " a4: " << a4 << " a5: " << a5 << " \n";
        fq::WriteLocked(*out, s.str());
        return;
    }
    // A flag raised meanwhile by the handler stays for the next report.
    if (expected != 0)
        __atomic_compare_exchange_n(&fpe_flag, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

double teilmodellklasse::SolarDeclination(long day, int month) { return fq::SolarDeclination(day, month); }
double teilmodellklasse::EquationOfTime(long day, int month) { return fq::EquationOfTime(day, month); }

double teilmodellklasse::SunElevation(long day, int month, double lat, double lon, double hour) {
    return fq::SunElevation(day, month, lat, lon, hour, reference_meridian);
}

void teilmodellklasse::SunPosition(long day, int month, double& azimuth, double& elevation, double lat,
                                   double lon, double hour) {
    fq::SunPosition(day, month, azimuth, elevation, lat, lon, hour, reference_meridian);
}

double teilmodellklasse::CosAngle(double a1, double z1, double a2, double z2) {
    return fq::CosAngle(a1, z1, a2, z2);
}

void teilmodellklasse::SunriseSunset(long day, int month, double& sunrise_out, double& sunset_out, double lat,
                                     double lon) {
    fq::SunriseSunset(day, month, sunrise_out, sunset_out, lat, lon, reference_meridian);
}

// Works on the date stored by Step, which must have run for this step. Adding hour_shift moves the
// hour entry to the end of the step: hour 0 with min_to_int_end 1440 becomes 24.
void teilmodellklasse::DaylightFraction() {
    const fq::daylight d =
        fq::DaylightFraction(current_day, static_cast<int>(current_month), current_hour + hour_shift, time_step,
                             latitude, longitude, reference_meridian);
    sunrise = d.sunrise;
    sunset = d.sunset;
    dark_before_sunrise = static_cast<float>(d.dark_before_sunrise);
    dark_after_sunset = static_cast<float>(d.dark_after_sunset);
    day_fraction = static_cast<float>(d.day_fraction);
    night_fraction = static_cast<float>(d.night_fraction);
    night_flag = d.night_flag;
}

// Records made before a failure stay in place for ReleaseTracers to clear up. ReleaseTracers must
// also run before a second set-up, as the new records take over the pointer without freeing the
// old array.
void teilmodellklasse::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                                    int capacity) {
    status = 0;
    if (method == 0) return;  // an off submodel carries no substance
    fq::CaptureStatus(status, *out, object_name, fq::OutOfMemoryIn(object_name), [&] {
        if (!TakeTracerTable(count, table)) return;
        for (int i = 1; i <= count; ++i) SetupTracer(i, registry, capacity);
    });
}

bool teilmodellklasse::TakeTracerTable(int count, tracer_info* table) {
    // Set before the checks, so tracer_count can be above 0 while tracer_records is null; test the
    // pointer before looping over the records.
    tracer_count = count;
    if (count < 1) return false;
    if (table == nullptr) {
        *out << "no tracer table for the " << count << " tracers of " << object_name << "\n";
        throw fq::kUnexpectedFailure;
    }
    tracer_info_table = table;
    tracer_records = new tracer_record[static_cast<std::size_t>(count) + 1];
    return true;
}

void teilmodellklasse::SetupTracer(int i, statistics_registry* registry, int capacity) {
    tracer_info& t = tracer_info_table[i];
    tracer_record& rec = tracer_records[i];
    if (t.radioactive) t.decay_per_step = fq::DecayFactorPerStep(time_step, t.half_time);

    rec.statistics_file = fq::TracerFileName(t.path, t.name, object_name, t.statext);
    rec.statistics = fq::CreateZoneSeries(*this, registry, capacity, rec.zones, rec.statistics_file, t.statcode, 99,
                                          fq::TracerStatisticsEntity(i, t.name), object_name);

    // Each storage grid from the first free entry on, its flux grid as a
    // rule in the entry after it.
    tracer_grids_.next_entry = 1;
    rec.storage_file = fq::TracerFileName(t.path, t.name, object_name, t.gridext);
    const std::string label = fq::TracerStorageLabel(i, object_name);
    // readgrid has to be set before SetupTracers runs; this class leaves it at 0, which starts the
    // storage anew instead of reading it.
    if (readgrid == 1) {
        // What a previous run left: nan or inf would spread through every
        // later concentration of the cell and its runoff.
        rec.storage_grid = tracer_grids_.ReadAndAdopt(
            *this, label, rec.storage_file, t.gridcode,
            [&](long r, long c) {
                return reference_grid == nullptr ||
                       fq::InDomain(reference_grid, static_cast<int>(r), static_cast<int>(c), nodata);
            },
            fq::kAnyFinite, std::string(), &rec.storage_index);
    } else {
        rec.storage_grid = tracer_grids_.Own(
            *this, label, rec.storage_file, t.gridcode, [](int, int) { return 0.0f; }, std::string(),
            &rec.storage_index);
        fq::StartTracerStorage(rec.storage_grid, reference_grid, nrows, ncols, nodata);
    }
    // The flux grid starts at 0 even when the storage was read from a file, and it gets code 0
    // where the storage gets t.gridcode.
    rec.flux_grid = tracer_grids_.Own(
        *this, fq::TracerFluxLabel(i, object_name), rec.storage_file, 0, [](int, int) { return 0.0f; },
        std::string(), &rec.flux_index);
}

double teilmodellklasse::Multiply(double a, double b) { return a * b; }

// a is weighted by c and b by d: for 10, 20, 1 and 3 the result is (10 + 60) / 4 = 17.5.
double teilmodellklasse::WeightedMean(double a, double b, double c, double d) {
    return c + d == 0.0 ? 0.0 : (c * a + d * b) / (c + d);
}

// For a = 2, b = 3 and c = 1 this is 6 / 2 = 3. Only exact equality is caught, so a nearly equal
// pair can give a very large result.
double teilmodellklasse::ScaledRatio(double a, double b, double c) { return b == c ? 0.0 : b * a / (b - c); }

void teilmodellklasse::ReleaseTracers() {
    if (tracer_records == nullptr) return;
    tracer_grids_.Release(*this);
    for (int i = 1; i <= tracer_count; ++i) {
        tracer_record& rec = tracer_records[i];
        rec.storage_grid = rec.flux_grid = nullptr;
        rec.storage_index = rec.flux_index = 0;
        rec.storage_file.clear();
        if (rec.statistics) {
            // The series goes before rec.zones is emptied, since it was created with that vector
            // and still writes here.
            rec.statistics->Destroy();  // writes its pending lines
            rec.statistics.reset();
        }
        rec.statistics_file.clear();
        std::vector<zone_record>().swap(rec.zones);
    }
    delete[] tracer_records;
    tracer_records = nullptr;
}

void teilmodellklasse::Step(long hour, long day, long month, long year) {
    // The return ends only this base part; an overriding Step has to test method itself.
    if (method == 0) return;
    current_hour = hour;
    current_day = day;
    current_month = month;
    current_year = year;
    if (fq::ProgressLineDue(output_interval, hour, hour_shift))
        fq::WriteLocked(*out, fq::ProgressLine(object_name, hour, day, month, year));
}

// Does nothing for the tracer series, which write their pending lines when ReleaseTracers destroys
// them.
void teilmodellklasse::FlushStatistics() {}

void teilmodellklasse::Release() {
    // The constructor leaves the file open when method is not 0, and a derived class that failed
    // may not have got as far as closing it.
    fq::CloseControlFileQuietly(*this);
    // The pointer is dropped before the vector it points into is cleared.
    output_list = nullptr;
    output_list_count = 0;
    output_list_copy_.clear();
    modelobject::Release();
}
