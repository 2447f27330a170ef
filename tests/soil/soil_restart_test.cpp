// The soil section of the storage content file: a restart goes on where
// the run stopped, and a file that does not fit the control file is 71.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "control/landuse_class.h"
#include "soil_fixture.h"
#include "support/thrown_code.h"

namespace {

using fqtest::soil_section_text;

struct SoilRestart : fqtest::SoilModelFixture {
    std::vector<landuse_class> landuse{landuse_class(1), landuse_class(1)};
    float** flow_times = nullptr;
    SoilRestart() {
        model->ctx.landuse_table = landuse.data();
        soils[1].maxratio = 1000.0;
        for (int k = 2; k <= 4; ++k) soils[1].ksat[static_cast<std::size_t>(k)] = 1e-6;  // interflow
        flow_times = Grid("flow_times", 90.0f);
        // Subbasin 1 the upper two rows, 2 the lowest.
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                if (r + c > 2) subbasins[r][c] = r < 3 ? 1.0f : 2.0f;
    }
    static soil_section_text Section() {
        soil_section_text s;
        s.codes = "1\t2";
        return s;
    }
    float** Of(const std::string& label) { return model->table[soil->FindGridIndex(label)].grid; }
    // Builds and sets up the model with the travel times given anew.
    int Start(const soil_section_text& s) {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) flow_times[r][c] = 90.0f + 3600.0f * static_cast<float>(c - 1);
        return BuildAndSetUp(s);
    }
    // Steps first..last with rain on the middle row; per step and subbasin
    // Qg and its direct runoff and interflow apart, so that storages read
    // back into each other's places show (their sum would not).
    std::vector<float> Run(int first, int last) {
        std::vector<float> qg;
        for (int step = first; step <= last; ++step) {
            for (int c = 1; c <= 3; ++c) Of("precipitation")[2][c] = step <= 2 ? 25.0f : 0.0f;
            soil->Step(step, 1, 1, 2000);
            for (int i = 1; i <= 2; ++i)
                for (runoff_array q : {soil->Qg, soil->QDd, soil->QIi}) qg.push_back(q[0][i]);
        }
        return qg;
    }
    // The cell state as readgrid 1 reads it, under the section's names.
    void WriteState() {
        soil->WriteStackGrid("grid3.asc", soil->stacks.theta, 4);
        soil->WriteStackGrid("grid4.asc", soil->stacks.hydraulic_heads, 4);
        soil->WriteStackGrid("grid5.asc", soil->stacks.geodetic_heads, 4);
        soil->WriteGrid("grid7.asc", Of("groundwater_distance"));
        soil->WriteGrid("grid8.asc", Of("Theta_in_GWLEVEL"));
        soil->WriteGrid("grid10.asc", Of("groundwater_level"));
        soil->WriteGrid("grid16.asc", Of("baseflow"));
    }
    int ReadCode() {
        os.str("");
        return fqtest::ThrownCode([&] { soil->ReadStorageContent(); }).value_or(0);
    }
};

// Every value of the section after the parameters, in the order written.
std::vector<double> SectionValues(unsatzonmodellklasse& m) {
    std::vector<double> v;
    for (int t = 0; t <= m.tracer_count; ++t)
        for (int i = 1; i <= m.number_of_zones; ++i) {
            const int last = static_cast<int>(m.maxzeit[static_cast<std::size_t>(i)]);
            for (const zone_record* e : {m.zoneFZT_QD.Entries(t, i), m.zoneFZT_QI.Entries(t, i)})
                for (int k = 1; k <= last; ++k)
                    v.insert(v.end(), {e[k].n, e[k].sx, e[k].zonenwert, e[k].rel, e[k].RelCellSum});
            v.push_back(m.QDd[t][i]);
            v.push_back(m.QIi[t][i]);
        }
    return v;
}

