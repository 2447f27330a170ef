// The routing section of the storage content file: per element the delay
// buffers, the storages of every sub-channel, the river exchange records
// and the reservoir count, written at the end of a run and read back at
// the start of the next.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/control_file_access.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/restart_file_checks.h"
#include "framework/section_files.h"
#include "framework/storage_section.h"
#include "framework/value_checks.h"
#include "routing/abfluss.h"
#include "routing/routing_element.h"

namespace {

// Reads the numbers of one element's part; every failed read is 71 with
// the position reached.
struct storage_reader {
    std::FILE* f;
    const std::string& name;
    std::ostream& out;
    int position = 1;
    const char* section = "[routing_model]";

    long Line() { return fq::CurrentLine(f); }
    [[noreturn]] void Fail(const char* what, int at) {
        out << "error reading " << what << " in file " << name << " (position " << at << "), line " << Line()
            << "\n";
        throw fq::kRestartFileRefused;
    }
    int Int(const char* what, int at) {
        int v = 0;
        if (std::fscanf(f, "%d", &v) != 1) Fail(what, at);
        return v;
    }
    // A stored value that is no number, or not one its quantity can take,
    // would start the run from it.
    double Checked(double v, const fq::value_bounds& b, const std::string& what) {
        if (fq::InBounds(v, b)) return v;
        const std::string at = what + " (position " + std::to_string(position) + ")";
        return fq::storage_section(f, name, section, out).Checked(v, b, at);
    }
    float Float(const char* what, const fq::value_bounds& b = fq::kAnyFinite) {
        float v = 0.0f;
        if (std::fscanf(f, "%f", &v) != 1) Fail("a stored value", position);
        return static_cast<float>(Checked(v, b, what));
    }
    double Double(const std::string& what, const fq::value_bounds& b = fq::kAnyFinite) {
        double v = 0.0;
        if (std::fscanf(f, "%lf", &v) != 1) Fail("a stored value", position);
        return Checked(v, b, what);
    }
    // The values a line holds for the current set-up end where its text
    // starts; one more is a file of another set-up.
    void LineEnds(const char* what, int at) {
        if (!fq::NoMoreValuesInLine(f)) Fail(what, at);
    }
    void SkipLine() {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
        }
    }
    // The next line that holds anything, from where f stands; empty at the
    // file's end.
    std::string NextLine() {
        int c;
        while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
        }
        std::string s;
        for (; c != EOF && c != '\n'; c = std::fgetc(f)) s += static_cast<char>(c);
        return s;
    }
};

// The storages of one sub-channel as a line pair holds them.
struct stored_subchannel {
    std::vector<float> qout;
    float qvzuq = 0.0f;
};

// The numbers in front of a line's text, as "%f" reads them.
std::vector<float> LeadingNumbers(const std::string& line) {
    std::vector<float> v;
    const char* p = line.c_str();
    for (char* end = nullptr;; p = end) {
        const float x = std::strtof(p, &end);
        if (end == p) break;
        v.push_back(x);
    }
    return v;
}

// Every sub-channel line pair from where f stands, up to the first line of
// something else, which stays unread.
std::vector<stored_subchannel> StoredSubchannels(storage_reader& r, int nsub) {
    std::vector<stored_subchannel> pairs;
    for (;;) {
        const long at = std::ftell(r.f);
        const std::string outflows = r.NextLine();
        if (outflows.find(".Qaus[") == std::string::npos) {
            std::fseek(r.f, at, SEEK_SET);
            return pairs;
        }
        r.position += 2;
        stored_subchannel s;
        s.qout = LeadingNumbers(outflows);
        if (static_cast<int>(s.qout.size()) != nsub) r.Fail("sub-channel outflows", r.position - 1);
        const std::string inflow = r.NextLine();
        const std::vector<float> q = LeadingNumbers(inflow);
        if (inflow.find(".qvzuq[") == std::string::npos || q.size() != 1) r.Fail("sub-channel inflow", r.position);
        s.qvzuq = q[0];
        for (float x : s.qout) r.Checked(x, fq::kAnyFinite, "sub-channel outflow");
        r.Checked(s.qvzuq, fq::kAnyFinite, "sub-channel inflow");
        pairs.push_back(std::move(s));
    }
}

