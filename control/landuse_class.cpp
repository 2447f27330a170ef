/*
 * Answers what value a land-use parameter has on a given day at a given cell, and whether the
 * vegetation-period tests hold there. A query turns its date into a Julian day, finds the two fix
 * points around it and interpolates the series between them. The fix points come from the cell's
 * own grid or from the entry's sample days shifted by altitude and season start. A caller can also
 * fetch the interval once and pass it to the functions that take one. The entry must be parsed
 * first, since the series are indexed without bounds checks.
 */
#include "control/landuse_class.h"

#include "control/landuse_calendar.h"

landuse_class::landuse_class() = default;

landuse_class::landuse_class(int c) : code(c) {}

// ---- dates and fix points ----

int landuse_class::JulianDay(int day, int month, int year) const { return fq::GregorianJulianDay(day, month, year); }

// The layout borrows pointers into JulDays and AltDep, so it holds only until one of those vectors
// is reassigned or the entry is destroyed.
fq::fix_point_layout landuse_class::Layout() const {
    fq::fix_point_layout p;
    p.method = method;
    p.n = sample_day_count;
    p.tstart_index = tstart_index;
    p.jul_days = JulDays.data();
    p.alt_dep = AltDep.data();
    return p;
}

void landuse_class::ShiftFixPoints(std::ostream& out, int tstart, float altitude, int* f) const {
    fq::ShiftFixPoints(out, Layout(), tstart, altitude, f);
}

fq::fix_point_interval landuse_class::FindFixPoint(std::ostream& out, int day, int tstart, float altitude) const {
    return fq::FindFixPoint(out, Layout(), day, tstart, altitude);
}

// The method alone is not enough: until SetStartTimeGrids has supplied a grid, an entry of method
// 5 or 6 falls back to the shared sample days.
bool landuse_class::UsesCellFixPoints() const {
    return HasCellFixPoints() && start_time_grids != nullptr;
}

int landuse_class::CellTStart(int layer, int row, int col) const {
    // The cast drops the fraction, so 104.7 becomes 104. The result -1 stands for no start of the
    // cell's own.
    if (HasDynamicStart() && pheno_start_grids != nullptr)
        return static_cast<int>(pheno_start_grids[layer][row][col]);
    return -1;
}

// Common path of the JD getters. s must hold n + 1 sample-day values, as both s[u - 1] and s[u]
// are read.
float landuse_class::SeriesAtJD(std::ostream& out, const std::vector<float>& s, int jd, int layer, int row,
                                int col, float altitude) const {
    const int n = sample_day_count;
    if (UsesCellFixPoints()) {
        const float* v = start_time_grids[layer][row][col];
        const float x = static_cast<float>(jd);
        const int u = fq::FindCellInterval(v, n, x);
        // Method 5 interpolates over the forcing sum instead of the day when the upper fix point
        // has a positive threshold: the axis runs from v[0] to ForcingThreshold[u], and the cell's
        // sum is the position on it. The method is tested first because ForcingThreshold is not
        // filled for method 6.
        if (method == fq::kDynamicPhenology3 && forcing_sum_grids != nullptr && ForcingThreshold[u] > 0.0f)
            return fq::InterpolateLinear(v[0], s[u - 1], ForcingThreshold[u], s[u],
                                         forcing_sum_grids[layer][row][col]);
        return fq::InterpolateLinear(v[u - 1], s[u - 1], v[u], s[u], x);
    }
    return SeriesInInterval(s, FindFixPoint(out, jd, CellTStart(layer, row, col), altitude), jd);
}

bool landuse_class::FindCellFixPoint(std::ostream& out, int jd, int layer, int row, int col, float altitude,
                                     fq::fix_point_interval& iv) const {
    if (UsesCellFixPoints()) return false;
    iv = FindFixPoint(out, jd, CellTStart(layer, row, col), altitude);
    return true;
}

// Fix point 0 is the last one moved back 366 days, so the wrapped day falls after it. With 4
// unshifted sample days, the last on day 320, day 360 arrives with u = 5 and leaves as day -6 in
// interval 1, which begins at -46. Callers go on using iv.before and iv.at, so these must already
// belong to interval 1.
std::pair<int, int> landuse_class::WrapAfterLastFixPoint(const fq::fix_point_interval& iv, int jd) const {
    // After the last fix point: a day of the year before, in the first interval.
    if (iv.u == sample_day_count + 1) return {1, jd - 366};
    return {iv.u, jd};
}

