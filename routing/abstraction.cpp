/*
 * Works out how much water one abstraction takes from a routed flow in each step and logs the
 * taken amounts to a tab-separated text file. ReadParameters comes first, because it fixes the
 * mode that the later calls branch on. ComputeAbstraction then gets the amount from parameters, a
 * dated input series or a rule table, and adds it to a running sum kept by the caller. Amounts are
 * handled in mm per step, while the file series and rules are in m^3/s. Logged rows collect in a
 * memory buffer that is appended to the file when full or on request.
 */
#include "routing/abstraction.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "routing/abstraction_rules.h"
#include "routing/extern_inflow.h"
#include "framework/held_files.h"
#include "framework/output_open_failure.h"

// Needs the area, step length and log in setup_ beforehand. The input is opened first, so a
// missing start date throws before an output file is scheduled.
void AL_class::ReadParameters(const fq::abstraction_entry& e, long year, long month, long day, long hour) {
    entry_ = e;
    ConvertParameters();
    if (e.mode == fq::kAbstractionFromFile) OpenInput(year, month, day, hour);
    if (fq::WritesAbstractionFile(e.mode)) CreateOutputFile();
}

// Starts from the untouched entry_ each time, so repeated calls never convert a value twice. The
// fraction has no unit and passes through unchanged.
void AL_class::ConvertParameters() {
    const fq::abstraction_entry& e = entry_;
    parameters_ = {e.residual, e.fraction, e.maximum};
    if (!e.in_m3s) return;
    parameters_.residual = fq::M3sToMmPerStep(e.residual, Area(), setup_.dt);
    parameters_.maximum = fq::M3sToMmPerStep(e.maximum, Area(), setup_.dt);
}

void AL_class::UpdateArea(float tg_area) {
    setup_.tg_area = tg_area;
    ConvertParameters();
}

// Leaves the reader on the row of the start date, where FileAmount picks up the first step's
// value. An unreadable file or an absent date throws.
void AL_class::OpenInput(long year, long month, long day, long hour) {
    std::ostream& os = *setup_.log;
    input_ = std::make_unique<tablefileclass>(entry_.input_file, 0, 1000000, os);
    tablefileclass& r = *input_;
    if (r.state == tablefileclass::kNoFile) {
        os << "error opening " << entry_.input_file << " for abstraction " << entry_.number << "\n";
        throw fq::kRoutingFileNotOpened;
    }
    int y = 0, m = 0, d = 0, h = 0;
    r.MoveIndex(-1);
    for (;;) {
        // Tested before Next(), so the matching row stays current instead of being skipped.
        if (y == year && m == month && d == day && h == hour) return;
        r.Next();
        if (r.state == tablefileclass::kEnd || !r.GetDate(y, m, d, h)) {
            os << "starting date " << day << "." << month << "." << year << ", " << hour << ". h in "
               << entry_.input_file << " not found.\n";
            throw fq::kSeriesStartMissing;
        }
        // Short years count from 1900: 95 becomes 1995, but 5 becomes 1905, so later years must be
        // written in full.
        if (y < 1000) y += 1900;
    }
}

void AL_class::CreateOutputFile() {
    const int T = setup_.tracer_count;
    std::string head = "abstraction_" + std::to_string(entry_.number) + "\nYY\tMM\tDD\tHH\tm^3/s";
    for (int l = 1; l <= T; ++l) head += "\t" + setup_.tracers[l].name;
    head += "\nYY\tMM\tDD\tHH";
    for (int l = 0; l <= T; ++l) head += "\t----------";
    head += "\n";
    // Created anew once the set-up has succeeded (the abstractions may move
    // in their table until then: the creation keeps copies).
    fq::CreateWhenSetUp(this, entry_.output_file, [os = setup_.log, file = entry_.output_file, number = entry_.number, head] {
        fq::IgnoreCtrlC();
        std::FILE* f = std::fopen(file.c_str(), "w");
        const bool opened = f != nullptr;
        bool ok = opened;
        if (ok) {
            ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
            // The close stands left of the && so that it also runs after a failed write.
            ok = std::fclose(f) == 0 && ok;
        }
        ArmCtrlCHandler();
        if (!ok) {
            *os << (opened ? "error writing " : "error opening ") << file << " for abstraction " << number
                << (opened ? " (check disk space)\n" : "\n");
            throw fq::kRoutingFileNotOpened;
        }
    });
    // A row takes T + 5 floats: four for the date, one for water and T for tracers. The divisor is
    // set higher than that: with T = 2 it is 44 bytes against 28 stored. At least one row always
    // fits.
    capacity_ = std::max(1, static_cast<int>(kBufferBytes / ((T + 1) * 4 + 32)));
    buffer_.assign(static_cast<std::size_t>(capacity_) * static_cast<std::size_t>(T + 5), 0.0f);
    rows_used_ = 0;
}

