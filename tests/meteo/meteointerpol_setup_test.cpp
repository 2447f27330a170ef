/*
 * Tests the set-up, the record reading and the single steps of meteointerpol on small files, and
 * with them the helpers for mesh orientation and station spacing. A test fills an Item, which
 * prints itself as a control-file section, and writes the data files into the scratch folder of a
 * Variable, whose Make builds the interpolator on a 3 x 3 grid and returns 0 or the thrown code.
 * Set-up already reads the first record; after that InterpolateStep needs the date of the current
 * record and ReadNextRecords moves on. Refusals are checked by their code and mostly by the text
 * in out as well.
 */
#include "meteo/meteoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "meteo/anisotropy.h"
#include "meteo/station_distances.h"
#include "support/meteo_context_builder.h"
#include "support/run_program.h"
#include "support/submodel_context.h"
#include "support/thrown_code.h"

namespace {

// Three stations on a row, one record per hour from 1.1.2000 0 h.
std::string StationFile(int records, const std::string& order = "1000 2000 3000") {
    // The header lines after the free text hold altitudes, x coordinates, y coordinates and names,
    // each behind four leading tokens. The order argument replaces the x coordinates and so can
    // list the same places in another sequence.
    std::string t = "free text\nYY MM DD HH 100 200 300\nYY MM DD HH " + order +
                    "\nYY MM DD HH 5000 5000 5000\nYY MM DD HH a b c\n";
    // Record i holds the values i, 2 and -20000. The last lies below -N for the usual nodata of
    // 9999, so station 3 counts as missing throughout. Record 26 gets day 2, hour 2; the month
    // stays 1, so the dates are valid up to 744 records.
    for (int i = 0; i < records; ++i)
        t += "2000 1 " + std::to_string(1 + i / 24) + " " + std::to_string(i % 24) + " " + std::to_string(i) +
             " 2 -20000\n";
    return t;
}

// The fields are strings so that a test can also write words, blanks or several lines where a
// number or one name is expected. The defaults give plain idw with weight 2, no scaling and no
// scenario.
struct Item {
    std::string method = "1", station = "st.txt comment", regression = "none.txt", result = "t.asc",
                code = "0", scale = "1", stats = "t.stat 0", nodata = "9999", weight = "2", fraction = "0.5",
                distance = "50000", slope = "0", ratio = "1", lower = "-100", upper = "100", lrep = "-100",
                urep = "100", scenario = "0";
    std::string Text(const std::string& key = "temperature") const {
        return std::string("[").append(key).append("]\n") + method + " method\n" + station + "\n" + regression + " regr\n" + result +
               " result\n" + code + " code\n" + scale + " scaling\n" + stats + " statistics\n" + nodata +
               " nodata\n" + weight + " weight\n" + fraction + " fraction\n" + distance + " distance\n" + slope +
               " slope\n" + ratio + " ratio\n" + lower + " l\n" + upper + " u\n" + lrep + " lr\n" + urep +
               " ur\n" + scenario + "\n";
    }
};

// Holds one interpolator together with the folder, grids and output stream it works on. Use a
// fresh Variable for each set-up, since Make overwrites m without freeing an earlier one.
struct Variable {
    fqtest::ScratchDir dir;
    fqtest::submodel_model model{""};
    std::ostringstream out;
    // Starts at -1, so a set-up that ends without setting the status cannot pass for a success,
    // which is 0.
    int status = -1;
    meteointerpol* m = nullptr;
    // Region codes 1 and 2 map to themselves; element 0 is a filler for the count from 1.
    int region_codes[3] = {0, 1, 2};

