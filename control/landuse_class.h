#pragma once
// One land use of the land-use table: its parameters and the series that
// give a parameter's value on a day at a cell. Series stand at a few sample
// days (fix points) of the year, or per month in the old one-line format,
// and are linear between them across the turn of the year. The getters are
// const and keep no scratch in the entry, so parallel cell loops may call
// them on the same entry.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "control/fix_point_series.h"

class landuse_class {
public:
    landuse_class();
    explicit landuse_class(int code);

    // ---- reading (set-up, one thread) ----
    // One entry of the old one-line format (method 1); model variant 2 adds
    // RootDist and HReduDry. Code, name or Albedo unreadable: error 29.
    void ParseOldLine(std::ostream& out, const std::string& line, int model_variant);
    // One block entry of the given method word; any failure prints its
    // message and ends with error 29.
    void ParseBlock(std::ostream& out, const std::string& block, const std::string& method_word);
    // The sample days of a block (its JulDays list); fewer than one day is a
    // failure, as is a DynamicPhenology_3 list that does not run from 1 to 366.
    void ReadJulDays(std::ostream& out, const std::string& block);
    // The parameters of the dynamic phenology methods 3 to 6; n sample days.
    void ReadPhenologyParameters(std::ostream& out, const std::string& text, int n);
    // Every number of the entry finite and in the range its meaning allows;
    // a refusal throws the table's code.
    void CheckValues(std::ostream& out) const;
    // The soil-tillage days of a block; without the key the count is 0 and
    // the list holds the one element -9999.
    void ReadSoilTillage(const std::string& block);

    // ---- dates and fix points ----
    int JulianDay(int day, int month, int year) const;  // error 150 beyond 0..366
    // The fix-point days f[0..n] of one cell (f must hold n + 1 elements).
    void ShiftFixPoints(std::ostream& out, int tstart, float altitude, int* f) const;
    fq::fix_point_interval FindFixPoint(std::ostream& out, int day, int tstart, float altitude) const;
    // The fix points as the shifting functions take them.
    fq::fix_point_layout Layout() const;

    // ---- series at a Julian day (layer 1.., row, column, altitude in m) ----
    float GetAlbedoJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    float GetVCFJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    float GetLAIJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    float GetZ0JD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    // Prints the cell and the land use before passing an error on.
    float GetRootDepthJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    float GetResidueCoverageJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    float GetStemDiameterJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    // The three rs series by Julian day serve methods 2 to 6.
    float GetRsEvaporationJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    float GetRsInterceptionJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    float GetRscJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;

