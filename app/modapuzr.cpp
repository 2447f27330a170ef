#include "app/modapuzr.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "app/coupling_schedule.h"
#include "app/data_end_note.h"
#include "app/file_polling.h"
#include "app/later_files.h"
#include "app/section_time_steps.h"
#include "app/semaphore_file.h"
#include "app/signal_handlers.h"
#include "app/submodel_contexts.h"
#include "control/defltuzr.h"
#include "control/model_variant.h"
#include "control/tracer_ini_class.h"
#include "framework/console_output.h"
#include "framework/date_key.h"
#include "framework/error_codes.h"
#include "framework/free_grid_entry.h"
#include "framework/grid_labels.h"
#include "framework/held_files.h"
#include "framework/loop_tally.h"
#include "framework/ctrlc_handling.h"
#include "framework/model_context.h"
#include "framework/parallel_errors.h"
#include "framework/restart_set.h"
#include "framework/restart_set_check.h"
#include "framework/run_log.h"
#include "framework/setup_phase_marks.h"
#include "lateral/gwflow.h"
#include "meteo/meteo_methods.h"
#include "meteo/meteoint.h"
#include "meteo/precicorr.h"
#include "routing/abfluss.h"
#include "soil/unsatzon.h"
#include "surface/etpetr.h"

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
        throw fq::kNoControlFile;
    }
    control_file_path = argv[k];
    fq::ForgetRunLogLoss();
    setup_lookups.emplace();
    // A set-up that fails or is terminated leaves the previous run's results
    // as they are, its log included.
    fq::HoldNewFiles();
    fq::HoldRunLog();
    fq::ForgetRestartSet();
    gridinfo = NewGridTable();
    if (gridinfo == nullptr) {
        *out << "kein Speicher mehr fuer memory-grids (1) \n";
        throw fq::kOutOfMemory;
    }
    registry_capacity = kRegistryCapacity;
    registry = new statistics_registry(kRegistryCapacity + 1);
    registry->Clear();

    int status = 0;
    reader = new defaultini(status, *out, control_file_path, fq::kLayeredSoilModel, gridinfo);
    Check(status);
    for (bool done = false; !done;) reader->ReadNextStage(done);
    NoteGridContracts("control_file_reader");
    fq::MarkSetUpPhase(*out, "control file read");
    settings = reader->GetSettings();
    compiled_control_file_path = settings.compiled_control_file_path;
    meteo_count = settings.meteo_count;
    reader->SetState(1);

    CreateMeteoVariables();
    NoteGridContracts("meteo_interpolation");
    fq::MarkSetUpPhase(*out, "meteorological variables");

    tracers = new tracer_ini_class(status, *out, compiled_control_file_path, tracer_count, tracer_info_table);
    Check(status);
    // The reader hands a count below 1 over as read: it means no tracers,
    // and the submodels size their tracer rows by it.
    tracer_count = std::max(tracer_count, 0);
    tracers->SetState(1);
    fq::MarkSetUpPhase(*out, "tracer table");

    precicorr = new precicorrclass(status, *out, meteo.data(), settings.meteo_names, compiled_control_file_path,
                                   meteo_count, settings.number_of_regions, settings.landuse_table,
                                   settings.multilayer_table);
    Check(status);
    precicorr->SetMaxElevation(reader->GetGridMaximum());
    precicorr->SetState(1);
    NoteGridContracts("precipitation_correction");
    fq::MarkSetUpPhase(*out, "precipitation correction");

    BuildSubmodels();
    CheckTimeSteps();
    fq::MarkSetUpPhase(*out, "time steps checked");

    Wire();
    setup_lookups.reset();
    fq::NoteLaterFiles(gridinfo, *reader, *soil, *routing, settings);
    // Every start state is read: the restart files must belong together.
    fq::CheckRestartSet(*out);
    fq::MarkSetUpPhase(*out, "outputs noted");
    // The last look: asked to end during the set-up, no file of an earlier
    // run is created anew, and no step is run. A signal that comes after it
    // finds the first step sure to start: it ends the run after that step.
    if (termination_signal != 0) {
        *out << "\nrun terminated by signal " << termination_signal << " during the set-up of " << control_file_path
             << ": no file was changed\n";
        throw TerminationStatus(termination_signal);
    }
    fq::CreateHeldFiles(*out);
    fq::ReleaseRunLog(*out);
    fq::MarkSetUpPhase(*out, "files of the run created");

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
        meteo[i] = new meteointerpol(status, *out, registry, registry_capacity, name,
                                     fq::MeteoContext(settings, gridinfo, compiled_control_file_path, free_grid_index));
        Check(status);
        meteo[i]->SetReportMissingStations(settings.report_missing_stations);
        meteo[i]->SetHourShift(settings.min_to_int_end / 60.0f);
        if (name.find(fq::labels::kIrrigationAmounts) != std::string::npos) meteo[i]->SetReportMissingStations(0);
        meteo[i]->SetState(1);
    }
}
void ModellApplication::BuildSubmodels() {
    const model_context zones = fq::ZoneContext(settings, gridinfo, compiled_control_file_path);
    bool tracers_set_up = false;
    for (const fq::submodel_row* row : fq::Walk(&fq::submodel_places::build)) {
        if (row->built_after_tracers && !tracers_set_up) {
            SetupSubmodelTracers();
            tracers_set_up = true;
        }
        const int status = row->create(*this, row->name, zones);
        teilmodellklasse* m = row->get(*this);
        if (row->fpe != fq::kNoFpeSlot && m != nullptr) fpe_flags[static_cast<std::size_t>(row->fpe)] = &m->fpe_flag;
        Check(status);
        if (row->connect != nullptr) row->connect(*this);
        NoteGridContracts(row->name);
        fq::MarkSetUpPhase(*out, std::string(row->name) + " built");
    }
    if (!tracers_set_up) SetupSubmodelTracers();
}