    Variable() {
        // These grids fill the table up to entry 5. The tests rely on that: the result grid lands
        // in entry 6, and a scenario grid or rotated coordinates follow from entry 7.
        model.AddMeteoGrids();
    }
    ~Variable() {
        // Runs before the members are destroyed, so the grid table and the output stream still
        // exist while the interpolator releases its grids. m is null if set-up threw.
        if (m != nullptr) m->Release();
        delete m;
    }
    std::string P(const std::string& f) const { return (dir / f).string(); }
    // Builds the variable; returns its status (the code thrown).
    int Make(const std::string& control, const std::string& name = "temperature", int regions = 1) {
        dir.Write("c.cntrl", control);
        // If the constructor throws, the assignment to m does not take place and m stays null,
        // which the destructor relies on.
        const std::optional<int> code = fqtest::ThrownCode([&] {
            const fqtest::zone_data z{model.table, model.code_index, model.zones, model.extents, 2, 2, 3, 3};
            meteo_context ctx = fqtest::TestMeteoContext(P("c.cntrl"), z, 1000.0f, -9999.0f, 6);
            // With one region the code index stays null; with two, the regression item has to name
            // one file per region.
            ctx.number_of_regions = regions;
            ctx.largest_region_code = regions;
            ctx.region_code_index = regions > 1 ? region_codes : nullptr;
            m = new meteointerpol(status, out, nullptr, 0, name, ctx);
        });
        if (code) {
            // The code has to arrive both ways, as the exception and in the status variable passed
            // to the constructor.
            EXPECT_EQ(*code, status);
            return *code;
        }
        return status;
    }
};

// Puts the scratch folder before the station file and keeps the text behind the first blank, so
// "st.txt AdditionalColumns=1" keeps its option. It handles one station file and leaves the
// regression file alone; tests with two station files or a grid list set the full paths themselves
// and call Text().
std::string InDir(const Variable& r, Item it) {
    it.station = r.P("st.txt") + " " + it.station.substr(it.station.find(' ') + 1);
    return it.Text();
}

TEST(MeteoSection, ItemsAreReadAsTheyStand) {
    struct Case {
        const char* what;
        std::string weight, station;
        float max_distance;
        int code, columns;
    };
    // The weight code is the weight times 1000, rounded down. 2.0005 gives 2000 and so the squared
    // radius 50000 x 50000 = 2.5e9, while 2.002 gives 2002 and keeps 50000.
    const Case cases[] = {
        {"weight 2 squares the radius", "2", "st.txt", 2500000000.0f, 2000, 0},
        // The radius follows the same test that picks the squared weighting.
        {"weight just above 2 takes the squared path", "2.0005", "st.txt x", 2500000000.0f, 2000, 0},
        {"weight 2.002 keeps the radius", "2.002", "st.txt AdditionalColumns=0", 50000.0f, 2002, 0},
        {"extra columns behind the comment", "3", "st.txt text AdditionalColumns=1 more", 50000.0f, 3000, 1},
    };
    for (const Case& c : cases) {
        Variable r;
        std::string file = StationFile(3);
        if (c.columns == 1) {
            // The extra column stands before the first station in the header lines as well as in
            // the record. Of the values 9 7 8 6, the 9 belongs to it and station 1 gets 7.
            file = "t\nYY MM DD HH X 100 200 300\nYY MM DD HH X 1000 2000 3000\nYY MM DD HH X 5000 5000 5000\n"
                   "x\n2000 1 1 0 9 7 8 6\n";
        }
        r.dir.Write("st.txt", file);
        Item it;
        it.weight = c.weight;
        it.station = c.station;
        if (it.station == "st.txt") it.station += " plain";
        ASSERT_EQ(r.Make(InDir(r, it)), 0) << c.what << r.out.str();
        EXPECT_FLOAT_EQ(r.m->maximum_distance, c.max_distance) << c.what;
        EXPECT_EQ(r.m->idw_weight_code, c.code) << c.what;
        EXPECT_EQ(r.m->additional_columns[0], c.columns) << c.what;
        // The header text shows the radius as the control file gives it, also where
        // maximum_distance holds its square.
        EXPECT_NE(r.m->header_text.find("maxentf =    50000,"), std::string::npos) << r.m->header_text;
        EXPECT_EQ(r.m->stations[0].count, 3);
        long h, d, mo, y;
        r.m->GetDate(h, d, mo, y);
        EXPECT_EQ(y * 10000 + mo * 100 + d, 20000101) << c.what;
        if (c.columns == 1) {
            EXPECT_EQ(r.m->station_files[0]->values()[1], 7.0) << c.what;
        }
    }
}

TEST(MeteoSection, TwoWordNameRegistersItsFirstWord) {
    Variable r;
    r.dir.Write("st.txt", StationFile(3));
    // The section in the control file is [temperature], so the first word of the name is also what
    // finds the section.
    ASSERT_EQ(r.Make(InDir(r, Item{}), "temperature of the air"), 0) << r.out.str();
    EXPECT_EQ(*r.model.table[6].label, "temperature");
    EXPECT_EQ(r.model.table[6].file_name, "t.asc");
    // Before the first step the result grid holds the grid nodata, even inside the domain.
    EXPECT_EQ(r.model.table[6].grid[2][2], -9999.0f);
    EXPECT_EQ(r.out.str().rfind("file meteoint, compiled at ", 0), 0u);
}

TEST(MeteoSection, Scenarios) {
    Variable r;
    r.dir.Write("st.txt", StationFile(3));
    Item it;
    // Two rows of x, y and twelve monthly values. The second row runs over two lines and both rows
    // end in a stray word: values are taken one by one until a row has its 14, whatever the line
    // breaks.
    it.scenario = "1 use\n3 meth\n2 rows\n1 2 10 20 30 40 50 60 70 80 90 100 110 120 rest\n"
                  "3 4\n-10 0 0 0 0 0 0 0 0 0 0 0 x";
    ASSERT_EQ(r.Make(InDir(r, it)), 0) << r.out.str();
    EXPECT_EQ(r.m->SzenNum, 2);
    EXPECT_FLOAT_EQ(r.m->scenario_points[1][1], 1.0f);
    // The percent method stores factors, 1 + p / 100: 10 becomes 1.1, 120 becomes 2.2 and -10
    // becomes 0.9. The coordinates in columns 1 and 2 stay as they are.
    EXPECT_FLOAT_EQ(r.m->scenario_points[1][3], 1.1f);
    EXPECT_FLOAT_EQ(r.m->scenario_points[1][14], 2.2f);
    EXPECT_FLOAT_EQ(r.m->scenario_points[2][2], 4.0f);
    EXPECT_FLOAT_EQ(r.m->scenario_points[2][3], 0.9f);
}

TEST(MeteoSection, MonthlyScenarioGridTakesTheNextEntry) {
    Variable r;
    r.dir.Write("st.txt", StationFile(3));
    r.dir.Write("jan.asc", "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n"
                           "1 2 3\n4 5 6\n7 8 9\n");
    Item it;
    it.scenario = "1 use\n5 meth\n" + r.P("jan.asc") + " january\n";
    // A monthly scenario needs twelve grid names. Those after January repeat the same file, as
    // this test looks at the start month.
    for (int m = 2; m <= 12; ++m) it.scenario += r.P("jan.asc") + " month " + std::to_string(m) + "\n";
    ASSERT_EQ(r.Make(InDir(r, it)), 0) << r.out.str();
    EXPECT_EQ(r.m->scenario_grid_index, 7);
    EXPECT_EQ(*r.model.table[7].label, "scalinggrid_temperature");
    // The last number of the file belongs to row 3, column 3: file lines run from row 1 downwards.
    EXPECT_EQ(r.model.table[7].grid[3][3], 9.0f);
}

TEST(MeteoSection, Errors) {
    struct Case {
        const char* what;
        std::string control;
        int code;
        std::string message;  // %S stands for the station file
    };
    Item bad_method, no_station, short_row, few_names, missing;
    bad_method.method = "10";
    no_station.station = "   ";
    // The scenario row breaks off at its fifth value, an x where a number should stand.
    short_row.scenario = "1\n0\n1\n1 2 3 4 x";
    // Two of the twelve monthly grid names are given, so the search for the third runs into the
    // end of the file.
    few_names.scenario = "1\n5\na.asc\nb.asc";
    const Case cases[] = {
        {"no section", "[other]\n", 17, "[temperature](EOF)"},
        {"method out of range", "", 53, "error! interpolation method has to range from 1..9 (here: 10)\n"},
        {"station line empty", "", 49, "error reading station data file name nr. 0 for interpolation of temperature\n"},
        {"short scenario row", "", 48, "\nerror! scenario-data row 1, column 5 in temperature: read error!"},
        {"too few scenario grids", "", 17, "scenariogrid for month 3 in temperature not found!"},
        {"missing station file", "", 49, "...\nerror opening %S\n"},
        {"slope beyond 90 degrees", "", 54, "anisotropy slope has to range from -90 to +90 degree \n"},
        {"ratio 0", "", 54, "ratio of anisotropy has to range from +1 to >0 liegen\n"},
        {"ratio above 1", "", 54, "ratio of anisotropy has to range from +1 to >0 liegen\n"},
        // Valid values lie in [-N, N]: with N <= 0 every value but 0 would be missing.
        {"nodata -9999", "", 17, "line 9, [temperature], nodata value: -9999; expected a finite number > 0"},
        {"nodata 0", "", 17, "nodata value: 0; expected a finite number > 0"},
        {"negative additional columns", "", 17,
         "line 3, [temperature], AdditionalColumns= of station data file nr. 0: -1; expected a whole number in [0, "},
        // The shares of idw and regression in method 3.
        {"fraction of idw above 1", "", 17,
         "line 11, [temperature], fraction of idw on weighted interpolation (method 3): 1.5; expected a number in "
         "[0, 1]"},
        {"negative fraction of idw", "", 17, "fraction of idw on weighted interpolation (method 3): -0.2"},
    };
    Item steep, flat, wide, negative_nodata, zero_nodata, negative_columns, idw_above_one, idw_negative;
    idw_above_one.fraction = "1.5";
    idw_negative.fraction = "-0.2";
    steep.slope = "100";
    flat.ratio = "0";
    wide.ratio = "1.5";
    negative_nodata.nodata = "-9999";
    zero_nodata.nodata = "0";
    negative_columns.station = "st.txt AdditionalColumns=-1";
    // Runs parallel to cases by position. The loop also tests for positions 1 and 5, so a new case
    // belongs at the end of both lists. The null entry uses the control text of its case as it
    // stands.
    const Item* items[] = {nullptr, &bad_method, &no_station, &short_row, &few_names, &missing, &steep, &flat, &wide,
                           &negative_nodata, &zero_nodata, &negative_columns, &idw_above_one, &idw_negative};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Variable r;
        // Case 5 is the missing station file.
        if (i != 5) r.dir.Write("st.txt", StationFile(3));
        std::string control = cases[i].control;
        // InDir would put a path on the empty station line and so remove the error this case is
        // about.
        if (items[i] != nullptr) control = items[i] == &no_station ? no_station.Text() : InDir(r, *items[i]);
        EXPECT_EQ(r.Make(control), cases[i].code) << cases[i].what << "\n" << r.out.str();
        std::string message = cases[i].message;
        if (const auto at = message.find("%S"); at != std::string::npos) message.replace(at, 2, r.P("st.txt"));
        EXPECT_NE(r.out.str().find(message), std::string::npos) << cases[i].what << "\n" << r.out.str();
        if (i == 1) {
            EXPECT_EQ(*r.model.table[6].label, "temperature");  // registered before the check
        }
    }
}

