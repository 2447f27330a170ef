/*
 * Sets up discharge routing from the control file, hands shared arrays to the routing elements and
 * frees everything at the end. The descriptions are read twice: the first pass counts them and
 * their entries, the second builds one routingclass for each and records which subbasin flows into
 * which. The resulting network and the output files are checked before statistics and observations
 * are opened. Zone codes are turned into indices 1..number_of_zones early, and index 0 stands for
 * none throughout. Steps report failure by throwing an integer code, which the constructor and
 * SetupTracers turn into a status.
 */
#include "routing/abfluss.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

#include "framework/capture_status.h"
#include "framework/console_output.h"
#include "framework/control_file_access.h"
#include "framework/control_file_session.h"
#include "framework/error_codes.h"
#include "framework/goodness_of_fit.h"
#include "framework/grid_labels.h"
#include "framework/held_files.h"
#include "framework/tracer_decay.h"
#include "framework/tracer_info.h"
#include "framework/tracer_names.h"
#include "framework/tracer_record.h"
#include "routing/abstraction_entry.h"

abflussmodellklasse::abflussmodellklasse(int& status, std::ostream& os, statistics_registry* registry,
                                         int capacity, const std::string& name, const model_context& ctx,
                                         int tracer_count, tracer_info* tracer_table)
    : teilmodellklasse(status, fq::PrintBuildLine(os, "abfluss"), name, ctx),
      start_hour(ctx.end_hour),
      start_day(ctx.end_day),
      start_month(ctx.end_month),
      start_year(ctx.end_year),
      routing_tracer_count(tracer_count),
      routing_tracer_table(tracer_table),
      registry_(registry),
      capacity_(capacity) {
    // With method 0 nothing is allocated or read, which is why the other entry points test method
    // before they touch the arrays.
    if (status != 0 || method == 0) return;
    fq::CaptureStatus(status, *out, object_name, fq::OutOfMemoryIn(object_name), [&] {
        observed_inflow_mode = method == kRouteAndCompareObserved ? fq::kObservedInflows : fq::kSimulatedInflows;
        // The order of these steps is binding. ReadSettings fills observed_column, which must be
        // allocated, and leaves the file at the first description, where FirstPass goes on.
        // SetupTracers needs the number of sub-intervals. ReadLakeModel moves the file position
        // and sets the flags that SecondPass copies into each element, so it comes between the two
        // passes.
        AllocateShared();
        ReadSettings();
        FirstPass();
        int st = 0;
        SetupTracers(st, routing_tracer_count, routing_tracer_table, registry_, capacity_);
        // SetupTracers reports through a status of its own; throwing it again ends the setup like
        // the failure of any other step.
        if (st != 0) throw st;
        ReadLakeModel("[lake_model]");
        SecondPass();
        for (auto& e : elements) e->ReadAbstractionRules(control_file);
        CheckTargetsEndAtAnOutlet();
        CheckUpstreamFirst();
        CheckOutputsApart();
        for (auto& e : elements) e->ReadReservoirRules(control_file);
        // The maximum is threaded through the elements: each gets the value so far and returns the
        // new one.
        for (auto& e : elements) max_storage_elements = e->MaxStorageElements(max_storage_elements);
        for (auto& e : elements) {
            e->CheckCatchmentArea();
            e->WriteWQTables();
            e->SetIrrigationArrays(maxirrig, maxirrig_from_reservoirs);
        }
        CreateStatistics();
        OpenObserved();
        // CreateStatistics still reads the output unit from the control file, so the file cannot
        // be closed earlier.
        fq::CloseControlFile(*this, control_file_path);
        OpenWaterFile();
    });
    // A step that threw has skipped the regular close above, so the control file is closed here.
    if (status != 0) fq::CloseControlFileQuietly(*this);
}

void abflussmodellklasse::AllocateShared() {
    // One more than the number of subbasins, so that indices 1..number_of_zones can be used
    // directly; element 0 belongs to no subbasin.
    const auto n = static_cast<std::size_t>(number_of_zones) + 1;
    area_share_.assign(n, 0.0f);
    area_factor_.assign(n, 1.0f);
    for (std::size_t i = 0; i < n; ++i) area_share_[i] = static_cast<float>(zone_table[i].rel);
    // area, target and the row tables only point into vectors owned by this object. Resizing one
    // of those vectors later would leave the pointers behind, including those already given out by
    // the getters.
    area = {area_share_.data(), area_factor_.data()};
    // With 3 subbasins n is 4 and this gives 7 elements. AddTributary refuses a second target for
    // a subbasin, so each subbasin enters the list at most once.
    order_.assign(2 * n - 1, 0);
    element_of_.assign(n, 0);
    target_of_.assign(n, 0);
    target = {order_.data(), element_of_.data(), target_of_.data()};
    observed_column.assign(n, 0);
    const auto rows = static_cast<std::size_t>(routing_tracer_count) + 1;
    maxirrig_values_.assign(rows * n, 0.0f);
    from_reservoir_values_.assign(rows * n, 0.0f);
    maxirrig_rows_.resize(rows);
    from_reservoir_rows_.resize(rows);
    for (std::size_t l = 0; l < rows; ++l) {
        // Each row is a slice of one contiguous block. With 3 subbasins and 2 tracers there are 3
        // rows of 4 values, and row 2 starts at value 8.
        maxirrig_rows_[l] = maxirrig_values_.data() + l * n;
        from_reservoir_rows_[l] = from_reservoir_values_.data() + l * n;
    }
    maxirrig = maxirrig_rows_.data();
    maxirrig_from_reservoirs = from_reservoir_rows_.data();
}

