#pragma once
// Two subbasins: OL 1 (40 km2) flows into TG 2, whose own 60 km2 make
// 100 km2 with it; the runoff arrays are filled by hand.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "routing_fixture.h"

namespace fqtest {

// Within bank-full depth for every class, so steady flows stay steady; short
// storage constants, so that a change passes within a day.
inline const char* kChannel =
    "(kh = 0.1, kv = 0.1, Bm = 50, Bv = 50, Tm = 3, Mm = 35, Mv = 15, I = 0.0004, L = 20000, AE = 40)";

struct two_subbasins : routing_fixture {
    std::vector<float> water = {0.0f, 2.0f, 0.5f};  // mm per step
    std::vector<float> concentration = {0.0f, 3.0f, 1.0f};
    float* rows[2] = {water.data(), concentration.data()};
    long hour = 1, day = 1;
    std::string line3 = "100 10000 20 1";  // qmin, qmax, classes, sub-intervals

    void SetUp() override {
        routing_fixture::SetUp();
        zones = 2;
        subbasins[1].rel = 0.4;
        subbasins[2].rel = 0.6;
    }
    std::string Path(const std::string& name) { return (dir / name).string(); }
    // Tracer 1 of a table of two, its statistics in the scratch folder.
    void OneTracer(tracer_info* table) {
        table[1].name = "tri";
        table[1].path = (dir.path() / "").string();
        table[1].statext = "sta";
        table[1].statcode = 2001;
    }
    std::string Section(int unit, const std::string& descriptions) {
        return "[routing_model]\n1 flow control\n60 time step\n" + line3 + " qmin qmax classes sub-intervals\n" +
               Path("qgko.sta") + " 2001 routed discharges\n" + Path("obs.dat") +
               " observed\n1\n2 1\n0 steps before the fit\n" + descriptions +
               "end of the routing descriptions\n[output_interval]\n24\n1\n" + std::to_string(unit) +
               " unit of routed discharges\n";
    }
    std::string OneChannel() { return std::string("TG 2 (AE = 100, AE2 = 1.0)\n OL 1 ") + kChannel + "\n"; }
    // Observed rows from the hour before the start date on.
    void Observed(const std::vector<float>& values) {
        std::ofstream f(dir / "obs.dat");
        f << "YY MM DD HH Q\n";
        for (std::size_t k = 0; k < values.size(); ++k) {
            const long h = static_cast<long>(k);  // from 0 h of 1.1.2000
            f << 2000 << " " << 1 + h / 744 << " " << 1 + (h % 744) / 24 << " " << h % 24 << " " << values[k] << "\n";
        }
    }
    abflussmodellklasse& Ready(int unit, int tracers = 0, tracer_info* table = nullptr,
                               const std::string& descriptions = "") {
        abflussmodellklasse& r =
            Build(Section(unit, descriptions.empty() ? OneChannel() : descriptions), tracers, table);
        EXPECT_EQ(status, 0) << os.str();
        r.SetInputDischarges(rows);
        r.InitRouting();
        r.ReadStorageContent(Path("storage.ftz"), 0);
        return r;
    }
    void Steps(abflussmodellklasse& r, int n) {
        for (int k = 0; k < n; ++k) {
            r.Step(hour, day, 1, start_year);
            if (++hour == 24) hour = 0, ++day;
        }
    }
    // The values of the statistics file's last line.
    std::vector<double> LastLine() {
        routing->FlushStatistics();
        std::ifstream f(dir / "qgko.sta");
        std::string line, last;
        while (std::getline(f, line))
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) last = line;
        std::istringstream in(last);
        std::vector<double> v;
        double x;
        for (int k = 0; k < 4; ++k) in >> x;
        while (in >> x) v.push_back(x);
        return v;
    }
};

}  // namespace fqtest