// A header whose line 2 holds no number after its leading tokens (names
// there, or too many extra columns) gives no station: every cell would get
// the lower replacement. Idw with regression keeps its regression.
TEST(MeteoSection, AStationFileWithoutStations) {
    // Methods 1, 4 and 5 have nothing but stations to work with and are refused with 49. Method 3
    // is accepted, as it can still use its regression.
    const std::pair<const char*, int> cases[] = {{"1", 49}, {"4", 49}, {"5", 49}, {"3", 0}};
    for (const auto& [method, code] : cases) {
        Variable r;
        r.dir.Write("st.txt", "t\nYY MM DD HH outlet ridge\nYY MM DD HH\nYY MM DD HH\nx\n2000 1 1 0\n");
        r.dir.Write("r1.txt", "jr mo\n2000 1 1 0 1 0 3 4 0 6 7 0 -20000 0 0\n");
        Item it;
        it.method = method;
        it.regression = r.P("r1.txt");
        EXPECT_EQ(r.Make(InDir(r, it)), code) << method << r.out.str();
        if (code != 0) {
            EXPECT_NE(r.out.str().find("error reading station description from " + r.P("st.txt") +
                                       ": line 2 holds no station altitude after its 4 leading tokens"),
                      std::string::npos)
                << r.out.str();
        }
    }
}

// The grid nodata in a header marks an unknown altitude or coordinate: the
// precipitation correction would take the temperature at -9999 m.
TEST(MeteoSection, AStationAtTheGridNodataIs49) {
    // The second case writes the nodata as -9999.0: the comparison is by value, not by text, and
    // the message prints it as -9999.
    const std::pair<std::string, std::string> cases[] = {
        {"YY MM DD HH 100 -9999 300\nYY MM DD HH 1000 2000 3000\nYY MM DD HH 5000 5000 5000\n",
         ", line 2, altitude of station 2: -9999 (nodata)"},
        {"YY MM DD HH 100 200 300\nYY MM DD HH 1000 2000 3000\nYY MM DD HH 5000 5000 -9999.0\n",
         ", line 4, y coordinate of station 3: -9999 (nodata)"},
    };
    for (const auto& [header, message] : cases) {
        Variable r;
        r.dir.Write("st.txt", "t\n" + header + "x\n2000 1 1 0 1 2 3\n");
        EXPECT_EQ(r.Make(InDir(r, Item{})), 49) << r.out.str();
        EXPECT_NE(r.out.str().find(r.P("st.txt") + message), std::string::npos) << r.out.str();
    }
}

TEST(MeteoSection, AnisotropicIdwRotatesCellsAndStations) {
    Variable r;
    r.dir.Write("st.txt", StationFile(3));
    Item it;
    it.slope = "30";
    it.ratio = "0.5";
    ASSERT_EQ(r.Make(InDir(r, it)), 0) << r.out.str();
    // The rotated x grid takes entry 7 and the rotated y grid entry 8, right behind the result
    // grid.
    ASSERT_EQ(r.m->rotated_grid_index[1], 8);
    // Turned back by 30 degrees about the lower-left corner (0, 0).
    EXPECT_NEAR(r.m->coord_x_grid[1][1], 1683.01f, 0.05f);
    // The centre of cell (1,1) is (500, 2500). Turned by 30 degrees it gets x = 500 cos 30 + 2500
    // sin 30 = 433.01 + 1250 and y = 2500 cos 30 - 500 sin 30 = 2165.06 - 250.
    EXPECT_NEAR(r.m->coord_y_grid[1][1], 1915.06f, 0.05f);
    // Stations are turned in the same way as the cells, or distances between them would be wrong:
    // (1000, 5000) gives x = 866.03 + 2500 and y = 4330.13 - 500.
    EXPECT_NEAR(r.m->rotated_x[0][1], 3366.03, 0.05);
    EXPECT_NEAR(r.m->rotated_y[0][1], 3830.13, 0.05);
    // The radius is the distance from the centre of rotation, sqrt(1000^2 + 5000^2), which the
    // turn leaves unchanged.
    EXPECT_NEAR(r.m->station_radius[0][1], std::sqrt(26.0) * 1000.0, 1e-6);
}

// Both ends of the range are included; the 100 degrees in the error cases above lie outside it.
TEST(MeteoSection, AnisotropySlopesOfPlusAndMinus90DegreesAreAccepted) {
    for (const char* slope : {"90", "-90"}) {
        Variable r;
        r.dir.Write("st.txt", StationFile(3));
        Item it;
        it.slope = slope;
        it.ratio = "0.5";
        EXPECT_EQ(r.Make(InDir(r, it)), 0) << slope << r.out.str();
    }
}

TEST(MeteoSection, WithoutRelCellAreaItRefuses74) {
    Variable r;
    // Renaming the label is enough, as the grid is looked up by it. The section below has no items
    // at all, so the refusal has to come before they are read.
    r.model.table[3].label = "other";
    EXPECT_EQ(r.Make("[temperature]\n"), 74);
    EXPECT_NE(r.out.str().find("no longer works without a RelCellArea-Grid."), std::string::npos);
}

TEST(MeteoSection, TwoStationFilesMustListTheSameStations) {
    Variable r;
    r.dir.Write("st.txt", StationFile(3));
    // The second file lists the first two stations the other way round. Its station 1 lies at x =
    // 2000 instead of 1000, so values with the same number would belong to different places.
    r.dir.Write("st2.txt", StationFile(3, "2000 1000 3000"));
    Item it;
    it.method = "6";
    it.station = r.P("st.txt") + "\n" + r.P("st2.txt");
    EXPECT_EQ(r.Make(it.Text()), 73);
    EXPECT_NE(r.out.str().find("Altitude and/or coordinates of station 1 are different in"), std::string::npos)
        << r.out.str();
}

