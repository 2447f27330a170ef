/*
 * Steps a reservoir's stored volume and tracer concentrations through time and logs the water
 * balance. Setup comes first, since ReadParameters needs its stream and tracer count; the rule
 * table must be read before ComputeBalance looks up an outflow. In a step, ComputeBalance updates
 * content and balance, and RecordOutput copies them into a row buffer that FlushToDisk appends to
 * the file made by CreateOutputFile. Hooks for lakes run at fixed places inside the step.
 * content[0] is the volume, and the tracers follow from index 1.
 */
#include "routing/reservoir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/held_files.h"
#include "framework/output_open_failure.h"
#include "framework/value_checks.h"

namespace {

// Seven leading columns and nine quantities in three units make 34; RecordOutput fills its rows in
// this order, and Header adds one column per tracer.
const char* const kHeader =
    "YY\tMM\tDD\tHH\tW[m]\tA[m2]\tV[m3]\tQin[m3]\tQin[mm]\tQin[m3s]\tQout[m3]\tQout[mm]\tQout[m3s]\tIrrig[m3]\t"
    "Irrig[mm]\tIrrig[m3s]\tQGW[m3]\tQGW[mm]\tQGW[m3s]\tETR[m3]\tETR[mm]\tETR[m3s]\tPREC[m3]\tPREC[mm]\t"
    "PREC[m3s]\tdV[m3]\tdV[mm]\tdV[m3s]\tAbstr[m3]\tAbstr[mm]\tAbstr[m3s]\tErr[m3]\tErr[mm]\tErr[m3s]";

// The text after the next "=" at or after from; npos when there is none.
std::size_t AfterEquals(const std::string& text, std::size_t from) {
    const std::size_t at = from == std::string::npos ? from : text.find('=', from);
    return at == std::string::npos ? at : at + 1;
}

}  // namespace

void SP_class::Setup(const reservoir_setup& s) {
    out = s.out;
    tracers = s.tracers;
    tracer_count = s.tracer_count;
    tg_code = s.tg_code;
    tg_index = s.tg_index;
    lake_flag = s.lake_flag;
    const auto n = static_cast<std::size_t>(tracer_count) + 1;
    content.assign(n, 0.0);
    previous_content.assign(n, 0.0);
    new_content.assign(n, 0.0);
}

void SP_class::ReadParameters(int reservoir_code, const std::string& text) {
    code = reservoir_code;
    auto missing = [&](const char* key) {
        *out << "for reservoir " << code << ": no \"" << key << "\" found!\n";
        throw fq::kRoutingEntryIncomplete;
    };
    std::size_t at = AfterEquals(text, text.find("file"));
    if (at == std::string::npos) missing("file =");
    at = text.find_first_not_of(" \t", at);
    // The name ends at a blank, a line end, a comma or a closing bracket: "file = res1.dat, V0 =
    // 5" gives res1.dat.
    const std::size_t end = at == std::string::npos ? at : text.find_first_of(" \t\r\n),", at);
    if (at == std::string::npos || end == at) missing("file =");
    output_file = text.substr(at, end == std::string::npos ? std::string::npos : end - at);

    at = AfterEquals(text, text.find("V0"));
    if (at == std::string::npos) missing("V0 =");
    char* stop = nullptr;
    const double v0 = std::strtod(text.c_str() + at, &stop);
    if (stop == text.c_str() + at) missing("V0 =");

    at = AfterEquals(text, text.find("C0 ="));
    if (at == std::string::npos) missing("C0 =");
    double c0[10] = {};
    const char* p = text.c_str() + at;
    // Reading stops at the first word that is no number, so fewer than nine values are allowed and
    // the remaining tracers start at 0.
    for (int t = 1; t <= 9; ++t) {
        c0[t] = std::strtod(p, &stop);
        if (stop == p) {
            c0[t] = 0.0;
            break;
        }
        p = stop;
    }
    const std::string entry = "[routing_model], reservoir " + std::to_string(code);
    content[0] = fq::CheckValue(*out, v0, fq::kNonNegative, {"", 0, entry, "V0"}, fq::kRoutingEntryIncomplete);
    for (int t = 1; t <= tracer_count && t <= 9; ++t)
        content[static_cast<std::size_t>(t)] =
            fq::CheckValue(*out, c0[t], fq::kNonNegative, {"", 0, entry, "C0 of tracer " + std::to_string(t)},
                           fq::kRoutingEntryIncomplete);
    // A row takes tracer_count + 35 slots of 8 bytes, one more than it fills; RecordOutput and
    // FlushToDisk step by the same width. With 2 tracers, 262143 / 296 gives 885 rows.
    capacity = std::max(1, kBufferBytes / ((tracer_count + 35) * 8));
    buffer.assign(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(tracer_count + 35), 0.0);
    rows_used = 0;
}