bool Holds(const fq::wq_table& w, const std::vector<stored_subchannel>& pairs, int nsub) {
    if (static_cast<int>(pairs.size()) != w.n_subchannels) return false;
    for (int P = 1; P <= w.n_subchannels; ++P) {
        const stored_subchannel& s = pairs[static_cast<std::size_t>(P - 1)];
        if (s.qvzuq != w.qvzuq[static_cast<std::size_t>(P)]) return false;
        for (int i = 1; i <= nsub; ++i)
            if (s.qout[static_cast<std::size_t>(i - 1)] != w.Qout(P, i)) return false;
    }
    return true;
}

void Take(fq::wq_table& w, const std::vector<stored_subchannel>& pairs, int nsub) {
    for (int P = 1; P <= w.n_subchannels; ++P) {
        const stored_subchannel& s = pairs[static_cast<std::size_t>(P - 1)];
        for (int i = 1; i <= nsub; ++i) w.Qout(P, i) = s.qout[static_cast<std::size_t>(i - 1)];
        w.qvzuq[static_cast<std::size_t>(P)] = s.qvzuq;
    }
}

void WriteBuffer(std::FILE* f, const std::vector<float>& row) {
    for (std::size_t p = 1; p < row.size(); ++p) {
        std::fprintf(f, "%.9g ", static_cast<double>(row[p]));
        if (p % 10 == 0) std::fputc('\n', f);
    }
}

// Water in mm per step over a subbasin. What the rivers lose to the soil
// and what irrigation draws from them is taken out of the flows without a
// floor, so a channel's water may fall below 0 (the rivers' reinfiltration
// leaves such a state); gathered from a whole basin onto its smallest
// subbasin, neither way reaches 10^10 mm (10^7 m).
constexpr fq::value_bounds kWater = fq::Between(-1e10, 1e10);
// What a reservoir offers: its volume, never below 0, in mm.
constexpr fq::value_bounds kOffer = fq::Between(0.0, 1e10);

constexpr const char* kChannelEnds = "[routing_channel_ends]";
constexpr const char* kIrrigationSupply = "[routing_irrigation_supply]";

}  // namespace

void routingclass::WriteStorageContent(std::FILE* f) {
    std::fprintf(f, "%d (routing subbasin with tributaries", tg_code);
    for (int k = 1; k <= n_ol; ++k) std::fprintf(f, " %d", channels[static_cast<std::size_t>(k)].source);
    std::fputc('\n', f);
    const int nsub = n_subintervals;
    auto write_storages = [&](int k, int label) {
        fq::wq_table& w = channels[static_cast<std::size_t>(k)].table;
        for (int P = 1; P <= w.n_subchannels; ++P) {
            for (int i = 1; i <= nsub; ++i) std::fprintf(f, "%.9g ", static_cast<double>(w.Qout(P, i)));
            std::fprintf(f, " (wqtab[local tributary %d].Qaus[subchannel %d][1..%d])\n", label, P, nsub);
            std::fprintf(f, "%.9g (wqtab[local tributary %d].qvzuq[subchannel %d])\n",
                         static_cast<double>(w.qvzuq[static_cast<std::size_t>(P)]), label, P);
        }
    };
    for (int k = 1; k <= n_ol + n_sumtrib; ++k) {
        const routing_channel& c = channels[static_cast<std::size_t>(k)];
        for (std::size_t j = 0; j < c.source_indices.size(); ++j) {
            const int i = c.source_indices[j];
            for (int l = 0; l <= tracer_count; ++l) {
                std::fprintf(f, "%d %d (tracer/flow index and tributary subbasin)\n", l, i);
                WriteBuffer(f, c.buffers[j][static_cast<std::size_t>(l)]);
                std::fputc('\n', f);
            }
            write_storages(k, k);
            if (riverflow == nullptr) continue;
            const riverflow_record& r = riverflow[i];
            for (int l = 0; l <= tracer_count; ++l) std::fprintf(f, "%.17g ", r.flow_mm[l]);
            std::fprintf(f, "(riverflow_table[%d].flow_mm[%d])\n", i, tracer_count + 1);
            std::fprintf(f, "%.17g %.17g (riverflow_table[%d].flowm3s/speed\n", r.flowm3s, r.speed, i);
        }
    }
    for (int n = 1; n <= n_zl; ++n) {
        const int k = n_ol + n_sumtrib + n;
        const routing_channel& c = channels[static_cast<std::size_t>(k)];
        for (int l = 0; l <= tracer_count; ++l) {
            std::fprintf(f, "%d %d (tracer/flow index and external inflow)\n", l, SourceIndex(k));
            WriteBuffer(f, c.buffers[0][static_cast<std::size_t>(l)]);
        }
        std::fputc('\n', f);
        // The inflow channel's own storages.
        write_storages(k, n);
    }
    std::fprintf(f, "%d (number of reservoirs)\n", n_sp);
    for (int m = 1; m <= n_sp; ++m) {
        for (double c : reservoirs[static_cast<std::size_t>(m)].content) std::fprintf(f, "%.17g ", c);
        std::fprintf(f, " (reservoir %d)\n", m);
    }
    std::fputs("\n\n", f);
}

