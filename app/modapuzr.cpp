#include "app/modapuzr.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "app/coupling_schedule.h"
#include "app/data_end_note.h"
#include "app/file_polling.h"
#include "app/later_files.h"
#include "app/release_errors.h"
#include "app/section_time_steps.h"
#include "app/semaphore_file.h"
#include "app/signal_handlers.h"
#include "app/submodel_contexts.h"
#include "control/defltuzr.h"
#include "control/tracer_ini_class.h"
#include "framework/console_output.h"
#include "framework/date_key.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/held_files.h"
#include "framework/section_files.h"
#include "framework/ctrlc_handling.h"
#include "framework/model_context.h"
#include "framework/parallel_errors.h"
#include "framework/run_log.h"
#include "lateral/gwflow.h"
#include "lateral/siltingup.h"
#include "lateral/surfrout.h"
#include "meteo/expokorr.h"
#include "meteo/meteo_methods.h"
#include "meteo/meteoint.h"
#include "meteo/precicorr.h"
#include "routing/abfluss.h"
#include "soil/unsatzon.h"
#include "surface/etpetr.h"
#include "surface/interzep.h"
#include "surface/irrigate.h"
#include "surface/snowmod.h"

namespace {

void Check(int status) {
    if (status != 0) throw status;
}

}  // namespace

ModellApplication::ModellApplication(std::ostream& os, int argc, char** argv, int k) : memory_handling(os) {
    object_name = "ModellApplication";
    try {
        construct(argc, argv, k);
    } catch (int) {
        *out << "exceptions in ModellApplication::init() caught!" << std::endl;
        Discard();
        throw;
    } catch (...) {
        Discard();
        throw;
    }
}

void ModellApplication::construct(int argc, char** argv, int k) {
    fq::PrintBuildLine(*out, "modapuzr");
    if (argc < 2) {
        *out << "\nusage: darudizi <1.cntrl-file> [<2.cntrl-file> ... [n.cntrl-file]]\n";
        throw 2;
    }
    control_file_path = argv[k];
    // A set-up that fails leaves the previous run's results as they are.
    fq::HoldNewFiles();
    gridinfo = NewGridTable();
    if (gridinfo == nullptr) {
        *out << "kein Speicher mehr fuer memory-grids (1) \n";
        throw 1;
    }
    registry_capacity = kRegistryCapacity;
    registry = new statistics_registry(kRegistryCapacity + 1);
    registry->Clear();

    int status = 0;
    reader = new defaultini(status, *out, control_file_path, 2, gridinfo);
    Check(status);
    for (bool done = false; !done;) reader->ReadNextStage(done);
    settings = reader->GetSettings();
    compiled_control_file_path = settings.compiled_control_file_path;
    meteo_count = settings.meteo_count;
    reader->SetState(1);

    CreateMeteoVariables();

    tracers = new tracer_ini_class(status, *out, compiled_control_file_path, tracer_count, tracer_info_table);
    Check(status);
    // The reader hands a count below 1 over as read: it means no tracers,
    // and the submodels size their tracer rows by it.
    tracer_count = std::max(tracer_count, 0);
    tracers->SetState(1);

    precicorr = new precicorrclass(status, *out, meteo.data(), settings.meteo_names, compiled_control_file_path,
                                   meteo_count, settings.number_of_regions, settings.landuse_table,
                                   settings.multilayer_table);
    Check(status);
    precicorr->SetMaxElevation(reader->GetGridMaximum());
    precicorr->SetState(1);

    CreateSubmodels();
    SetupSubmodelTracers();

    const model_context routing_context = fq::RoutingContext(settings, gridinfo, compiled_control_file_path, *soil);
    routing = new abflussmodellklasse(status, *out, registry, registry_capacity, "routing_model", routing_context,
                                      tracer_count, tracer_info_table);
    fpe_flags[7] = &routing->fpe_flag;
    Check(status);
    CheckTimeSteps();

    Wire();
    // Asked to end during the set-up: no file of an earlier run is created
    // anew, and no step is run.
    if (termination_signal != 0) {
        *out << "\nrun terminated by signal " << termination_signal << " during the set-up of " << control_file_path
             << ": no file was changed\n";
        throw TerminationStatus(termination_signal);
    }
    fq::NoteLaterFiles(gridinfo, *reader, *soil, *routing, settings);
    fq::CreateHeldFiles(*out);

    *out << "end of initialization reached...\n";
    init_flag = 1;
}