void AL_class::ReadRuleTable(std::FILE* control_file, const std::string& control_path) {
    if (entry_.mode != fq::kAbstractionInternRule && entry_.mode != fq::kAbstractionExternRule) return;
    const std::string section = fq::AbstractionRuleSection(entry_.number);
    rules_ = fq::ReadAbstractionRuleTable(control_file, section, control_path, *setup_.log);
}

// A month below 1 marks a call outside the dated steps: it reads the current row without checking
// its date or moving on, so the first dated step still finds the start row.
float AL_class::FileAmount(long year, long month, long day, long hour) {
    tablefileclass& r = *input_;
    const bool real_step = month >= 1;
    if (real_step && r.state == tablefileclass::kEnd && !end_reported_) {
        *setup_.log << "WARNING: end of " << entry_.input_file << " (abstraction " << entry_.number
                    << ") reached at " << day << "." << month << "." << year << ", " << hour
                    << ". h; its last row is used for the rest of the run\n";
        end_reported_ = true;
    }
    if (real_step && r.state != tablefileclass::kEnd) {
        // Each step takes the next row: a gap or a row out of order would
        // shift every later amount onto another date.
        const fq::calendar_date row = fq::RowDate(r), step{hour, day, month, year};
        if (!(row == step))
            fq::RefuseRowDate(*setup_.log, entry_.input_file,
                              "abstraction " + std::to_string(entry_.number) + ", line " +
                                  std::to_string(r.CurrentLine()),
                              row, step);
    }
    float q = r.GetValue(entry_.column);
    // The reader's "no value" takes nothing rather than adding water.
    if (q == tablefileclass::kNoValue) q = 0.0f;
    if (real_step) r.Next();
    return q;
}

// sum holds what has already been taken from available, and the new amount is added to it. With
// available 10 and sum 7, a file amount of 5 is cut to 3 and sum becomes 10.
float AL_class::ComputeAbstraction(float** work, double& sum, float available, long year, long month, long day,
                                   long hour) {
    call_date_[0] = year;
    call_date_[1] = month;
    call_date_[2] = day;
    call_date_[3] = hour;
    const double x = available - sum;
    double a = 0.0;
    switch (entry_.mode) {
        case fq::kAbstractionIntern:
        case fq::kAbstractionExtern:
            a = fq::ParameterAbstraction(available, sum, parameters_);
            break;
        case fq::kAbstractionFromFile:
            a = std::min(fq::M3sToMmPerStep(FileAmount(year, month, day, hour), Area(), setup_.dt), x);
            break;
        case fq::kAbstractionInternRule:
        case fq::kAbstractionExternRule: {
            // The rules see the whole available flow, not the remainder; only their result is
            // limited to x.
            const double q = fq::MmPerStepToM3s(available, Area(), setup_.dt);
            a = std::min(RuleAbstraction(work, year, month, day, hour, static_cast<float>(q)), x);
            break;
        }
        default:
            break;
    }
    const auto amount = static_cast<float>(a);
    sum += amount;
    return amount;
}