// Turns a zone code from the control file into a subbasin index or throws; head and tail are the
// message text around the code. The code is compared with largest_zone_code before the lookup, as
// it comes straight from the file and would otherwise index past the table.
int abflussmodellklasse::CheckedIndex(int code, const char* head, const char* tail) {
    const int i = code >= 0 && code <= largest_zone_code ? zone_code_index[code] : 0;
    if (i < 1 || i > number_of_zones) {
        *out << head << code << tail;
        throw fq::kRoutingSubbasinUnknown;
    }
    return i;
}

namespace {

// Skips blanks and tabs; true when a number follows on the same line.
bool NextOnLineIsNumber(std::FILE* f) {
    int c = std::getc(f);
    while (c == ' ' || c == '\t') c = std::getc(f);
    // One character of push-back is enough, because only blanks and tabs were dropped before it. A
    // line end is put back as well, so that a following ReadRestOfLine finishes this line and not
    // the next one.
    if (c != EOF) std::ungetc(c, f);
    return c == '+' || c == '-' || (c >= '0' && c <= '9');
}

}  // namespace

// Reads the entries of the routing section in their fixed order, starting from the current file
// position, and ends by remembering where the descriptions begin. Each value is checked before it
// is stored, since the discharge classes and sub-intervals go into every channel built later.
void abflussmodellklasse::ReadSettings() {
    std::FILE* f = control_file;
    float qmin = 0.0f, qmax = 0.0f, classes = 0.0f;
    int nsub = 0;
    if (!(fq::ScanFloat(f, qmin) == 1 && fq::ScanFloat(f, qmax) == 1 && fq::ScanFloat(f, classes) == 1 &&
          fq::ScanInt(f, nsub) == 1)) {
        *out << "values for min/max specific discharge and/or discharge and time interval splitting   \n"
                "not found in control file\n";
        throw fq::kControlFileError;
    }
    fq::ReadRestOfLine(f, line_buffer);
    // The class spacing is the logarithm of qmax / qmin over whole intervals.
    // A sub-interval lasts a second at least: the arrays of every channel
    // grow with their number.
    const double max_nsub = std::max(1.0, std::floor(static_cast<double>(time_step) * 60.0));
    // The comparisons are written in negated form so that nan is refused too: !(qmin > 0) is true
    // for nan, while qmin <= 0 would be false. The number of classes is read as a float so that an
    // entry such as 10.5 is seen and refused; after the test the cast to int is exact.
    if (!(qmin > 0.0f) || !(qmax >= qmin) || !std::isfinite(qmax) || !(classes >= 1.0f) ||
        classes != std::trunc(classes) || classes > 100000.0f || nsub < 1 || nsub > max_nsub) {
        *out << "line 3 of [routing_model] in " << control_file_path << ": min. and max. specific discharge "
             << qmin << " and " << qmax << ", " << classes << " discharge intervals and " << nsub
             << " time sub-intervals;\nneeded are 0 < min <= max, a whole number of at least 1 interval and at "
                "least 1 sub-interval, at most " << max_nsub << " (one per second of the time step)\n";
        throw fq::kControlFileError;
    }
    settings.classes = {qmin, qmax, static_cast<int>(classes)};
    settings.n_subintervals = nsub;

    ReadPair(f, settings.qstat_file, settings.output_code, "name of the Qstatfiles for ", line_buffer);
    ReadValue(f, settings.spec_discharge_file, "name of spec.discharge files for ", line_buffer);
    ReadCountInRange(f, settings.n_descriptors, "number column descriptors for", line_buffer, 0, LONG_MAX);
    for (int k = 0; k < settings.n_descriptors; ++k) {
        int code = 0, column = 0;
        if (fq::ScanInt(f, code) != 1) {
            *out << "error reading a subbasin index for column indexing in routing model\n" << control_file_path << ", line " << fq::CurrentLine(f) << "\n";
            throw fq::kControlFileError;
        }
        if (fq::ScanInt(f, column) != 1) {
            *out << "error reading a column number for column indexing in routing model\n" << control_file_path << ", line " << fq::CurrentLine(f) << "\n";
            throw fq::kControlFileError;
        }
        // What follows a pair on its line is description, on every line,
        // not only on the last; a further number goes on with the next pair.
        if (!NextOnLineIsNumber(f)) fq::ReadRestOfLine(f, line_buffer);
        // A code between the subbasins' codes is no subbasin either.
        const int index = code >= 0 && code <= largest_zone_code ? zone_code_index[code] : 0;
        if (index < 1 || index > number_of_zones) {
            *out << "there is no subbasin with code " << code << "\n"
                 << control_file_path << ", line " << LineOfLastEntry(f, line_buffer) << "\n";
            throw fq::kRoutingSubbasinUnknown;
        }
        // Column 0 means no observations for the subbasin.
        fq::CheckCount(*out, column, 0, LONG_MAX,
                       ControlPlace("observed column of subbasin " + std::to_string(code),
                                    LineOfLastEntry(f, line_buffer)),
                       fq::kControlFileError);
        // When a subbasin appears in several pairs, the column of the last one stands.
        observed_column[static_cast<std::size_t>(index)] = column;
    }
    ReadValue(f, settings.rsquare_start, "Zeitoffset fuer Beginn der R-square-Berechnung fuer ", line_buffer);
    // The descriptions start here, however the descriptor pairs were laid out.
    descriptions_start_ = std::ftell(f);
}

