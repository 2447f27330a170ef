/*
 * Sets up the evapotranspiration model from its control-file section. The constructor reads the
 * section, checks and derives the coefficients, closes the file and only then looks up grids and
 * creates statistics. The section is read strictly forward through one file handle, so the order
 * of the read calls is the order of the lines in the file. The method's row, found from the first
 * value, decides which layers and time steps are accepted. A refused value is reported to the log
 * and thrown as an error code; accepted ones end up in section and polynomials_.
 */
#include "surface/etpetr.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "control/multilayer_landuse_class.h"
#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_access.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/vegetation_layers.h"
#include "surface/potential_rates.h"
#include "surface/sunshine_threshold.h"

namespace {

const char* const kErrorHead = "\n\n---------------------- error in evapotranspiration model ------------------- \n";
const char* const kErrorRule = "\n\n-----------------------------------------------------------------------\n\n";

// Up to count values from the next line that holds anything; the scan
// stops at the line's end, which it leaves unread.
int ScanValuesOfLine(std::FILE* f, float* values, int count) {
    if (f == nullptr) return 0;
    int n = 0;
    while (n < count) {
        // From the second value on the blanks are skipped by hand, so that a line end is noticed
        // before the next scan could run across it. The first value has no such guard and may
        // stand after empty lines.
        if (n > 0) {
            int ch = std::fgetc(f);
            while (ch == ' ' || ch == '\t' || ch == '\r') ch = std::fgetc(f);
            if (ch == EOF) break;
            // Put back because it is either the start of the next number or the line end the
            // caller wants to find.
            std::ungetc(ch, f);
            if (ch == '\n') break;
        }
        if (fq::ScanFloat(f, values[n]) != 1) break;
        ++n;
    }
    return n;
}

}  // namespace

verdunstungsmodellklasse::verdunstungsmodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                                   int capacity, const std::string& name,
                                                   const model_context& ctx)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "etpetr"), name, ctx),
      registry_(registry),
      capacity_(capacity) {
    // Nothing is read when the base class has failed or the model is switched off with method 0.
    if (status != 0 || method == 0) return;
    fq::CaptureStatus(status, *out, object_name, [&] {
        // Has to be known before ReadSection, which refuses the unlayered methods when there is
        // more than one layer.
        vegetation_layers = fq::VegetationLayers(multilayer_table);
        ReadSection();
        CheckCoefficients();
        fq::CloseControlFile(*this, control_file_path, {"error opening ", "Steuerdatei ", " laesst sich nicht schliessen\n"});
        LookUpGrids();
        RegisterGrids();
        CreateStatistics();
        // Zones count from 1, so one more record than zones is needed.
        day_records.assign(static_cast<std::size_t>(number_of_zones) + 1, et_day_record{});
        // Stefan-Boltzmann constant times the step in hours, which gives Wh/m^2 per K^4 for the
        // step: 1440 minutes make 24 * 5.67e-8 = 1.3608e-6.
        sigma_dt = time_step / 60.0 * 5.67e-8;
        pressure_ratio_numerator = 970.0;
    });
    // Meant for a body that was left early by a throw, before its own close was reached.
    fq::CloseControlFileQuietly(*this);
}

// ---- the section ----