TEST(MeteoRecords, StepsThroughTheFileToTheEndDate) {
    Variable r;
    r.dir.Write("st.txt", StationFile(100));
    ASSERT_EQ(r.Make(InDir(r, Item{})), 0) << r.out.str();
    // Set after set-up, so it replaces the end date from the context. Record 26 carries this date.
    r.m->end_date_key = fq::date_key(2000, 1, 2, 2);  // 26 steps
    // Set-up has read record 0, so the count starts at 1. The 26 further reads up to the end date
    // give 27.
    int steps = 1;
    while (!r.m->IsEndOfData()) {
        r.m->ReadNextRecords();
        if (!r.m->IsEndOfData()) ++steps;
    }
    EXPECT_EQ(steps, 27);
    long h, d, mo, y;
    // The read that reports the end leaves the last record in place, so date and values still
    // belong to 2.1.2000 2 h although the file goes on to record 99.
    r.m->GetDate(h, d, mo, y);
    EXPECT_EQ(d * 100 + h, 202);
    EXPECT_EQ(r.m->station_files[0]->values()[1], 26.0);
    EXPECT_EQ(r.m->station_files[0]->values()[3], -10000.0);  // beyond N: missing
}

TEST(MeteoRecords, EndDateToCurrentEndsAtTheNextRead) {
    Variable r;
    r.dir.Write("st.txt", StationFile(10));
    ASSERT_EQ(r.Make(InDir(r, Item{})), 0) << r.out.str();
    r.m->ReadNextRecords();
    // The current record stays usable; the end shows at the read after it, with seven records or
    // more still left in the file.
    r.m->SetEndDateToCurrent();
    EXPECT_FALSE(r.m->IsEndOfData());
    r.m->ReadNextRecords();
    EXPECT_TRUE(r.m->IsEndOfData());
}

// One step of the variable on the 3 x 3 grid: stations at (1000|2000|3000,
// 5000) with record 0 = (0, 2, missing); cell (2,2) lies at (1500, 1500) with
// the first two stations at equal distance, cell (3,1) at (500, 500).
TEST(MeteoStep, MethodsFillTheDomainCells) {
    struct Case {
        const char* what;
        Item item;
        float c22, c31;
    };
    // Builds an Item from the defaults with one edit applied, so that a case shows just what
    // differs.
    auto with = [](auto edit) {
        Item it;
        edit(it);
        return it;
    };
    // Cell (3,1) has squared distances of 20.5e6 to station 1 and 22.5e6 to station 2. With w = 2
    // its value is 2 x 20.5 / (20.5 + 22.5) = 0.953488. Both distances exceed 4000 m, but those of
    // cell (2,2), about 3536 m, do not, which is why the radius case changes one cell and not the
    // other.
    const Case cases[] = {
        {"idw w = 2", Item{}, 1.0f, 0.953488f},
        {"idw w = 1", with([](Item& i) { i.weight = "1"; }), 1.0f, 0.976732f},
        {"idw w = 3", with([](Item& i) { i.weight = "3"; }), 1.0f, 0.930295f},
        // Beyond the radius idw gives the missing marker, which the lower limit replaces.
        {"idw radius 4000", with([](Item& i) { i.distance = "4000"; }), 1.0f, -100.0f},
        {"thiessen: the later station wins a tie", with([](Item& i) { i.method = "4"; }), 2.0f, 0.0f},
        {"scaling, then the upper limit",
         with([](Item& i) {
             // Scaling comes before the limit: cell (2,2) becomes 1 x 2 = 2, exceeds 1.95 and
             // takes the replacement 7. Cell (3,1) becomes 1.906977 and stays. Limiting first
             // would give 2 and no replacement.
             i.scale = "2";
             i.upper = "1.95";
             i.urep = "7";
         }),
         7.0f, 1.906977f},
        {"scenario adds the nearest point's day value",
         with([](Item& i) { i.scenario = "1\n1\n1\n0 0 5 5 5 5 5 5 5 5 5 5 5 5"; }), 6.0f, 5.953488f},
        {"scenario multiplies by percent",
         with([](Item& i) { i.scenario = "1\n3\n1\n0 0 50 50 50 50 50 50 50 50 50 50 50 50"; }), 1.5f, 1.430233f},
    };
    for (const Case& c : cases) {
        Variable r;
        r.dir.Write("st.txt", StationFile(3));
        ASSERT_EQ(r.Make(InDir(r, c.item)), 0) << c.what << r.out.str();
        r.m->InterpolateStep(0, 1, 1, 2000);
        float** g = r.m->result_grid;
        EXPECT_EQ(g[1][1], -9999.0f) << c.what;  // outside the domain
        EXPECT_NEAR(g[2][2], c.c22, 1e-5f) << c.what;
        EXPECT_NEAR(g[3][1], c.c31, 1e-5f) << c.what;
    }
}

// Segments: z < 300 -> 1 + 0.01 z, 300..400 -> 2 + 0.02 z, above -> 3 - 0.005 z.
TEST(MeteoStep, RegressionAndItsBlendWithIdw) {
    struct Case {
        const char* what;
        std::string method, plane;
        float c22, c31, c33;
    };
    // A first plane parameter of -10000 means that there is no plane. With P = 100 + 0.001 x, cell
    // (2,2) at x = 1500 has P = 101.5 and gets 9 + (101.5 - 1) = 109.5; cell (3,1) lies in the
    // first segment and gets 100.5 + 0.01 x 200 = 102.5. In the blend, cell (2,2) gets 0.5 x 9 +
    // 0.5 x 1 = 5.
    const Case cases[] = {
        {"segments by altitude", "2", "-10000 0 0", 9.0f, 3.0f, 0.5f},
        // The plane replaces c1 and shifts the other segments by P - c1.
        {"plane", "2", "100 0.001 0", 109.5f, 102.5f, 102.0f},
        {"half idw", "3", "-10000 0 0", 5.0f, 0.5f * 3.0f + 0.5f * 0.953488f, 0.25f + 0.5f * 1.046512f},
    };
    for (const Case& c : cases) {
        Variable r;
        r.dir.Write("st.txt", StationFile(3));
        r.dir.Write("r1.txt", "jr mo dd hh c1 s1 z1 c2 s2 z2 c3 s3 a bx by\n2000 1 1 0 1 0.01 300 2 0.02 400 3 -0.005 " +
                                  c.plane + "\n2000 1 1 1 1 0.01 300 2 0.02 400 3 -0.005 " + c.plane + "\n");
        // An altitude of 350 falls into the second segment, 2 + 0.02 x 350 = 9, and 200 into the
        // first, 1 + 0.01 x 200 = 3. Cell (3,3) keeps its altitude and lies in the third.
        r.model.table[2].grid[2][2] = 350.0f;
        r.model.table[2].grid[3][1] = 200.0f;
        Item it;
        it.method = c.method;
        it.regression = r.P("r1.txt");
        // The default upper limit of 100 would replace the plane results above it.
        it.upper = it.urep = "1000";
        ASSERT_EQ(r.Make(InDir(r, it)), 0) << c.what << r.out.str();
        r.m->InterpolateStep(0, 1, 1, 2000);
        EXPECT_NEAR(r.m->result_grid[2][2], c.c22, 1e-4f) << c.what;
        EXPECT_NEAR(r.m->result_grid[3][1], c.c31, 1e-4f) << c.what;
        EXPECT_NEAR(r.m->result_grid[3][3], c.c33, 1e-4f) << c.what;
    }
}