// An inflow's storages in a section without [routing_channel_ends]. This
// program's earlier files hold those of the inflow's own channel k; the
// older form those of the element's n-th channel in channel order, which
// for an OL or SUMTRIB channel repeat what its own lines held, and none of
// the inflow channels' own. The count of sub-channels, and the values
// where both counts fit, tell the two apart; what fits neither, or both
// alike, is refused rather than read into the wrong channel.
void routingclass::ReadOlderInflowStorages(std::FILE* f, const std::string& name, int& position, int n) {
    storage_reader r{f, name, *out, position};
    const int k = n_ol + n_sumtrib + n;
    const int nsub = n_subintervals;
    const long line = r.Line() + 1;
    const std::vector<stored_subchannel> pairs = StoredSubchannels(r, nsub);
    fq::wq_table& own = channels[static_cast<std::size_t>(k)].table;
    fq::wq_table& nth = channels[static_cast<std::size_t>(n)].table;
    const int count = static_cast<int>(pairs.size());
    const bool nth_read = n <= n_ol + n_sumtrib;
    const bool fits_own = count == own.n_subchannels;
    const bool fits_nth = n != k && count == nth.n_subchannels && (!nth_read || Holds(nth, pairs, nsub));
    if (n == k || (fits_own && !fits_nth)) {
        if (fits_own) {
            Take(own, pairs, nsub);
            position = r.position;
            return;
        }
    } else if (fits_nth && (nth_read || !fits_own)) {
        // Another inflow's channel is kept nowhere else in this form.
        if (!nth_read) Take(nth, pairs, nsub);
        r.out << "note: " << r.name << " holds the older form of the routing section, which keeps no storages of "
              << "an inflow's channel: inflow " << n << " of subbasin " << tg_code
              << " keeps those of the initialisation runs\n";
        position = r.position;
        return;
    }
    r.out << "error reading the storages of inflow " << n << " of subbasin " << tg_code << " in file " << r.name
          << ", line " << line << ": a routing section without " << kChannelEnds << " gives it " << count
          << " sub-channels, ";
    if (fits_own && fits_nth)
        r.out << "as many as its own channel (this program's earlier files) and the element's channel " << n
              << " (the older form) have, so that the form cannot be told";
    else
        r.out << "neither the " << own.n_subchannels << " of its own channel (this program's earlier files) nor the "
              << (n == k ? own.n_subchannels : nth.n_subchannels) << " of the element's channel " << n
              << " with the same values (the older form)";
    r.out << "; restart from a file this version wrote, or start with readgrid 0\n";
    throw fq::kRestartFileRefused;
}