std::string SP_class::Header() const {
    std::string h = kHeader;
    for (int t = 1; t <= tracer_count; ++t) h += "\t" + tracers[t].name;
    return h;
}

void SP_class::CreateOutputFile() {
    // Created anew once the set-up has succeeded; the reservoirs may move
    // in their table until then, so the creation keeps copies.
    fq::CreateWhenSetUp(this, output_file, [os = out, file = output_file, h = Header(), code = code] {
        fq::IgnoreCtrlC();
        std::FILE* f = std::fopen(file.c_str(), "w");
        // Kept at once, because later calls may change errno before the message is built.
        const int error = errno;
        bool ok = f != nullptr;
        if (ok) {
            ok = std::fprintf(f, "%s\nreservoir_%d\n%s\n", h.c_str(), code, h.c_str()) > 0;
            ok = std::fclose(f) == 0 && ok;
        }
        ArmCtrlCHandler();
        if (!ok) {
            *os << (f == nullptr ? "error opening " : "error writing ") << file << " for reservoir " << code
                << (f == nullptr ? "\n" : " (check disk space)\n");
            if (f == nullptr) *os << fq::OutputOpenFailure(file, error);
            throw fq::kRoutingFileNotOpened;
        }
    });
}

void SP_class::ReadRuleTable(std::FILE* control, const std::string& control_path) {
    rules = fq::ReadRules(control, "[abstraction_rule_reservoir_" + std::to_string(code) + "]", control_path, *out);
}

// Looks up the outflow without changing the volume. dt is in minutes, so the inflow is turned into
// m3 to test whether volume and inflow together pass the top of the table.
double SP_class::RuleOutflow(long year, long month, long day, long hour, double inflow, float dt) {
    rule_date[0] = year, rule_date[1] = month, rule_date[2] = day, rule_date[3] = hour;
    const int k = fq::RulePeriod(rules, fq::DayOfYear(month, day));
    return fq::TabledOutflow(rules, k, content[0], inflow * 60.0 * dt, inflow);
}

// Mixes two concentrations by volume: 10 in 300 m3 and 40 in 100 m3 give 17.5. Two zero volumes
// give 0 instead of a division by zero.
double SP_class::WeightedMean(double a, double b, double wa, double wb) {
    const double w = std::abs(wa) + std::abs(wb);
    return w == 0.0 ? 0.0 : (std::abs(wa) * a + std::abs(wb) * b) / w;
}

void SP_class::TakeWithdrawals(double irrigation, double abstraction) {
    // Only what is stored can be taken: the balance records what was.
    const double irrig = std::min(irrigation, content[0]);
    content[0] -= irrig;
    // Irrigation is served first: from 100 m3, demands of 70 and 50 yield 70 and 30.
    const double abstr = std::min(abstraction, content[0]);
    content[0] -= abstr;
    balance.irrig.m3 = irrig;
    balance.abstr.m3 = abstr;
}

void SP_class::ComputeBalance(float** work, const float* values, long year, long month, long day, long hour,
                              float dt, double irrigation, double abstraction) {
    const double S = 60.0 * dt;
    lake_area = 0.0;
    balance = {};
    balance.qin.m3 = values[0] * S;
    LakeInputs(S);
    TakeWithdrawals(irrigation, abstraction);
    LakeError();
    rule_date[0] = year, rule_date[1] = month, rule_date[2] = day, rule_date[3] = hour;
    const bool real = year > 0;
    if (real) {
        for (int t = 1; t <= tracer_count; ++t)
            if (tracers[t].radioactive) content[static_cast<std::size_t>(t)] *= tracers[t].decay_per_step;
        // Mixing needs the volume before the inflow, so V1 is taken after the withdrawals and
        // content[0] grows only below the loop.
        const double V1 = content[0], Vin = balance.qin.m3;
        for (int t = 1; t <= tracer_count; ++t) {
            double& c = content[static_cast<std::size_t>(t)];
            c = WeightedMean(c, work[t][tg_index], V1, Vin);
        }
        content[0] += Vin;
    }
    // In a real step the volume already holds the step's inflow: it passes
    // on once that volume exceeds the top of the table, counted once.
    const int k = fq::RulePeriod(rules, fq::DayOfYear(month, day));
    // In a real step with 900 m3 stored, 200 m3 flowing in and a top of 1000 m3, the resulting
    // 1100 m3 pass the top, the outflow equals the inflow and 900 m3 remain.
    outflow = fq::TabledOutflow(rules, k, content[0], real ? 0.0 : balance.qin.m3, values[0]);
    // The outflow cannot exceed the stored volume; the max below only removes a rounding remainder
    // under zero.
    if (content[0] < outflow * S) outflow = content[0] / S;
    if (real) {
        content[0] = std::max(0.0, content[0] - outflow * S);
        SetPondingFromLake(content[0]);
    }
    balance.qout.m3 = outflow * S;
    FinishBalance(S);
}