TEST_F(SoilRestart, TwoRunsOfNStepsGiveTheRunoffOfOneRunOf2N) {
    constexpr int N = 3;
    soil_section_text s = Section();
    s.rows[1] = "3\t3";  // kelsqi: the two storages empty at different rates
    ASSERT_EQ(Start(s), 0) << os.str();
    const std::vector<float> whole = Run(1, 2 * N);

    ASSERT_EQ(Start(s), 0) << os.str();
    std::vector<float> parts = Run(1, N);
    // What the section holds; six digits would bring most of it back close.
    const std::vector<double> kept = SectionValues(*soil);
    WriteState();
    s.readgrid = "1";
    ASSERT_EQ(Start(s), 0) << os.str();  // releases the first part, which writes the section
    const std::vector<double> read = SectionValues(*soil);
    ASSERT_EQ(read.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k)
        ASSERT_EQ(std::memcmp(&read[k], &kept[k], sizeof(double)), 0) << k << ": " << read[k] << " " << kept[k];
    const std::string file = dir.Read("storage.ftz");
    EXPECT_EQ(file.rfind("[unsatzon_model]\n2 (number of subasins)\n1\t2\t(code)\n60 60 (kelsqd in min)\n", 0), 0u)
        << file;
    EXPECT_NE(file.find("0 (number of tracers)\n0 (0=runoff, 1...9 = tracers)\n1 3 (zone 1 and maxzeit)\n"),
              std::string::npos);
    const std::vector<float> second = Run(N + 1, 2 * N);
    parts.insert(parts.end(), second.begin(), second.end());
    ASSERT_EQ(parts.size(), whole.size());
    for (std::size_t k = 0; k < whole.size(); ++k)
        EXPECT_NEAR(parts[k], whole[k], 1e-4 * std::max(1.0f, std::fabs(whole[k]))) << k;
    EXPECT_GT(whole.back(), 0.0f);
}

TEST_F(SoilRestart, AStorageFileThatDoesNotFitTheControlFileIs71NamingWhat) {
    soil_section_text s = Section();
    s.rows[0] = "3\t3";  // kelsqd 3 h
    ASSERT_EQ(Start(s), 0) << os.str();
    soil->Release();  // writes storage.ftz
    soil.reset();
    const std::string good = dir.Read("storage.ftz");
    struct Case {
        const char* from;
        const char* to;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"", "", 0, ""},
        {"2 (number of subasins)", "3 (number of subasins)", 71,
         "error in storage file content reading number of subbasins:\nvalue in actual control is:   2\n"
         "but value in storage file is: 3\nFluvo throws...\n"},
        {"0 (number of tracers)", "1 (number of tracers)", 71, "reading number of tracers:"},
        {"1 3 (zone 1 and maxzeit)", "1 2 (zone 1 and maxzeit)", 71, "reading maxzeit of actual subbasin:"},
        {"60 60 (kelsqi", "60 x (kelsqi", 71,
         "reading kelsqi:\nvalue in actual control is:   60\nbut value in storage file is: (no number) in storage.ftz, line 5\n"},
        {"[unsatzon_model]", "[soil]", 71, "error locking for the section [unsatzon_model] in storage.ftz\n"},
    };
    ASSERT_EQ(Start(s), 0) << os.str();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = good;
        if (*c.from != 0) {
            ASSERT_NE(text.find(c.from), std::string::npos);
            text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        }
        dir.Write("storage.ftz", text);
        EXPECT_EQ(ReadCode(), c.code);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
    }

    // kelsqd of one subbasin from 3 h to 3.01 h.
    dir.Write("storage.ftz", good);
    s.rows[0] = "3.01\t3";
    ASSERT_EQ(Start(s), 0) << os.str();
    EXPECT_EQ(ReadCode(), 71);
    EXPECT_EQ(os.str(), "error in storage file content reading m:\nvalue in actual control is:   180.6\n"
                        "but value in storage file is: 180\nFluvo throws...\n(in storage file storage.ftz, line 4)\n");
    std::filesystem::remove(dir / "storage.ftz");
    EXPECT_EQ(ReadCode(), 61);
    EXPECT_EQ(os.str(), "error opening storage content file storage.ftz\n");
}