void verdunstungsmodellklasse::ReadSection() {
    // Each call consumes the next entries of the section, so a new parameter must be read at the
    // place where its line stands. The method comes first because the checks after it need its
    // row.
    std::FILE* f = control_file;
    std::string& rest = line_buffer;
    et_section& s = section;
    ReadValue(f, s.method, "Methode fuer ", rest);
    method_row_ = et_method::Find(s.method);
    if (method_row_ == nullptr) {
        *out << "[" << object_name << "] of " << control_file_path << ": method " << s.method << " is none of "
             << et_method::NumberedNames() << "\n";
        throw fq::kMethodNotPossible;
    }
    // For example Hamon with 3 vegetation layers is refused; the per-layer method takes any number
    // here.
    if (!method_row_->per_layer && vegetation_layers != 1) {
        *out << kErrorHead << "\nModelling evapotranspiration after " << et_method::UnlayeredTitleNames()
             << " is only possible\nfor unlayered Vegetation. Actual parameters: method: " << s.method
             << ", number of layers: " << vegetation_layers << kErrorRule;
        throw fq::kMethodNotPossible;
    }
    // A step of exactly 1440 minutes passes, one of 720 does not.
    if (method_row_->daily_steps && time_step < 1440.0f) {
        *out << kErrorHead << "\nModelling evapotranspiration after " << et_method::DailyTitleNames()
             << " is only possible\nfor daily time steps or larger. The actual time step is less than 1440 "
                "min.\nactual parameters: method: "
             << s.method << ", timestep: " << time_step << " minutes" << kErrorRule;
        throw fq::kMethodNotPossible;
    }
    // Both tables are read and checked whatever the method is, so a section for Penman-Monteith
    // must hold twelve valid values in each line too.
    ReadMonthlyFactors(s.PEC, "PEC", "HAMON");
    ReadMonthlyFactors(s.fh, "fh", "HAUDE");
    ReadValue(f, s.fk, "fk - Coastfactor (WENDLING) for", rest);
    ReadOutputLines(s.pot_transpiration, "Name of the ETP-Grids for ", "Writegrid ETP for ",
                    "Name of ETP-stat.file for ");
    ReadOutputLines(s.real_transpiration, "Name of the ETR-Grids for ", "Writegrid ETR for    ",
                    "Name of the ETR-stat.file for ");
    ReadOutputLines(s.potential_evaporation, "Name of the evaporation_potential-grid for ", "Writegrid EVAP for    ",
                    "Name of the evaporation_potential-stat.files for ");
    ReadOutputLines(s.real_evaporation, "Name of the evaporation_real grid for ",
                    "Writegrid evaporation real for    ", "Name of the evaporation_real-stat.files for ");
    ReadOutputLines(s.snow_evaporation, "Name of the snow evaporation grid for ",
                    "Writegrid snow evaporation for    ", "Name of the snow evaporation-stat.files for ");
    ReadOutputLines(s.interception, "Name of the EIP-Grids for ", "Writegrid EIP for ", "Name of EIP-stat.file for ");
    // The radiation has a statistics file and its code only, with no grid name or write code
    // before them.
    ReadPair(f, s.radiation_statistics_file, s.radiation_statistics_code, "Name of the RGEX-stat.file for ", rest);
    ReadCoefficients();
}

// Reads months 1 to 12 into table[1] to table[12], refuses a short line or one with text after the
// values, and then checks each value. Both kinds of fault are thrown with the same code, so the
// message alone tells them apart.
void verdunstungsmodellklasse::ReadMonthlyFactors(float (&table)[14], const char* parameter,
                                                  const char* method_name) {
    // Twelve values of one line; what follows them on the line is left for
    // the next read, so the line holds the values only.
    const int n = ScanValuesOfLine(control_file, table + 1, 12);
    if (n < 12) {
        *out << kErrorHead << "there have to be 12 (monthly) values for the " << parameter << "-parameter for \n"
             << method_name << "-evaporation in the control file.\n\n"
             << "-----------------------------------------------------------------------\n\n";
        throw fq::kMonthlyFactorsMissing;
    }
    // Text after the twelve values would be read as the next line's first
    // value and blamed on it: it is refused here, naming this line.
    int ch = std::fgetc(control_file);
    while (ch == ' ' || ch == '\t' || ch == '\r') ch = std::fgetc(control_file);
    // Put back so that the message below can quote the text from its first character, or the next
    // read finds the line end.
    if (ch != EOF) std::ungetc(ch, control_file);
    // Taken while the line end is still unread; after ReadRestOfLine the position could already
    // belong to the following line.
    const long line = fq::CurrentLine(control_file);
    if (ch != '\n' && ch != EOF) {
        std::string text;
        fq::ReadRestOfLine(control_file, text);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        *out << kErrorHead << "the line of the 12 (monthly) values for the " << parameter << "-parameter for \n"
             << method_name << "-evaporation in " << control_file_path << ", line " << line
             << ", holds the twelve values only; after them stands: " << text << kErrorRule;
        throw fq::kMonthlyFactorsMissing;
    }
    fq::value_place place = ControlPlace(std::string(parameter) + " for " + method_name, line);
    for (int m = 1; m <= 12; ++m) {
        place.name = std::string(parameter) + " of month " + std::to_string(m);
        fq::CheckValue(*out, table[m], fq::kNonNegative, place, fq::kMonthlyFactorsMissing);
    }
    // December is repeated before January and January after December, so a look at the month
    // before or after needs no wrap-around.
    table[0] = table[12];
    table[13] = table[1];
}