void ModellApplication::CreateMeteoVariables() {
    meteo.assign(static_cast<std::size_t>(meteo_count) + 1, nullptr);
    for (int i = 1; i <= meteo_count; ++i) {
        free_grid_index = fq::FirstFreeGridEntry(gridinfo);
        if (free_grid_index == 0) {
            *out << "no more if () free grids in memeory, (max. " << gridmaxanzahl << ")!\n";
            throw fq::kGridTableFull;
        }
        const std::string& name = settings.meteo_names.at(static_cast<std::size_t>(i));
        int status = 0;
        int* output_list = settings.output_list.empty() ? nullptr : settings.output_list.data();
        meteo[i] = new meteointerpol(
            status, *out, registry, registry_capacity, name, settings.min_to_int_end, settings.xllcorner,
            settings.yllcorner, settings.cellsize, settings.nodata, compiled_control_file_path, 0,
            settings.output_interval, settings.output_list_count, output_list, gridinfo, free_grid_index,
            settings.zone_code_index, settings.zone_table, settings.row_extents, settings.number_of_zones,
            settings.largest_zone_code, settings.region_table, settings.number_of_regions,
            settings.largest_region_code, settings.region_code_index, settings.ncols, settings.nrows,
            settings.start_hour, settings.start_day, settings.start_month, settings.start_year, settings.end_hour,
            settings.end_day, settings.end_month, settings.end_year, settings.landuse_table,
            settings.multilayer_table);
        Check(status);
        meteo[i]->SetReportMissingStations(settings.report_missing_stations);
        meteo[i]->SetHourShift(settings.min_to_int_end / 60.0f);
        if (name.find("irrigation_amounts") != std::string::npos) meteo[i]->SetReportMissingStations(0);
        meteo[i]->SetState(1);
    }
}

void ModellApplication::CreateSubmodels() {
    const model_context zones = fq::ZoneContext(settings, gridinfo, compiled_control_file_path);
    int status = 0;

    exposure = new expokorrklasse(status, *out, registry, registry_capacity, "radiation_correction", zones);
    fpe_flags[0] = &exposure->fpe_flag;
    Check(status);
    exposure->SetState(1);

    evapotranspiration =
        new verdunstungsmodellklasse(status, *out, registry, registry_capacity, "evapotranspiration", zones);
    fpe_flags[1] = &evapotranspiration->fpe_flag;
    Check(status);
    evapotranspiration->SetRadiationCorrection(exposure->GetRadiationCorrection());

    snow = new schneemodellklasse(status, *out, registry, registry_capacity, "snow_model", zones);
    fpe_flags[2] = &snow->fpe_flag;
    Check(status);
    snow->SetRadiationCorrection(exposure->GetRadiationCorrection());
    evapotranspiration->SetSolidSnowStorage(snow->GetSolidSnowStorage());
    evapotranspiration->SetState(1);

    interception =
        new interzeptionsmodellklasse(status, *out, registry, registry_capacity, "interception_model", zones);
    fpe_flags[3] = &interception->fpe_flag;
    Check(status);

    siltingup = new siltingupclass(status, *out, registry, registry_capacity, "SiltingUpModel", zones);
    Check(status);

    soil = new unsatzonmodellklasse(status, *out, registry, registry_capacity, "unsatzon_model", zones,
                                    settings.irrigation_table);
    fpe_flags[kSoilFpeFlag] = &soil->fpe_flag;
    Check(status);
    // A restart goes on with the land-use values the earlier run had.
    reader->SetRestartFile(soil->GetMethod() != 0 ? soil->GetStorageFileName() : std::nullopt);
    if (soil->GetReadGridParameter() == 1) reader->StartLanduseForRestart();
    soil->CalcMaxPumping();
    evapotranspiration->InitLakeModel("[lake_model]");
    snow->InitLakeModel("[lake_model]");

    surface_routing =
        new surfaceroutingclass(status, *out, registry, registry_capacity, "SurfaceRoutingModel", zones);
    Check(status);

    const model_context subbasins = fq::SubbasinContext(zones, *soil);
    irrigation = new irrigationclass(status, *out, registry, registry_capacity, "irrigation", subbasins,
                                     settings.irrigation_table);
    fpe_flags[5] = &irrigation->fpe_flag;
    Check(status);

    groundwater = new gwflowclass(status, *out, registry, registry_capacity, "groundwater_flow", subbasins,
                                  settings.irrigation_table);
    fpe_flags[6] = &groundwater->fpe_flag;
    Check(status);
    soil->groundwater_switch = groundwater->GetMethod() != 0 ? 1 : 0;
}