// A cell that keeps its content where no value can be formed is not scaled
// a second time.
TEST(MeteoStep, KeptValueDoesNotCompound) {
    Variable r;
    // The first record gives 3.5 at both stations, so idw yields 3.5 everywhere and scaling makes
    // it 7. The two hours after it have no values; scaling the kept 7 again would show as 14 and
    // then 28.
    r.dir.Write("st.txt", "t\nYY MM DD HH 100 200\nYY MM DD HH 1000 2000\nYY MM DD HH 5000 5000\nx\n"
                          "2000 1 1 0 3.5 3.5\n2000 1 1 1 -20000 -20000\n2000 1 1 2 -20000 -20000\n");
    Item it;
    it.scale = "2";
    ASSERT_EQ(r.Make(InDir(r, it)), 0) << r.out.str();
    for (long h = 0; h <= 2; ++h) {
        r.m->InterpolateStep(h, 1, 1, 2000);
        EXPECT_FLOAT_EQ(r.m->result_grid[2][2], 7.0f) << "hour " << h;
        EXPECT_FLOAT_EQ(r.m->result_grid[3][3], 7.0f) << "hour " << h;
        r.m->ReadNextRecords();
    }
}

// A cell without a regression at the first step has nothing to keep but
// the grid's nodata, which the submodels would take for a temperature.
TEST(MeteoStep, AFirstStepWithoutARegressionIs73) {
    Variable r;
    // With c1 at -20000 the first record holds no regression, and method 2 has no stations to fall
    // back on.
    r.dir.Write("r1.txt", "jr mo\n2000 1 1 0 -20000 0 0 0 0 0 0 0 -20000 0 0\n");
    Item it;
    it.method = "2";
    it.regression = r.P("r1.txt");
    ASSERT_EQ(r.Make(it.Text()), 0) << r.out.str();
    EXPECT_THROWS_CODE(r.m->InterpolateStep(0, 1, 1, 2000), 73) << "no error";
    // Row 1, column 2 is the first domain cell in row order, as (1,1) lies outside.
    EXPECT_NE(r.out.str().find("temperature: no value for the cell in row 1, column 2 at the first step, 1.1.2000 0 h"),
              std::string::npos)
        << r.out.str();
}

TEST(MeteoStep, ReadGridsAreScaledAndLimited) {
    Variable r;
    const std::string head = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n";
    r.dir.Write("g1.asc", head + "1 2 3\n4 5 6\n7 8 9\n");
    r.dir.Write("g2.asc", head + "10 20 30\n40 -9999 60\n70 80 90\n");  // its hole is filled
    // Five header lines come before the records, each of which gives a date and the grid file for
    // it.
    r.dir.Write("list.txt", "a\nb\nc\nd\ne\n2000 1 1 0 " + r.P("g1.asc") + "\n2000 1 1 1 " + r.P("g2.asc") + "\n");
    Item it;
    it.method = "9";
    it.station = r.P("list.txt") + " list";
    it.scale = "2";
    it.upper = "150";
    it.urep = "150";
    ASSERT_EQ(r.Make(it.Text()), 0) << r.out.str();
    r.m->InterpolateStep(0, 1, 1, 2000);
    EXPECT_FLOAT_EQ(r.m->result_grid[2][2], 10.0f);
    EXPECT_FLOAT_EQ(r.m->result_grid[3][3], 18.0f);
    r.m->ReadNextRecords();
    r.m->InterpolateStep(1, 1, 1, 2000);
    // 90 x 2 = 180 exceeds the limit of 150. In the first step 9 x 2 = 18 stayed below it.
    EXPECT_FLOAT_EQ(r.m->result_grid[3][3], 150.0f);
    // The hole took the first value of the ring above it, 20, then scaled.
    EXPECT_FLOAT_EQ(r.m->result_grid[2][2], 40.0f);
    EXPECT_EQ(r.m->result_grid[1][1], -9999.0f);
}

// A nan in a domain cell of a step's grid would pass scaling and limits into
// every submodel; outside the domain the grid may hold anything.
TEST(MeteoStep, AReadGridWithANanInTheDomainIsRefused) {
    Variable r;
    const std::string head = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n";
    // The nan sits in cell (1,1), outside the domain, so this grid has to pass. The one in g2.asc
    // is in row 3, column 2, inside the domain.
    r.dir.Write("g1.asc", head + "nan 2 3\n4 5 6\n7 8 9\n");
    r.dir.Write("g2.asc", head + "1 2 3\n4 5 6\n7 nan 9\n");
    r.dir.Write("list.txt", "a\nb\nc\nd\ne\n2000 1 1 0 " + r.P("g1.asc") + "\n2000 1 1 1 " + r.P("g2.asc") + "\n");
    Item it;
    it.method = "9";
    it.station = r.P("list.txt") + " list";
    ASSERT_EQ(r.Make(it.Text()), 0) << r.out.str();
    r.m->InterpolateStep(0, 1, 1, 2000);
    EXPECT_FLOAT_EQ(r.m->result_grid[2][2], 5.0f);
    r.m->ReadNextRecords();
    // Set-up and ReadNextRecords do not notice the bad grid; it is read and refused in the step
    // that needs it.
    EXPECT_THROWS_CODE(r.m->InterpolateStep(1, 1, 1, 2000), 22);
    EXPECT_NE(r.out.str().find("g2.asc, row 3, column 2, temperature: nan; expected a finite number"),
              std::string::npos)
        << r.out.str();
}