// Reads three entries in a fixed order: the grid name, its write code, then the statistics file
// with its code. The labels go with the reads in that same order. line_buffer is shared scratch
// space, and its content lasts only until the next read.
void verdunstungsmodellklasse::ReadOutputLines(et_output_lines& lines, const char* grid_label, const char* code_label,
                                               const char* statistics_label) {
    std::string& rest = line_buffer;
    ReadValue(control_file, lines.grid_file, grid_label, rest);
    ReadValue(control_file, lines.write_code, code_label, rest);
    ReadPair(control_file, lines.statistics_file, lines.statistics_code, statistics_label, rest);
}

namespace {
// Up to count values of one line; those not given stay 0. The rest of the
// line is skipped. Returns how many were read.
int ScanLine(std::FILE* f, float* values, int count, std::string& rest) {
    int n = 0;
    while (n < count && f != nullptr && fq::ScanFloat(f, values[n]) == 1) ++n;
    // Text after the values is dropped here, unlike in the lines of the monthly factors, which
    // refuse it.
    if (f != nullptr) fq::ReadRestOfLine(f, rest);
    return n;
}
}  // namespace

// Reads the radiation and sunshine polynomials, the transmissivity, the height scale, the monthly
// amplitudes and the day share. Only what can be judged from a single line is refused here;
// CheckCoefficients judges c, CS and the day share afterwards.
void verdunstungsmodellklasse::ReadCoefficients() {
    std::FILE* f = control_file;
    std::string& rest = line_buffer;
    et_section& s = section;
    // The scans take "nan" and "inf" as numbers: each value read must be
    // finite (the amplitudes, of the daily temperature range, not negative).
    const auto check = [&](const float* values, int n, const char* name, const fq::value_bounds& b) {
        // Each value is tested first, so that the name and the line number are put together only
        // for one that is refused.
        for (int k = 0; k < n; ++k)
            if (!fq::InBounds(values[k], b))
                fq::CheckValue(*out, values[k], b,
                               ControlPlace(std::string(name) + "[" + std::to_string(k) + "]",
                                            LineOfLastEntry(f, rest)),
                               fq::kCoefficientUnreadable);
    };
    check(s.c, ScanLine(f, s.c, 4, rest), "c", fq::kAnyFinite);
    check(s.CS, ScanLine(f, s.CS, 4, rest), "CS", fq::kAnyFinite);
    float ab[2] = {};
    check(ab, ScanLine(f, ab, 2, rest), "a b", fq::kAnyFinite);
    s.a = ab[0];
    s.b = ab[1];
    // tau = a + b cos(...) runs through a - |b| .. a + |b| over the year.
    // The clear-sky radiation takes a power of it, nan at 0 and below, and
    // a share above 1 is more sun than reaches the top of the air.
    const fq::value_bounds transmissivity{0.0, 1.0, true, false};
    // Fetched before the next read, while the file position and rest still belong to the line of a
    // and b.
    const long ab_line = LineOfLastEntry(f, rest);
    // The sign of b only shifts the cosine by half a year, so its size alone sets the range. With
    // a = 0.65 and b = 0.12 the range is 0.53 to 0.77 and passes; a = 0.5 with b = 0.6 reaches
    // down to -0.1 and is refused.
    const double low = static_cast<double>(s.a) - std::fabs(static_cast<double>(s.b));
    const double high = static_cast<double>(s.a) + std::fabs(static_cast<double>(s.b));
    if (!fq::InBounds(low, transmissivity))
        fq::CheckValue(*out, low, transmissivity, ControlPlace("the lowest transmissivity a - |b|", ab_line),
                       fq::kCoefficientUnreadable);
    if (!fq::InBounds(high, transmissivity))
        fq::CheckValue(*out, high, transmissivity, ControlPlace("the highest transmissivity a + |b|", ab_line),
                       fq::kCoefficientUnreadable);
    ReadValue(f, s.h, "height scale h of the temperature amplitude for ", rest);
    // Written as a negation so that a NaN is refused as well as 0 and negative values. Where day
    // and night are not split, h is not tested.
    if (SplitsDayAndNight() && !(s.h > 0.0f)) {
        // The day's temperature change falls off with exp(-elevation / h).
        *out << "[" << object_name << "] of " << control_file_path << ": the height scale h of the temperature "
             << "amplitude must be above 0 m, not " << s.h << "\n";
        throw fq::kCoefficientUnreadable;
    }
    // The values go to months 1 to 12, but a message counts from 0: "[0]" is January.
    check(s.amplitude + 1, ScanLine(f, s.amplitude + 1, 12, rest), "monthly temperature amplitude", fq::kNonNegative);
    // The same wrap as in the monthly factor tables: slot 0 is December, slot 13 January.
    s.amplitude[0] = s.amplitude[12];
    s.amplitude[13] = s.amplitude[1];
    float share[2] = {};
    if (ScanLine(f, share, 2, rest) < 2) {
        *out << "Fehler beim Lesen der Aufteilungsrate der Temperaturamplitude auf Tag/Nacht  \nbzw. des die "
                "Jahresschwankung dieses Parameters angebenden deltawertes dtj\n";
        throw fq::kCoefficientUnreadable;
    }
    // Only the second value is tested for being finite; the day share gets its own range test in
    // CheckCoefficients.
    check(share + 1, 1, "dtj", fq::kAnyFinite);
    s.day_share = share[0];
    s.dtj = share[1];
}

