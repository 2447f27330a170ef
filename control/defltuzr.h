#pragma once
// The control-file reader and model set-up of one run. The application
// builds it, calls ReadNextStage until it reports done (23 reading stages
// and a closing call), takes the settings with GetSettings and releases it
// last of all components.
#include <set>
#include <string>
#include <vector>

#include "control/control_file_compiler.h"
#include "control/control_settings.h"
#include "control/general_settings.h"
#include "control/model_time.h"
#include "framework/modelobject.h"

namespace fq {
// Error code of a control file that asks for something not built yet.
inline constexpr int kNotSupportedYet = 104;
}  // namespace fq

class defaultini : public modelobject {
public:
    // status: 0, or the int thrown while constructing (103 for anything else).
    defaultini(int& status, std::ostream& os, const std::string& control_file_path, int model_variant,
               gridinfo_entry* grid_table);

    // Stage 0: the compiled copy and the general sections.
    virtual void CompileSymbols(const std::string& control_path, std::string& compiled_path);
    virtual void ReadGeneralSettings(const std::string& compiled_path);
    virtual void SubstituteSymbols(std::string& line, long line_number, const symbol_table& symbols);

    virtual void ReadMultilayerLanduseTable();
    virtual void ReadLanduseTable(int variant);
    virtual void ReadSoilTable(int variant);
    virtual void ReadRadiationCorrection();
    virtual void ReadModelTime();
    virtual void ReadGridList();
    virtual void ReadIrrigationTable(int variant);
    virtual void ReadZoneGrid();
    virtual void RankZones();
    virtual void RenumberLanduseCodes(int index);
    virtual void RenumberSoilCodes(int index);
    virtual void RenumberIrrigationCodes(int index);
    virtual void ReadVariableGrids();
    virtual void CreateSoilParameterGrids();
    virtual void CreateSlopeAspectGrids();
    virtual void CheckIceFirnGrid();
    virtual void SetupRegressionRegions();
    virtual void SetupCellSizes();
    virtual void CreateCoordinateGrids();
    virtual float GetGridMaximum();
    virtual float ComputeGridMaximum(int index);
    // With a multilayer table: one land-use grid per layer; sets the number
    // of land-use layers.
    virtual void CreateLanduseLayerGrids();
    virtual void InitLanduseGrids(int layers);
    virtual void ReadExternalCoupling();

    void Release() override;

    // Performs the next stage; after the last one, the closing call sets done.
    void ReadNextStage(bool& done);
    // Every stage in one call.
    void ReadAllStages();
    // Once, after the last stage.
    control_settings GetSettings();

    int model_variant = 0;  // 1 derives the soil parameter grids; only 2 hands over irrigation
    int stage = 0;
    std::string handover_path;  // the compiled control file, for the application

    general_settings general;
    model_time dates;
    int radiation_method = 0;
    int irrigation_method = 0;

    int grid_count = 0;
    float** zone_grid = nullptr;       // gridinfo entry 1
    float** elevation_grid = nullptr;  // gridinfo entry 2
    float max_elevation = 0.0f;
    std::vector<float**> landuse_layer_grids;  // layers 1..n; element 0 repeats layer 1
    int landuse_layers = 0;

    irrigation_type_class* irrigation_table = nullptr;

    region_record* region_table = nullptr;
    int* region_code_index = nullptr;
    int number_of_regions = 0;
    int largest_region_code = 0;

    int coupling_mode = 0;
    long coupling_wait_interval = 100;
    char coupling_interval = 'I';

    // What this build cannot read yet; the closing call stops the run with
    // these, so that no set-up is handed on half read.
    std::vector<std::string> pending;

private:
    void RunStage(int s);
    void ReadListedGrids();
    void StillToCome(const std::string& what);
    void FreeGridOnce(float** grid);
    void FreeStackOnce(float*** stack, int last_layer);

    std::set<const void*> released_;
};