// Takes q in m^3/s and returns mm per step. An empty rule table takes nothing.
double AL_class::RuleAbstraction(float** work, long year, long month, long day, long hour, float q) {
    call_date_[0] = year;
    call_date_[1] = month;
    call_date_[2] = day;
    call_date_[3] = hour;
    if (rules_.rules.rows < 1) return 0.0;
    const int k = fq::RulePeriod(rules_.rules, fq::DayOfYear(month, day));
    double a = fq::RuleAmount(rules_, k, q);
    if (target_index_ >= 1 && !rules_.target_cap.empty()) {
        // Row 0 of work is water in mm per step, so the target's flow is converted with the
        // target's own area, while the result below uses this abstraction's area.
        const double t = fq::MmPerStepToM3s(work[0][target_index_], static_cast<double>(target_area_) / target_factor_,
                                            setup_.dt);
        a = fq::CappedAmount(a, t, rules_.target_cap[static_cast<std::size_t>(k)]);
    }
    return fq::M3sToMmPerStep(a, Area(), setup_.dt);
}

// The index is the target's column in the work rows. The factor must not be zero, since
// RuleAbstraction divides by it.
void AL_class::ConnectInternalInflow(int index, float area, float factor) {
    target_index_ = index;
    target_area_ = area;
    target_factor_ = factor;
}

// values must hold T + 1 entries, water first. A full buffer is flushed before the new row is
// stored, so the write stays within bounds.
void AL_class::RecordOutput(long year, long month, long day, long hour, const float* values) {
    if (!fq::WritesAbstractionFile(entry_.mode) || capacity_ < 1) return;
    if (rows_used_ >= capacity_) FlushToDisk(1);
    const int T = setup_.tracer_count;
    float* row = buffer_.data() + static_cast<std::size_t>(rows_used_) * static_cast<std::size_t>(T + 5);
    row[0] = static_cast<float>(year);
    row[1] = static_cast<float>(month);
    row[2] = static_cast<float>(day);
    row[3] = static_cast<float>(hour);
    for (int l = 0; l <= T; ++l) row[4 + l] = values[l];
    ++rows_used_;
}

// Appends the buffered rows below the header; a flag of 0 or less does nothing.
void AL_class::FlushToDisk(int flag) {
    if (flag <= 0 || rows_used_ == 0) return;
    const int T = setup_.tracer_count;
    fq::IgnoreCtrlC();
    *setup_.log << "flushing to disk: " << entry_.output_file << " (" << kBufferBytes << " buffersize)\n";
    std::FILE* f = std::fopen(entry_.output_file.c_str(), "a+");
    if (f == nullptr) {
        // Saved at once, because the log output that follows may change errno.
        const int error = errno;
        *setup_.log << "error opening reservoir file " << entry_.output_file << "\n"
                    << fq::OutputOpenFailure(entry_.output_file, error);
        throw fq::kResultFileFailed;
    }
    for (int i = 0; i < rows_used_; ++i) {
        const float* row = buffer_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(T + 5);
        std::fprintf(f, "%2.0lf\t%2.0lf\t%2.0lf\t%2.0lf", static_cast<double>(row[0]), static_cast<double>(row[1]),
                     static_cast<double>(row[2]), static_cast<double>(row[3]));
        for (int l = 0; l <= T; ++l) std::fprintf(f, "\t%lg", static_cast<double>(row[4 + l]));
        std::fputc('\n', f);
    }
    // ferror has to be asked before the close, and fclose can still fail while writing out its
    // last data, so both results count.
    const bool written = std::ferror(f) == 0;
    const bool closed = std::fclose(f) == 0;
    // Reset even after a failed write, so a later flush doesn't append the same rows again.
    rows_used_ = 0;
    ArmCtrlCHandler();
    if (!closed || !written) {
        *setup_.log << "error writing reservoir file " << entry_.output_file << "\n";
        throw fq::kResultFileFailed;
    }
}

// Rows still buffered are dropped, so FlushToDisk has to run first. The swap gives the memory
// back, which clear() would not, and a capacity of 0 turns later RecordOutput calls into no-ops.
void AL_class::Release() {
    input_.reset();
    std::vector<float>().swap(buffer_);
    rules_ = {};
    capacity_ = rows_used_ = 0;
}