// Counts descriptions and their entries without building anything, so that arrays can be sized and
// inflow codes checked in the second pass. The loop reads one line ahead and ends only at a line
// that is no description; a file that stops directly after the last description is therefore an
// error.
void abflussmodellklasse::FirstPass() {
    std::string line;
    bool ended = false;
    const char* eof = "error reading a routing description from control file! (eof reached).\n";
    if (!fq::ReadLine(control_file, line, ended)) {
        *out << eof;
        throw fq::kRoutingEntryIncomplete;
    }
    while (fq::IsDescriptionLine(line)) {
        // SecondPass compares this count with the number of descriptions it has built.
        if (fq::FindKeyword(line, "TG", 0) != std::string::npos) ++n_elements;
        section_counts.Add(line);
        if (!fq::ReadLine(control_file, line, ended)) {
            *out << eof;
            throw fq::kSeriesStartMissing;
        }
    }
    // With ol = 3, amp = 2 and sumtrib = 1 the lines below report 6 tributaries, 3 joining at the
    // end and 3 at the start, but only 4 channels, because amp adds no channel.
    const fq::keyword_counts& c = section_counts;
    *out << "number inbetween areas (routings)    : " << n_elements << "\n"
         << "number tributaries  total      (OL)  : " << c.ol + c.amp + c.sumtrib << "\n"
         << " - flowing into another at the end   : " << c.ol << "\n"
         << " - flowing into another at the start : " << c.amp + c.sumtrib << "\n"
         << "so the total of routingchannels is   : " << c.ol + c.sumtrib << "\n"
         << "number of inflows              (ZL)  : " << c.zl << "\n"
         << "number of abstractions         (AL)  : " << c.al << "\n"
         << "number reservoirs              (SP)  : " << c.sp << "\n";
    // The extra element lets the inflow codes 1..zl serve as indices. An entry holds the number of
    // the description that uses the inflow, 0 while it is free.
    inflow_used_.assign(static_cast<std::size_t>(c.zl) + 1, 0);
}

void abflussmodellklasse::ReadLakeModel(const std::string& section) {
    // The section is looked for only when a lake grid exists. Without one, both lake settings keep
    // the values they had, and a control file without the section is accepted.
    if (FindGridIndex(fq::labels::kLakeCodes) > 0) {
        FindSection(section, true);
        ReadValue(control_file, lake_flag, "flow control parameter for ", line_buffer);
        // What these three reads deliver is not used; they only move the file on to the second
        // setting.
        for (int k = 0; k < 3; ++k) fq::ReadRestOfLine(control_file, line_buffer);
        ReadValue(control_file, lake_readgrids, "readgrids for ", line_buffer);
        return;
    }
    *out << "WARNING --> no LAKE-grid was found in " << object_name << "\n"
         << "Lake modelling is switched off for " << object_name << ".\n";
}