void ModellApplication::CheckTimeSteps() {
    fq::section_time_steps steps;
    for (teilmodellklasse* m : SubmodelsIn(&fq::submodel_places::build)) steps.Check(*out, *m);
    // Each step takes one record of every meteorological input.
    for (int i = 1; i <= meteo_count; ++i) meteo[i]->CheckRecordInterval(steps.step(), steps.section());
    step_minutes = steps.step();
}

void ModellApplication::SetupSubmodelTracers() {
    for (const fq::submodel_row* row : fq::Walk(&fq::submodel_places::tracers)) {
        teilmodellklasse& m = *row->get(*this);
        int status = 0;
        m.SetupTracers(status, tracer_count, tracer_info_table, registry, registry_capacity);
        Check(status);
        if (row->on_after_tracers) m.SetState(1);
        NoteGridContracts(row->name);
    }
    fq::MarkSetUpPhase(*out, "submodel tracers");
}

void ModellApplication::Wire() {
    for (const fq::submodel_row* row : fq::Walk(&fq::submodel_places::wire)) {
        row->wire(*this);
        NoteGridContracts(row->name);
        fq::MarkSetUpPhase(*out, std::string(row->name) + " wired");
    }
    // Last: the coupling names grids and statistics of every component.
    reader->LinkCouplingGrids(registry, registry_capacity);
    NoteGridContracts("control_file_reader");
    fq::MarkSetUpPhase(*out, "coupling grids linked");
}

void ModellApplication::NoteGridContracts(const std::string& component) {
    for (int i = 1; i < gridmaxanzahl; ++i) {
        if (!gridinfo[i].label) continue;
        const std::string& label = *gridinfo[i].label;
        const bool known = std::any_of(grid_providers.begin(), grid_providers.end(),
                                       [&](const auto& p) { return p.first == label; });
        if (!known) grid_providers.emplace_back(label, component);
    }
    for (std::string& label : setup_lookups->Take()) {
        std::pair<std::string, std::string> use(std::move(label), component);
        if (std::find(grid_users.begin(), grid_users.end(), use) == grid_users.end())
            grid_users.push_back(std::move(use));
    }
}

std::vector<teilmodellklasse*> ModellApplication::SubmodelsIn(int fq::submodel_places::*walk) const {
    std::vector<teilmodellklasse*> models;
    for (const fq::submodel_row* row : fq::Walk(walk)) models.push_back(row->get(*this));
    return models;
}

// ---- time loop ----