void ModellApplication::CheckTimeSteps() {
    fq::section_time_steps steps;
    const std::initializer_list<teilmodellklasse*> submodels = {
        exposure, evapotranspiration, snow, interception, siltingup, soil, surface_routing, irrigation, groundwater,
        routing};
    for (teilmodellklasse* m : submodels) steps.Check(*out, *m);
    // Each step takes one record of every meteorological input.
    for (int i = 1; i <= meteo_count; ++i) meteo[i]->CheckRecordInterval(steps.step(), steps.section());
}

void ModellApplication::SetupSubmodelTracers() {
    int status = 0;
    irrigation->SetupTracers(status, tracer_count, tracer_info_table, registry, registry_capacity);
    Check(status);
    snow->SetupTracers(status, tracer_count, tracer_info_table, registry, registry_capacity);
    Check(status);
    interception->SetupTracers(status, tracer_count, tracer_info_table, registry, registry_capacity);
    Check(status);
    interception->SetState(1);
    siltingup->SetupTracers(status, tracer_count, tracer_info_table, registry, registry_capacity);
    Check(status);
    siltingup->SetState(1);
    groundwater->SetupTracers(status, tracer_count, tracer_info_table, registry, registry_capacity);
    Check(status);
    soil->SetupTracers(status, tracer_count, tracer_info_table, registry, registry_capacity);
    Check(status);
    soil->SetState(1);
    surface_routing->SetupTracers(status, tracer_count, tracer_info_table, registry, registry_capacity);
    Check(status);
    surface_routing->SetState(1);
}

void ModellApplication::Wire() {
    if (surface_routing->GetMethod() < 1) {
        routing->SetInputDischarges(soil->GetQg());
    } else {
        // QBb and the recession constants are indexed by the soil model's
        // subbasins: they must be the surface routing's zones.
        surface_routing->CheckSubbasins(soil->zone_table, soil->number_of_zones);
        surface_routing->SetQBb(soil->GetQBb());
        surface_routing->SetKelsqd(soil->GetKelsqd());
        surface_routing->SetKelsqi(soil->GetKelsqi());
        soil->SetSurfaceRoutingActive(1);
        routing->SetInputDischarges(surface_routing->GetQg());
    }
    routing->InitRouting();
    routing->SetIrrigationWithdrawalTable(irrigation->GetSurfaceWaterDemand());
    groundwater->SetRiverflowTable(soil->GetRiverflowTable());
    routing->SetRiverflowTable(soil->GetRiverflowTable());
    routing->ReadStorageContent(soil->GetStorageFileName(), soil->GetReadGridParameter());
    surface_routing->ReadStorageContent(soil->GetStorageFileName());
    // Its section goes behind the soil model's, which starts the file.
    evapotranspiration->ReadStorageContent(soil->GetMethod() != 0 ? soil->GetStorageFileName() : std::nullopt,
                                           soil->GetReadGridParameter() == 1);
    routing->SetState(1);
    irrigation->SetRiverflowTable(soil->GetRiverflowTable());
    irrigation->SetQg(soil->GetQg());
    irrigation->LinkTracerStorage();
    irrigation->SetMaxirrig(routing->GetMaxirrig(), routing->GetMaxirrigFromReservoirs());
    irrigation->SetRoutingTarget(routing->GetRoutingTarget());
    irrigation->SetAbfrel(routing->GetAbfrel());
    irrigation->SetState(1);
    groundwater->SetQg(soil->GetQg());
    groundwater->SetState(1);
    groundwater->RestoreBaseflow();
    snow->SetQg(soil->GetQg());
    // Glacier zones write into Qg by the soil model's subbasin of their code.
    snow->SetSubbasinCodeIndex(soil->zone_code_index, soil->largest_zone_code);
    snow->RestoreAlbedo();
    snow->SetState(1);
    // Last: the coupling names grids and statistics of every component.
    reader->LinkCouplingGrids(registry, registry_capacity);
}

// ---- time loop ----