TEST_F(SoilRestart, TheSoilSectionStartsTheFileUnlessTheRoutingCreatedIt) {
    for (const bool started : {false, true}) {
        dir.Write("storage.ftz", "[routing_model]\nold\n[unsatzon_model]\nold soil section\n");
        ASSERT_EQ(Start(Section()), 0) << os.str();
        soil->storage_file_started = started;
        soil->Release();
        soil.reset();
        const std::string file = dir.Read("storage.ftz");
        EXPECT_EQ(file.rfind(started ? "[routing_model]\nold\n[unsatzon_model]\nold soil section\n[unsatzon_model]\n"
                                     : "[unsatzon_model]\n2 (number",
                             0),
                  0u)
            << file;
    }
    // A file that cannot be written is 61; a run aborted without output
    // writes nothing.
    ASSERT_EQ(Start(Section()), 0) << os.str();
    soil->storage_file_name = (dir / "no" / "storage.ftz").string();
    EXPECT_THROWS_CODE(soil->WriteStorageContent(), 61);
    std::filesystem::remove(dir / "storage.ftz");
    soil->SetState(0);
    soil->Release();
    soil.reset();
    EXPECT_FALSE(std::filesystem::exists(dir / "storage.ftz"));
}

// The linear storages come back to the bit (a float needs 9 digits), and
// water below 0 in a travel-time zone, which no step leaves, is 71 with
// the line.
TEST_F(SoilRestart, StoragesComeBackToTheBitAndNegativeZoneWaterIsRefused) {
    ASSERT_EQ(Start(Section()), 0) << os.str();
    const float q = 0.100000024f;  // 0.10000002 with 8 digits reads back as another float
    soil->QIi[0][1] = q;
    soil->QDd[0][2] = q;
    soil->Release();
    soil.reset();
    const std::string good = dir.Read("storage.ftz");
    ASSERT_EQ(Start(Section()), 0) << os.str();
    ASSERT_EQ(ReadCode(), 0) << os.str();
    EXPECT_EQ(std::memcmp(&soil->QIi[0][1], &q, sizeof q), 0) << soil->QIi[0][1];
    EXPECT_EQ(std::memcmp(&soil->QDd[0][2], &q, sizeof q), 0) << soil->QDd[0][2];
    for (const char* zone : {"(zoneFZT_QD.n", "(zoneFZT_QI.n"})
        for (const auto& [value, expected] : {std::pair{"-1", ": -1; expected a finite number >= 0"},
                                              std::pair{"1e30", ": 1e+30; expected a number in [0, 1e+10]"}}) {
            SCOPED_TRACE(std::string(zone) + " " + value);
            std::string text = good;
            const std::size_t line = text.rfind('\n', text.find(zone)) + 1;
            const std::size_t sx = text.find(' ', line) + 1;
            text.replace(sx, text.find(' ', sx) - sx, value);
            dir.Write("storage.ftz", text);
            EXPECT_EQ(ReadCode(), 71);
            EXPECT_NE(os.str().find("value refused in storage.ftz, line "), std::string::npos) << os.str();
            EXPECT_NE(os.str().find(expected), std::string::npos) << os.str();
        }
    // A linear storage of 1e30 mm.
    std::string text = good;
    const std::size_t qdd = text.find(" (QDd[0][1])");
    text.replace(text.rfind('\n', qdd) + 1, qdd - text.rfind('\n', qdd) - 1, "1e30");
    dir.Write("storage.ftz", text);
    EXPECT_EQ(ReadCode(), 71);
    EXPECT_NE(os.str().find("[unsatzon_model], QDd: 1e+30; expected a number in [0, 1e+10]"), std::string::npos)
        << os.str();
}

}  // namespace
