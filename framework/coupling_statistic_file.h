#pragma once
// The zone statistics handed to the external model: the sums kept in the
// second values of a registry entry, and the file written at an exchange.
// Both work on the zone columns 1 to column_count - 1 (the total is left
// out).
#include <string>

#include "framework/coupling_codes.h"
#include "framework/statistics_registry.h"

namespace fq {

// second value += latest value, per zone column.
void AddCouplingStatisticStep(statistics_entry& e);

// "<name>; <zones> zones"; a name of more than 100 characters is cut to
// them and followed by "...; <zones> Gebiete".
std::string CouplingStatisticHeader(const std::string& name, int zones);

// Creates the file anew: the header line, then per zone column its code, a
// tab and the value of the code kind (the step's value added first; sums
// and means reset after their line, running totals kept). 0, or 26 when
// the file cannot be created, 18 when it cannot be written (the codes of
// the grid writers).
int WriteCouplingStatisticFile(const std::string& path, statistics_entry& e, coupling_code_kind kind, int steps,
                                int zones);

}  // namespace fq