// Needs the complete section, so it runs after ReadSection. Besides refusing coefficients it
// derives what later steps use: the night share, the threshold x0 and the double copies in
// polynomials_.
void verdunstungsmodellklasse::CheckCoefficients() {
    et_section& s = section;
    // The negated form refuses a NaN too, which would fail both comparisons.
    if (!(s.day_share >= 0.0f && s.day_share <= 1.0f)) {
        *out << "\n\n---------------------------- Fehler in Steuerdatei --------------------\n\nDie Aufteilung der "
                "Temperatur-Amplitude zwischen Tag- und Nachttemperatur\nmuss so erfolgen, dass der Anteil fuer "
                "den Tag zwischen 0...1 liegt. \ngelesen: Amplitude_Anteil_Tag: "
             << s.day_share << "\n\n-----------------------------------------------------------------------\n";
        throw fq::kCoefficientUnreadable;
    }
    // The two shares always add up to 1: a day share of 0.6 leaves 0.4 for the night.
    s.night_share = 1.0f - s.day_share;
    // Compared as double, yet an entry of exactly 0.05 passes, because the nearest float lies
    // slightly above 0.05. The upper bound 0.5 is exact and also allowed.
    const double c0 = s.c[0];
    // A NaN would pass both bounds and spread through every radiation.
    if (c0 < 0.05 || std::isnan(c0)) {
        *out << "Anteil diffuser Strahlung an max. moegl. Strahlung ist mit " << s.c[0] << " zu klein (0.05 ... 0.5)\n";
        throw fq::kCoefficientUnreadable;
    }
    if (c0 > 0.5) {
        *out << "Anteil diffuser Strahlung an max. moegl. Strahlung ist mit " << s.c[0] << " zu gross (0.05 ... 0.5)\n";
        throw fq::kCoefficientUnreadable;
    }
    // At full sunshine, S = 1, the polynomial is just this sum, and it has to give the clear-sky
    // radiation, a ratio of 1. The tolerance is 0.01: a sum of 0.995 passes, 0.98 does not.
    const float sum = s.c[0] + s.c[1] + s.c[2] + s.c[3];
    if (!(std::fabs(static_cast<double>(sum) - 1.0) <= 0.01)) {
        *out << "die Koeffizienten fuer die Modellierung der Globalstrahlung muessen in ihrer Summe 1 ergeben\n"
             << " derzeitige Summe: " << s.c[0] << " + " << s.c[1] << " + " << s.c[2] << " + " << s.c[3] << " = "
             << sum << "\n";
        throw fq::kCoefficientUnreadable;
    }
    // x0 is the relative radiation up to which CellRadiation reports no sunshine. It is stored
    // only after both faults are ruled out.
    const fq::sunshine_threshold t = fq::SunshineThreshold(s.CS);
    // Both refusals below quote the same four coefficients, so their text is built once.
    std::ostringstream values;
    values << "CS[0]=" << s.CS[0] << ", CS[1]=" << s.CS[1] << ", CS[2]=" << s.CS[2] << ", CS[3]=" << s.CS[3];
    if (t.fault == fq::threshold_fault::no_relation) {
        *out << "Die Koeffizienten zur SSD-Modellierung sind unsinnig!\nEs muss mindestens eine lineare Beziehung "
                "hergestellt werden\nzwischen der relativen Strahlung und der Sonnenscheindauer\n"
             << values.str() << "\n\n";
        throw fq::kCoefficientUnreadable;
    }
    if (t.fault == fq::threshold_fault::no_value_in_range) {
        *out << "\n----------------------------!! Fehler !! -----------------------\nDie Koeffizienten zur "
                "SSD-Modellierung sind unsinnig!\nEs wurde keine Nullstelle zwischen 0 und 1 gefunden!\n"
             << values.str()
             << "\n\nBesser (z.B.): CS[0]=0.072, CS[1]=-0.808, CS[2]=1.749, CS[3]=-0.239\n\n"
                "----------------------------------------------------------------";
        throw fq::kCoefficientUnreadable;
    }
    s.x0 = t.x0;
    // A copy made once: a later change to c, CS or x0 in section would not reach polynomials_
    // without repeating this step.
    for (int k = 0; k < 4; ++k) {
        polynomials_.c[k] = s.c[k];
        polynomials_.cs[k] = s.CS[k];
    }
    polynomials_.x0 = s.x0;
}

