#pragma once
// The application object: one per control file. It builds and wires the
// model, runs the time loop and releases everything at the end.
#include <array>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/grid_write_record.h"
#include "app/submodel_table.h"
#include "control/control_settings.h"
#include "framework/grid_lookup_record.h"
#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "framework/statistics_registry.h"
#include "framework/tracer_info.h"

namespace fq {
class release_errors;
}

class defaultini;
class meteointerpol;
class precicorrclass;
class schneemodellklasse;
class interzeptionsmodellklasse;
class siltingupclass;
class surfaceroutingclass;
class unsatzonmodellklasse;
class irrigationclass;
class abflussmodellklasse;
class verdunstungsmodellklasse;
class expokorrklasse;
class gwflowclass;
class tracer_ini_class;
class modelobject;
class teilmodellklasse;

class ModellApplication : public memory_handling {
public:
    // Builds and wires the model of control file argv[k]; throws the error
    // code of the first failure.
    ModellApplication(std::ostream& os, int argc, char** argv, int k);

    // The run state at the end: 0 normal, 99 stopped by the menu, 1 a
    // Ctrl-C during the last step that was never answered.
    virtual int run();
    // Flushes and releases every component; the first error code is thrown
    // after all of them had their turn.
    virtual void ClearMemory();
    // Returns after that many microseconds of wall time (the external
    // coupling's wait interval).
    virtual void WaitTicks(long ticks);
    // Polls for the external model's semaphore file every wait interval and
    // answers a Ctrl-C with its own menu; true once the file exists.
    virtual bool WaitForFile(const std::string& path, long ticks);
    // After a date mismatch of a variable: names the first variable's file
    // when it is the one that ended.
    void NoteFirstVariableEnded();
    // Tells the external model that the grids of an exchange are written.
    void WriteSemaphoreFile(const std::string& target, const std::string& content);

    // One time step of every submodel (public for the whole-step benchmark).
    void Step();
    void RunParallelSections();
    void CheckEndOfData();
    // The line on the console and in the log when the data ended the run
    // before its end date.
    void NoteDataEndedEarly();
    // The menu of a pending Ctrl-C; answers come from menu_input.
    void CtrlCMenu();

    // Position of the soil water submodel among the flagged submodels.
    static constexpr int kSoilFpeFlag = fq::kFpeSoil;
    static constexpr int kRegistryCapacity = 100;

    int init_flag = 0;
    long last_exchange_hour = -1, last_exchange_day = -1, last_exchange_month = -1, last_exchange_year = -1;
    // 0 running, 1 Ctrl-C pressed, 99 stop after the current step.
    volatile std::sig_atomic_t run_state = 0;
    // The float-fault flags of the submodels, by fq::fpe_slot.
    std::array<volatile std::sig_atomic_t*, fq::kFpeSlotCount> fpe_flags{};
    std::istream* menu_input = &std::cin;
    int meteo_count = 0;
    short end_of_data = 0;
    // Time steps run: one per Step().
    long steps_done = 0;
    float step_minutes = 0.0f;  // the run's step, set when the sections' steps are checked
    // Who registered which grid during the set-up: (label, component) in
    // registration order; the docs' table of grid contracts is checked
    // against it. Grids a component registers only while stepping are not
    // in it.
    std::vector<std::pair<std::string, std::string>> grid_providers;
    // Who looked up which label in the grid table during the set-up:
    // (label, component), each pair once, in look-up order.
    std::vector<std::pair<std::string, std::string>> grid_users;
    // Test mode: from here on, the grids each component changes while
    // stepping are noted in grid_writers. Off unless asked for: stepping
    // then tests one pointer per component.
    void RecordGridWrites();
    // Who changed a grid of another component while stepping, each label
    // and component once, in the order seen; filled only while
    // RecordGridWrites is on.
    std::vector<fq::grid_change> grid_writers;
    // Runs part, one component's share of a step: with the record on, what
    // it changes goes on component's account (a part inside another part
    // takes its changes off the outer one's).
    template <class Part>
    void StepAs(const char* component, Part&& part) {
        if (!step_writes) return part();
        step_writes->Enter(component);
        NoteStepWrites();
        part();
        step_writes->Leave();
        NoteStepWrites();
    }
    std::string control_file_path;
    std::string compiled_control_file_path;
    long current_hour = 0, current_day = 0, current_month = 0, current_year = 0;
    gridinfo_entry* gridinfo = nullptr;
    statistics_registry* registry = nullptr;
    int registry_capacity = 0;
    control_settings settings;
    int free_grid_index = 0;
    int tracer_count = 0;
    tracer_info* tracer_info_table = nullptr;

    defaultini* reader = nullptr;
    std::vector<meteointerpol*> meteo;  // 1..meteo_count
    precicorrclass* precicorr = nullptr;
    schneemodellklasse* snow = nullptr;
    interzeptionsmodellklasse* interception = nullptr;
    siltingupclass* siltingup = nullptr;
    surfaceroutingclass* surface_routing = nullptr;
    unsatzonmodellklasse* soil = nullptr;
    irrigationclass* irrigation = nullptr;
    abflussmodellklasse* routing = nullptr;
    verdunstungsmodellklasse* evapotranspiration = nullptr;
    expokorrklasse* exposure = nullptr;
    gwflowclass* groundwater = nullptr;
    tracer_ini_class* tracers = nullptr;

private:
    // Every submodel that is on must step with the same time step.
    void CheckTimeSteps();
    void construct(int argc, char** argv, int k);
    void CreateMeteoVariables();
    // Builds the submodels in the table's build order, with the tracer
    // set-up before the one built only after it.
    void BuildSubmodels();
    void SetupSubmodelTracers();
    void Wire();
    void ImportCouplingGrids();
    void ExportCouplingGrids();
    void WaitMenu(const std::string& path);
    // The answer character of a Ctrl-C menu; an exhausted input is '0'
    // ("continue").
    char MenuAnswer();
    void FlushAll();
    // After SIGTERM or SIGHUP: throws the status a batch system expects.
    void StopOnTermination();
    // Writes the buffered lines of every completed step after a failure.
    void KeepCompletedSteps();
    // A failed construction frees what it built and writes nothing.
    void Discard();
    void ReleaseComponents(fq::release_errors& errors);
    void DeleteComponents();
    void SetEndDateEverywhere(long year, long month, long day, long hour);
    // Adds the labels registered since the last call to grid_providers,
    // as registered by component, and those looked up since then to
    // grid_users, as looked up by component.
    void NoteGridContracts(const std::string& component);
    // The look-ups of the set-up, kept from its start to its end.
    std::optional<fq::grid_lookup_record> setup_lookups;
    // The grids changed while stepping, while RecordGridWrites is on.
    std::optional<fq::grid_write_record> step_writes;
    std::size_t noted_step_writes = 0;  // of step_writes->Changes()
    // Adds the grids changed since the last call by a component that does
    // not provide them to grid_writers.
    void NoteStepWrites();

    // The components in the orders in which the application walks over
    // them (read off fq::SubmodelTable()); a component not (yet) built
    // stands as null.
    std::vector<teilmodellklasse*> SubmodelsIn(int fq::submodel_places::*walk) const;
    std::vector<teilmodellklasse*> MenuFlushOrder() const;
    std::vector<teilmodellklasse*> EndFlushOrder() const;
    std::vector<teilmodellklasse*> TracerReleaseOrder() const;
    std::vector<modelobject*> ReleaseOrder() const;
    std::vector<modelobject*> EndDateOrder() const;
};