// A new month replaces the scenario grid under the same grid-table entry.
TEST(MeteoStep, MonthlyScenarioGridFollowsTheRecordMonth) {
    Variable r;
    // Both stations hold 2 in all records, so idw gives 2 in any cell and the result shows the
    // scenario factor directly.
    r.dir.Write("st.txt", "t\nYY MM DD HH 100 200\nYY MM DD HH 1000 2000\nYY MM DD HH 5000 5000\nx\n"
                          "2000 1 1 0 2 2\n2000 1 1 1 2 2\n2000 2 1 0 2 2\n");
    const std::string head = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n";
    r.dir.Write("jan.asc", head + "1 2 3\n4 5 6\n7 8 9\n");
    r.dir.Write("feb.asc", head + "10 10 10\n10 10 10\n10 10 10\n");
    Item it;
    it.scenario = "1 use\n5 meth\n" + r.P("jan.asc") + "\n" + r.P("feb.asc") + "\n";
    for (int m = 3; m <= 12; ++m) it.scenario += r.P("jan.asc") + " month " + std::to_string(m) + "\n";
    ASSERT_EQ(r.Make(InDir(r, it)), 0) << r.out.str();
    const int index = r.m->scenario_grid_index;
    const long hours[3] = {0, 1, 0}, months[3] = {1, 1, 2};
    // January has 5 in cell (2,2) and February 10. The middle step stays in January and repeats
    // the first result.
    const float expected[3] = {10.0f, 10.0f, 20.0f};  // 2 x cell (2,2) of the month's grid
    for (int step = 0; step < 3; ++step) {
        // Taken before the step, so that the next comparison can tell a kept grid from one that
        // was read again with the same numbers.
        float** before = r.model.table[index].grid;
        r.m->InterpolateStep(hours[step], 1, months[step], 2000);
        EXPECT_FLOAT_EQ(r.m->result_grid[2][2], expected[step]) << step;
        EXPECT_EQ(*r.model.table[index].label, "scalinggrid_temperature");
        if (step == 1) {
            EXPECT_EQ(r.model.table[index].grid, before);  // within the month nothing is touched
        }
        r.m->ReadNextRecords();
    }
    EXPECT_EQ(r.model.table[index].file_name, r.P("feb.asc"));
}

