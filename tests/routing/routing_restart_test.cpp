// The routing section of the storage content file: written at the end of a
// run, read back at the start of the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/thrown_code.h"
#include "two_subbasins_fixture.h"

namespace {

struct Restart : fqtest::two_subbasins {
    // OL 1 and a constant inflow with a channel of its own geometry, so
    // that its sub-channels differ from those of OL 1.
    static constexpr const char* kOlChannel =
        "kh = 2, kv = 6, Bm = 20, Bv = 50, Tm = 3, Mm = 35, Mv = 15, I = 0.0004, L = 20000, AE = 40";
    std::string inflow_channel =
        "kh = 1, kv = 3, Bm = 5, Bv = 20, Tm = 1, Mm = 30, Mv = 15, I = 0.001, L = 5000, AE = 10";
    std::string Descriptions() {
        return std::string("TG 2 (AE = 100, AE2 = 1.0)\n OL 1 (") + kOlChannel + ")\n ZL 1 (mode = constant 2.5, " +
               inflow_channel + ")\n";
    }
    void SetUp() override {
        two_subbasins::SetUp();
        line3 = "100 10000 20 2";
    }
    // Steps first..last of a run whose runoff changes every step; returns
    // the routed discharges of every step.
    std::vector<double> Run(abflussmodellklasse& r, int first, int last) {
        std::vector<double> out;
        for (int k = first; k <= last; ++k) {
            water[1] = static_cast<float>(2.0 + 1.5 * std::sin(0.7 * k));
            water[2] = static_cast<float>(0.5 + 0.4 * std::cos(0.3 * k));
            concentration[1] = static_cast<float>(3.0 + k);
            r.Step(static_cast<long>(k % 24), 1 + k / 24, 1, 2000);
            out.push_back(r.work_discharges[0][2]);
            out.push_back(r.work_discharges[1][2]);
        }
        return out;
    }
    // A run that starts from the same runoff as every other.
    abflussmodellklasse& Fresh(tracer_info* tracers) {
        water = {0.0f, 2.0f, 0.5f};
        concentration = {0.0f, 3.0f, 1.0f};
        return Ready(0, 1, tracers, Descriptions());
    }
    std::string StorageText() {
        std::ifstream f(dir / "storage.ftz", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The code thrown by reading text as the storage content file.
    int ReadBack(const std::string& text) {
        dir.Write("restart.ftz", text);
        tracer_info tracers[2];
        abflussmodellklasse& r = Fresh(tracers);
        os.str("");
        const int code = fqtest::ThrownCode([&] { r.ReadStorageContent(Path("restart.ftz"), 1); }).value_or(0);
        r.Release();
        routing.reset();
        return code;
    }
};

// Every value the routing section carries, in the order written: the
// delay buffers and storages of every sub-channel, the reservoirs and what
// irrigation may take next.
std::vector<double> CarriedValues(abflussmodellklasse& r) {
    std::vector<double> v;
    for (auto& e : r.elements) {
        for (std::size_t k = 1; k < e->channels.size(); ++k) {
            const routing_channel& c = e->channels[k];
            for (const auto& buffer : c.buffers)
                for (const auto& row : buffer) v.insert(v.end(), row.begin() + 1, row.end());
            fq::wq_table& w = e->channels[k].table;
            for (int P = 1; P <= w.n_subchannels; ++P) {
                for (int i = 1; i <= e->n_subintervals; ++i) v.push_back(w.Qout(P, i));
                v.push_back(w.qvzuq[static_cast<std::size_t>(P)]);
                v.push_back(w.last_position[static_cast<std::size_t>(P)]);
            }
        }
        for (std::size_t m = 1; m < e->reservoirs.size(); ++m)
            v.insert(v.end(), e->reservoirs[m].content.begin(), e->reservoirs[m].content.end());
    }
    for (float** rows : {r.GetMaxirrig(), r.GetMaxirrigFromReservoirs()})
        for (int l = 0; l <= r.routing_tracer_count; ++l)
            for (int i = 1; i <= r.number_of_zones; ++i) v.push_back(rows[l][i]);
    return v;
}

// Equal to the bit: a value written with fewer digits comes back close.
void ExpectSameBits(const std::vector<double>& read, const std::vector<double>& kept) {
    ASSERT_EQ(read.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k)
        ASSERT_EQ(std::memcmp(&read[k], &kept[k], sizeof(double)), 0) << k << ": " << read[k] << " " << kept[k];
}

TEST_F(Restart, ContinuingFromTheFileEqualsTheContinuousRun) {
    tracer_info tracers[2];
    riverflow_record table[3];
    std::vector<double> continuous;
    {
        abflussmodellklasse& r = Fresh(tracers);
        r.SetRiverflowTable(table);
        continuous = Run(r, 1, 20);
        r.Release();
        routing.reset();
    }
    riverflow_record kept[3];
    std::vector<double> carried;
    {
        abflussmodellklasse& r = Fresh(tracers);
        r.SetRiverflowTable(table);
        Run(r, 1, 10);
        std::copy(table, table + 3, kept);
        // Values no printed digit shows the same way.
        r.GetMaxirrig()[0][1] = 1.0f / 3.0f;
        r.GetMaxirrigFromReservoirs()[1][2] = 0.1f + 1e-7f;
        carried = CarriedValues(r);
        r.SetState(1);
        r.Release();
        routing.reset();
    }
    const std::string text = StorageText();
    ASSERT_EQ(text.rfind("[routing_model]\n2 (routing subbasin with tributaries 1\n0 1 (tracer/flow", 0), 0u) << text;

    riverflow_record fresh[3];
    abflussmodellklasse& r = Fresh(tracers);
    r.SetRiverflowTable(fresh);
    r.ReadStorageContent(Path("storage.ftz"), 1);
    ExpectSameBits(CarriedValues(r), carried);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(fresh[i].flow_mm[0], kept[i].flow_mm[0]);
        EXPECT_EQ(fresh[i].flow_mm[1], kept[i].flow_mm[1]);
        EXPECT_EQ(fresh[i].flowm3s, kept[i].flowm3s);
        EXPECT_EQ(fresh[i].speed, kept[i].speed);
    }
    r.GetMaxirrig()[0][1] = 0.0f;
    r.GetMaxirrigFromReservoirs()[1][2] = 0.0f;
    const std::vector<double> resumed = Run(r, 11, 20);
    for (std::size_t k = 0; k < resumed.size(); ++k) EXPECT_EQ(resumed[k], continuous[20 + k]) << k;
}

TEST_F(Restart, TheInflowKeepsTheStoragesOfItsOwnChannel) {
    tracer_info tracers[2];
    abflussmodellklasse& r = Fresh(tracers);
    Run(r, 1, 3);
    const int inflow_subchannels = r.elements[0]->channels[2].table.n_subchannels;
    ASSERT_NE(inflow_subchannels, r.elements[0]->channels[1].table.n_subchannels);
    r.SetState(1);
    r.Release();
    routing.reset();
    const std::string text = StorageText();
    const std::size_t at = text.find("(tracer/flow index and external inflow)");
    ASSERT_NE(at, std::string::npos);
    int lines = 0;
    std::istringstream in(text.substr(at));
    std::string line;
    while (std::getline(in, line))
        if (line.find("(wqtab[local tributary 1].Qaus[subchannel") != std::string::npos) ++lines;
    EXPECT_EQ(lines, inflow_subchannels);

    // Changed inflow storages come back into the inflow's channel.
    std::string changed = text;
    const std::string mark = "(wqtab[local tributary 1].qvzuq[subchannel 1])";
    const std::size_t q = changed.rfind(mark);
    const std::size_t start = changed.rfind('\n', q) + 1;
    changed.replace(start, q - start, "0.375 ");
    dir.Write("restart.ftz", changed);
    abflussmodellklasse& back = Fresh(tracers);
    back.ReadStorageContent(Path("restart.ftz"), 1);
    EXPECT_FLOAT_EQ(back.elements[0]->channels[2].table.qvzuq[1], 0.375f);
}

// The storages of channel k, every sub-channel's outflows and inflow.
std::vector<float> Storages(abflussmodellklasse& r, int k) {
    const fq::wq_table& w = r.elements[0]->channels[static_cast<std::size_t>(k)].table;
    std::vector<float> v;
    for (int P = 1; P <= w.n_subchannels; ++P) {
        for (int i = 1; i <= r.elements[0]->n_subintervals; ++i) v.push_back(w.Qout(P, i));
        v.push_back(w.qvzuq[static_cast<std::size_t>(P)]);
    }
    return v;
}

// The older form of the section has no [routing_channel_ends] and gives an
// inflow the storages of the element's channel of the inflow's number (OL
// 1's here) in place of its own channel's, which it keeps nowhere; this
// program's earlier files had the inflow's own, without the channel ends.
// Each is read without giving the inflow another channel's storages, the
// two channels with as many sub-channels or not; lines that fit neither
// are refused with 71, saying what was found and what to do.
TEST_F(Restart, AnOlderFormNeverGivesTheInflowAnotherChannelsStorages) {
    for (bool same_channels : {false, true}) {
        SCOPED_TRACE(same_channels ? "as many sub-channels" : "other sub-channel counts");
        if (same_channels) inflow_channel = kOlChannel;
        tracer_info tracers[2];
        std::vector<float> ol, inflow, inflow_start;
        {
            abflussmodellklasse& r = Fresh(tracers);
            inflow_start = Storages(r, 2);
            Run(r, 1, 5);
            // The constant inflow's storages stay as they start: marked.
            fq::wq_table& w = r.elements[0]->channels[2].table;
            for (int P = 1; P <= w.n_subchannels; ++P) {
                for (int i = 1; i <= r.elements[0]->n_subintervals; ++i) w.Qout(P, i) = 0.125f * P + 0.5f * i;
                w.qvzuq[static_cast<std::size_t>(P)] = 0.25f;
            }
            ol = Storages(r, 1);
            inflow = Storages(r, 2);
            ASSERT_EQ(ol.size() == inflow.size(), same_channels);
            ASSERT_NE(inflow, inflow_start);
            r.SetState(1);
            r.Release();
            routing.reset();
        }
        const std::string text = StorageText();
        const std::string earlier = text.substr(0, text.find("[routing_channel_ends]"));
        // The runs of storage lines: OL 1's, then the inflow's.
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        for (std::size_t at = 0, end; at < earlier.size(); at = end + 1) {
            end = earlier.find('\n', at);
            if (earlier.compare(at, end - at, "") == 0) continue;
            const bool storage = earlier.substr(at, end - at).find("(wqtab[local tributary 1].") != std::string::npos;
            if (storage && !runs.empty() && runs.back().second == at) runs.back().second = end + 1;
            else if (storage) runs.emplace_back(at, end + 1);
        }
        ASSERT_EQ(runs.size(), 2u);
        const std::string ol_lines = earlier.substr(runs[0].first, runs[0].second - runs[0].first);
        std::string older = earlier;
        older.replace(runs[1].first, runs[1].second - runs[1].first, ol_lines);
        const struct {
            const char* form;
            const std::string& text;
            const std::vector<float>& inflow;
        } forms[] = {{"earlier", earlier, inflow}, {"older", older, inflow_start}};
        for (const auto& f : forms) {
            SCOPED_TRACE(f.form);
            dir.Write("restart.ftz", f.text);
            os.str("");
            abflussmodellklasse& back = Fresh(tracers);
            back.ReadStorageContent(Path("restart.ftz"), 1);
            EXPECT_EQ(Storages(back, 1), ol);
            EXPECT_EQ(Storages(back, 2), f.inflow);
            EXPECT_EQ(os.str().find("holds the older form") != std::string::npos, &f.inflow == &inflow_start)
                << os.str();
            back.Release();
            routing.reset();
        }
        // One sub-channel short of both.
        std::string short_one = older;
        const std::size_t second = short_one.find(".qvzuq[", runs[1].first);
        short_one.erase(runs[1].first, short_one.find('\n', second) + 1 - runs[1].first);
        EXPECT_EQ(ReadBack(short_one), 71);
        EXPECT_NE(os.str().find("error reading the storages of inflow 1 of subbasin 2 in file " + Path("restart.ftz")),
                  std::string::npos)
            << os.str();
        EXPECT_NE(os.str().find("restart from a file this version wrote, or start with readgrid 0"), std::string::npos);
    }
}

TEST_F(Restart, EveryShortOrMalformedFileIs71) {
    tracer_info tracers[2];
    {
        abflussmodellklasse& r = Fresh(tracers);
        Run(r, 1, 2);
        r.SetState(1);
        r.Release();
        routing.reset();
    }
    const std::string text = StorageText();
    ASSERT_EQ(ReadBack(text), 0);
    // Cut anywhere before the last number.
    const std::size_t last = text.rfind("0 (number of reservoirs)");
    for (std::size_t cut = 0; cut < last; cut += 37) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(ReadBack(text.substr(0, cut)), 71);
    }
    struct Case {
        std::string from, to, message;
    };
    const Case cases[] = {
        {"2 (routing", "3 (routing", "error reading subbasin code in file " + Path("restart.ftz") + " (position 1)"},
        {"1 1 (tracer/flow index and tributary", "1 2 (tracer/flow index and tributary",
         "error reading tributary index in file " + Path("restart.ftz") + " (position 3)"},
        {"0 1 (tracer/flow index and tributary", "x 1 (tracer/flow index and tributary",
         "error reading tracer code in file " + Path("restart.ftz") + " (position 2)"},
        {"0 (number of reservoirs)", "1 (number of reservoirs)", "error reading reservoir code in file "},
        {"[routing_model]\n", "[routing_model]", "error locking for the section routing_model in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string bad = text;
        if (c.to == "[routing_model]") {
            bad = "[routing_model]";
        } else {
            const std::size_t at = bad.find(c.from);
            ASSERT_NE(at, std::string::npos);
            bad.replace(at, c.from.size(), c.to);
        }
        EXPECT_EQ(ReadBack(bad), 71);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
    }
    // A buffer value that is no number.
    std::string bad = text;
    const std::size_t row = bad.find("(tracer/flow index and tributary subbasin)\n") + 43;
    bad.replace(row, 1, "#");
    EXPECT_EQ(ReadBack(bad), 71);
    EXPECT_NE(os.str().find("(position 2)"), std::string::npos) << os.str();
}

// Where each sub-channel's waiting water ends is kept beside the routing
// section: dropped, a restart counts stale buffer values as water.
TEST_F(Restart, TheChannelEndsComeBackAndAnOlderFileWithoutThemIsRead) {
    tracer_info tracers[2];
    std::vector<int> kept;
    {
        abflussmodellklasse& r = Fresh(tracers);
        Run(r, 1, 7);
        for (int k = 1; k <= 2; ++k) {
            const fq::wq_table& w = r.elements[0]->channels[static_cast<std::size_t>(k)].table;
            kept.insert(kept.end(), w.last_position.begin() + 1, w.last_position.end());
        }
        r.SetState(1);
        r.Release();
        routing.reset();
    }
    const std::string text = StorageText();
    const std::size_t section = text.find("[routing_channel_ends]\n");
    ASSERT_NE(section, std::string::npos);
    {
        dir.Write("restart.ftz", text);
        abflussmodellklasse& r = Fresh(tracers);
        for (auto& c : r.elements[0]->channels)
            std::fill(c.table.last_position.begin(), c.table.last_position.end(), 1);
        r.ReadStorageContent(Path("restart.ftz"), 1);
        std::vector<int> read;
        for (int k = 1; k <= 2; ++k) {
            const fq::wq_table& w = r.elements[0]->channels[static_cast<std::size_t>(k)].table;
            read.insert(read.end(), w.last_position.begin() + 1, w.last_position.end());
        }
        EXPECT_EQ(read, kept);
        r.Release();
        routing.reset();
    }
    os.str("");
    EXPECT_EQ(ReadBack(text.substr(0, section)), 0);
    EXPECT_NE(os.str().find("no section [routing_channel_ends]"), std::string::npos) << os.str();
    // A position past the buffer would be read and written as water.
    std::string bad = text;
    const std::size_t line = bad.find("\n1 ", section) + 1;
    const std::size_t end = bad.find(" (channel 1:", line);
    std::string fields = bad.substr(line, end - line);
    fields = fields.substr(0, fields.rfind(' ')) + " 99999";
    bad.replace(line, end - line, fields);
    EXPECT_EQ(ReadBack(bad), 71);
    EXPECT_NE(os.str().find("error reading last waiting position"), std::string::npos) << os.str();
}

TEST_F(Restart, TheRoutingCreatesTheFileAnew) {
    dir.Write("storage.ftz", "[unsatzon_model]\nleft from an earlier run\n");
    abflussmodellklasse& r = Ready(0);
    r.SetState(1);
    r.Release();
    routing.reset();
    const std::string text = StorageText();
    EXPECT_EQ(text.rfind("[routing_model]\n", 0), 0u);
    EXPECT_EQ(text.find("earlier"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "\n\n\n");
}

}  // namespace