// Builds the elements from the same lines that FirstPass counted. The section is found again and
// the file then set to the remembered position, because ReadLakeModel may have moved it in
// between.
void abflussmodellklasse::SecondPass() {
    FindSection("[routing_model]", true);
    std::string line;
    bool ended = false;
    if (std::fseek(control_file, descriptions_start_, SEEK_SET) != 0 || !fq::ReadLine(control_file, line, ended)) {
        *out << "rerror reading routing description \n2nd run, (1st run: o.k.)\n";
        throw fq::kSeriesStartMissing;
    }
    int number = 0;
    while (fq::FindKeyword(line, "TG", 0) != std::string::npos) {
        *out << "routing description " << ++number << "\n";
        // The loop reads no further line itself: it relies on JoinDescription to leave in line the
        // first line after the joined description, which the loop condition then tests.
        const std::string text = fq::JoinDescription(control_file, line, *out);
        BuildElement(fq::ParseDescription(text, number, *out));
    }
    // FirstPass accepts description lines without TG, whereas the loop above stops at one. If the
    // first of three descriptions begins with such a line, number is 0 here and n_elements is 3.
    if (number != n_elements) {
        *out << "the routing descriptions of [routing_model] in " << control_file_path
             << " begin with a line without TG\n";
        throw fq::kRoutingEntryIncomplete;
    }
    // Optional, after the descriptions: only by its keyword.
    if (fq::TakeKeywordLine(control_file, kWaterFileKeyword))
        ReadPair(control_file, water_file, water_code, "name of the balance file of the routing's water in ",
                 line_buffer);
}

// Creates the element of one description and then adds its channels, abstractions and reservoirs
// in that order. It also enters the subbasin in element_of_ and, through AddSubbasinChannel, the
// flow directions in target_of_, on which the later network checks rest.
void abflussmodellklasse::BuildElement(const fq::routing_description& d) {
    const int tg = CheckedIndex(d.tg_code, "there is no subbasin with code ", "\n");
    if (const int first = element_of_[static_cast<std::size_t>(tg)]; first != 0) {
        // A second element would route the subbasin twice and store it twice.
        *out << "routing descriptions " << first << " and " << d.number << " of [routing_model] in "
             << control_file_path << " are both for subbasin " << d.tg_code
             << "; a subbasin has one routing description\n";
        throw fq::kRoutingSubbasinUnknown;
    }
    routing_element_setup s;
    s.n_subbasins = number_of_zones;
    s.dt = time_step;
    s.tg_area = d.tg_area;
    s.rel_area_factor = d.rel_factor;
    s.counts = d.counts;
    s.tg_code = d.tg_code;
    // The element gets the address of the shared structure, not a copy, so this object must keep
    // area alive for as long as its elements exist.
    s.area = &area;
    s.zone_code_index = zone_code_index;
    s.largest_code = largest_zone_code;
    s.tracer_count = tracer_count;
    s.tracers = tracer_info_table;
    s.lake_flag = lake_flag;
    s.lake_readgrids = lake_readgrids;
    s.gridinfo = gridinfo;
    s.geometry = Geometry();
    s.row_extents = row_extents;
    int st = 0;
    elements.push_back(std::make_unique<routingclass>(st, *out, control_file_path, s));
    routingclass& e = *elements.back();
    if (st != 0) throw st;
    // Description numbers start at 1, which leaves 0 in element_of_ to mean that a subbasin has no
    // description.
    element_of_[static_cast<std::size_t>(tg)] = d.number;
    // The work array normally comes later through SetInputDischarges, which hands it to all
    // elements; this covers an element built when it already exists.
    if (work_discharges != nullptr) e.SetWorkDischarges(work_discharges);

    // One running number covers all parts of the element: with 2 channels, 1 abstraction and 1
    // reservoir the channels are 1 and 2, the abstraction 3 and the reservoir 4.
    int k = 0;
    for (const fq::channel_entry& c : d.channels) {
        if (c.kind == fq::channel_kind::zl)
            AddInflowChannel(e, d, ++k, c);
        else
            AddSubbasinChannel(e, d, ++k, c, tg);
    }
    // The number of sub-intervals otherwise reaches the element through BuildWQTable, which is
    // called only for channels.
    if (k == 0) e.n_subintervals = settings.n_subintervals;
    for (const std::string& text : fq::AbstractionEntryTexts(d.text))
        e.SetAblaufModus(++k, text, start_year, start_month, start_day, start_hour);
    for (const std::string& text : d.reservoirs) e.SetSpeicherParams(++k, text, settings.n_subintervals);
}