float landuse_class::SeriesInInterval(const std::vector<float>& s, const fq::fix_point_interval& iv, int jd) const {
    const auto [u, day] = WrapAfterLastFixPoint(iv, jd);
    // Until the season starts a series keeps the value of the fix point
    // before TStart.
    if (HasDynamicStart() && u == tstart_index) return s[u - 1];
    // Weights the two values by where the day lies between iv.before and iv.at: with 1.0 on day
    // 100 and 3.0 on day 150, day 125 gives 2.0.
    return fq::InterpolateLinear(iv.before, s[u - 1], iv.at, s[u], day);
}

float landuse_class::SeriesInInterval(series s, const fq::fix_point_interval& iv, int jd) const {
    return SeriesInInterval(GetSeries(s), iv, jd);
}

// For method 1 iv is ignored and the date goes straight to the monthly lookup. For the other
// methods iv must have been found for this same date.
float landuse_class::RsInInterval(series s, const fq::fix_point_interval& iv, int day, int month, int year) const {
    if (method == fq::kLanduseOneLine) return fq::MonthlySeriesValue(GetSeries(s).data(), day, month, year);
    return SeriesInInterval(GetSeries(s), iv, JulianDay(day, month, year));
}

float landuse_class::GetAlbedoJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const {
    return SeriesAtJD(out, Albedo, jd, layer, row, col, altitude);
}
float landuse_class::GetVCFJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const {
    return SeriesAtJD(out, VCF, jd, layer, row, col, altitude);
}
float landuse_class::GetLAIJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const {
    return SeriesAtJD(out, LAI, jd, layer, row, col, altitude);
}
float landuse_class::GetZ0JD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const {
    return SeriesAtJD(out, Z0, jd, layer, row, col, altitude);
}
float landuse_class::GetRootDepthJD(std::ostream& out, int jd, int layer, int row, int col,
                                    float altitude) const {
    // Failures that travel as int codes are caught here and rethrown unchanged. TStart in the
    // message is the entry's default, not the start held in the cell's grid.
    try {
        return SeriesAtJD(out, RootDepth, jd, layer, row, col, altitude);
    } catch (int) {
        out << "Coordinates: i=" << row << ", j=" << col << "\nLayer=" << layer << "\nAltitude=" << altitude
            << "m\nJulday=" << jd << "\nLanduse Code=" << code << "\nTStart=" << default_tstart << std::endl;
        throw;
    }
}
float landuse_class::GetResidueCoverageJD(std::ostream& out, int jd, int layer, int row, int col,
                                          float altitude) const {
    return SeriesAtJD(out, SR_ResidCovrg, jd, layer, row, col, altitude);
}
float landuse_class::GetStemDiameterJD(std::ostream& out, int jd, int layer, int row, int col,
                                       float altitude) const {
    return SeriesAtJD(out, SR_StemDiameter, jd, layer, row, col, altitude);
}
float landuse_class::GetRsEvaporationJD(std::ostream& out, int jd, int layer, int row, int col,
                                        float altitude) const {
    return SeriesAtJD(out, rs_evaporation, jd, layer, row, col, altitude);
}
float landuse_class::GetRsInterceptionJD(std::ostream& out, int jd, int layer, int row, int col,
                                         float altitude) const {
    return SeriesAtJD(out, rs_interception, jd, layer, row, col, altitude);
}
float landuse_class::GetRscJD(std::ostream& out, int jd, int layer, int row, int col, float altitude) const {
    return SeriesAtJD(out, rsc, jd, layer, row, col, altitude);
}

// ---- series on a date ----

