#pragma once
// The labels by which the components find each other's grids in the grid
// table: the contract between the submodels. A label is found with
// modelobject::GetGridIndex / FindGridIndex (or fq::RequiredGrid /
// fq::OptionalGrid, framework/submodel_grids.h) and given with
// modelobject::RegisterGrid (or fq::owned_grids). Labels with a layer or
// tracer number are a prefix here and are completed by fq::Numbered
// (framework/numbered_label.h) or the tracer label functions. The strings
// are what the control file and the coupling name, so they never change.
//
// Units: "mm" is mm of water per time step for fluxes, mm for storages.

namespace fq::labels {

// ---- the zone grid and the grids derived from it ----
inline constexpr const char* kZoneGrid = "[zone_grid]";              // code, zone of a cell (domain: above nodata)
inline constexpr const char* kElevationModel = "[elevation_model]";  // m above sea level
inline constexpr const char* kCellSizeX = "CellSizeX";                // m, cell size west-east
inline constexpr const char* kCellSizeY = "CellSizeY";                // m, cell size south-north
inline constexpr const char* kRelCellArea = "RelCellArea";            // 1, cell area relative to cellsize^2
inline constexpr const char* kCoordX = "CoordX";                      // m, cell centre easting
inline constexpr const char* kCoordY = "CoordY";                      // m, cell centre northing
inline constexpr const char* kCoordXRotPrefix = "CoordXRot_";         // m, rotated easting (+ angle)
inline constexpr const char* kCoordYRotPrefix = "CoordYRot_";         // m, rotated northing (+ angle)
inline constexpr const char* kSlopeAngle = "slope_angle";             // degrees from the horizontal
inline constexpr const char* kSlopeAspect = "slope_aspect";           // degrees from north, clockwise
inline constexpr const char* kTangensBeta = "tangens_beta";           // 1, tangent of the slope
inline constexpr const char* kPlanCurvature = "Plancurvature";        // 1/m, plan curvature of the DEM
inline constexpr const char* kSubbasins = "zonegrid_soilmodel";       // code, subbasin of the soil model
inline constexpr const char* kFlowTimes = "flow_times";               // s, travel time to the outlet
inline constexpr const char* kFlowTimeIntervals = "flow_time_intervals";  // interval number of the travel-time classes
inline constexpr const char* kRegressionRegions = "regression_regions";  // code, region of a regression
inline constexpr const char* kRegressionRegions2 = "regression_regions2";  // code, nearest other region (0: none)
inline constexpr const char* kRegressionRegions3 = "regression_regions3";  // code, the next other region (0: none)
inline constexpr const char* kRegressionWeights1 = "regression_weights1";  // 1, weight of the cell's own region
inline constexpr const char* kRegressionWeights2 = "regression_weights2";  // 1, weight of regression_regions2
inline constexpr const char* kRegressionWeights3 = "regression_weights3";  // 1, weight of regression_regions3
inline constexpr const char* kScalingGridPrefix = "scalinggrid_";     // 1, scaling of an interpolated variable

// ---- meteorology ----
inline constexpr const char* kTemperature = "temperature";            // deg C, air temperature
inline constexpr const char* kCorrTemperature = "corr_temperature";   // deg C, corrected for exposure
inline constexpr const char* kTemperatureNight = "temperature_night"; // deg C, mean of the night
inline constexpr const char* kTemperatureNightInternal = "$$temperature_night$$";  // deg C, the night's own grid
inline constexpr const char* kTemperature14 = "temperature_14";       // deg C, at 14 h (Haude)
inline constexpr const char* kTemperatureAvg = "TemperatureAVG";      // deg C, daily mean (phenology)
inline constexpr const char* kTemperatureMovAvg7 = "TemperatureMOVAVG7";  // deg C, 7-day moving mean
inline constexpr const char* kPrecipitation = "precipitation";        // mm, precipitation
inline constexpr const char* kWindSpeed = "wind_speed";               // m/s
inline constexpr const char* kAirHumidity = "air_humidity";           // 1, relative humidity (fraction)
inline constexpr const char* kAirHumidity14 = "air_humidity_14";      // 1, relative humidity at 14 h
inline constexpr const char* kVapourPressure = "vapor_pressure";      // hPa
inline constexpr const char* kVapourPressure14 = "vapor_pressure_14"; // hPa, at 14 h
inline constexpr const char* kAirPressure = "air_pressure";           // hPa
inline constexpr const char* kSunshineDuration = "sunshine_duration"; // 1, relative sunshine duration
inline constexpr const char* kGlobalRadiation = "global_radiation";   // Wh/m2 per step, incoming short-wave
inline constexpr const char* kNetRadiation = "net_radiation";         // Wh/m2 per step, net radiation
inline constexpr const char* kCorrectedRadiation = "correctedradiation";  // Wh/m2 per step, corrected for exposure
inline constexpr const char* kAspectCorrectedGlobalRadiation = "AspectCorrectedGlobalRadiation";  // Wh/m2 per step
inline constexpr const char* kRadiationCorrection = "radiation_correction";  // 1, exposure factor of radiation
inline constexpr const char* kShadow = "Shadow";                      // 1, terrain shading (1 shaded)
inline constexpr const char* kSsdTemp = "SSDTemp";                    // 1, sunshine duration of the step (scratch)

// ---- land use and vegetation (numbered by layer: landuse1, ...) ----
inline constexpr const char* kLanduse = "landuse";                    // code, land-use class (layer prefix)
inline constexpr const char* kLanduse1 = "landuse1";                  // code, land use of the top layer
inline constexpr const char* kLeafAreaIndex = "leaf_area_index";      // m2/m2 (layer prefix)
inline constexpr const char* kRootDepth = "root_depth";               // m (layer prefix)
inline constexpr const char* kRootDepth1 = "root_depth1";             // m, root depth of the top layer
inline constexpr const char* kVegetationCoverage = "vegetation_coverage_degree";  // 1 (layer prefix)
inline constexpr const char* kCanopyResistance = "SurfaceCanopyResistance";        // s/m (layer prefix)
inline constexpr const char* kInterceptionResistance = "SurfaceIntercepResistance";  // s/m (layer prefix)
inline constexpr const char* kEvaporationResistance = "SurfaceEvaporationResistance";  // s/m, bare soil
inline constexpr const char* kRoughnessLength = "RoughnessLength";    // m (layer prefix)
inline constexpr const char* kAlbedo = "albedo";                      // 1, surface albedo
inline constexpr const char* kVegetationStart = "VegetationStart";    // day of year the season starts
inline constexpr const char* kVegetationStop = "VegetationStop";      // day of year the season ends
inline constexpr const char* kVegetationDuration = "VegetationDuration";  // days of the season
inline constexpr const char* kPhenoStart = "Pheno_start";             // day of year, dynamic phenology start
inline constexpr const char* kStartDayOfLeafFall = "StartDayOfLeaveFall";  // day of year
inline constexpr const char* kSumOfChillingUnits = "SumOfChillingUnits";  // chilling units since the start
inline constexpr const char* kSumOfForcingUnits = "SumOfForcingUnits";    // forcing units since the start
inline constexpr const char* kForcingThreshold = "FStar_ForcingThreshold";  // forcing units to leaf-out
inline constexpr const char* kMultipleStartTimes = "MultipleStartTimes";    // code, start-time set of a cell

// ---- evapotranspiration (numbered by layer from 0: pot_transpiration0, ...) ----
inline constexpr const char* kPotTranspiration = "pot_transpiration";  // mm (layer prefix)
inline constexpr const char* kRealTranspiration = "real_transpiration";  // mm (layer prefix)
inline constexpr const char* kPotInterceptionEvap = "potential_InterceptionEvap";  // mm (layer prefix)
inline constexpr const char* kPotentialEvaporation = "potential_evaporation";  // mm, of the bare soil
inline constexpr const char* kRealEvaporation = "real_evaporation";    // mm, of the bare soil
inline constexpr const char* kSnowEvaporation = "snow_evaporation";    // mm, from the snow cover

// ---- snow and glaciers ----
inline constexpr const char* kSnowStorageSolid = "snowstorage_solid";    // mm, frozen water of the cover
inline constexpr const char* kSnowStorageLiquid = "snowstorage_liquid";  // mm, liquid water in the cover
inline constexpr const char* kSnowStorageTotal = "snow_storage_total";   // mm, both
inline constexpr const char* kSnowcoverOutflow = "snowcover_outflow";    // mm, water leaving the cover
inline constexpr const char* kSnowAge = "snow_age";                      // days since the last snowfall
inline constexpr const char* kSnowAlbedo = "snow_albedo";                // 1
inline constexpr const char* kDaysSnow = "days_snow";                    // days of snow cover
inline constexpr const char* kRainRate = "rain_rate";                    // mm, rain part of precipitation
inline constexpr const char* kSnowRate = "snow_rate";                    // mm, snow part of precipitation
inline constexpr const char* kMeltFromSnowcover = "melt_from_snowcover"; // mm
inline constexpr const char* kMeltFromIce = "melt_from_ice";             // mm
inline constexpr const char* kMeltFromFirn = "melt_from_firn";           // mm
inline constexpr const char* kIceFirn = "ice_firn";                      // code, glacier zone (ice, firn)

// ---- interception (numbered by layer from 0) ----
inline constexpr const char* kInterceptionStorage = "interception_storage";          // mm (layer prefix)
inline constexpr const char* kInterceptionEvaporation = "interception_evaporation";  // mm (layer prefix)
inline constexpr const char* kInterceptionEvaporation0 = "interception_evaporation0";  // mm, top layer
inline constexpr const char* kThroughfall = "throughfall";              // mm (layer prefix)
inline constexpr const char* kThroughfall0 = "throughfall0";            // mm, below the top layer

// ---- silting-up ----
inline constexpr const char* kSurfStorSiltingUp = "SurfStorSiltingUp";  // mm, surface storage of the sealed soil
inline constexpr const char* kSiltingUpModel = "SiltingUpModel";        // mm, direct runoff of the sealed soil
inline constexpr const char* kDirectRunoffSiltingUp = "DirectRunoffSiltingUp";  // mm
inline constexpr const char* kSiltingUpDisposition = "SiltingUpDisposition";    // 1, disposition to silting-up
inline constexpr const char* kRainPause = "RainPause";                  // steps since the last rain
inline constexpr const char* kKineticEnergy = "KineticEnergy";          // J/m2, of the rain since tillage
inline constexpr const char* kTimeSinceLastSoilTillage = "TimeSinceLastSoilTillage";  // days

// ---- soil water (stacks: one level per soil layer) ----
inline constexpr const char* kSoilTypes = "soil_types";                // code, soil-table entry
inline constexpr const char* kTheta = "theta";                        // m3/m3, water content (stack)
inline constexpr const char* kHydraulicHeads = "hydraulic_heads";      // m (stack)
inline constexpr const char* kGeodeticHeads = "geodetic_heads";        // m (stack)
inline constexpr const char* kQDown = "q_down";                        // m/s, flux to the layer below (stack)
inline constexpr const char* kGroundwaterDistance = "groundwater_distance";  // m below the surface
inline constexpr const char* kGroundwaterLevel = "groundwater_level";  // layer index of the water table
inline constexpr const char* kThetaInGwLevel = "Theta_in_GWLEVEL";     // m3/m3, in the water-table layer
inline constexpr const char* kGroundwaterRecharge = "groundwater_recharge";  // mm
inline constexpr const char* kDirectflow = "directflow";              // mm, direct runoff
inline constexpr const char* kInterflow = "interflow";                // mm
inline constexpr const char* kBaseflow = "baseflow";                  // mm the soil gave in its step; before a step
                                                                     // m/s, the rate asked (start, groundwater model)
inline constexpr const char* kSb1 = "SB_1_grid";                      // 1, relative soil water of the root zone
inline constexpr const char* kSb2 = "SB_2_grid";                      // 1, relative soil water below it
inline constexpr const char* kSbLow = "SBLOW_grid";                    // 1, irrigation threshold, lower
inline constexpr const char* kSbHigh = "SBHIGH_grid";                  // 1, irrigation threshold, upper
inline constexpr const char* kRootGrid = "ROOTgrid";                   // m, root depth the soil used
inline constexpr const char* kDrainageFlow = "drainage_flow";          // mm
inline constexpr const char* kDrainageLevel = "drainage_level";        // layer index of the drains
inline constexpr const char* kInfiltrationSaturation = "infiltration_saturation";  // mm, saturation excess
inline constexpr const char* kInfiltrationExcess = "infiltration_excess";  // mm, infiltration excess
inline constexpr const char* kTotalInfiltration = "total_infiltration";  // mm
inline constexpr const char* kMacroporeInfiltration = "macropore_infiltration";  // mm
inline constexpr const char* kPondingStorage = "ponding_storage";      // mm, water ponded on the surface
inline constexpr const char* kPondingStorageTop = "ponding_storage_top";  // mm, ponding above the maximum
inline constexpr const char* kMaxPondingStorage = "max_ponding_storage";  // mm
inline constexpr const char* kCapillaryUprise = "Capillar_Uprise";    // mm
inline constexpr const char* kPercolation = "Percolation";            // mm
inline constexpr const char* kMeanThetaInRootZone = "MeanThetaInRootZone";  // m3/m3
inline constexpr const char* kGwTableExtern = "GWTableExtern";         // elevation m a.s.l., given from outside
inline constexpr const char* kBalance = "Balance";                    // mm, water balance error of the step
inline constexpr const char* kNumberOfSubsteps = "number_of_substeps"; // substeps the soil step took
inline constexpr const char* kAvailableSoilMoisture = "available_soil_moisture";  // mm
inline constexpr const char* kSoilStorage = "soil_storage";            // mm
inline constexpr const char* kDrainageDepth = "drainage_depth";        // m
inline constexpr const char* kDrainageDistance = "drainage_distance";  // m
inline constexpr const char* kClayDepth = "clay_depth";                // m
inline constexpr const char* kHydraulicConductivity = "hydraulic_conductivity";  // m/s, the soil type's ksat_topmodel
inline constexpr const char* kFillablePorosity = "fillable_porosity";  // 1, mSB / 100 of the soil type
inline constexpr const char* kOldDeltaGw = "_oldDELTAGW_";            // m/s, baseflow at the run's start (soil's own)
inline constexpr const char* kRiverInfiltration = "_river_infiltration_";  // mm, from the river into the soil
inline constexpr const char* kRiverExfiltration = "_river_exfiltration_";  // mm, from the soil into the river

// ---- irrigation ----
inline constexpr const char* kIrrigationCodes = "irrigation_codes";      // code, irrigation-table entry
inline constexpr const char* kIrrigationAmounts = "irrigation_amounts";  // mm
inline constexpr const char* kMaxPumping = "Max_Pumping";                // mm, groundwater the pumps may take
inline constexpr const char* kIrrigation = "irrigation";                 // mm, water given to the cell

// ---- surface routing ----
inline constexpr const char* kSurfaceRoutingTotalInput = "SurfaceRoutingTotalInput";  // m, water depth on the cell
inline constexpr const char* kSurfaceRoutingWeights = "SurfaceRoutingWeights";        // 1
inline constexpr const char* kSurfaceRoutingFluxes = "SurfaceRoutingFluxes";          // m3/s per direction (stack)
inline constexpr const char* kSurfaceRoutingVelocity = "SurfaceRoutingVelocity";      // m/s
inline constexpr const char* kSurfaceRoutingQIn = "SurfaceRoutingQIn";    // mm per sub-step in (m3 while summed)
inline constexpr const char* kSurfaceRoutingQOut = "SurfaceRoutingQOut";  // mm per sub-step out (m3 while summed)
inline constexpr const char* kCriticalShearStress = "CriticalShearStress";  // N/m2, 0.9 unless given

// ---- groundwater (numbered by aquifer layer: gw_head_1, ...) ----
inline constexpr const char* kGwHeadPrefix = "gw_head_";                // m, hydraulic head
inline constexpr const char* kGwKxPrefix = "gw_k_x_";                   // m/s, conductivity west-east
inline constexpr const char* kGwKyPrefix = "gw_k_y_";                   // m/s, conductivity south-north
inline constexpr const char* kGwStorageCoeffPrefix = "gw_storage_coeff_";  // 1, storage coefficient
inline constexpr const char* kGwKolmationPrefix = "gw_kolmation_";      // 1/s, leakage to the layer below
inline constexpr const char* kGwBoundaryFixHPrefix = "gw_boundary_fix_h_";  // m, fixed head
inline constexpr const char* kGwBoundaryFixQPrefix = "gw_boundary_fix_q_";  // m/s, fixed flux into the cell
inline constexpr const char* kGwFlowXPrefix = "gw_flow_x_";             // m/s, Darcy flow to the east
inline constexpr const char* kGwFlowYPrefix = "gw_flow_y_";             // m/s, Darcy flow to the south
inline constexpr const char* kGwHeadOldPrefix = "gw_head_old_";        // m, head at the step's start
inline constexpr const char* kGwHeadOldOldPrefix = "gw_head_old_old_"; // m, head at the previous step's start
inline constexpr const char* kGwHeadPrevPrefix = "gw_head_prev_";      // m, head before the last sweep
inline constexpr const char* kGwTransmissivityXPrefix = "gw_transmissivity_x_";  // m2/s, face to the east
inline constexpr const char* kGwTransmissivityYPrefix = "gw_transmissivity_y_";  // m2/s, face to the south
inline constexpr const char* kGwLeakagePrefix = "gw_leakage_";         // m/s, to the layer below, positive upwards
inline constexpr const char* kAquiferUpperLimitPrefix = "aquifer_upper_limit";  // m above sea level, top of the layer
inline constexpr const char* kAquiferThicknessPrefix = "aquifer_thickness_";  // m
inline constexpr const char* kKolmation = "kolmation";                  // 1/s, river bed leakage
inline constexpr const char* kRiverDepth = "river_depth";               // m
inline constexpr const char* kRiverWidth = "river_width";               // m
inline constexpr const char* kRiverLinks = "river_links";               // code, river cell's link

// ---- tracers (completed by TracerStorageLabel / TracerFluxLabel) ----
inline constexpr const char* kTracerStoragePrefix = "concstor_tracer_";  // concentration of a storage
inline constexpr const char* kTracerFluxPrefix = "concflux_tracer_";     // concentration of a flux
inline constexpr const char* kLayerInfix = "_layer_";  // before the layer number of a tracer storage below the first
inline constexpr const char* kConcQdPrefix = "_CONC_QD_";  // + number + "_": tracer in the soil's direct runoff
inline constexpr const char* kConcQiPrefix = "_CONC_QI_";  // + number + "_": tracer in the soil's interflow
// The second part of a tracer label: the submodel whose storage or flux it
// is (its section name), or an input grid of the concentration.
inline constexpr const char* kTracerOfSnow = "snow_model";
inline constexpr const char* kTracerOfInterception = "interception_model";
inline constexpr const char* kTracerOfIrrigation = "irrigation";
inline constexpr const char* kTracerOfSoil = "unsatzon_model";
inline constexpr const char* kTracerOfTopAquifer = "layer_1_groundwater_flow";
inline constexpr const char* kTracerOfInput = "input";

// ---- look-up ----
// Names no grid has: the last alternatives of a look-up of fewer grids
// than its form takes, printed as they stand when none is found.
inline constexpr const char* kNoGrid = "ungueltiger_Name";
inline constexpr const char* kNoTracerSource = "none";

// ---- routing ----
inline constexpr const char* kLakeCodes = "lake_codes";                 // code, lake of a cell

}  // namespace fq::labels