    // ---- series on a date ----
    float GetAlbedoByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                          float altitude) const;
    float GetVCFByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                       float altitude) const;
    float GetLAIByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                       float altitude) const;
    float GetZ0ByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                      float altitude) const;
    float GetRootDepthByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                             float altitude) const;
    float GetResidueCoverageByDate(std::ostream& out, int day, int month, int year, int layer, int row,
                                   int col, float altitude) const;
    float GetStemDiameterByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                                float altitude) const;
    // Method 1: the monthly series (error 154 for a month outside 1..12).
    float GetRsEvaporation(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                           float altitude) const;
    float GetRsInterception(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                            float altitude) const;
    float GetRsc(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                 float altitude) const;

    // ---- vegetation period for balances ----
    // 0.0 when the entry has no such sample day, the day when the test
    // holds, -1.0 otherwise.
    float IsVegetationStartJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    float IsVegetationStopJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const;
    float IsVegetationStartByDate(std::ostream& out, int day, int month, int year, int layer, int row,
                                  int col, float altitude) const;
    float IsVegetationStopByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                                 float altitude) const;

    // ---- one cell and day on the fix points ----
    // The getters above find the fix-point interval of the day anew for
    // every series; a cell that needs many series finds it once here and
    // takes the values below, which equal the getters' results. False (and
    // nothing found) when the entry takes its series from the cell's own fix
    // points. Errors as the getters, without the root depth's lines.
    bool FindCellFixPoint(std::ostream& out, int jd, int layer, int row, int col, float altitude,
                          fq::fix_point_interval& iv) const;
    enum class series : int;
    float SeriesInInterval(series s, const fq::fix_point_interval& iv, int jd) const;
    // The rs series on a date (method 1: the monthly series, error 154).
    float RsInInterval(series s, const fq::fix_point_interval& iv, int day, int month, int year) const;
    float IsVegetationStartInInterval(const fq::fix_point_interval& iv, int jd) const;
    float IsVegetationStopInInterval(const fq::fix_point_interval& iv, int jd) const;

    // Start of a run on the given date (methods 3, 4 and 6): marks the
    // dynamic start for reset and, when the run starts after the latest
    // start day, moves the default TStart back accordingly.
    void ResetDynamicStart(int day, int month, int year);

    // ---- accessors ----
    // The SR_cultivation words as numbers.
    enum cultivation_type : int { kConservingCultivation = 1, kNonconservingCultivation = 2, kOtherCultivation = 3 };
    float GetRootDist() const { return RootDist; }
    float GetHReduDry() const { return HReduDry; }
    float GetTReduWet() const { return TReduWet; }
    float GetLimitReduWet() const { return LimitReduWet; }
    float GetIntercepCap() const { return IntercepCap; }
    const std::string& GetName() const { return name; }
    int GetCode() const { return code; }
    void SetCode(int c) { code = c; }
    void GetSoilTillage(int& count, const int*& list) const;
    int GetCultivation() const { return SR_cultivation; }  // a cultivation_type
    float GetCropDistX() const { return SR_CropDistX; }
    float GetCropDistY() const { return SR_CropDistY; }
    float GetK_ST() const { return SR_K_ST; }
    float GetC_WR() const { return SR_C_WR; }
    void GetRoughCoeff1(float& a, float& b, float& c) const;
    void GetRoughCoeff2(float& a, float& b, float& c) const;
    float GetForcingThreshold(int i) const;  // -1.0 unless method 5 and 0 <= i <= n
    float GetAltDep(int i) const;            // 0 outside 0..n
    int GetJulDay(int i) const;              // -1 outside 0..n
    const float* GetForcingThresholds() const { return ForcingThreshold.empty() ? nullptr : ForcingThreshold.data(); }
    const float* GetAltDeps() const { return AltDep.empty() ? nullptr : AltDep.data(); }
    const int* GetJulDays() const { return JulDays.empty() ? nullptr : JulDays.data(); }
    const int* GetFixPointDays() const { return fix_point_days.empty() ? nullptr : fix_point_days.data(); }

    // Grids of the dynamic phenology, per land-use layer 1.. (not owned).
    void SetStartTimeGrids(float**** grids, int count) {
        start_time_grids = grids;
        start_time_count = count;
    }
    void SetPhenoStartGrids(float*** grids) { pheno_start_grids = grids; }
    void SetForcingThresholdGrids(float*** grids) { forcing_threshold_grids = grids; }
    void SetForcingSumGrids(float*** grids) { forcing_sum_grids = grids; }
    float**** GetStartTimeGrids() const { return start_time_grids; }
    int GetStartTimeCount() const { return start_time_count; }

    int GetMethod() const { return method; }  // a fq::landuse_method
    // Methods 3 to 6 (DynamicPhenology_1..4) keep a phenology state per cell.
    bool HasDynamicPhenology() const { return method >= fq::kDynamicPhenology1 && method <= fq::kDynamicPhenology4; }
    // Methods 3, 4 and 6 find the start of their season from that state.
    bool HasDynamicStart() const {
        return method == fq::kDynamicPhenology1 || method == fq::kDynamicPhenology2 ||
               method == fq::kDynamicPhenology4;
    }
    // Methods 5 and 6 keep their fix points per cell.
    bool HasCellFixPoints() const { return method == fq::kDynamicPhenology3 || method == fq::kDynamicPhenology4; }
    int GetStartOffset() const { return default_tstart; }
    void SetStartOffset(int t) { default_tstart = t; }
    float GetStressFactorDynPhen() const { return StressFactorDynPhen; }
    void SetResetFlag(unsigned char f) { dynamic_start_reset = f; }
    unsigned char GetResetFlag() const { return dynamic_start_reset; }
    int GetTStartIndex() const { return tstart_index; }
    float GetFStar() const { return FStar; }
    int GetDP1_t1_dorm() const { return DP1_t1_dorm; }
    float GetDP1_T_Bf() const { return DP1_T_Bf; }
    int GetDP2_t0_dorm() const { return DP2_t0_dorm; }
    int GetDP2_t1_dorm() const { return DP2_t1_dorm; }
    float GetDP2_T_Bf() const { return DP2_T_Bf; }
    float GetDP2_T_Bc() const { return DP2_T_Bc; }
    float GetDP2_Par_a() const { return DP2_Par_a; }
    float GetDP2_Par_b() const { return DP2_Par_b; }
    float GetDP2_Offset_1() const { return DP2_Offset_1; }
    float GetDP2_Offset_2() const { return DP2_Offset_2; }
    int GetDP4_t0_dorm() const { return DP4_t0_dorm; }
    int GetDP4_t1_dorm() const { return DP4_t1_dorm; }
    float GetDP4_T0() const { return DP4_T0; }
    float GetDP4_T1() const { return DP4_T1; }
    float GetDP4_Par_a() const { return DP4_Par_a; }
    float GetDP4_Par_b() const { return DP4_Par_b; }
    float GetDP4_T_xylstop() const { return DP4_T_xylstop; }
    int GetDP4_t_xs1() const { return DP4_t_xs1; }
    int GetDP4_SPSLF() const { return DP4_SPSLF; }
    int GetJDReset_TStart() const { return JDReset_TStart; }
    int GetMaxStartJDforDP1() const { return maxStartJDforDP1; }
    int GetSampleDayCount() const { return sample_day_count; }
    int GetStartVegetationPeriod() const { return StartVegetationPeriodForBalance; }
    int GetStopVegetationPeriod() const { return StopVegetationPeriodForBalance; }
    void SetVegetationResetDay(int d) { JDVegetationResetForBalance = d; }
    void SetVegetationWriteDay(int d) { JDVegetationWriteForBalance = d; }
    int GetVegetationResetDay() const { return JDVegetationResetForBalance; }
    int GetVegetationWriteDay() const { return JDVegetationWriteForBalance; }

    // The series of the entry, n + 1 sample-day values (14 monthly values
    // for rsc, rs_interception and rs_evaporation of method 1); empty when
    // the entry has none.
    enum class series : int { Albedo, LAI, Z0, VCF, RootDepth, AltDep, rsc, rs_interception, rs_evaporation,
                        ForcingThreshold, SR_StemDiameter, SR_ResidCovrg };
    const std::vector<float>& GetSeries(series s) const;