int ModellApplication::run() {
    try {
        for (;;) {
            if (end_of_data != 0) {
                // Data that end before the end date leave the run's end files unwritten.
                if (steps_done > 0 && meteo_count > 0) {
                    reader->WriteOwedEndOfRunGrids(current_hour, current_day, current_month, current_year);
                    NoteDataEndedEarly();
                }
                return run_state;
            }
            // A termination asked for is never held up by the Ctrl-C menu,
            // which waits for an answer on the console.
            StopOnTermination();
            if (run_state == 1) CtrlCMenu();
            StopOnTermination();
            Step();
        }
    } catch (int) {
        *out << "Exception in Modellapplication::run() caught!" << std::endl;
        KeepCompletedSteps();
        throw;
    } catch (...) {
        KeepCompletedSteps();
        throw;
    }
}

void ModellApplication::StopOnTermination() {
    const int signal_number = termination_signal;
    if (signal_number == 0) return;
    *out << "\nrun terminated by signal " << signal_number << " (" << (signal_number == SIGHUP ? "SIGHUP" : "SIGTERM")
         << ") at the end of a time step: the statistics of the steps done are written, no restart file\n";
    throw TerminationStatus(signal_number);
}

void ModellApplication::KeepCompletedSteps() {
    // The buffered lines of the steps before the failure are what a long
    // run must not lose; no component is released, so the end-of-run grids
    // and the restart file stay unwritten and an old restart file intact.
    // A writer failing here must not hide the error that ended the run.
    fq::release_errors ignored;
    for (int i = 1; i <= meteo_count; ++i)
        if (meteo[i] != nullptr) ignored.Run([&] { meteo[i]->FlushStatistics(); });
    for (teilmodellklasse* m : EndFlushOrder())
        if (m != nullptr) ignored.Run([&] { m->FlushStatistics(); });
}

void ModellApplication::Step() {
    if (meteo_count > 0) {
        meteo[1]->GetDate(current_hour, current_day, current_month, current_year);
    } else {
        current_hour = current_day = current_month = current_year = -9999;
    }
    const long h = current_hour, d = current_day, m = current_month, y = current_year;
    ++steps_done;
    if (reader->IsCouplingOn()) ImportCouplingGrids();
    precicorr->CorrectPrecipitation();
    for (int i = 1; i <= meteo_count; ++i) meteo[i]->InterpolateStep(h, d, m, y);
    const int landuse_step = evapotranspiration->GetMethod() != 0 ? evapotranspiration->GetTimeStep() : 1440;
    reader->UpdateLanduseGrids(h, d, m, y, landuse_step);
    for (int i = 1; i <= meteo_count; ++i) meteo[i]->WriteResultGrid();

    exposure->Step(h, d, m, y);
    evapotranspiration->ComputePotentialET(h, d, m, y);
    irrigation->Step(h, d, m, y);
    snow->Step(h, d, m, y);
    evapotranspiration->ComputeSnowEvaporation(h, d, m, y);
    snow->RewriteSolidStorageAtEnd();
    interception->Step(h, d, m, y);
    siltingup->Step(h, d, m, y);
    soil->Step(h, d, m, y);
    soil->CalcMaxPumping();
    surface_routing->Step(h, d, m, y);
    RunParallelSections();
    routing->Step(h, d, m, y);
    reader->WriteVariableGrids(h, d, m, y);
    for (int i = 1; i <= meteo_count; ++i) meteo[i]->ReadNextRecords();
    CheckEndOfData();
    if (reader->IsCouplingOn()) ExportCouplingGrids();
}

// ---- external coupling ----

namespace {
fq::exchange_date date_of(long hour, long day, long month, long year) { return {hour, day, month, year}; }
}  // namespace

void ModellApplication::ImportCouplingGrids() {
    const fq::exchange_date now = date_of(current_hour, current_day, current_month, current_year);
    const fq::exchange_date last =
        date_of(last_exchange_hour, last_exchange_day, last_exchange_month, last_exchange_year);
    if (!fq::ExchangeDue(reader->GetCouplingInterval(), now, last)) return;
    WaitForFile(reader->GetSemaphoreFile(), reader->GetWaitInterval());
    last_exchange_hour = current_hour;
    last_exchange_day = current_day;
    last_exchange_month = current_month;
    last_exchange_year = current_year;
    reader->ReadExternalGrids(current_year, current_month, current_day, current_hour);
    if (reader->HasExternalGWTable()) soil->ApplyExternalGWTable(reader->GetExternalTimeStep());
}