// Adds a channel fed by an external inflow. Such a channel has no source subbasin, so no flow
// direction is entered and the list of members handed to BuildWQTable is empty.
void abflussmodellklasse::AddInflowChannel(routingclass& e, const fq::routing_description& d, int k,
                                           const fq::channel_entry& c) {
    const int n = c.code;
    if (n > section_counts.zl) {
        *out << "there is/are only " << section_counts.zl << " inflow(s) for the entire basin,\n"
             << " but the codes ranges from 1.." << n << "! in " << object_name << "\n";
        throw fq::kRoutingModeUnknown;
    }
    // The test for n < 1 stands first, and larger codes were refused above, so the lookup in
    // inflow_used_ stays within 1..zl. An inflow may serve one channel in the whole basin, not one
    // per description.
    if (n < 1 || inflow_used_[static_cast<std::size_t>(n)] != 0) {
        *out << "inflow " << n << " of routing description " << d.number << (n < 1 ? " is below 1" : " is used twice")
             << "; the inflows are numbered 1.." << section_counts.zl << " once each\n";
        throw fq::kRoutingModeUnknown;
    }
    inflow_used_[static_cast<std::size_t>(n)] = d.number;
    e.SetInflowMode(k, n, c.inflow_mode, c.inflow_file, c.start_row, c.inflow_value, c.column, start_year,
                    start_month, start_day, start_hour);
    e.BuildWQTable(k, n, {}, settings.n_subintervals, observed_inflow_mode, c.values, settings.classes);
}

// Adds a channel that carries the outflow of a subbasin, together with the members that join it.
// Every code is resolved and compared with the receiving subbasin before the first flow direction
// is entered.
void abflussmodellklasse::AddSubbasinChannel(routingclass& e, const fq::routing_description& d, int k,
                                             const fq::channel_entry& c, int tg) {
    const char* head = "there cant be a tributary with code ";
    const char* tail = " for no subbasin (according to zones)\n";
    const int source = CheckedIndex(c.code, head, tail);
    std::vector<int> members;
    for (int m : c.members) members.push_back(CheckedIndex(m, head, tail));
    auto refuse_own = [&](int code) {
        if (code != d.tg_code) return;
        *out << "subbasin " << d.tg_code << ": code of tributary " << k << " (" << code
             << ") is equal to subbasin code!\nIt is not allowed to rout the outflow of a subbasin back into "
                "\nthe same subbasin. Use a reservoir instead.\n";
        throw fq::kRoutingSubbasinUnknown;
    };
    refuse_own(c.code);
    for (int m : c.members) refuse_own(m);
    // Members enter the order before the channel's own source: for members 3 and 4 and source 5
    // the list grows by 3, 4, 5 (as indices), all three with target tg.
    for (std::size_t j = 0; j < members.size(); ++j) AddTributary(members[j], tg, c.members[j], d.tg_code);
    e.BuildWQTable(k, c.code, c.members, settings.n_subintervals, observed_inflow_mode, c.values, settings.classes);
    AddTributary(source, tg, c.code, d.tg_code);
}

void abflussmodellklasse::AddTributary(int source, int tg, int source_code, int tg_code) {
    // A reference into target_of_, so the assignment below stores the target. The value 0 means
    // that the subbasin has none yet; naming the same tributary twice within one description is
    // refused here as well.
    int& t = target_of_[static_cast<std::size_t>(source)];
    if (t != 0) {
        // Its water would reach both subbasins.
        *out << "subbasin " << source_code << " is a tributary of subbasin "
             << static_cast<long>(zone_table[t].zonenwert) << " and of subbasin " << tg_code
             << "; a subbasin flows into one subbasin only\n";
        throw fq::kRoutingSubbasinUnknown;
    }
    t = tg;
    order_[static_cast<std::size_t>(++order_count_)] = source;
}

// Follows the targets from each subbasin until one without a target is reached. A path that
// repeats no subbasin has fewer steps than there are subbasins, so exceeding their number proves a
// cycle. With 2 subbasins flowing into each other, the third step exceeds 2 and throws.
void abflussmodellklasse::CheckTargetsEndAtAnOutlet() {
    for (int i = 1; i <= number_of_zones; ++i) {
        int steps = 0;
        for (int j = target_of_[static_cast<std::size_t>(i)]; j > 0; j = target_of_[static_cast<std::size_t>(j)])
            if (++steps > number_of_zones) {
                *out << "the routing targets of subbasin " << static_cast<long>(zone_table[i].zonenwert)
                     << " run in a cycle and never reach an outlet\n";
                throw fq::kRoutingSubbasinUnknown;
            }
    }
}

