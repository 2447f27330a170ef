#include "app/submodel_table.h"

#include <algorithm>
#include <optional>

#include "app/modapuzr.h"
#include "app/submodel_contexts.h"
#include "control/defltuzr.h"
#include "lateral/gwflow.h"
#include "lateral/siltingup.h"
#include "lateral/surfrout.h"
#include "meteo/expokorr.h"
#include "routing/abfluss.h"
#include "soil/unsatzon.h"
#include "surface/etpetr.h"
#include "surface/interzep.h"
#include "surface/irrigate.h"
#include "surface/snowmod.h"

namespace {

using app = ModellApplication;

template <auto Member>
teilmodellklasse* Get(const app& a) {
    return a.*Member;
}

template <auto Member>
void Destroy(app& a) {
    delete (a.*Member);
    a.*Member = nullptr;
}

// ---- exposure correction ----

int CreateExposure(app& a, const char* name, const model_context& zones) {
    int status = 0;
    a.exposure = new expokorrklasse(status, *a.out, a.registry, a.registry_capacity, name, zones);
    return status;
}

void ConnectExposure(app& a) { a.exposure->SetState(1); }

void WireExposure(app& a) {
    // Its section goes behind the evapotranspiration's.
    unsatzonmodellklasse& soil = *a.soil;
    a.exposure->ReadStorageContent(soil.GetMethod() != 0 ? soil.GetStorageFileName() : std::nullopt,
                                   soil.GetReadGridParameter() == 1);
}

void StepExposure(app& a, long h, long d, long m, long y) { a.exposure->Step(h, d, m, y); }

// ---- evapotranspiration ----

int CreateEvapotranspiration(app& a, const char* name, const model_context& zones) {
    int status = 0;
    a.evapotranspiration = new verdunstungsmodellklasse(status, *a.out, a.registry, a.registry_capacity, name, zones);
    return status;
}

void ConnectEvapotranspiration(app& a) {
    a.evapotranspiration->SetRadiationCorrection(a.exposure->GetRadiationCorrection());
}

void WireEvapotranspiration(app& a) {
    // Its section goes behind the soil model's, which starts the file.
    unsatzonmodellklasse& soil = *a.soil;
    a.evapotranspiration->ReadStorageContent(soil.GetMethod() != 0 ? soil.GetStorageFileName() : std::nullopt,
                                             soil.GetReadGridParameter() == 1);
}

// Potential evapotranspiration only: snow evaporation follows the snow,
// real evapotranspiration runs beside the groundwater.
void StepEvapotranspiration(app& a, long h, long d, long m, long y) {
    a.evapotranspiration->ComputePotentialET(h, d, m, y);
}

// ---- irrigation ----

int CreateIrrigation(app& a, const char* name, const model_context& zones) {
    int status = 0;
    a.irrigation = new irrigationclass(status, *a.out, a.registry, a.registry_capacity, name,
                                       fq::SubbasinContext(zones, *a.soil), a.settings.irrigation_table);
    return status;
}

void WireIrrigation(app& a) {
    irrigationclass& irrigation = *a.irrigation;
    irrigation.SetRiverflowTable(a.soil->GetRiverflowTable());
    irrigation.SetQg(a.soil->GetQg());
    irrigation.LinkTracerStorage();
    irrigation.SetMaxirrig(a.routing->GetMaxirrig(), a.routing->GetMaxirrigFromReservoirs());
    irrigation.SetRoutingTarget(a.routing->GetRoutingTarget());
    irrigation.SetAbfrel(a.routing->GetAbfrel());
    irrigation.SetState(1);
}

void StepIrrigation(app& a, long h, long d, long m, long y) { a.irrigation->Step(h, d, m, y); }

// ---- snow ----

int CreateSnow(app& a, const char* name, const model_context& zones) {
    int status = 0;
    a.snow = new schneemodellklasse(status, *a.out, a.registry, a.registry_capacity, name, zones);
    return status;
}

void ConnectSnow(app& a) {
    a.snow->SetRadiationCorrection(a.exposure->GetRadiationCorrection());
    a.evapotranspiration->SetSolidSnowStorage(a.snow->GetSolidSnowStorage());
    a.evapotranspiration->SetState(1);
}

void WireSnow(app& a) {
    a.snow->SetQg(a.soil->GetQg());
    // Glacier zones write into Qg by the soil model's subbasin of their code.
    a.snow->SetSubbasinCodeIndex(a.soil->zone_code_index, a.soil->largest_zone_code);
    a.snow->RestoreAlbedo();
    unsatzonmodellklasse& soil = *a.soil;
    a.snow->ReadGlacierReservoirs(soil.GetMethod() != 0 ? soil.GetStorageFileName() : std::nullopt);
    a.snow->SetState(1);
}

void StepSnow(app& a, long h, long d, long m, long y) {
    a.snow->Step(h, d, m, y);
    a.StepAs("evapotranspiration", [&] { a.evapotranspiration->ComputeSnowEvaporation(h, d, m, y); });
    a.snow->RewriteSolidStorageAtEnd();
}

// ---- interception ----

int CreateInterception(app& a, const char* name, const model_context& zones) {
    int status = 0;
    a.interception = new interzeptionsmodellklasse(status, *a.out, a.registry, a.registry_capacity, name, zones);
    return status;
}

void StepInterception(app& a, long h, long d, long m, long y) { a.interception->Step(h, d, m, y); }

// ---- silting-up ----

int CreateSiltingup(app& a, const char* name, const model_context& zones) {
    int status = 0;
    a.siltingup = new siltingupclass(status, *a.out, a.registry, a.registry_capacity, name, zones);
    return status;
}

void StepSiltingup(app& a, long h, long d, long m, long y) { a.siltingup->Step(h, d, m, y); }

// ---- soil water ----

int CreateSoil(app& a, const char* name, const model_context& zones) {
    int status = 0;
    a.soil = new unsatzonmodellklasse(status, *a.out, a.registry, a.registry_capacity, name, zones,
                                      a.settings.irrigation_table);
    return status;
}

void ConnectSoil(app& a) {
    unsatzonmodellklasse& soil = *a.soil;
    // A restart goes on with the land-use values the earlier run had.
    a.reader->SetRestartFile(soil.GetMethod() != 0 ? soil.GetStorageFileName() : std::nullopt);
    if (soil.GetReadGridParameter() == 1) a.reader->StartLanduseForRestart();
    soil.CalcMaxPumping();
    a.evapotranspiration->InitLakeModel("[lake_model]");
    a.snow->InitLakeModel("[lake_model]");
}

void StepSoil(app& a, long h, long d, long m, long y) {
    a.soil->Step(h, d, m, y);
    a.soil->CalcMaxPumping();
}

// ---- surface routing ----

int CreateSurfaceRouting(app& a, const char* name, const model_context& zones) {
    int status = 0;
    a.surface_routing = new surfaceroutingclass(status, *a.out, a.registry, a.registry_capacity, name, zones);
    return status;
}

void WireSurfaceRouting(app& a) { a.surface_routing->ReadStorageContent(a.soil->GetStorageFileName()); }

void StepSurfaceRouting(app& a, long h, long d, long m, long y) { a.surface_routing->Step(h, d, m, y); }

// ---- groundwater ----

int CreateGroundwater(app& a, const char* name, const model_context& zones) {
    int status = 0;
    a.groundwater = new gwflowclass(status, *a.out, a.registry, a.registry_capacity, name,
                                    fq::SubbasinContext(zones, *a.soil), a.settings.irrigation_table);
    return status;
}

void ConnectGroundwater(app& a) { a.soil->groundwater_switch = a.groundwater->GetMethod() != 0 ? 1 : 0; }

void WireGroundwater(app& a) {
    a.groundwater->SetRiverflowTable(a.soil->GetRiverflowTable());
    a.groundwater->SetQg(a.soil->GetQg());
    a.groundwater->SetState(1);
    a.groundwater->RestoreBaseflow();
}

// Together with real evapotranspiration, as two parallel sections.
void StepGroundwater(app& a, long, long, long, long) { a.RunParallelSections(); }

// ---- discharge routing ----

int CreateRouting(app& a, const char* name, const model_context&) {
    int status = 0;
    const model_context routing_context =
        fq::RoutingContext(a.settings, a.gridinfo, a.compiled_control_file_path, *a.soil);
    a.routing = new abflussmodellklasse(status, *a.out, a.registry, a.registry_capacity, name, routing_context,
                                        a.tracer_count, a.tracer_info_table);
    return status;
}

void WireRouting(app& a) {
    unsatzonmodellklasse& soil = *a.soil;
    if (a.surface_routing->GetMethod() < 1) {
        a.routing->SetInputDischarges(soil.GetQg());
    } else {
        // QBb and the recession constants are indexed by the soil model's
        // subbasins: they must be the surface routing's zones.
        a.surface_routing->CheckSubbasins(soil.zone_table, soil.number_of_zones);
        a.surface_routing->SetQBb(soil.GetQBb());
        a.surface_routing->SetKelsqd(soil.GetKelsqd());
        a.surface_routing->SetKelsqi(soil.GetKelsqi());
        a.surface_routing->SetGlacierOutflow(soil.GetQg(), soil.glacier_subbasins);
        soil.SetSurfaceRoutingActive(1);
        a.routing->SetInputDischarges(a.surface_routing->GetQg());
    }
    a.routing->InitRouting();
    a.routing->SetIrrigationWithdrawalTable(a.irrigation->GetSurfaceWaterDemand());
    a.routing->SetRiverflowTable(soil.GetRiverflowTable());
    a.routing->ReadStorageContent(soil.GetStorageFileName(), soil.GetReadGridParameter());
    a.routing->SetState(1);
}

void StepRouting(app& a, long h, long d, long m, long y) { a.routing->Step(h, d, m, y); }

// In the order of a time step. The places of the other walks:
//
//  - build: irrigation and groundwater stand on the soil model's subbasins,
//    so they are built after it. The routing is built last, after every
//    other submodel has set up its tracers: its constructor sets up its own
//    tracers and writes the decay per step into the shared tracer table,
//    and that value, written last, is the one every submodel steps with.
//  - tracers: the order in which the submodels register their tracer grids
//    and statistics.
//  - wire: the routing first, which reads its part of the restart file,
//    then the surface routing, evapotranspiration and radiation correction
//    read theirs.
//  - menu_flush and end_flush: see the note above EndFlushOrder.
//  - release: the routing creates the restart file, the soil model
//    appends its section to it.
//
// clang-format off
const fq::submodel_row kTable[] = {
    // name, fpe slot                              build trac wire menu end trrel rel date  on-after-tracers, built-after-tracers
    {"radiation_correction", fq::kFpeExposure,      {  1,   0,   7,   0,   0,  0,   9,  1}, false, false, Get<&app::exposure>,
     CreateExposure, ConnectExposure, WireExposure, StepExposure, Destroy<&app::exposure>},
    {"evapotranspiration", fq::kFpeEvapotranspiration, {  2,   0,   3,   1,   1,  0,   8,  2}, false, false, Get<&app::evapotranspiration>,
     CreateEvapotranspiration, ConnectEvapotranspiration, WireEvapotranspiration, StepEvapotranspiration,
     Destroy<&app::evapotranspiration>},
    {"irrigation", fq::kFpeIrrigation,              {  8,   1,   4,   5,   4,  5,   6,  6}, false, false, Get<&app::irrigation>,
     CreateIrrigation, nullptr, WireIrrigation, StepIrrigation, Destroy<&app::irrigation>},
    {"snow_model", fq::kFpeSnow,                    {  3,   2,   6,   2,   2,  1,   7,  3}, false, false, Get<&app::snow>,
     CreateSnow, ConnectSnow, WireSnow, StepSnow, Destroy<&app::snow>},
    {"interception_model", fq::kFpeInterception,    {  4,   3,   0,   3,   3,  2,   5,  4}, true,  false, Get<&app::interception>,
     CreateInterception, nullptr, nullptr, StepInterception, Destroy<&app::interception>},
    {"SiltingUpModel", fq::kNoFpeSlot,              {  5,   4,   0,   4,   5,  3,   3,  5}, true,  false, Get<&app::siltingup>,
     CreateSiltingup, nullptr, nullptr, StepSiltingup, Destroy<&app::siltingup>},
    {"unsatzon_model", fq::kFpeSoil,                {  6,   6,   0,   6,   6,  0,   2,  7}, true,  false, Get<&app::soil>,
     CreateSoil, ConnectSoil, nullptr, StepSoil, Destroy<&app::soil>},
    {"SurfaceRoutingModel", fq::kNoFpeSlot,         {  7,   7,   2,   7,   7,  4,   4,  8}, true,  false, Get<&app::surface_routing>,
     CreateSurfaceRouting, nullptr, WireSurfaceRouting, StepSurfaceRouting, Destroy<&app::surface_routing>},
    {"groundwater_flow", fq::kFpeGroundwater,       {  9,   5,   5,   8,   8,  6,  11,  9}, false, false, Get<&app::groundwater>,
     CreateGroundwater, ConnectGroundwater, WireGroundwater, StepGroundwater, Destroy<&app::groundwater>},
    {"routing_model", fq::kFpeRouting,              { 10,   0,   1,   9,   9,  0,   1, 10}, false, true,  Get<&app::routing>,
     CreateRouting, nullptr, WireRouting, StepRouting, Destroy<&app::routing>},
};
// clang-format on

}  // namespace

namespace fq {

std::span<const submodel_row> SubmodelTable() { return kTable; }

std::vector<const submodel_row*> Walk(int submodel_places::*walk) {
    std::vector<const submodel_row*> rows;
    for (const submodel_row& r : kTable)
        if (r.at.*walk > 0) rows.push_back(&r);
    std::stable_sort(rows.begin(), rows.end(),
                     [walk](const submodel_row* x, const submodel_row* y) { return x->at.*walk < y->at.*walk; });
    return rows;
}

}  // namespace fq
