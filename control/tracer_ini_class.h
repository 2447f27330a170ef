#pragma once
// The tracer reader: reads [substance_transport] once, at construction,
// into the tracer table that the application hands to the submodels. The
// table lives until Release.
//
//   [substance_transport]
//   2   number of tracers
//   NO3 non_radioactive non_evaporating min_conc = 0 max_conc = 50 mg/l soilini = 1 gwini = 2 ...
//   Tri radioactive half_time = 4500 d evaporating min_conc = 0 max_conc = 1 g/l ...
//
// Each tracer line also needs "statcode = <int>", "gridcode = <int>",
// "path = <word>", "statext = <word>" and "gridext = <word>" (one blank
// before each '=').
#include <ostream>
#include <string>

#include "framework/modelobject.h"
#include "framework/tracer_info.h"

class tracer_ini_class : public modelobject {
public:
    // Status 0 and the two outputs set on success; otherwise the error code
    // (28 control file not readable, 17 section missing or count unreadable,
    // 58 more than 9 tracers, 59 two names alike, 56 a tracer line wrong or
    // missing, 11 close failed; 103 for anything else) and the outputs
    // untouched. A count of 0 or less is handed over as read, with no table.
    tracer_ini_class(int& status, std::ostream& os, const std::string& control_file_path, int& count_out,
                     tracer_info*& table_out);

    void Release() override;

    int tracer_count = 0;
    tracer_info* tracer_info_table = nullptr;  // entries 1..tracer_count

private:
    static constexpr int kTracerLineError = 56;
    void ReadSection();
    int ReadTracerCount();
    void CheckTracerValues(const tracer_info& t, int j, long line);
};