private:
    float SeriesAtJD(std::ostream& out, const std::vector<float>& s, int jd, int layer, int row, int col,
                     float altitude) const;
    float SeriesInInterval(const std::vector<float>& s, const fq::fix_point_interval& iv, int jd) const;
    // The interval index u and the day: a day after the last fix point is
    // taken 366 days earlier, in interval 1.
    std::pair<int, int> WrapAfterLastFixPoint(const fq::fix_point_interval& iv, int jd) const;
    float RsByDate(std::ostream& out, const std::vector<float>& s, int day, int month, int year, int layer,
                   int row, int col, float altitude) const;
    bool UsesCellFixPoints() const;
    int CellTStart(int layer, int row, int col) const;
    void SetOldFormatSurfaceDefaults();
    // The surface-routing parameters of a block (n sample days), each
    // absent one at its default; an unknown SR_cultivation word fails.
    void ReadSurfaceRoutingParameters(std::ostream& out, const std::string& text, int n);

    std::string name;
    int code = 0;
    int method = 0;
    int sample_day_count = 0;
    int start_time_count = 0;
    int StartVegetationPeriodForBalance = 0;
    int StopVegetationPeriodForBalance = 1000;
    int JDVegetationResetForBalance = 1;
    int JDVegetationWriteForBalance = 0;
    float**** start_time_grids = nullptr;
    float*** pheno_start_grids = nullptr;
    float*** forcing_threshold_grids = nullptr;
    float*** forcing_sum_grids = nullptr;
    int default_tstart = 0;
    int tstart_index = 0;
    std::vector<int> JulDays;
    std::vector<int> fix_point_days;
    std::vector<float> rsc, rs_interception, rs_evaporation;
    std::vector<float> Albedo, LAI, Z0, VCF, RootDepth, AltDep;
    std::vector<float> ForcingThreshold;
    float RootDist = 0, HReduDry = 0, TReduWet = 0, LimitReduWet = 0;
    float FStar = 0;
    int JDReset_TStart = 0;
    int DP1_t1_dorm = 0;
    float DP1_T_Bf = 0;
    int DP2_t0_dorm = 0, DP2_t1_dorm = 0;
    float DP2_T_Bc = 0, DP2_T_Bf = 0, DP2_Par_a = 0, DP2_Par_b = 0, DP2_Offset_1 = 0, DP2_Offset_2 = 0;
    int DP4_t0_dorm = 0, DP4_t1_dorm = 0;
    float DP4_T0 = 0, DP4_T1 = 0, DP4_Par_a = 0, DP4_Par_b = 0, DP4_T_xylstop = 0;
    int DP4_t_xs1 = 0, DP4_SPSLF = 0;
    int maxStartJDforDP1 = 0;
    unsigned char dynamic_start_reset = 0;
    float StressFactorDynPhen = 0;
    float IntercepCap = -1;
    std::vector<int> SoilTillage;
    int soil_tillage_count = 0;
    int SR_cultivation = 0;
    std::vector<float> SR_StemDiameter, SR_ResidCovrg;
    float SR_CropDistX = 0, SR_CropDistY = 0, SR_K_ST = 0, SR_C_WR = 0;
    float SR_rough_coeff1[4] = {}, SR_rough_coeff2[4] = {};
};

// Deletes an array and clears the pointer.
template <class T>
void DeleteArrayAndNull(T*& p) {
    delete[] p;
    p = nullptr;
}