void ModellApplication::ExportCouplingGrids() {
    // The date of the next step.
    if (meteo_count > 0) meteo[1]->GetDate(current_hour, current_day, current_month, current_year);
    const fq::exchange_date now = date_of(current_hour, current_day, current_month, current_year);
    const fq::exchange_date last =
        date_of(last_exchange_hour, last_exchange_day, last_exchange_month, last_exchange_year);
    const bool run_ended = end_of_data != 0;
    if (!run_ended && !fq::ExchangeDue(reader->GetCouplingInterval(), now, last)) {
        reader->AccumulateCouplingOutput();
        return;
    }
    const fq::ended_periods ended = fq::EndedPeriods(now, last, run_ended);
    reader->WriteCouplingOutput(static_cast<int>(last.day), static_cast<int>(last.month), static_cast<int>(last.year),
                                ended.day, ended.month, ended.year);
    WriteSemaphoreFile(reader->GetInformSemaphoreFile(), reader->GetInformSemaphoreContent());
}

void ModellApplication::WaitTicks(long ticks) { fq::WaitWallTicks(ticks); }

bool ModellApplication::WaitForFile(const std::string& path, long ticks) {
    try {
        *out << "waiting for external synchronisation file " << path << "..." << std::flush;
        for (;;) {
            if (fq::FileOpensForReading(path)) {
                *out << "found it! " << std::endl;
                return true;
            }
            StopOnTermination();
            // A pending Ctrl-C; a stop already chosen (99) stays as it is.
            if (run_state != 0 && run_state != 99) WaitMenu(path);
            WaitTicks(ticks);
            ArmCtrlCHandler();
        }
    } catch (int) {
        *out << "Exception in Modellapplication::WaitForFile() caught!" << std::endl;
        throw;
    }
}

void ModellApplication::WaitMenu(const std::string& path) {
    run_state = 0;
    *out << "\n\nCtrl-C pressed while waiting for " << path
         << "\nCancel the model? \n0 = no (continue)\n2 = cancel now without saving buffers!\n\nchoose one of "
            "the above options: "
         << std::flush;
    char c = '0';
    if (!(*menu_input >> c)) {
        menu_input->clear();
        c = '0';
    }
    if (c == '2') {
        out->flush();
        std::exit(98);
    }
    // The menu offers no other answer; every other one goes on waiting.
    run_state = 0;
    ArmCtrlCHandler();
}

void ModellApplication::WriteSemaphoreFile(const std::string& target, const std::string& content) {
    fq::WriteSemaphoreFile(*out, target, content);
}

void ModellApplication::RunParallelSections() {
    const long h = current_hour, d = current_day, m = current_month, y = current_year;
    ++steps_done;
    auto progress = [&](teilmodellklasse& model, const std::string& name) {
        if (omp_in_parallel() && fq::ProgressLineDue(model.GetOutputInterval(), h, model.GetHourShift()))
            fq::WriteLocked(*out, fq::ProgressLine(name, h, d, m, y));
    };
    // A second thread pays only when both sections have work; run in turn,
    // the submodels print their own progress lines.
    const bool both_work = evapotranspiration->GetMethod() != 0 && groundwater->GetMethod() != 0;
    // Side by side only while the head solver works on one thread: a team
    // nested in a section gets new threads from the runtime for every
    // parallel region (about 1.3 ms each, against 5 us for the program's
    // team), which left the solver slower than on one thread. In turn, both
    // get the program's team; neither reads what the other writes, so the
    // results are the same.
    const bool side_by_side =
        both_work && fq::ThreadsForCells(static_cast<long>(groundwater->nrows) * groundwater->ncols) <= 1;
    fq::parallel_errors errors;
    const auto evapotranspiration_section = [&] {
        progress(*evapotranspiration, "real evapotranspir.");
        evapotranspiration->ComputeRealET(h, d, m, y);
    };
    const auto groundwater_section = [&] {
        progress(*groundwater, groundwater->object_name);
        groundwater->Step(h, d, m, y);
    };
    if (side_by_side) {
        // Each section's loops stay on its thread: a team nested in it
        // would start new threads.
#pragma omp parallel sections
        {
#pragma omp section
            errors.Capture(evapotranspiration_section);
#pragma omp section
            errors.Capture(groundwater_section);
        }
    } else {
        // Not in a parallel region of one thread either: the runtime counts
        // it as a level, and gives every team started inside it new threads.
        errors.Capture(evapotranspiration_section);
        errors.Capture(groundwater_section);
    }
    errors.Rethrow();
}