void abflussmodellklasse::CheckUpstreamFirst() {
    // Each step routes the descriptions in their order: a tributary routed
    // after the description it flows into would hand on only its own runoff,
    // and the water of its own tributaries would never reach the outlet.
    for (int i = 1; i <= number_of_zones; ++i) {
        const int t = target_of_[static_cast<std::size_t>(i)];
        const int later = element_of_[static_cast<std::size_t>(i)];
        // Nothing has to be ordered for an outlet (t is 0) or for a subbasin without a description
        // of its own. A target always has a description, since targets are entered only while one
        // is being built. If description 3 flows into description 2, then 3 < 2 is false and the
        // order is refused.
        if (t == 0 || later == 0 || later < element_of_[static_cast<std::size_t>(t)]) continue;
        *out << "routing description " << element_of_[static_cast<std::size_t>(t)] << " of [routing_model] in "
             << control_file_path << " (TG " << static_cast<long>(zone_table[t].zonenwert)
             << ") takes the outflow of subbasin " << static_cast<long>(zone_table[i].zonenwert)
             << ", which routing description " << later
             << " routes only after it; the description of a tributary stands before the one it flows into\n";
        throw fq::kRoutingSubbasinUnknown;
    }
}

void abflussmodellklasse::CheckOutputsApart() {
    // Two writers appending to one file would mix their rows under one header.
    struct output {
        std::string file, owner;
    };
    // All output files are collected first, each with a text naming its owner, so that one
    // comparison covers every kind of output and the message can name both sides.
    std::vector<output> outputs;
    if (water_code != 0 && !water_file.empty()) outputs.push_back({water_file, "the balance file of the routing's water"});
    // Codes up to 1000 write no statistics.
    if (settings.output_code > 1000) outputs.push_back({settings.qstat_file, "the routed-discharge statistics"});
    for (std::size_t d = 0; d < elements.size(); ++d) {
        const routingclass* e = elements[d].get();
        // Elements were appended in the order of their descriptions, so position d belongs to
        // description d + 1.
        const std::string where =
            " of routing description " + std::to_string(d + 1) + " (TG " + std::to_string(e->tg_code) + ")";
        // Reservoirs and abstractions are numbered from 1; element 0 of both lists is passed over.
        for (int m = 1; m <= e->n_sp; ++m) {
            const SP_class& r = e->reservoirs[static_cast<std::size_t>(m)];
            outputs.push_back({r.output_file, "reservoir " + std::to_string(r.code) + where});
        }
        for (int a = 1; a <= e->n_al; ++a) {
            // An abstraction counts only when its mode writes a file; otherwise its file name must
            // not lead to a refusal.
            const AL_class& x = e->abstractions[static_cast<std::size_t>(a)];
            if (fq::WritesAbstractionFile(x.Mode()))
                outputs.push_back({x.Entry().output_file, "abstraction " + std::to_string(x.Code()) + where});
        }
    }
    // Each pair is compared once, the later output against all earlier ones, so the message names
    // the later one first.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (fq::SameFile(outputs[i].file, outputs[j].file)) {
                *out << "[" << object_name << "] of " << control_file_path << ": the output file \""
                     << outputs[i].file << "\" of " << outputs[i].owner << " is also the output file of "
                     << outputs[j].owner << "; each output needs a file of its own\n";
                throw fq::kRoutingFileNotOpened;
            }
}

// The unit stands on the third line of its section; the two lines before it are passed over here.
void abflussmodellklasse::ReadOutputUnit() {
    FindSection("[output_interval]", true);
    fq::ReadRestOfLine(control_file, line_buffer);
    fq::ReadRestOfLine(control_file, line_buffer);
    if (fq::ScanInt(control_file, output_unit) != 1)
        ControlFileError("unit of the routed discharges (line 3 of [output_interval]) for ", object_name);
    fq::ReadRestOfLine(control_file, line_buffer);
}

// Allocates the sums for comparing routed with observed discharge, creates the statistics and
// writes their header. The sums lie in one block with a row for each shift, and each row holds
// kFitSumCount sums for every index 0..number_of_zones.
void abflussmodellklasse::CreateStatistics() {
    const std::size_t per_row = (static_cast<std::size_t>(number_of_zones) + 1) * fq::kFitSumCount;
    rsquare_values_.assign(routstatistic::kShifts * per_row, 0.0);
    rsquare_log_values_.assign(routstatistic::kShifts * per_row, 0.0);
    rsquare_sums.resize(routstatistic::kShifts);
    rsquare_log_sums.resize(routstatistic::kShifts);
    for (std::size_t j = 0; j < routstatistic::kShifts; ++j) {
        rsquare_sums[j] = rsquare_values_.data() + j * per_row;
        rsquare_log_sums[j] = rsquare_log_values_.data() + j * per_row;
    }
    int st = 0;
    routed_statistic = std::make_unique<routstatistic>(st, *out, registry_, capacity_, nullptr, 1, 1, &zone_table,
                                                       area.area_share, number_of_zones, settings.output_code, 5,
                                                       settings.qstat_file, output_list_count, output_list);
    ReadOutputUnit();
    // The status of the constructor is looked at only after the unit has been read, so an error
    // thrown while reading the unit is reported first.
    if (st != 0) throw st;
    // The unit only selects the header text here; values other than 0 and 1 are accepted and
    // labelled as unknown.
    const char* entity = output_unit == 0   ? "routed discharge [mm per subbasin] "
                         : output_unit == 1 ? "routed discharge [ m3 per sec ] "
                                            : "routed discharge (unknown measure)";
    observed_entry = routed_statistic->WriteHeader(entity, object_name, registry_, capacity_);
}

