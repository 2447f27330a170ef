#pragma once
// The balancing of a layer whose content its fluxes would take beyond
// saturation or below the residual content: the excess or deficit rate is
// taken from the layer's terms in a fixed order.
#include <algorithm>

namespace fq {

// The terms of a layer: its top and bottom fluxes (positive upward), its
// interflow, river inflow and exfiltration [m/s].
struct layer_terms {
    double& qt;
    double& qb;
    double& IF;
    double& RI;
    double& EX;
};

namespace layer_balance_detail {

// Takes up to amount from IF, then (when allowed) from EX; the rest.
inline double TakeFromOutflows(layer_terms& t, double amount, bool exfiltration, double& ex_total) {
    const double from_if = std::min(amount, std::max(t.IF, 0.0));
    t.IF -= from_if;
    amount -= from_if;
    if (amount > 0.0 && exfiltration && t.EX > 0.0) {
        const double from_ex = std::min(amount, t.EX);
        t.EX -= from_ex;
        ex_total -= from_ex;
        amount -= from_ex;
    }
    return amount;
}

// The river inflow absorbs up to a downward bottom flux.
inline void RiverAbsorbsBottom(layer_terms& t, bool river, double& ri_total) {
    if (!river || t.RI <= 0.0) return;
    const double a = std::min(-t.qb, t.RI);
    t.RI -= a;
    ri_total -= a;
    t.qb += a;
}

}  // namespace layer_balance_detail

// river: the river inflow may absorb water; ri_total the column's river
// infiltration, lowered by what it absorbs.
inline void Excess(layer_terms& t, double E, bool river, double& ri_total) {
    const bool absorb = river && t.RI > 0.0;
    if (t.qt <= 0.0 && t.qb <= 0.0) {
        t.qt += E;
        if (t.qt > 0.0 && absorb) {
            const double a = std::min(t.qt, t.RI);
            t.RI -= a;
            ri_total -= a;
            t.qt -= a;
        }
    } else if (t.qt <= 0.0) {
        t.qt += E;
        if (t.qt > 0.0) {
            t.qb -= t.qt;
            t.qt = 0.0;
            if (t.qb < 0.0) layer_balance_detail::RiverAbsorbsBottom(t, river, ri_total);
        }
    } else if (t.qb >= 0.0) {
        t.qb -= E;
        if (t.qb < 0.0) layer_balance_detail::RiverAbsorbsBottom(t, river, ri_total);
    } else if (absorb) {
        const double a = std::min(E, t.RI);
        t.RI -= a;
        ri_total -= a;
    }
}

// exfiltration: the exfiltration may give water; ex_total the column's
// exfiltration, lowered by what it gives.
inline void Deficit(layer_terms& t, double D, bool exfiltration, double& ex_total) {
    if (t.qt <= 0.0 && t.qb <= 0.0) {
        const double before = t.qb;
        t.qb += D;
        if (t.qb > 0.0) {
            const double rest = layer_balance_detail::TakeFromOutflows(t, t.qb, exfiltration, ex_total);
            t.qb = rest < t.qb ? rest : before;
        }
    } else if (t.qt > 0.0 && t.qb <= 0.0) {
        t.qt -= D;
        if (t.qt < 0.0) {
            t.qb -= t.qt;
            t.qt = 0.0;
        }
        if (t.qb > 0.0) t.qb = layer_balance_detail::TakeFromOutflows(t, t.qb, exfiltration, ex_total);
    } else if (t.qt > 0.0) {
        t.qt -= D;
        if (t.qt < 0.0) t.qt = -layer_balance_detail::TakeFromOutflows(t, -t.qt, exfiltration, ex_total);
    } else {
        layer_balance_detail::TakeFromOutflows(t, D, exfiltration, ex_total);
    }
}

}  // namespace fq