void ModellApplication::CheckEndOfData() {
    // Every variable must have passed its end date. A few variables are not
    // worth a thread each; any thread may clear the flag.
    std::atomic<int> all_ended{1};
    fq::ParallelFor(1, meteo_count, 1, [&](long i) {
        if (!meteo[static_cast<std::size_t>(i)]->IsEndOfData()) all_ended.store(0, std::memory_order_relaxed);
    });
    end_of_data = static_cast<short>(all_ended.load());
}

void ModellApplication::NoteDataEndedEarly() {
    std::vector<std::string> ended;
    fq::note_date last, end;
    for (int i = 1; i <= meteo_count; ++i) {
        meteointerpol& v = *meteo[static_cast<std::size_t>(i)];
        if (v.method == fq::kMeteoOff) continue;
        long h = 0, d = 0, m = 0, y = 0;
        v.GetDate(h, d, m, y);
        if (fq::date_key(y, m, d, h) >= v.end_date_key) continue;
        if (ended.empty()) {
            last = {h, d, m, y};
            end = {v.end_hour, v.end_day, v.end_month, v.end_year};
        }
        ended.push_back(settings.meteo_names.at(static_cast<std::size_t>(i)));
    }
    if (ended.empty()) return;
    const std::string note = fq::DataEndNote(ended, last, end);
    *out << note << std::flush;
    fq::AppendToRunLog(note, *out);
}

void ModellApplication::CtrlCMenu() {
    run_state = 0;
    *out << "\n\nCtrl-C: cancel the model? \n0 = no (continue)\n1 = cancel with next interval (writing all grids "
            "and buffers)\n2 = cancel now without saving buffers!\n3 = flush buffers and go on\n\nchoose one of "
            "the above options: "
         << std::flush;
    char c = '0';
    // An exhausted input counts as "continue".
    if (!(*menu_input >> c)) {
        menu_input->clear();
        c = '0';
    }
    const int answer = c >= '0' && c <= '9' ? c - '0' : 0;
    run_state = answer;
    switch (answer) {
        case 1:
            for (int i = 1; i <= meteo_count; ++i) meteo[i]->SetEndDateToCurrent();
            if (meteo_count > 0) {
                long h = 0, d = 0, m = 0, y = 0;
                meteo[1]->GetDate(h, d, m, y);
                current_hour = h;
                current_day = d;
                current_month = m;
                current_year = y;
                SetEndDateEverywhere(y, m, d, h);
            }
            run_state = 99;
            break;
        case 2:
            out->flush();
            std::exit(98);
        case 3:
            FlushAll();
            run_state = 0;
            break;
        default:
            run_state = 0;
            break;
    }
    ArmCtrlCHandler();
}

std::vector<teilmodellklasse*> ModellApplication::MenuFlushOrder() const {
    return {evapotranspiration, snow, interception, siltingup, irrigation, soil, surface_routing, groundwater, routing};
}

std::vector<teilmodellklasse*> ModellApplication::EndFlushOrder() const {
    return {evapotranspiration, snow, interception, irrigation, siltingup, soil, surface_routing, groundwater, routing};
}

std::vector<teilmodellklasse*> ModellApplication::TracerReleaseOrder() const {
    return {snow, interception, siltingup, surface_routing, irrigation, groundwater};
}

// Routing creates the restart file, the soil model appends to it.
std::vector<modelobject*> ModellApplication::ReleaseOrder() const {
    return {routing, soil,     siltingup, surface_routing, interception, irrigation, snow,
            evapotranspiration, exposure, precicorr, groundwater, tracers, reader};
}

std::vector<modelobject*> ModellApplication::EndDateOrder() const {
    return {exposure, evapotranspiration, snow, interception, siltingup, irrigation,
            soil,     surface_routing,    groundwater, routing, reader};
}

void ModellApplication::SetEndDateEverywhere(long year, long month, long day, long hour) {
    for (modelobject* m : EndDateOrder()) m->SetEndDate(year, month, day, hour);
}