// Scenario values reach every cell they cover: a nan or inf is refused
// where it is read, and a row count the control file cannot hold is refused
// before the matrix is sized by it.
TEST(MeteoSection, ScenarioValuesThatCannotBeUsed) {
    const std::string head = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n";
    const std::string rows = "0 0 5 5 5 5 5 5 5 5 5 5 5 5\n";
    struct Case {
        const char* what;
        std::string scenario;   // %D stands for the scratch folder
        std::string jan, feb;   // grids of the first two months
        int code;               // at set-up, or else at the step into February
        std::string message;
    };
    const std::string fine = head + "1 1 1\n1 1 1\n1 1 1\n";
    const Case cases[] = {
        {"row count beyond the file", "1\n1\n2000000000\n" + rows, "", "", 48,
         "\nerror! 2000000000 scenario-data rows in temperature, but "},
        {"nan among the monthly values", "1\n1\n2\n" + rows + "0 0 5 5 nan 5 5 5 5 5 5 5 5 5\n", "", "", 48,
         "line 23, [temperature], scenario-data row 2, column 5: nan; expected a finite number"},
        {"inf as a coordinate", "1\n3\n1\ninf 0 5 5 5 5 5 5 5 5 5 5 5 5\n", "", "", 48,
         "scenario-data row 1, column 1: inf; expected a finite number"},
        {"nan in the start month's grid", "", head + "1 1 1\n1 nan 1\n1 1 1\n", fine, 22,
         "jan.asc, row 2, column 2, scalinggrid_temperature: nan; expected a finite number"},
        {"inf in the next month's grid", "", fine, head + "1 1 1\n1 1 1\n1 1 -inf\n", 22,
         "feb.asc, row 3, column 3, scalinggrid_temperature: -inf; expected a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variable r;
        r.dir.Write("st.txt", "t\nYY MM DD HH 100 200\nYY MM DD HH 1000 2000\nYY MM DD HH 5000 5000\nx\n"
                              "2000 1 1 0 2 2\n2000 2 1 0 2 2\n");
        Item it;
        it.scenario = c.scenario;
        if (!c.jan.empty()) {
            r.dir.Write("jan.asc", c.jan);
            r.dir.Write("feb.asc", c.feb);
            it.scenario = "1 use\n5 meth\n" + r.P("jan.asc") + "\n" + r.P("feb.asc") + "\n";
            for (int m = 3; m <= 12; ++m) it.scenario += r.P("jan.asc") + " month " + std::to_string(m) + "\n";
        }
        // The February grid is not read until the month changes, so this case passes set-up and
        // fails at the step. The other cases have to be refused by Make.
        const bool at_step = c.what == std::string("inf in the next month's grid");
        int code = r.Make(InDir(r, it));
        if (at_step) {
            ASSERT_EQ(code, 0) << r.out.str();
            r.m->InterpolateStep(0, 1, 1, 2000);
            r.m->ReadNextRecords();
            // A step that does not throw gives 0 here, which then fails the comparison with the
            // expected code.
            code = fqtest::ThrownCode([&] { r.m->InterpolateStep(0, 1, 2, 2000); }).value_or(0);
        }
        EXPECT_EQ(code, c.code) << r.out.str();
        EXPECT_NE(r.out.str().find(c.message), std::string::npos) << r.out.str();
    }
}

// A point outside the domain, such as a precipitation station beside the
// basin, takes the scenario value of the nearest domain cell: the monthly
// grid holds nodata there, which would multiply the station's value.
TEST(MeteoStep, APointOutsideTheDomainTakesTheNearestDomainCellsScenarioValue) {
    Variable r;
    r.dir.Write("st.txt", "t\nYY MM DD HH 100 200\nYY MM DD HH 1000 2000\nYY MM DD HH 5000 5000\nx\n"
                          "2000 1 1 0 2 2\n2000 1 1 1 2 2\n");
    // Cell (1,1) lies outside the domain; (1,2) and (2,1) are its nearest domain cells.
    r.dir.Write("jan.asc", "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n"
                           "-9999 3 5\n3 7 5\n5 5 5\n");
    Item it;
    it.scenario = "1 use\n5 meth\n" + r.P("jan.asc") + "\n";
    for (int m = 2; m <= 12; ++m) it.scenario += r.P("jan.asc") + " month " + std::to_string(m) + "\n";
    ASSERT_EQ(r.Make(InDir(r, it)), 0) << r.out.str();
    std::vector<double> scratch(4);
    // The stations give 2 everywhere, so the result is twice the scenario value: 2 x 7 = 14 here.
    EXPECT_FLOAT_EQ(r.m->InterpolatePoint(scratch.data(), 1500.0f, 1500.0f, 0.0f), 14.0f);  // cell (2,2)
    // The point is the centre of cell (1,1). Both of its nearest domain cells hold 3, so the
    // result is 6 whichever of them is picked. Repeating the call checks that the remembered cell
    // gives the same value as the search.
    for (int call = 0; call < 2; ++call)  // the second from the kept cell
        EXPECT_FLOAT_EQ(r.m->InterpolatePoint(scratch.data(), 500.0f, 2500.0f, 0.0f), 6.0f) << call;
    EXPECT_FLOAT_EQ(r.m->InterpolatePoint(scratch.data(), -4000.0f, 9000.0f, 0.0f), 6.0f);  // beyond the grid
}

TEST(MeteoStep, ADateOtherThanTheRecordsIs52) {
    Variable r;
    r.dir.Write("st.txt", StationFile(3));
    ASSERT_EQ(r.Make(InDir(r, Item{})), 0) << r.out.str();
    // The current record is hour 0 and the step asks for hour 1. The interpolator does not look
    // for a matching record; the caller has to keep both in step.
    ASSERT_THROWS_CODE(r.m->InterpolateStep(1, 1, 1, 2000), 52) << "no error";
    EXPECT_NE(r.out.str().find("error in date columns of temperature\n\nfirst Meteo data set (this is the set from "
                               "which data is get:\n1.1.2000 1. h\n\nbut in temperature:\n1.1.2000 0. h\n"),
              std::string::npos)
        << r.out.str();
}

// The point procedure clamps a point outside the grid to the edge cell.
TEST(MeteoStep, InterpolatePoint) {
    Variable r;
    r.dir.Write("st.txt", StationFile(3));
    Item it;
    it.scale = "2";
    ASSERT_EQ(r.Make(InDir(r, it)), 0) << r.out.str();
    std::vector<double> scratch(4);
    // The two stations with values are equally far away, so the mean of 0 and 2 is 1, and the
    // scale makes it 2.
    EXPECT_NEAR(r.m->InterpolatePoint(scratch.data(), 1500.0f, 1500.0f, 0.0f), 2.0f, 1e-5f);
    EXPECT_NEAR(r.m->InterpolatePoint(scratch.data(), 1000.0f, 5000.0f, 0.0f), 0.0f, 1e-5f);  // on station 1
    it.distance = "10";
    // A second Variable is needed because the radius is read during set-up.
    Variable far;
    far.dir.Write("st.txt", StationFile(3));
    ASSERT_EQ(far.Make(InDir(far, it)), 0);
    // No station lies within 10 m. The marker -N - 1 comes back neither scaled to -20000 nor
    // replaced by the lower limit's -100, so a caller can recognise it.
    EXPECT_EQ(far.m->InterpolatePoint(scratch.data(), -5000.0f, -5000.0f, 0.0f), -10000.0f);  // untouched marker
}

// The eleven parameters hold their own position, 1 to 11, so a mixed-up index shows at once. The
// argument sets the hour of the second record, which lets a test put one file out of step with
// another.
std::string RegressionFile(int second_hour) {
    return "jr mo dd hh c1 s1 z1 c2 s2 z2 c3 s3 a bx by\n"
           "2000 1 1 0 1 2 3 4 5 6 7 8 9 10 11\n"
           "2000 1 1 " + std::to_string(second_hour).append(" 1 2 3 4 5 6 7 8 9 10 11\n");
}

TEST(MeteoRecords, RegressionRegionsKeepTheirDatesInStep) {
    // Hour 1 keeps both region files in step; hour 2 makes the second file run ahead at the next
    // read.
    for (int second_hour : {1, 2}) {
        Variable r;
        r.dir.Write("r1.txt", RegressionFile(1));
        r.dir.Write("r2.txt", RegressionFile(second_hour));
        Item it;
        it.method = "2";
        it.station = "unused.txt not read";
        it.regression = r.P("r1.txt") + "\n" + r.P("r2.txt");
        ASSERT_EQ(r.Make(it.Text(), "temperature", 2), 0) << r.out.str();
        EXPECT_NE(r.m->header_text.find(std::string("regression from  ").append(r.P("r1.txt")).append(", ").append(r.P("r2.txt")).append(", zones")),
                  std::string::npos)
            << r.m->header_text;
        long h, d, mo, y;
        r.m->GetDate(h, d, mo, y);
        EXPECT_EQ(y * 100 + h, 200000);
        if (second_hour == 1) {
            r.m->ReadNextRecords();
            r.m->GetDate(h, d, mo, y);
            EXPECT_EQ(h, 1);
            // params() counts from 0, so index 10 is the last parameter.
            EXPECT_FLOAT_EQ(r.m->regression_files[2]->params()[10], 11.0f);
            float z1, z2, c[4], sl[4];
            // Sorts the flat record c1 s1 z1 c2 s2 z2 c3 s3 into altitude bounds, intercepts and
            // slopes. c and sl count from 1, so c[3] is the seventh value and sl[2] the fifth.
            r.m->GetRegressionParams(2, z1, z2, c, sl);
            EXPECT_EQ(z1, 3.0f);
            EXPECT_EQ(z2, 6.0f);
            EXPECT_EQ(c[3], 7.0f);
            EXPECT_EQ(sl[2], 5.0f);
        } else {
            // Region 1 moves to hour 1 and region 2 to hour 2. Going on would mix two times in one
            // grid, so the read itself throws, before any step.
            ASSERT_THROWS_CODE(r.m->ReadNextRecords(), 52) << "dates differ";
            EXPECT_NE(r.out.str().find(std::string("but date from regres file ").append(r.P("r2.txt"))), std::string::npos)
                << r.out.str();
        }
    }
}

// Without station files the first region's dates end the data: the end
// date is taken, then the data end, though the file goes on.
TEST(MeteoRecords, RegressionAloneEndsAtTheEndDate) {
    Variable r;
    r.dir.Write("r1.txt", RegressionFile(1) + "2000 1 1 2 1 2 3 4 5 6 7 8 9 10 11\n");
    Item it;
    it.method = "2";
    it.station = "unused.txt not read";
    it.regression = r.P("r1.txt");
    ASSERT_EQ(r.Make(it.Text()), 0) << r.out.str();
    // The file has a record for hour 2 as well, so the end below comes from this date and not from
    // the end of the file.
    r.m->end_date_key = fq::date_key(2000, 1, 1, 1);
    r.m->ReadNextRecords();
    EXPECT_FALSE(r.m->IsEndOfData());
    r.m->ReadNextRecords();
    EXPECT_TRUE(r.m->IsEndOfData());
    long h, d, mo, y;
    // The date stays at the last record used, hour 1; the read that finds the end does not move
    // it.
    r.m->GetDate(h, d, mo, y);
    EXPECT_EQ(h, 1);
}

TEST(MeteoRecords, IdwWithRegressionChecksRegionDatesAgainstTheStations) {
    {
        Variable r;
        r.dir.Write("st.txt", StationFile(3));
        r.dir.Write("r1.txt", RegressionFile(2));  // its second record lags the stations
        Item it;
        it.method = "3";
        it.regression = r.P("r1.txt");
        it.stats = r.P("t.stat") + " 2001";
        ASSERT_EQ(r.Make(InDir(r, it)), 0) << r.out.str();
        // Set-up has both files at hour 0, so it succeeds. The mismatch shows at the next read,
        // with the stations at hour 1 and the regression at hour 2.
        EXPECT_EQ(r.m->regression_files[1]->date().hour, 0);
        EXPECT_NE(r.dir.Read("t.stat").find("temperature interpolated with idh+regression from "),
                  std::string::npos);
        ASSERT_THROWS_CODE(r.m->ReadNextRecords(), 52) << "dates differ";
        const std::string expected = std::string("Date from station/regress file ").append(r.P("st.txt"));
        EXPECT_NE(r.out.str().find(expected), std::string::npos)
            << r.out.str();
    }
}

TEST(MeteoRecords, GridListNamesTheGridOfEachStep) {
    {
        Variable r;
        // The record of 1999 lies before the start and is passed over, so g1.asc is current after
        // set-up. None of the grid files exist: set-up and reading take the names, and a grid is
        // opened no earlier than in a step.
        r.dir.Write("list.txt", "a\nb\nc\nd\ne\n1999 12 31 23 g0.asc\n2000 1 1 0 g1.asc\n2000 1 1 1 g2.asc\n");
        Item it;
        it.method = "9";
        it.station = r.P("list.txt").append(" grids");
        ASSERT_EQ(r.Make(it.Text()), 0) << r.out.str();
        EXPECT_EQ(r.m->grid_list->grid_file_name(), "g1.asc");
        r.m->ReadNextRecords();
        long h, d, mo, y;
        r.m->GetDate(h, d, mo, y);
        EXPECT_EQ(h, 1);
        EXPECT_EQ(r.m->grid_list->grid_file_name(), "g2.asc");
    }
}

// A mesh of nx x ny stations 1000 apart, turned by deg about (0, 0).
void Mesh(int nx, int ny, double deg, std::vector<double>& x, std::vector<double>& y) {
    // Stations count from 1 and run along a row before the next row starts, so stations 1 to nx
    // form the southern row of the unturned mesh. Element 0 of both vectors is a filler.
    const double a = deg * fq::kMeshPi / 180.0;
    x.assign(1, 0.0);
    y.assign(1, 0.0);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Rows a little wider apart than columns, so that every link is along a row.
            const double px = 10000 + 1000.0 * i, py = 10000 + 1300.0 * j;
            x.push_back(px * std::cos(a) - py * std::sin(a));
            y.push_back(px * std::sin(a) + py * std::cos(a));
        }
}