int ModellApplication::run() {
    try {
        for (;;) {
            if (end_of_data != 0) {
                // Data that end before the end date, or a component that did
                // not step at it, leave end files unwritten.
                if (steps_done > 0 && meteo_count > 0) {
                    if (fq::date_key(current_year, current_month, current_day, current_hour) < reader->end_date_key)
                        fq::BeginEndWriting();
                    reader->WriteOwedEndOfRunGrids(current_hour, current_day, current_month, current_year);
                    NoteDataEndedEarly();
                }
                return run_state;
            }
            // A termination asked for is never held up by the Ctrl-C menu,
            // which waits for an answer on the console. The set-up made the
            // first step sure to start once it created the run's files: a
            // termination that came since ends the run after that step.
            const bool first_step = steps_done == 0;
            if (!first_step) StopOnTermination();
            if (run_state == 1 && !(first_step && termination_signal != 0)) CtrlCMenu();
            if (!first_step) StopOnTermination();
            if (first_step) fq::MarkSetUpPhase(*out, "first step");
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

void ModellApplication::Step() {
    if (meteo_count > 0) {
        meteo[1]->GetDate(current_hour, current_day, current_month, current_year);
    } else {
        current_hour = current_day = current_month = current_year = -9999;
    }
    const long h = current_hour, d = current_day, m = current_month, y = current_year;
    if (steps_done == 0) {
        fq::ResetProgressClock();
        fq::StartLoopTally();
    }
    fq::NoteLoopTallyStep();
    ++steps_done;
    fq::AdvanceProgressClock(settings.output_interval, h, settings.min_to_int_end / 60.0f, step_minutes / 60.0);
    // The last step writes the end grids: the restart set begins.
    if (fq::date_key(y, m, d, h) >= reader->end_date_key) fq::BeginEndWriting();
    if (reader->IsCouplingOn()) StepAs("coupling", [&] { ImportCouplingGrids(); });
    StepAs("precipitation_correction", [&] { precicorr->CorrectPrecipitation(); });
    StepAs("meteo_interpolation", [&] {
        try {
            for (int i = 1; i <= meteo_count; ++i) meteo[i]->InterpolateStep(h, d, m, y);
        } catch (int code) {
            if (code == fq::kRegressionDatesDiffer) NoteFirstVariableEnded();
            throw;
        }
    });
    const int landuse_step = evapotranspiration->GetMethod() != 0 ? evapotranspiration->GetTimeStep() : 1440;
    StepAs("control_file_reader", [&] { reader->UpdateLanduseGrids(h, d, m, y, landuse_step); });
    StepAs("meteo_interpolation", [&] {
        for (int i = 1; i <= meteo_count; ++i) meteo[i]->WriteResultGrid();
    });

    for (const fq::submodel_row& row : fq::SubmodelTable()) StepAs(row.name, [&] { row.step(*this, h, d, m, y); });
    StepAs("control_file_reader", [&] { reader->WriteVariableGrids(h, d, m, y); });
    StepAs("meteo_interpolation", [&] {
        for (int i = 1; i <= meteo_count; ++i) meteo[i]->ReadNextRecords();
    });
    CheckEndOfData();
    if (reader->IsCouplingOn()) StepAs("coupling", [&] { ExportCouplingGrids(); });
    if (step_writes) {
        step_writes->EndStep();
        NoteStepWrites();
    }
}

void ModellApplication::RecordGridWrites() { step_writes.emplace(gridinfo, reader->nrows, reader->ncols); }

void ModellApplication::NoteStepWrites() {
    const auto& changes = step_writes->Changes();
    for (std::size_t i = noted_step_writes; i < changes.size(); ++i) {
        const fq::grid_change& g = changes[i];
        const bool provides = std::any_of(grid_providers.begin(), grid_providers.end(),
                                          [&](const auto& p) { return p.first == g.label && p.second == g.component; });
        if (!provides) grid_writers.push_back(changes[i]);
    }
    noted_step_writes = changes.size();
}

void ModellApplication::RunParallelSections() {
    const long h = current_hour, d = current_day, m = current_month, y = current_year;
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
    // results are the same. The write record, which notes one component
    // at a time, runs them in turn too.
    const bool side_by_side = both_work && !step_writes &&
                              fq::ThreadsForCells(static_cast<long>(groundwater->nrows) * groundwater->ncols) <= 1;
    fq::parallel_errors errors;
    const auto evapotranspiration_section = [&] {
        progress(*evapotranspiration, "real evapotranspir.");
        StepAs("evapotranspiration", [&] { evapotranspiration->ComputeRealET(h, d, m, y); });
    };
    const auto groundwater_section = [&] {
        progress(*groundwater, groundwater->object_name);
        groundwater->Step(h, d, m, y);
    };
    if (side_by_side) {
        // Each section's loops stay on its thread: a team nested in it
        // would start new threads.
        const double start = omp_get_wtime();
#pragma omp parallel sections
        {
#pragma omp section
            errors.Capture(evapotranspiration_section);
#pragma omp section
            errors.Capture(groundwater_section);
        }
        if (omp_get_max_threads() > 1) fq::NoteParallelLoop(omp_get_wtime() - start);
    } else {
        // Not in a parallel region of one thread either: the runtime counts
        // it as a level, and gives every team started inside it new threads.
        errors.Capture(evapotranspiration_section);
        errors.Capture(groundwater_section);
    }
    errors.Rethrow();
}

void ModellApplication::NoteFirstVariableEnded() {
    // The first variable's date is every variable's step: when its records
    // ended first, the variable blamed above is the one whose records go on.
    if (meteo_count < 1 || !meteo[1]->IsEndOfData()) return;
    meteointerpol& first = *meteo[1];
    long h = 0, d = 0, m = 0, y = 0;
    first.GetDate(h, d, m, y);
    std::string files;
    for (const std::string& f : first.station_file_names)
        if (!f.empty()) files += (files.empty() ? "" : ", ") + f;
    *out << "the records of " << first.name << (files.empty() ? "" : " in " + files) << " ended with " << d << "."
         << m << "." << y << " " << h << " h, before the end date and before the records of the other variables: "
         << "give " << (files.empty() ? "its file" : files) << " records up to the end date\n";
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
    fq::calendar_date last, end;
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
