// A restart file of the older form: only the routing and soil sections,
// numbers as "%g" writes them, and for the demo's inflow the storages of
// the element's first channel (the upper valley's) in place of its own
// channel's. It is read, the inflow's channel keeping the storages of the
// initialisation runs, whether the two channels have as many sub-channels
// or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

// Numbers in front of each line's text, as "%g" writes them.
std::string ShortNumbers(const std::string& line) {
    const std::size_t text = std::min(line.find('('), line.size());
    std::string out;
    std::size_t at = 0;
    while (at < text) {
        const std::size_t end = std::min(line.find_first_of(" \t", at), text);
        const std::string token = line.substr(at, end - at);
        const bool number = !token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-');
        if (number && token.find_first_of(".e") != std::string::npos) {
            char g[32];
            std::snprintf(g, sizeof g, "%g", std::stod(token));
            out += g;
        } else {
            out += token;
        }
        if (end < text) out += line[end];
        at = end + 1;
    }
    return out + line.substr(text);
}

// The routing and soil sections of a storage file of this version in the
// older form.
std::string OlderForm(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    bool kept = false;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l[0] == '[') kept = l == "[routing_model]" || l == "[unsatzon_model]";
        if (kept) lines.push_back(ShortNumbers(l));
    }
    // The runs of storage lines of "local tributary 1": the channel's, then the inflow's.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].find("(wqtab[local tributary 1].") == std::string::npos) continue;
        if (!runs.empty() && runs.back().second == k) ++runs.back().second;
        else runs.emplace_back(k, k + 1);
    }
    EXPECT_EQ(runs.size(), 2u);
    std::vector<std::string> older(lines.begin(), lines.begin() + static_cast<long>(runs.at(1).first));
    older.insert(older.end(), lines.begin() + static_cast<long>(runs[0].first),
                 lines.begin() + static_cast<long>(runs[0].second));
    older.insert(older.end(), lines.begin() + static_cast<long>(runs[1].second), lines.end());
    std::string out;
    for (const std::string& l : older) out += l + "\n";
    return out;
}

TEST(RestartOlderForm, TheInflowOfAFileOfTheOlderFormKeepsNoOtherChannelsStorages) {
    const struct {
        const char* what;
        const char* from;
        const char* to;
        std::size_t inflow_subchannels;
    } cases[] = {
        {"the inflow's channel as the demo has it", "", "", 2},
        {"the inflow's channel as the upper valley's",
         "kh = 1, kv = 5, Bm = 4, Bv = 20, Tm = 1, Mm = 30, Mv = 15, I = 0.004, L = 3000, AE = 12",
         "kh = 2, kv = 10, Bm = 6, Bv = 40, Tm = 1.2, Mm = 30, Mv = 15, I = 0.0035, L = 5500, AE = 40.02", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fqtest::ExampleCopy demo("demo", "demo.cntrl");
        ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "1 end day"));
        if (*c.from != '\0') {
            ASSERT_TRUE(demo.Replace("demo.cntrl", c.from, c.to));
        }
        fqtest::ProgramResult r = demo.Run();
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string older = OlderForm(demo.dir.Read("storage.ftz"));
        const std::size_t inflow = older.find("(tracer/flow index and external inflow)");
        std::size_t pairs = 0;
        for (std::size_t at = older.find(".qvzuq[", inflow); at != std::string::npos;
             at = older.find(".qvzuq[", at + 1))
            ++pairs;
        // The upper valley's three sub-channels, against the inflow's own.
        ASSERT_EQ(pairs, 3u);
        demo.dir.Write("storage.ftz", older);
        ASSERT_TRUE(demo.Replace("demo.cntrl", "0 readgrid: start from ini_gw_level", "1 readgrid: restart"));
        ASSERT_TRUE(demo.Replace("demo.cntrl", "\n1 start day", "\n2 start day"));
        ASSERT_TRUE(demo.Replace("demo.cntrl", "1 end day", "2 end day"));
        r = demo.Run();
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("note: storage.ftz holds the older form of the routing section, which keeps no "
                                "storages of an inflow's channel: inflow 1 of subbasin 1 keeps those of the "
                                "initialisation runs"),
                  std::string::npos)
            << r.output;
        // This version's own file gives the inflow its own channel's.
        const std::string own = demo.dir.Read("storage.ftz");
        std::size_t own_pairs = 0;
        const std::size_t own_inflow = own.find("(tracer/flow index and external inflow)");
        const std::size_t reservoirs = own.find("(number of reservoirs)", own_inflow);
        for (std::size_t at = own.find(".qvzuq[", own_inflow); at < reservoirs; at = own.find(".qvzuq[", at + 1))
            ++own_pairs;
        EXPECT_EQ(own_pairs, c.inflow_subchannels);
    }
}

}  // namespace
