#pragma once
// One AL entry of a routing element: it takes water from the routed outflow
// of the TG (or from its last reservoir) by three parameters, a column of a
// time series or a rule table, and either lets it leave the model, writing
// the amount per step to its output file, or hands it to the internal
// inflow of another element that bears its number.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/tablefileclass.h"
#include "framework/tracer_info.h"
#include "routing/abstraction_amount.h"
#include "routing/abstraction_entry.h"

struct abstraction_setup {
    std::ostream* log = nullptr;
    const tracer_info* tracers = nullptr;  // [1..T]
    int tracer_count = 0;
    int tg_code = 0;
    float tg_area = 0.0f;          // [km2]
    float rel_area_factor = 1.0f;
    float dt = 0.0f;               // [min]
};

class AL_class {
public:
    static constexpr long kBufferBytes = 262143;

    void Setup(const abstraction_setup& s) { setup_ = s; }
    // The TG area as the catchment check adjusted it: amounts in mm and
    // the element's m3/s then refer to the same area.
    void UpdateArea(float tg_area);
    // Takes the entry: amounts in mm per step, the input file placed on
    // the start date (37 not readable, 38 date missing), the output file
    // created with its three header lines (37).
    void ReadParameters(const fq::abstraction_entry& e, long year, long month, long day, long hour);
    // Modes 6 and 7: the table of "[abstraction_rule_abstraction_<n>]" (34).
    void ReadRuleTable(std::FILE* control_file, const std::string& control_path);
    // The amount [mm per step] from available [mm per step], of which sum
    // is already taken by the element's earlier abstractions; adds it to sum.
    // A month below 1 marks a warm-up run, which reads no input row; in a
    // real step the input row must bear the step's date (36).
    float ComputeAbstraction(float** work, double& sum, float available, long year, long month, long day,
                             long hour);
    // The rule's amount [mm per step] for the available flow q [m3/s].
    double RuleAbstraction(float** work, long year, long month, long day, long hour, float q);
    void ConnectInternalInflow(int index, float area, float factor);
    // Modes 4, 5, 7: one row of the amount [m3/s] and values[1..T].
    void RecordOutput(long year, long month, long day, long hour, const float* values);
    // Appends the buffered rows (flag > 0); 61 when the file cannot be opened.
    void FlushToDisk(int flag);
    void Release();

    // The area the amounts in mm refer to [km2].
    double Area() const { return static_cast<double>(setup_.tg_area) / setup_.rel_area_factor; }
    bool IsInternal() const { return fq::IsInternalAbstraction(entry_.mode); }
    bool IsConnected() const { return target_index_ >= 1; }
    int Code() const { return entry_.number; }
    int Mode() const { return entry_.mode; }
    const fq::abstraction_entry& Entry() const { return entry_; }
    const fq::abstraction_rule_table& Rules() const { return rules_; }
    int BufferCapacity() const { return capacity_; }
    int BufferedRows() const { return rows_used_; }

private:
    float FileAmount(long year, long month, long day, long hour);
    void OpenInput(long year, long month, long day, long hour);
    void CreateOutputFile();
    void ConvertParameters();

    abstraction_setup setup_;
    fq::abstraction_entry entry_;
    fq::abstraction_parameters parameters_;  // [mm per step]
    fq::abstraction_rule_table rules_;
    std::unique_ptr<tablefileclass> input_;
    bool end_reported_ = false;
    int target_index_ = -1;
    float target_area_ = -1.0f;
    float target_factor_ = 1.0f;
    std::vector<float> buffer_;  // rows of T + 5 floats
    int capacity_ = 0;
    int rows_used_ = 0;
    long call_date_[4] = {0, 0, 0, 0};
};