float landuse_class::GetAlbedoByDate(std::ostream& out, int day, int month, int year, int layer, int row,
                                     int col, float altitude) const {
    return GetAlbedoJD(out, JulianDay(day, month, year), layer, row, col, altitude);
}
float landuse_class::GetVCFByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                                  float altitude) const {
    return GetVCFJD(out, JulianDay(day, month, year), layer, row, col, altitude);
}
float landuse_class::GetLAIByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                                  float altitude) const {
    return GetLAIJD(out, JulianDay(day, month, year), layer, row, col, altitude);
}
float landuse_class::GetZ0ByDate(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                                 float altitude) const {
    return GetZ0JD(out, JulianDay(day, month, year), layer, row, col, altitude);
}
float landuse_class::GetRootDepthByDate(std::ostream& out, int day, int month, int year, int layer, int row,
                                        int col, float altitude) const {
    return GetRootDepthJD(out, JulianDay(day, month, year), layer, row, col, altitude);
}
float landuse_class::GetResidueCoverageByDate(std::ostream& out, int day, int month, int year, int layer,
                                              int row, int col, float altitude) const {
    return GetResidueCoverageJD(out, JulianDay(day, month, year), layer, row, col, altitude);
}
float landuse_class::GetStemDiameterByDate(std::ostream& out, int day, int month, int year, int layer, int row,
                                           int col, float altitude) const {
    return GetStemDiameterJD(out, JulianDay(day, month, year), layer, row, col, altitude);
}

// Method 1 has to branch off before SeriesAtJD because its rs vectors hold months: the JD path
// would take element 2, February, for the second sample day.
float landuse_class::RsByDate(std::ostream& out, const std::vector<float>& s, int day, int month, int year,
                              int layer, int row, int col, float altitude) const {
    if (method == fq::kLanduseOneLine) return fq::MonthlySeriesValue(s.data(), day, month, year);
    return SeriesAtJD(out, s, JulianDay(day, month, year), layer, row, col, altitude);
}
float landuse_class::GetRsEvaporation(std::ostream& out, int day, int month, int year, int layer, int row,
                                      int col, float altitude) const {
    return RsByDate(out, rs_evaporation, day, month, year, layer, row, col, altitude);
}
float landuse_class::GetRsInterception(std::ostream& out, int day, int month, int year, int layer, int row,
                                       int col, float altitude) const {
    return RsByDate(out, rs_interception, day, month, year, layer, row, col, altitude);
}
float landuse_class::GetRsc(std::ostream& out, int day, int month, int year, int layer, int row, int col,
                            float altitude) const {
    return RsByDate(out, rsc, day, month, year, layer, row, col, altitude);
}

// ---- vegetation period for balances ----

float landuse_class::IsVegetationStopJD(std::ostream& out, int jd, int layer, int row, int col,
                                        float altitude) const {
    const int stop = StopVegetationPeriodForBalance;
    if (stop == 0) return 0.0f;
    const int n = sample_day_count;
    if (UsesCellFixPoints()) {
        const float* v = start_time_grids[layer][row][col];
        const float x = static_cast<float>(jd);
        // Before the first fix point of the year none has been reached, so the stop cannot hold.
        if (n <= 1 || x < v[1]) return -1.0f;
        const int u = fq::FindCellInterval(v, n, x);
        // u is the upper end of the interval, so u - 1 is the last fix point reached. With stop =
        // 3, v[3] = 280 and u = 4, day 280 returns 280 and day 281 returns -1.
        return (u - 1 == stop && x == v[stop]) ? x : -1.0f;
    }
    return IsVegetationStopInInterval(FindFixPoint(out, jd, CellTStart(layer, row, col), altitude), jd);
}

// Here u itself is compared, as the stop day is the day that meets iv.at, the upper end of the
// interval. The value returned is the wrapped day, not jd.
float landuse_class::IsVegetationStopInInterval(const fq::fix_point_interval& iv, int jd) const {
    const int stop = StopVegetationPeriodForBalance;
    if (stop == 0) return 0.0f;
    const auto [u, day] = WrapAfterLastFixPoint(iv, jd);
    return (u == stop && iv.at == day) ? static_cast<float>(day) : -1.0f;
}

float landuse_class::IsVegetationStartJD(std::ostream& out, int jd, int layer, int row, int col,
                                         float altitude) const {
    const int start = StartVegetationPeriodForBalance;
    const int stop = StopVegetationPeriodForBalance;
    if (start == 0) return 0.0f;
    const int n = sample_day_count;
    // A start above the stop is a period across the turn of the year.
    if (UsesCellFixPoints()) {
        const float* v = start_time_grids[layer][row][col];
        const float x = static_cast<float>(jd);
        // k is the last fix point reached, or 0 before the first one, which no positive start
        // accepts. With start = 2 and stop = 4, fix points 2 and 3 pass; with start = 4 and stop =
        // 2 the upper limit falls away and k = 4 or more passes.
        const int k = (n <= 1 || x < v[1]) ? 0 : fq::FindCellInterval(v, n, x) - 1;
        return (start <= k && (k < stop || start > stop) && x >= v[k]) ? x : -1.0f;
    }
    return IsVegetationStartInInterval(FindFixPoint(out, jd, CellTStart(layer, row, col), altitude), jd);
}