TEST(MeshOrientation, DominantDirectionSetsSlopeAndRatio) {
    struct Case {
        double deg;
        float slope, ratio;
    };
    // A mesh turned by 90 degrees has the same directions, so an expected slope is either the tilt
    // itself or 90 degrees away from it: 60 becomes -30, -20 becomes 70 and 90 becomes 0. The
    // ratio is 1 where the slope is 0 and 0.995 otherwise, which makes a tilted mesh count as
    // anisotropic.
    const Case cases[] = {{0, 0, 1}, {20, 20, 0.995f}, {60, -30, 0.995f}, {90, 0, 1}, {-20, 70, 0.995f}};
    for (const Case& c : cases) {
        std::vector<double> x, y;
        Mesh(4, 3, c.deg, x, y);
        const fq::mesh_orientation o = fq::DetectMeshOrientation(x, y, 12);
        EXPECT_NEAR(o.slope_degrees, c.slope, 1e-3) << c.deg;
        EXPECT_FLOAT_EQ(o.ratio, c.ratio) << c.deg;
    }
}

TEST(MeshOrientation, RotationUndoesTheTilt) {
    double rx, ry, r;
    // Turning (0, 2) back by 90 degrees about the origin brings it onto the x axis at 2; the last
    // output is its distance from the centre.
    fq::RotatePoint(0, 2, 0, 0, fq::kMeshHalfPi, rx, ry, r);
    EXPECT_NEAR(rx, 2, 1e-9);
    EXPECT_NEAR(ry, 0, 1e-9);
    EXPECT_DOUBLE_EQ(r, 2);
    // With an angle of 0 about (1, 1) the point comes back as (3, 4), not as the offset (2, 3):
    // the centre is added again after the turn.
    fq::RotatePoint(3, 4, 1, 1, 0, rx, ry, r);
    EXPECT_NEAR(rx, 3, 1e-9);
    EXPECT_NEAR(ry, 4, 1e-9);
}

TEST(StationDistances, MeanSpacingEastAndNorth) {
    std::vector<double> x, y;
    Mesh(4, 3, 0, x, y);
    fq::station_spacing s = fq::AverageStationDistances(x, y, 12);
    EXPECT_DOUBLE_EQ(s.horizontal, 1000);
    EXPECT_DOUBLE_EQ(s.vertical, 1300);
    Mesh(1, 3, 0, x, y);  // one column: nobody to the east
    // A direction without neighbours gives -9999, and the other one is still computed.
    s = fq::AverageStationDistances(x, y, 3);
    EXPECT_DOUBLE_EQ(s.horizontal, -9999);
    EXPECT_DOUBLE_EQ(s.vertical, 1300);
}

TEST(MeshSetUp, TiltedBilinearMeshGetsRotatedCoordinateGrids) {
    Variable r;
    std::vector<double> x, y;
    Mesh(3, 3, 20, x, y);
    // The header and the record are built side by side, one token per station, so that column i
    // means the same station in each line.
    std::string hx = "YY MM DD HH", hy = hx, hz = hx, rec = "2000 1 1 0";
    for (int i = 1; i <= 9; ++i) {
        hz += " 100";
        hx.append(" ").append(std::to_string(x[i]));
        hy.append(" ").append(std::to_string(y[i]));
        rec += " 1";
    }
    r.dir.Write("st.txt", "t\n" + hz + "\n" + hx + "\n" + hy + "\nx\n" + rec + "\n");
    Item it;
    it.method = "5";
    ASSERT_EQ(r.Make(InDir(r, it)), 0) << r.out.str();
    // The item leaves slope 0 and ratio 1, so both values here come from the stations' layout. The
    // slope is kept in radians, unlike the degrees of the orientation helper.
    EXPECT_NEAR(r.m->anisotropy_slope, 20 * 0.017453292519944444, 1e-4);
    EXPECT_FLOAT_EQ(r.m->anisotropy_ratio, 0.995f);
    ASSERT_EQ(r.m->rotated_grid_index[0], 7);
    EXPECT_EQ(*r.model.table[7].label, "CoordXRot_temperature");
    EXPECT_EQ(*r.model.table[8].label, "CoordYRot_temperature");
    // The interpolation now reads the rotated grid through this pointer in place of the original
    // CoordX grid, so cells and rotated stations share one frame.
    EXPECT_EQ(r.m->coord_x_grid, r.model.table[7].grid);
    // Rotated back by the tilt, the stations lie on an axis-parallel mesh.
    EXPECT_NEAR(r.m->rotated_y[0][1], r.m->rotated_y[0][2], 0.01);
    // Measured on the rotated stations. Neighbours in the tilted mesh differ by just 1000 cos 20,
    // about 940 m, in their original x coordinates.
    EXPECT_NEAR(r.m->avg_horizontal_distance, 1000, 0.01);
    EXPECT_NE(r.out.str().find("avg. horizontal distance: 1000 m\n"), std::string::npos) << r.out.str();
}

}  // namespace