void abflussmodellklasse::OpenObserved() {
    observed = fq::OpenObservedDischarges(settings.spec_discharge_file, start_year, start_month, start_day,
                                          start_hour, *out);
    // An empty ring is taken to mean that there are no observations, and the mode falls back to
    // simulated inflows.
    if (observed.ring.empty()) {
        observed_inflow_mode = fq::kSimulatedInflows;
        return;
    }
    // A column beyond the file's last means no observations there.
    for (int& c : observed_column)
        if (c > observed.columns) c = 0;
}

// Writes out what the statistics, the elements and the balance file have buffered. The pointers
// are tested one by one because a setup that ended early may have created only some of them.
void abflussmodellklasse::FlushStatistics() {
    if (method == 0) return;
    if (routed_statistic) routed_statistic->Flush();
    for (int l = 1; l <= tracer_count && tracer_records != nullptr; ++l)
        if (tracer_records[l].statistics) tracer_records[l].statistics->Flush();
    for (auto& e : elements) e->FlushBuffers();
    if (water_out != nullptr) std::fflush(water_out);
}

// Derives the decay factors of each tracer and creates its statistics with a zone table of its
// own. If the tracer table is not taken, it returns with status 0 and sets up nothing.
void abflussmodellklasse::SetupTracers(int& status, int count, tracer_info* table, statistics_registry* registry,
                                       int capacity) {
    status = 0;
    if (method == 0) return;
    fq::CaptureStatus(status, *out, object_name, [&] {
        if (!TakeTracerTable(count, table)) return;
        // Kept as a double for the division below; a count that is not set yet is treated as 1,
        // which avoids dividing by 0.
        const double nsub = settings.n_subintervals > 0 ? settings.n_subintervals : 1;
        for (int l = 1; l <= count; ++l) {
            tracer_info& t = table[l];
            if (t.radioactive) {
                const bool decays = t.half_time > 0.0;
                // Dividing minutes by 1440 gives days. A step of 60 minutes is 0.0417 days, and
                // with 4 sub-intervals each routing step is 0.0104 days. A half time of 0 or less
                // sets both factors to 0 without calling DecayFactor.
                t.decay_per_step = decays ? fq::DecayFactor(time_step / 1440.0, t.half_time) : 0.0;
                t.decay_per_routing_step = decays ? fq::DecayFactor(time_step / nsub / 1440.0, t.half_time) : 0.0;
            }
            tracer_record& rec = tracer_records[l];
            // Each tracer gets separate zone records, so its results do not mix with those of the
            // water or of other tracers; only the code and the two area values are copied from
            // zone_table.
            rec.zones.assign(static_cast<std::size_t>(number_of_zones) + 1, zone_record{});
            for (int z = 0; z <= number_of_zones; ++z) {
                rec.zones[static_cast<std::size_t>(z)].zonenwert = zone_table[z].zonenwert;
                rec.zones[static_cast<std::size_t>(z)].rel = zone_table[z].rel;
                rec.zones[static_cast<std::size_t>(z)].RelCellSum = zone_table[z].RelCellSum;
            }
            rec.statistics_file = fq::TracerFileName(t.path, t.name, object_name, t.statext);
            int st = 0;
            zone_record* zones = rec.zones.data();
            rec.statistics = std::make_unique<zonalstatistic>(st, *out, registry, capacity, nullptr, 1, 1, &zones,
                                                              number_of_zones, t.statcode, 99, rec.statistics_file,
                                                              output_list_count, output_list);
            if (st != 0) throw st;
            rec.statistics->WriteHeader(fq::TracerStatisticsEntity(l, t.name), object_name, registry, capacity);
        }
    });
}