float landuse_class::IsVegetationStartInInterval(const fq::fix_point_interval& iv, int jd) const {
    const int start = StartVegetationPeriodForBalance;
    const int stop = StopVegetationPeriodForBalance;
    if (start == 0) return 0.0f;
    const auto [u, day] = WrapAfterLastFixPoint(iv, jd);
    // iv.at > 0 rejects a fix point that lies in the year before, and day >= iv.at asks that the
    // day has reached the upper end of its interval.
    const bool holds = u >= start && (u < stop || start > stop) && iv.at > 0 && day >= iv.at;
    return holds ? static_cast<float>(day) : -1.0f;
}

float landuse_class::IsVegetationStartByDate(std::ostream& out, int day, int month, int year, int layer,
                                             int row, int col, float altitude) const {
    return IsVegetationStartJD(out, JulianDay(day, month, year), layer, row, col, altitude);
}
float landuse_class::IsVegetationStopByDate(std::ostream& out, int day, int month, int year, int layer, int row,
                                            int col, float altitude) const {
    return IsVegetationStopJD(out, JulianDay(day, month, year), layer, row, col, altitude);
}

void landuse_class::ResetDynamicStart(int day, int month, int year) {
    if (!HasDynamicStart()) return;
    dynamic_start_reset = 1;
    const int jd = JulianDay(day, month, year);
    // Chosen so that default_tstart plus the day stored after the start marker equals
    // maxStartJDforDP1: 150 with a stored 10 gives 140. The index stays inside the list because
    // ReadPhenologyParameters searches for the marker below n.
    if (jd > maxStartJDforDP1) default_tstart = maxStartJDforDP1 - JulDays[tstart_index + 1];
}

// ---- accessors ----

void landuse_class::GetSoilTillage(int& count, const int*& list) const {
    // The pointer is borrowed and lasts until SoilTillage is reassigned. The days stand at list[1]
    // to list[count]; list[0] is the last one 366 days earlier, or -9999 when there is none.
    count = soil_tillage_count;
    list = SoilTillage.empty() ? nullptr : SoilTillage.data();
}

void landuse_class::GetRoughCoeff1(float& a, float& b, float& c) const {
    a = SR_rough_coeff1[1];
    b = SR_rough_coeff1[2];
    c = SR_rough_coeff1[3];
}

void landuse_class::GetRoughCoeff2(float& a, float& b, float& c) const {
    a = SR_rough_coeff2[1];
    b = SR_rough_coeff2[2];
    c = SR_rough_coeff2[3];
}

float landuse_class::GetForcingThreshold(int i) const {
    if (method == fq::kDynamicPhenology3 && i >= 0 && i <= sample_day_count && i < static_cast<int>(ForcingThreshold.size()))
        return ForcingThreshold[i];
    return -1.0f;
}

float landuse_class::GetAltDep(int i) const {
    if (i >= 0 && i <= sample_day_count && i < static_cast<int>(AltDep.size())) return AltDep[i];
    return 0.0f;
}

// A result of -1 does not prove that the index is outside, because stored days may be negative: a
// last sample day of 365 puts -1 in element 0.
int landuse_class::GetJulDay(int i) const {
    if (i >= 0 && i <= sample_day_count && i < static_cast<int>(JulDays.size())) return JulDays[i];
    return -1;
}

// The reference must not outlive the entry. A new enumerator needs its own case, or it would
// silently yield Albedo from the line after the switch.
const std::vector<float>& landuse_class::GetSeries(series s) const {
    switch (s) {
        case series::Albedo: return Albedo;
        case series::LAI: return LAI;
        case series::Z0: return Z0;
        case series::VCF: return VCF;
        case series::RootDepth: return RootDepth;
        case series::AltDep: return AltDep;
        case series::rsc: return rsc;
        case series::rs_interception: return rs_interception;
        case series::rs_evaporation: return rs_evaporation;
        case series::ForcingThreshold: return ForcingThreshold;
        case series::SR_StemDiameter: return SR_StemDiameter;
        case series::SR_ResidCovrg: return SR_ResidCovrg;
    }
    return Albedo;
}