void routingclass::ReadStorageContent(std::FILE* f, const std::string& name, bool older_form) {
    storage_reader r{f, name, *out};
    if (r.Int("subbasin code", 1) != tg_code) r.Fail("subbasin code", 1);
    r.SkipLine();
    auto read_rows = [&](fq::delay_buffer& b, int index, bool channel_rows) {
        for (int l = 0; l <= tracer_count; ++l) {
            ++r.position;
            if (r.Int("tracer code", r.position) != l) r.Fail("tracer code", r.position);
            if (r.Int("tributary index", r.position) != index) r.Fail("tributary index", r.position);
            r.SkipLine();
            std::vector<float>& row = b[static_cast<std::size_t>(l)];
            // Water waiting; a substance's concentration mixed from water
            // of both signs may be any number.
            for (std::size_t p = 1; p < row.size(); ++p)
                row[p] = r.Float("delay buffer value", l == 0 ? kWater : fq::kAnyFinite);
            // An inflow's rows run on into the next row's header.
            if (channel_rows) r.LineEnds("delay buffer values (more than the set-up's positions)", r.position);
        }
    };
    auto read_storages = [&](int k) {
        fq::wq_table& w = channels[static_cast<std::size_t>(k)].table;
        for (int P = 1; P <= w.n_subchannels; ++P) {
            r.position += 2;
            for (int i = 1; i <= n_subintervals; ++i) w.Qout(P, i) = r.Float("sub-channel outflow", kWater);
            r.LineEnds("sub-channel outflows (more than the set-up's sub-intervals)", r.position - 1);
            r.SkipLine();
            // The flood share of a discharge class: over the banks of all.
            w.qvzuq[static_cast<std::size_t>(P)] = r.Float("sub-channel flood share", fq::kFraction);
            r.LineEnds("sub-channel inflow (more than one value)", r.position);
            r.SkipLine();
        }
    };
    for (int k = 1; k <= n_ol + n_sumtrib; ++k) {
        routing_channel& c = channels[static_cast<std::size_t>(k)];
        for (std::size_t j = 0; j < c.source_indices.size(); ++j) {
            read_rows(c.buffers[j], c.source_indices[j], true);
            read_storages(k);
            if (riverflow == nullptr) continue;
            riverflow_record& rec = riverflow[c.source_indices[j]];
            r.position += 2;
            for (int l = 0; l <= tracer_count; ++l) rec.flow_mm[l] = r.Double("river flow");
            r.LineEnds("river flows (more than the set-up's tracers)", r.position - 1);
            r.SkipLine();
            rec.flowm3s = r.Double("river flow in m3/s");
            rec.speed = r.Double("flow speed");
            r.LineEnds("river flow and speed (more than two values)", r.position);
            r.SkipLine();
        }
    }
    for (int n = 1; n <= n_zl; ++n) {
        const int k = n_ol + n_sumtrib + n;
        read_rows(channels[static_cast<std::size_t>(k)].buffers[0], SourceIndex(k), false);
        if (older_form) {
            ReadOlderInflowStorages(f, name, r.position, n);
        } else {
            read_storages(k);
        }
    }
    if (r.Int("reservoir code", r.position + 1) != n_sp) r.Fail("reservoir code", r.position + 1);
    r.SkipLine();
    for (int m = 1; m <= n_sp; ++m) {
        std::vector<double>& content = reservoirs[static_cast<std::size_t>(m)].content;
        const std::string which = "reservoir " + std::to_string(m);
        // A volume cannot be negative, nor hold more than any lake on
        // earth (10^14 m3); the tracer rows hold concentrations.
        for (std::size_t t = 0; t < content.size(); ++t)
            content[t] = t == 0 ? r.Double(which + " volume", fq::Between(0.0, 1e14))
                                : r.Double(which + " tracer " + std::to_string(t));
        r.LineEnds("reservoir state (more values than the set-up's tracers)", r.position + 1);
        r.SkipLine();
    }
    // A long run offers the volume to the next step's irrigation after
    // each step: the first restarted step must see it too.
    if (n_sp > 0) OfferReservoirToIrrigation(reservoirs[static_cast<std::size_t>(n_sp)].tg_index);
}

