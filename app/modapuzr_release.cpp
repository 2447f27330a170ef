#include "app/modapuzr.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/release_errors.h"
#include "app/signal_handlers.h"
#include "app/submodel_table.h"
#include "control/defltuzr.h"
#include "control/tracer_ini_class.h"
#include "framework/error_codes.h"
#include "framework/run_log.h"
#include "framework/held_files.h"
#include "framework/run_log.h"
#include "framework/section_files.h"
#include "framework/ctrlc_handling.h"
#include "framework/teilmodellklasse.h"
#include "meteo/meteoint.h"
#include "meteo/precicorr.h"
#include "routing/abfluss.h"
#include "soil/unsatzon.h"

// ---- the Ctrl-C menu ----

char ModellApplication::MenuAnswer() {
    char c = '0';
    if (!(*menu_input >> c)) {
        menu_input->clear();
        c = '0';
    }
    return c;
}

void ModellApplication::CtrlCMenu() {
    run_state = 0;
    *out << "\n\nCtrl-C: cancel the model? \n0 = no (continue)\n1 = cancel with next interval (writing all grids "
            "and buffers)\n2 = cancel now without saving buffers!\n3 = flush buffers and go on\n\nchoose one of "
            "the above options: "
         << std::flush;
    const char c = MenuAnswer();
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

// The two flushes walk the submodels in orders that differ in one pair:
// the menu's flushes silting-up before irrigation, the end of the run
// irrigation before silting-up (the menu_flush and end_flush columns of the
// table). Every FlushStatistics appends only to its own component's
// statistics files and prints "write <file>(... buffer-bytes)"; neither of
// the two reads a file or a buffer the other writes, and the coupling reads
// the latest line of a series from memory, not from its file. So the pair's
// order changes no output file: it decides the order of the two "write"
// lines on the console, and at the end of a run, when both writers fail,
// which failure's code is reported. Each order stays as the console has
// always shown it.
std::vector<teilmodellklasse*> ModellApplication::MenuFlushOrder() const {
    return SubmodelsIn(&fq::submodel_places::menu_flush);
}

std::vector<teilmodellklasse*> ModellApplication::EndFlushOrder() const {
    return SubmodelsIn(&fq::submodel_places::end_flush);
}

std::vector<teilmodellklasse*> ModellApplication::TracerReleaseOrder() const {
    return SubmodelsIn(&fq::submodel_places::tracer_release);
}

// Routing creates the restart file, the soil model appends to it.
std::vector<modelobject*> ModellApplication::ReleaseOrder() const {
    std::vector<std::pair<int, modelobject*>> placed = {{fq::kReleasePlacePrecicorr, precicorr},
                                                        {fq::kReleasePlaceTracers, tracers},
                                                        {fq::kReleasePlaceReader, reader}};
    for (const fq::submodel_row& row : fq::SubmodelTable())
        if (row.at.release > 0) placed.emplace_back(row.at.release, row.get(*this));
    std::stable_sort(placed.begin(), placed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<modelobject*> order;
    for (const auto& [place, m] : placed) order.push_back(m);
    return order;
}

std::vector<modelobject*> ModellApplication::EndDateOrder() const {
    std::vector<modelobject*> order;
    for (teilmodellklasse* m : SubmodelsIn(&fq::submodel_places::end_date)) order.push_back(m);
    order.push_back(reader);
    return order;
}

void ModellApplication::SetEndDateEverywhere(long year, long month, long day, long hour) {
    for (modelobject* m : EndDateOrder()) m->SetEndDate(year, month, day, hour);
}

void ModellApplication::FlushAll() {
    for (int i = 1; i <= meteo_count; ++i) meteo[i]->FlushStatistics();
    for (teilmodellklasse* m : MenuFlushOrder()) m->FlushStatistics();
}

// ---- end of a run ----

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
        if (!fq::CommitSectionFiles(*out)) throw fq::kResultFileFailed;
    });
    // Every other file is written: a log that lost notes fails the run now.
    errors.Run([&] { fq::ReportRunLogLoss(*out); });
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
    fq::DropRunLog();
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
    const std::vector<const fq::submodel_row*> built = fq::Walk(&fq::submodel_places::build);
    for (auto row = built.rbegin(); row != built.rend(); ++row) (*row)->destroy(*this);
    DeleteOnce(precicorr);
    DeleteOnce(reader);
    DeleteOnce(registry);
}