void SP_class::FinishBalance(double S) {
    for (balance_value* x : {&balance.qin, &balance.qout, &balance.irrig, &balance.qgw, &balance.etr,
                             &balance.prec, &balance.dv, &balance.abstr, &balance.err}) {
        // Without a lake area there is no depth to give, so mm becomes 0; 50 m3 over 10000 m2 are
        // 5 mm.
        x->mm = lake_area > 0.0 ? x->m3 / lake_area * 1000.0 : 0.0;
        x->m3s = x->m3 / S;
    }
}

void SP_class::RecordOutput(long year, long month, long day, long hour) {
    // Flushing sets rows_used back to 0, so it must precede the row address below.
    if (rows_used >= capacity) FlushToDisk(1);
    double* row = buffer.data() + static_cast<std::size_t>(rows_used) * static_cast<std::size_t>(tracer_count + 35);
    int j = 0;
    for (long v : {year, month, day, hour}) row[j++] = static_cast<double>(v);
    row[j++] = LevelFromVolume(content[0]);
    row[j++] = lake_area;
    row[j++] = content[0];
    for (const balance_value* x : {&balance.qin, &balance.qout, &balance.irrig, &balance.qgw, &balance.etr,
                                   &balance.prec, &balance.dv, &balance.abstr, &balance.err}) {
        row[j++] = x->m3;
        row[j++] = x->mm;
        row[j++] = x->m3s;
    }
    for (int t = 1; t <= tracer_count; ++t) row[j++] = content[static_cast<std::size_t>(t)];
    ++rows_used;
}

void SP_class::FlushToDisk(int flag) {
    if (flag <= 0 || rows_used == 0) return;
    fq::IgnoreCtrlC();
    *out << "flushing to disk: " << output_file << " (" << kBufferBytes << " buffersize)\n";
    std::FILE* f = std::fopen(output_file.c_str(), "a+");
    // When the file cannot be opened the rows stay buffered, as rows_used is reset only after
    // writing.
    if (f == nullptr) {
        const int error = errno;
        ArmCtrlCHandler();
        *out << "error opening reservoir file " << output_file << "\n" << fq::OutputOpenFailure(output_file, error);
        throw fq::kResultFileFailed;
    }
    const int n = RowValues();
    for (int r = 0; r < rows_used; ++r) {
        const double* row = buffer.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(tracer_count + 35);
        std::fprintf(f, "%2.0lf\t%2.0lf\t%2.0lf\t%2.0lf", row[0], row[1], row[2], row[3]);
        for (int j = 4; j < n; ++j) std::fprintf(f, "\t%lg", row[j]);
        std::fputc('\n', f);
    }
    // ferror is read before fclose ends the stream; fclose itself reports what fails while the
    // last buffered text is written.
    const bool ok = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    // Reset even after a failed write, so the same rows are not appended twice.
    rows_used = 0;
    ArmCtrlCHandler();
    if (!ok || !closed) {
        *out << "error writing reservoir file " << output_file << " (check user rights or disk space)\n";
        throw fq::kResultFileFailed;
    }
}

// Drops buffered rows unwritten, so FlushToDisk(1) has to come first if they are wanted. With code
// 0, the value before ReadParameters, nothing is released.
void SP_class::Release() {
    if (code == 0) return;
    buffer.clear();
    content.clear();
    previous_content.clear();
    new_content.clear();
    rules = {};
    output_file.clear();
    rows_used = 0;
}