// ---- small operations ----

int verdunstungsmodellklasse::SolveQuadratic(float p, float q, float& x1, float& x2) {
    // Real roots of x^2 + p x + q = 0, smaller one in x1; the return value is their number. With p
    // = -5 and q = 6, d is 6.25 - 6 = 0.25 and the roots are 2 and 3.
    const float d = p * p / 4.0f - q;
    if (d > 0.0f) {
        x1 = -p / 2.0f - std::sqrt(d);
        x2 = -p / 2.0f + std::sqrt(d);
        return 2;
    }
    // The double root: p = -4 and q = 4 give d = 0 and 2 in both results.
    if (d == 0.0f) {
        x1 = x2 = -p / 2.0f;
        return 1;
    }
    // Without a real root both results are 0, which could also be a true root, so callers must go
    // by the returned number.
    x1 = x2 = 0.0f;
    return 0;
}

// Float front for the double-precision function of the same name in fq; the result is rounded to
// float.
float verdunstungsmodellklasse::SaturationVapourPressure(float temperature) {
    return static_cast<float>(fq::SaturationVapourPressure(temperature));
}

// Adds nothing to the base class: all arguments are passed on unchanged, and status is whatever
// the base class makes of it.
void verdunstungsmodellklasse::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                                            int capacity) {
    teilmodellklasse::SetupTracers(status, count, table, registry, capacity);
}

void verdunstungsmodellklasse::ReleaseTracers() { teilmodellklasse::ReleaseTracers(); }

// Keeps the pointer, not a copy, so the grid must outlive its use here. With method 0 the call has
// no effect.
void verdunstungsmodellklasse::SetRadiationCorrection(float** grid) {
    if (method != 0) radiation_correction = grid;
}

// Same rule as for the radiation correction: the pointer is borrowed, and ignored with method 0.
void verdunstungsmodellklasse::SetSolidSnowStorage(float** grid) {
    if (method != 0) solid_snow_storage = grid;
}
