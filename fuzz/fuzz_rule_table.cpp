// The rule tables of a control file: a reservoir's outflow against its
// volume ("[abstraction_rule_reservoir_1]") and an abstraction's amount
// against the available flow with its optional TargetCap line
// ("[abstraction_rule_abstraction_1]"), one reader for both. A table that
// reads is asked for every day of the year at and between its rows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/demo_abstraction.h"
#include "routing/reservoir_rules.h"

namespace {

constexpr int kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The volumes (or flows) to ask at: each row's, half-way to the next, and
// beyond both ends; of a long table only some rows, as each question walks
// the rows.
std::vector<double> Probes(const fq::reservoir_rules& r) {
    std::vector<double> p;
    const int stride = r.rows / 32 + 1;
    for (int j = 1; j <= r.rows; j += stride) {
        const double v = r.volumes[static_cast<std::size_t>(j)];
        p.push_back(v);
        if (j < r.rows) p.push_back(0.5 * (v + r.volumes[static_cast<std::size_t>(j) + 1]));
    }
    p.push_back(r.volumes[1] - 1.0);
    p.push_back(r.top_volume + 1.0);
    return p;
}

// Every tenth day and the month ends, and the warm-up's date 0.
template <typename Ask>
void EveryDay(Ask ask) {
    ask(0L, 0L);
    for (long m = 1; m <= 12; ++m)
        for (long d = 1; d <= kMonthDays[m]; d += d == 1 ? 9 : 10) ask(m, d);
}

void Reservoir(const fqfuzz::memory_file& f) {
    try {
        const fq::reservoir_rules r = fq::ReadRules(f.get(), "[abstraction_rule_reservoir_1]", "rules.cntrl",
                                                    fqfuzz::Null());
        const std::vector<double> probes = Probes(r);
        double sum = 0.0;
        EveryDay([&](long m, long d) {
            const int k = fq::RulePeriod(r, fq::DayOfYear(m, d));
            for (double v : probes) sum += fq::TabledOutflow(r, k, v, 3600.0, 1.5);
        });
        fqfuzz::Null() << sum;
    } catch (int) {
    }
}

void Abstraction(const fqfuzz::memory_file& f) {
    AL_class a;
    a.Setup(fqfuzz::UpperValleyAbstraction(0));
    try {
        a.ReadParameters(fq::ParseAbstractionEntry("1 = intern_with_rule", fqfuzz::Null()), 2000, 4, 1, 0);
        a.ReadRuleTable(f.get(), "rules.cntrl");
        // Hands its water to an inflow whose TG carries 0.2 mm per step.
        a.ConnectInternalInflow(1, 12.0f, 1.0f);
        float target[2] = {0.0f, 0.2f};
        float* work[1] = {target};
        const std::vector<double> probes = a.Rules().rules.rows >= 1 ? Probes(a.Rules().rules) : std::vector<double>();
        double sum = 0.0;
        EveryDay([&](long m, long d) {
            for (double q : probes) sum += a.RuleAbstraction(work, 2000, m, d, 0, static_cast<float>(q));
        });
        fqfuzz::Null() << sum;
    } catch (int) {
    }
    a.Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fqfuzz::memory_file f(data, size);
    Reservoir(f);
    Abstraction(f);
    return 0;
}