// Where the waiting water of every sub-channel ends in its delay buffer.
// The positions follow the routing section in a section of their own, so
// that a reader of the routing section alone never meets them.
void routingclass::WriteChannelEnds(std::FILE* f) {
    std::fprintf(f, "%d %d (routing subbasin and its number of channels)\n", tg_code, ChannelCount());
    for (int k = 1; k <= ChannelCount(); ++k) {
        const fq::wq_table& w = channels[static_cast<std::size_t>(k)].table;
        std::fprintf(f, "%d %d", k, w.n_subchannels);
        for (int P = 1; P <= w.n_subchannels; ++P)
            std::fprintf(f, " %d", w.last_position[static_cast<std::size_t>(P)]);
        std::fprintf(f, " (channel %d: sub-channels and the last waiting position of each)\n", k);
    }
}

void routingclass::ReadChannelEnds(std::FILE* f, const std::string& name) {
    storage_reader r{f, name, *out};
    if (r.Int("subbasin code of the channel ends", 1) != tg_code) r.Fail("subbasin code of the channel ends", 1);
    if (r.Int("number of channels", 1) != ChannelCount()) r.Fail("number of channels", 1);
    r.SkipLine();
    for (int k = 1; k <= ChannelCount(); ++k) {
        routing_channel& c = channels[static_cast<std::size_t>(k)];
        fq::wq_table& w = c.table;
        // Positions count the header line as 1.
        const int at = k + 1;
        if (r.Int("channel number", at) != k) r.Fail("channel number", at);
        if (r.Int("number of sub-channels", at) != w.n_subchannels) r.Fail("number of sub-channels", at);
        // A position outside the buffer would be read and written as water.
        const int size = c.buffers.empty() || c.buffers[0].empty() ? 0 : static_cast<int>(c.buffers[0][0].size());
        for (int P = 1; P <= w.n_subchannels; ++P) {
            const int p = r.Int("last waiting position", at);
            if (p < 0 || p >= size) r.Fail("last waiting position", at);
            w.last_position[static_cast<std::size_t>(P)] = p;
        }
        r.LineEnds("last waiting positions (more than the set-up's sub-channels)", at);
        r.SkipLine();
    }
}

void abflussmodellklasse::ReadStorageContent(const std::optional<std::string>& file_name, int readgrid_parameter) {
    storage_file_name = file_name;
    // Off, the routing has no section to read.
    if (method == 0) return;
    if (!file_name || readgrid_parameter == 0 || readgrid_parameter == 2 || readgrid_parameter == 4) return;
    std::FILE* f = std::fopen(file_name->c_str(), "r");
    if (f == nullptr) {
        *out << "error opening storage content file " << *file_name << "\n";
        throw fq::kResultFileFailed;
    }
    // A section line without a line end is the file's end: nothing follows.
    if (!fq::SeekSection(f, "[routing_model]")) {
        *out << "error locking for the section " << "routing_model" << " in " << *file_name << "\n";
        fq::TellWhenCut(f, *file_name, *out);
        std::fclose(f);
        throw fq::kRestartFileRefused;
    }
    try {
        fq::CheckRestartFileWhole(f, *file_name, *out, fq::kRestartFileRefused);
        const long section = std::ftell(f);
        const bool older_form = !fq::SeekSection(f, kChannelEnds);
        std::clearerr(f);
        std::fseek(f, section, SEEK_SET);
        for (auto& e : elements) e->ReadStorageContent(f, *file_name, older_form);
        fq::CheckSectionEnd(f, *file_name, "[routing_model]", *out, fq::kRestartFileRefused);
        // A file of an earlier version has no channel ends: the channels
        // keep those of the initialisation runs.
        if (fq::SeekSection(f, kChannelEnds)) {
            for (auto& e : elements) e->ReadChannelEnds(f, *file_name);
            fq::CheckSectionEnd(f, *file_name, kChannelEnds, *out, fq::kRestartFileRefused);
        } else if (!elements.empty()) {
            *out << "note: no section " << kChannelEnds << " in " << *file_name
                 << "; the channels keep the lags of the initialisation runs\n";
        }
        ReadIrrigationSupply(f, *file_name);
    } catch (int) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
}

