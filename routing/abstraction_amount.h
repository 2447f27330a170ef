#pragma once
// How much an abstraction takes in a step. Amounts and flows in mm per
// step refer to the area A = TG area / relative area factor [km2]; the rule
// tables give flows and amounts in m3/s.
#include <vector>

#include "routing/reservoir_rules.h"

namespace fq {

// Q [m3/s] -> mm per step over area [km2], dt [min], and back.
double M3sToMmPerStep(double q, double area, double dt);
double MmPerStepToM3s(double q, double area, double dt);

struct abstraction_parameters {
    double residual = 0.0;  // must stay in the river [mm per step]
    double fraction = 0.0;  // share of the flow above the residual
    double maximum = 0.0;   // [mm per step]
};

// The amount [mm] from available water of which taken is already used by
// the element's earlier abstractions: the fraction of the flow above the
// residual, never leaving less than the residual, never above the maximum.
double ParameterAbstraction(double available, double taken, const abstraction_parameters& p);

// Amounts against the available flow for periods of the year: a reservoir
// rule with flows in place of volumes and amounts in place of outflows.
struct abstraction_rule_table {
    reservoir_rules rules;
    // [1..M] largest flow at the TG of the connected inflow [m3/s]; empty:
    // no cap (the table has no TargetCap line).
    std::vector<float> target_cap;
};

// The table's amount [m3/s] for flow q in period k: none at or below the
// first flow, the last row's above the last, linear in between.
double RuleAmount(const abstraction_rule_table& t, int k, double q);

// An amount that would lift the connected inflow's TG flow target_flow
// above cap is cut to what the cap leaves, and to 0 when nothing is left.
double CappedAmount(double amount, double target_flow, double cap);

}  // namespace fq