void ModellApplication::FlushAll() {
    for (int i = 1; i <= meteo_count; ++i) meteo[i]->FlushStatistics();
    for (teilmodellklasse* m : MenuFlushOrder()) m->FlushStatistics();
}

// ---- end of a run ----

namespace {

template <class T>
void DeleteOnce(T*& p) {
    delete p;
    p = nullptr;
}

}  // namespace

void ModellApplication::ClearMemory() {
    fq::release_errors errors;
    *out << "reached end of simulation sucessfully\n"
         << "if () free memory ...";

    // Flush everything first, so that one failing writer costs no other
    // component its buffers.
    for (int i = 1; i <= meteo_count; ++i)
        if (meteo[i] != nullptr) errors.Run([&] { meteo[i]->FlushStatistics(); });
    for (teilmodellklasse* m : EndFlushOrder())
        if (m != nullptr) errors.Run([&] { m->FlushStatistics(); });

    // The restart file replaces the old one only once every submodel has
    // added its section to it.
    fq::HoldSectionFiles();
    ReleaseComponents(errors);
    errors.Run([&] {
        if (!fq::CommitSectionFiles(*out)) throw 61;
    });
    *out << "o.k.\n" << std::endl;
    *out << "deleting modules...";
    DeleteComponents();

    if (errors.First() != 0) {
        *out << "Exception in Modellapplication::ClearMemory() caught!" << std::endl;
        throw errors.First();
    }
}

void ModellApplication::Discard() {
    fq::DropHeldFiles();
    // A component releases its output only once it was built and wired
    // (state 1): state 0 keeps the restart file, the control point files
    // and the soil model's end lines unwritten. Statistics series built so
    // far hold no line yet, so releasing them writes none.
    for (modelobject* m : ReleaseOrder())
        if (m != nullptr) m->state = 0;
    // The fix point stack of the dynamic phenology is otherwise saved as an
    // end-of-run grid.
    if (reader != nullptr) reader->landuse.start_times_end_entry = 0;
    // The error of the construction is what the caller hears of; a failure
    // while freeing adds nothing to it.
    fq::release_errors ignored;
    ReleaseComponents(ignored);
    fq::DropSectionFiles();
    DeleteComponents();
}

void ModellApplication::ReleaseComponents(fq::release_errors& errors) {
    // Meteo variables not built (a failed construction) stand as null or
    // beyond the end of the list.
    meteo_count = std::min(meteo_count, static_cast<int>(meteo.size()) - 1);
    for (int i = meteo_count; i >= 1; --i) {
        if (meteo[i] != nullptr) errors.Run([&] { meteo[i]->Release(); });
        if (static_cast<std::size_t>(i) < settings.meteo_names.size())
            settings.meteo_names[static_cast<std::size_t>(i)].clear();
    }
    settings.meteo_names.clear();

    for (teilmodellklasse* m : TracerReleaseOrder())
        if (m != nullptr) errors.Run([&] { m->ReleaseTracers(); });
    // The soil model appends its restart section to the file the routing
    // creates at its release, or creates the file itself.
    if (soil != nullptr) soil->storage_file_started = routing != nullptr && routing->GetMethod() != 0 && routing->state != 0;
    for (modelobject* m : ReleaseOrder())
        if (m != nullptr) errors.Run([&] { m->Release(); });

    DeleteGridTable(gridinfo);
    gridinfo = nullptr;
    control_file_path.clear();
    compiled_control_file_path.clear();
    settings.output_list.clear();
    settings.output_list_count = 0;
}

void ModellApplication::DeleteComponents() {
    // A late Ctrl-C or float fault must find no application whose
    // components are going away.
    ModellApplication* self = this;
    current_application.compare_exchange_strong(self, nullptr);
    fpe_flags.fill(nullptr);

    for (int i = meteo_count; i >= 1; --i) DeleteOnce(meteo[static_cast<std::size_t>(i)]);
    meteo.clear();
    meteo_count = 0;
    DeleteOnce(tracers);
    DeleteOnce(routing);
    DeleteOnce(groundwater);
    DeleteOnce(irrigation);
    DeleteOnce(siltingup);
    DeleteOnce(surface_routing);
    DeleteOnce(soil);
    DeleteOnce(interception);
    DeleteOnce(snow);
    DeleteOnce(evapotranspiration);
    DeleteOnce(exposure);
    DeleteOnce(precicorr);
    DeleteOnce(reader);
    DeleteOnce(registry);
}