void abflussmodellklasse::WriteStorageContent() {
    const std::string name = storage_file_name.value_or("storage.ftz");
    fq::IgnoreCtrlC();
    // The file is started anew; the soil model and the surface routing add
    // their sections, and the old file is replaced only once all are in.
    std::FILE* f = fq::BeginSection(name, true);
    if (f == nullptr) {
        ArmCtrlCHandler();
        if (storage_file_name)
            *out << "couldn\xB4t open file \"" << name
                 << "\" \n(model version doesn\xB4t support this feature or write access error)\n";
        else
            *out << "couldn\xB4t open file \"" << name
                 << "\" \n(no filename was given or model version \ndoesn\xB4t support this feature or the current "
                    "user has no write access)\n";
        return;
    }
    std::fputs("[routing_model]\n", f);
    for (auto& e : elements) e->WriteStorageContent(f);
    std::fputc('\n', f);
    std::fprintf(f, "%s\n", kChannelEnds);
    for (auto& e : elements) e->WriteChannelEnds(f);
    std::fputc('\n', f);
    WriteIrrigationSupply(f);
    std::fputs("\n\n", f);
    ArmCtrlCHandler();
    // A full disk would leave the old restart file, which the run must not
    // report as written.
    if (!fq::EndSection(name)) {
        *out << "error writing file " << name << " (check user rights or disk space)\n";
        throw fq::kResultFileFailed;
    }
}

// What the routing's last step left for the next step's irrigation: per
// subbasin the water of its river and its concentrations, and what it may
// draw from a reservoir. Irrigation runs before the routing in a step, so
// a restart without these would irrigate its first step from nothing.
void abflussmodellklasse::WriteIrrigationSupply(std::FILE* f) {
    const int n = number_of_zones;
    std::fprintf(f, "%s\n%d %d (subbasins and rows)\n", kIrrigationSupply, n, routing_tracer_count);
    for (auto [rows, text] : {std::pair{maxirrig, "maxirrig"}, std::pair{maxirrig_from_reservoirs, "maxirrig_from_reservoirs"}})
        for (int l = 0; l <= routing_tracer_count; ++l) {
            for (int i = 1; i <= n; ++i) std::fprintf(f, "%.9g ", static_cast<double>(rows[l][i]));
            std::fprintf(f, "(%s[%d])\n", text, l);
        }
}

void abflussmodellklasse::ReadIrrigationSupply(std::FILE* f, const std::string& name) {
    // A file of an earlier version has none: the reservoirs' volumes offer
    // what they hold, the rivers nothing in the first step.
    if (!fq::SeekSection(f, kIrrigationSupply)) {
        if (elements.empty()) return;
        *out << "note: no section " << kIrrigationSupply << " in " << name
             << "; the first step irrigates from the reservoirs only\n";
        return;
    }
    storage_reader r{f, name, *out};
    r.section = kIrrigationSupply;
    const int n = number_of_zones;
    if (r.Int("number of subbasins of the irrigation supply", 1) != n)
        r.Fail("number of subbasins of the irrigation supply", 1);
    if (r.Int("rows of the irrigation supply", 1) != routing_tracer_count) r.Fail("rows of the irrigation supply", 1);
    r.SkipLine();
    for (float** rows : {maxirrig, maxirrig_from_reservoirs})
        for (int l = 0; l <= routing_tracer_count; ++l) {
            ++r.position;
            // Per subbasin the river's water in mm, the reservoir's offer in
            // mm (never below 0), and their concentrations.
            const fq::value_bounds b = l > 0 ? fq::kAnyFinite : rows == maxirrig ? kWater : kOffer;
            for (int i = 1; i <= n; ++i)
                rows[l][i] = r.Float(l == 0 ? "irrigation supply of water" : "irrigation supply of a substance", b);
            r.LineEnds("irrigation supply (more values than the set-up's subbasins)", r.position);
            r.SkipLine();
        }
    // A file of another set-up holds more than this one asks for.
    fq::CheckSectionEnd(f, name, kIrrigationSupply, *out, fq::kRestartFileRefused);
}
