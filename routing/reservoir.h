#pragma once
// A reservoir at the outlet of a routing element's TG (an SP entry): the
// routed outflow of the TG flows in, an operating rule gives the outflow,
// and a balance file gets one row per step. Several reservoirs of one
// element form a chain in text order.
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/tracer_info.h"
#include "routing/lake_link.h"
#include "routing/reservoir_rules.h"

namespace fq {
// The lake method, line 1 of [lake_model] (read only with a lake_codes
// grid): 0 keeps the lake cells land; any other value makes every
// reservoir a lake.
inline constexpr int kLakeCellsAreLand = 0;
inline bool ReservoirsAreLakes(int lake_flag) { return lake_flag != kLakeCellsAreLand; }
}  // namespace fq

// One quantity of the balance in m3, in mm over the lake area and in m3/s.
struct balance_value {
    double m3 = 0.0, mm = 0.0, m3s = 0.0;
};

// In the balance file's column order.
struct reservoir_balance {
    balance_value qin, qout, irrig, qgw, etr, prec, dv, abstr, err;
};

struct reservoir_setup {
    std::ostream* out = nullptr;
    tracer_info* tracers = nullptr;
    int tracer_count = 0;
    int tg_code = 0;
    int tg_index = 0;  // in the flow arrays
    int lake_flag = fq::kLakeCellsAreLand;
};

class SP_class {
public:
    // The balance file's buffer holds at most this many bytes.
    static constexpr int kBufferBytes = 262143;

    SP_class() = default;
    virtual ~SP_class() = default;
    void Setup(const reservoir_setup& s);
    // file, V0 and "C0 =" of the entry text (35 for a key missing).
    virtual void ReadParameters(int code, const std::string& text);
    // The balance file with its three header lines (37).
    virtual void CreateOutputFile();
    // From "[abstraction_rule_reservoir_<code>]" (34).
    virtual void ReadRuleTable(std::FILE* control, const std::string& control_path);
    virtual double RuleOutflow(long year, long month, long day, long hour, double inflow, float dt);
    // One step: values[0] is the inflow [m3/s]; work[t][TG] the inflow's
    // concentrations. The date 0 of the warm-up runs keeps the volume.
    virtual void ComputeBalance(float** work, const float* values, long year, long month, long day, long hour,
                                float dt, double irrigation, double abstraction);
    // Buffers the step's row; a full buffer is written first (61).
    virtual void RecordOutput(long year, long month, long day, long hour);
    // With a flag above 0, appends the buffered rows to the balance file (61).
    virtual void FlushToDisk(int flag);
    // A lake's level [m a.s.l.] for a volume and back; 0 for a reservoir.
    virtual double LevelFromVolume(double volume);
    virtual double VolumeFromLevel(double level);
    // Lakes only: the soil model's grids of the lake (33 for one missing),
    // then its cells and waterlevel-volume table (213, 224, 225, 35).
    void LinkLake(modelobject& element);
    void BuildLakeTable();
    // The ponds of the lake's cells at the level of volume, with the
    // concentrations content[1..T].
    void SetPondingFromLake(double volume);
    // content from the ponds at set-up: the level of the first wet cell.
    void LakeVolumeFromPonding();
    static double WeightedMean(double a, double b, double wa, double wb);
    void Release();

    bool IsLake() const { return fq::ReservoirsAreLakes(lake_flag); }
    int RowValues() const { return tracer_count + 34; }

    std::ostream* out = nullptr;
    tracer_info* tracers = nullptr;
    int tracer_count = 0;
    int tg_code = 0;
    int tg_index = 0;
    int lake_flag = fq::kLakeCellsAreLand;
    int code = 0;
    long rule_date[4] = {0, 0, 0, 0};
    fq::reservoir_rules rules;
    std::vector<double> content;  // [0] volume [m3], [1..T] concentrations
    std::vector<double> previous_content;
    std::vector<double> new_content;
    double outflow = 0.0;  // [m3/s]
    double lake_area = 0.0;
    reservoir_balance balance;
    std::string output_file;
    std::vector<double> buffer;  // capacity rows of RowValues()
    int capacity = 0;
    int rows_used = 0;
    std::shared_ptr<fq::lake_state> lake;  // null for a reservoir

private:
    // The parts of a step that only a lake has: its surface inputs and the
    // ponding update, and its error term. Nothing for a reservoir.
    virtual void LakeInputs(double seconds);
    virtual void LakeError();
    void TakeWithdrawals(double irrigation, double abstraction);
    void FinishBalance(double seconds);
    std::string Header() const;
};