// Takes the runoff array and builds the work array for the routing. It throws when there is no
// runoff, and it needs the inflow count from FirstPass, so it comes after construction.
void abflussmodellklasse::SetInputDischarges(runoff_array qg) {
    if (method == 0) return;
    if (qg == nullptr) {
        *out << "No valid discharges for discharge routing!\n"
                "You have to run the model including at least precipitation interpolation and soil model\n"
                "if discharges are wished.\n";
        throw fq::kRoutingInputsMissing;
    }
    input_discharges = qg;
    const auto rows = static_cast<std::size_t>(tracer_count) + 1;
    // The inflows are given slots behind the subbasins: with 3 subbasins and 2 inflows a row has 6
    // values, indices 0 to 5.
    const auto n = static_cast<std::size_t>(number_of_zones + section_counts.zl) + 1;
    work_values_.assign(rows * n, 0.0f);
    work_rows_.resize(rows);
    for (std::size_t l = 0; l < rows; ++l) work_rows_[l] = work_values_.data() + l * n;
    work_discharges = work_rows_.data();
    // A repeated call may move the storage, so every element is given the new pointer.
    for (auto& e : elements) e->SetWorkDischarges(work_discharges);
}

void abflussmodellklasse::SetIrrigationWithdrawalTable(irrigation_withdrawal_table table) {
    if (method == 0) return;
    withdrawal = table;
    for (auto& e : elements) e->SetIrrigationWithdrawalTable(table);
}

void abflussmodellklasse::SetRiverflowTable(riverflow_record* table) {
    if (method == 0) return;
    riverflow = table;
    // The elements also get their description number, which starts at 1.
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i]->SetRiverflowTable(table, static_cast<int>(i) + 1);
}

// When routing is off, this getter and the three below return null instead of a pointer to empty
// arrays. What they return otherwise stays valid only until FreeShared.
irrigation_supply_array abflussmodellklasse::GetMaxirrig() { return method != 0 ? maxirrig : nullptr; }

irrigation_supply_array abflussmodellklasse::GetMaxirrigFromReservoirs() {
    return method != 0 ? maxirrig_from_reservoirs : nullptr;
}

routing_target* abflussmodellklasse::GetRoutingTarget() { return method != 0 ? &target : nullptr; }

abfrel* abflussmodellklasse::GetAbfrel() { return method != 0 ? &area : nullptr; }

// Swapping with an empty temporary gives the memory back at once, which clear() need not do. The
// views and row pointers are reset along with their storage so that none is left pointing at freed
// memory.
void abflussmodellklasse::FreeShared() {
    std::vector<float>().swap(area_share_);
    std::vector<float>().swap(area_factor_);
    std::vector<int>().swap(order_);
    std::vector<int>().swap(element_of_);
    std::vector<int>().swap(target_of_);
    std::vector<float>().swap(maxirrig_values_);
    std::vector<float>().swap(from_reservoir_values_);
    std::vector<float*>().swap(maxirrig_rows_);
    std::vector<float*>().swap(from_reservoir_rows_);
    std::vector<float>().swap(work_values_);
    std::vector<float*>().swap(work_rows_);
    std::vector<float>().swap(subinterval_values_);
    subinterval_discharges = {};
    std::vector<double>().swap(rsquare_values_);
    std::vector<double>().swap(rsquare_log_values_);
    rsquare_sums.clear();
    rsquare_log_sums.clear();
    area = {};
    target = {};
    maxirrig = maxirrig_from_reservoirs = nullptr;
    work_discharges = nullptr;
}

// Writes the last results, then frees everything in an order set by who points to whom. A failed
// write is remembered and does not stop the release; the first code caught is the one thrown at
// the end.
void abflussmodellklasse::Release() {
    // Only an active routing creates the storage content file, and only
    // after a wired run.
    // A storage file or a balance file that could not be written fails the
    // release once everything is freed.
    int failed = 0;
    if (method != 0 && state != 0) {
        try {
            WriteStorageContent();
        } catch (int code) {
            failed = code;
        }
        // The efficiency needs observed values, so it is written only when an observation file was
        // opened. This has to come before the statistics are destroyed and the sums freed.
        if (routed_statistic && observed.reader) {
            try {
                routed_statistic->AppendEfficiency(rsquare_sums.data(), rsquare_log_sums.data());
            } catch (int code) {
                if (failed == 0) failed = code;
            }
        }
    }
    const bool water_written = CloseWaterFile();
    // The elements hold pointers into the shared arrays and therefore go before FreeShared.
    for (auto& e : elements) e->Release();
    elements.clear();
    if (routed_statistic) {
        try {
            routed_statistic->Destroy();
        } catch (int code) {
            if (failed == 0) failed = code;
        }
        routed_statistic.reset();
    }
    observed = fq::observed_discharges{};
    ReleaseTracers();
    FreeShared();
    input_discharges = nullptr;
    withdrawal = nullptr;
    riverflow = nullptr;
    storage_file_name.reset();
    teilmodellklasse::Release();
    // Thrown only after the base class has released its part too. An error from the storage file
    // or the statistics takes precedence over one from the balance file.
    if (failed != 0) throw failed;
    if (!water_written) throw fq::kResultFileFailed;
}
