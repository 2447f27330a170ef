// The interception model's set-up: its section, the grids of every layer
// it registers or needs, its statistics, tracers and release.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/registered_grid_check.h"
#include "framework/tracer_info.h"
#include "framework/tracer_record.h"
#include "interception_fixture.h"
#include "surface/layer_file_name.h"

namespace {

using Interception = fqtest::InterceptionFixture;
// What the grids hold outside the domain, here in cell 1,1.
constexpr float kNodata = fqtest::submodel_model::kNodata;

TEST_F(Interception, RegistersThreeGridsAndThreeSeriesPerLayerWithLayerFileNames) {
    AddLayer();
    fqtest::interception_section_text s;
    // The layer suffix goes before the extension, or at the end of a name that has none.
    s.storage = "si";  // no extension
    s.statistics_code = "2001";
    ASSERT_EQ(Build(s), 0) << os.str();
    // The count comes from the multilayer table, where AddLayer entered it.
    EXPECT_EQ(ic->vegetation_layers, 2);
    const struct {
        const char* label;
        const char* file;
    } cases[] = {
        {"throughfall0", "tf.grd"},          {"throughfall1", "tf_Layer_1.grd"},
        {"throughfall2", "tf_Layer_2.grd"},  {"interception_evaporation1", "ei_Layer_1.grd"},
        {"interception_storage0", "si"},     {"interception_storage2", "si_Layer_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // EntryOf gives 0 for an unknown label, so the assertion below also keeps entry 0 from
        // being examined in its place.
        const int k = EntryOf(c.label);
        ASSERT_GT(k, 0);
        EXPECT_EQ(model->table[k].file_name, c.file);
        float** g = model->table[k].grid;
        // New grids start at zero inside the domain and keep the nodata value outside it.
        EXPECT_EQ(g[1][1], kNodata);
        EXPECT_EQ(g[2][2], 0.0f);
    }
    for (const char* f : {"tf.stat", "tf_Layer_1.stat", "tf_Layer_2.stat", "ei_Layer_2.stat", "si_Layer_1.stat"})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
    // The series of a lower layer also names its layer inside the file, not just in the file name.
    EXPECT_NE(dir.Read("tf_Layer_2.stat").find("throughfall_in_mm_layer_2_"), std::string::npos);

    // The fixture's destructor releases the model once more, so a second Release has to be
    // harmless.
    ic->Release();
    for (const char* label : {"throughfall0", "interception_storage2", "interception_evaporation1"})
        EXPECT_EQ(EntryOf(label), 0) << label;
}

TEST_F(Interception, EveryGridOfEveryLayerIsRequired) {
    AddLayer();
    // A sample over the cell's own grids (suffix 0), both layers and the grids without a suffix,
    // each taken away in turn while the others stay.
    for (const char* label :
         {"pot_transpiration0", "pot_transpiration2", "potential_InterceptionEvap1", "potential_InterceptionEvap2",
          "real_transpiration0", "real_transpiration2", "landuse2", "leaf_area_index1", "vegetation_coverage_degree2",
          "[elevation_model]", "precipitation"}) {
        SCOPED_TRACE(label);
        const int k = EntryOf(label);
        model->table[k].label = std::string("no ") + label;  // the table is searched up to its first gap
        // Emptied so that the label found below comes from this round's message, not from an
        // earlier one.
        os.str("");
        // Every round leaves a model whose set-up failed, and the next Build releases it; Release
        // therefore has to cope with a model that registered nothing.
        EXPECT_EQ(Build(), 33);
        EXPECT_NE(os.str().find(label), std::string::npos) << os.str();
        model->table[k].label = label;
        EXPECT_EQ(EntryOf("throughfall0"), 0);  // nothing registered before the failure
    }
    // With all labels restored the same set-up succeeds, so each failure above came from the one
    // missing grid.
    ASSERT_EQ(Build(), 0) << os.str();
}

TEST_F(Interception, TakesTheSnowModelsOutflowBeforeThePrecipitation) {
    ASSERT_EQ(Build(), 0);
    // Compares pointers: the model reads the registered grid itself, so later changes by the other
    // components reach it.
    EXPECT_EQ(ic->water_input, Registered("precipitation"));
    // The model gives up its entries before the new grid takes one. The table is searched up to
    // its first gap, so an entry behind freed ones might not be found.
    ic->Release();
    float** outflow = Grid("snowcover_outflow", 1.0f);
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(ic->water_input, outflow);
}

TEST_F(Interception, RefusesALanduseThatIsNoEntryOfTheTable) {
    // One above the highest code: the table has entries 1 and 2, and its entry 0 carries the
    // count.
    Registered("landuse1")[3][2] = 3.0f;
    EXPECT_EQ(Build(), 199);
    // The message gives row and column in the order of the grid's indices, counted from 1, so the
    // user can find the cell.
    EXPECT_NE(os.str().find("row 3, column 2 holds 3, which is no entry of the land use table (1 to 2)"),
              std::string::npos)
        << os.str();
    Registered("landuse1")[3][2] = kNodata;  // bare ground
    Registered("landuse1")[1][1] = 7.0f;     // outside the domain
    EXPECT_EQ(Build(), 0) << os.str();
}

TEST_F(Interception, AnUnreadableLineNamesItsLabel) {
    fqtest::interception_section_text s;
    // Text where a number belongs; the message must name the value being read, as the code alone
    // does not tell which line failed.
    s.sidicke = "thick";
    EXPECT_EQ(Build(s), 17);
    EXPECT_NE(os.str().find("SIdicke fuer "), std::string::npos) << os.str();
}

TEST_F(Interception, ReadsTheStorageOfEveryLayerWhenAsked) {
    AddLayer();
    const std::string header = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n";
    // Every cell differs, so swapped indices would show: [2][3] is 0.5, but [3][2] is 0.7. The
    // layer files hold 1 and 2 throughout, which tells the files apart.
    dir.Write("si.asc", header + "-9999 0.1 0.2\n0.3 0.4 0.5\n0.6 0.7 0.8\n");
    dir.Write("si_Layer_1.asc", header + "-9999 1 1\n1 1 1\n1 1 1\n");
    dir.Write("si_Layer_2.asc", header + "-9999 2 2\n2 2 2\n2 2 2\n");
    fqtest::interception_section_text s;
    s.storage = "si.asc";
    // Makes Build read the storages, for the cell as a whole and for each layer, instead of
    // starting them at zero.
    s.readgrid = "1";
    ASSERT_EQ(Build(s), 0) << os.str();
    EXPECT_FLOAT_EQ(Layer("interception_storage", 0)[2][3], 0.5f);
    EXPECT_FLOAT_EQ(Layer("interception_storage", 2)[3][1], 2.0f);
}

// Tracer tables of count entries after entry 0.
struct InterceptionTracers : Interception {
    // Entry 0 is unused; the tracers are 1 and 2.
    std::vector<tracer_info> tracers = std::vector<tracer_info>(3);
    InterceptionTracers() {
        for (int j = 1; j <= 2; ++j) {
            tracer_info& t = tracers[static_cast<std::size_t>(j)];
            t.name = j == 1 ? "con" : "rad";
            t.max_conc = 100.0;
            // Neither tracer has a half-life, not even the one called rad.
            t.half_time = fq::kNoHalfTime;
        }
    }
    int Setup(int count) {
        // A value that is no success, so a set-up that never sets its status cannot pass for one.
        int status = -1;
        ic->SetupTracers(status, count, tracers.data(), nullptr, 100);
        return status;
    }

    // Two layers whose storages, and tracer 1's store of the first, a
    // previous run left; the store of the second layer is the test's.
    const std::string header = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1000\nNODATA_value -9999\n";
    // Leaves out the second layer's tracer file on purpose. The water storages need three files,
    // one for the cell and one per layer; the tracer's first layer uses the plain name without a
    // suffix.
    void BuildReadingStores() {
        AddLayer();
        for (const char* f : {"si.asc", "si_Layer_1.asc", "si_Layer_2.asc"})
            dir.Write(f, header + "-9999 0 0\n0 0 0\n0 0 0\n");
        // The extension becomes part of the store's file name: con and asc lead to coninter.asc.
        tracers[1].gridext = "asc";
        dir.Write("coninter.asc", header + "-9999 1 1\n1 1 1\n1 1 1\n");
        fqtest::interception_section_text s;
        s.storage = "si.asc";
        s.readgrid = "1";
        // A failed assertion ends only this helper, not the test that called it, which then goes
        // on without the inflow grid.
        ASSERT_EQ(Build(s), 0) << os.str();
        Grid("concflux_tracer_1_input", 1.0f);
    }
};

TEST_F(InterceptionTracers, InflowComesFromSnowIrrigationOrInputInThisOrder) {
    ASSERT_EQ(Build(), 0);
    float** input = Grid("concflux_tracer_1_input", 1.0f);
    // Tracer 1 has its inflow, tracer 2 has none of the three, so the whole set-up fails and names
    // the last grid it could have used.
    EXPECT_EQ(Setup(2), 33);
    EXPECT_NE(os.str().find("concflux_tracer_2_input"), std::string::npos) << os.str();
    // Clears what the failed attempt may have registered before the set-up is repeated.
    ic->ReleaseTracers();
    Grid("concflux_tracer_2_input", 1.0f);
    float** irrigation = Grid("concflux_tracer_2_irrigation", 1.0f);
    float** snow = Grid("concflux_tracer_2_snow_model", 1.0f);
    ASSERT_EQ(Setup(2), 0) << os.str();
    // Tracer 1 has only the input to take; tracer 2 has all three sources and must choose the snow
    // model's.
    EXPECT_EQ(ic->tracer_records[1].input_flux_grid, input);
    EXPECT_EQ(ic->tracer_records[2].input_flux_grid, snow);
    EXPECT_NE(irrigation, snow);
    EXPECT_GT(EntryOf("concstor_tracer_1_interception_model"), 0);
}

TEST_F(InterceptionTracers, EveryLayerBelowTheFirstKeepsAStoreOfItsOwn) {
    AddLayer();
    AddLayer();
    ASSERT_EQ(Build(), 0);
    Grid("concflux_tracer_1_input", 1.0f);
    Grid("concflux_tracer_2_input", 1.0f);
    ASSERT_EQ(Setup(2), 0) << os.str();
    EXPECT_EQ(os.str().find("not supported yet"), std::string::npos) << os.str();
    for (int j : {1, 2}) {
        const std::string label = "concstor_tracer_" + std::to_string(j) + "_interception_model";
        // The first layer's store goes by the plain label, the one used with a single layer, so no
        // label ends in layer_1.
        EXPECT_EQ(EntryOf(label + "_layer_1"), 0);
        for (int i : {2, 3}) {
            SCOPED_TRACE(testing::Message() << "tracer " << j << ", layer " << i);
            const int k = EntryOf(label + "_layer_" + std::to_string(i));
            ASSERT_GT(k, 0);
            EXPECT_EQ(model->table[k].file_name, fq::LayerFileName(ic->tracer_records[j].storage_file, i));
            float** g = model->table[k].grid;
            EXPECT_EQ(g[1][1], kNodata);
            EXPECT_EQ(g[2][2], 0.0f);
            // Shared memory would let the layers overwrite each other's store.
            EXPECT_NE(g, ic->tracer_records[j].storage_grid);
        }
    }
    // Has to remove the stores of the lower layers too, or the set-up below would meet labels
    // still in use.
    ic->ReleaseTracers();
    EXPECT_EQ(EntryOf("concstor_tracer_2_interception_model_layer_3"), 0);
    EXPECT_EQ(EntryOf("concstor_tracer_1_interception_model"), 0);
    ASSERT_EQ(Setup(1), 0) << os.str();  // set up again after the release
    EXPECT_GT(EntryOf("concstor_tracer_1_interception_model_layer_3"), 0);
}

TEST_F(InterceptionTracers, ReadsTheStoresOfEveryLayerWhenAsked) {
    BuildReadingStores();
    // A missing file is an error; the store is not quietly started at zero.
    EXPECT_NE(Setup(1), 0);  // the lower layer's file is missing
    EXPECT_NE(os.str().find("coninter_Layer_2.asc"), std::string::npos) << os.str();
    ic->ReleaseTracers();
    dir.Write("coninter_Layer_2.asc", header + "-9999 2 2\n2 2 2\n2 2 2\n");
    ASSERT_EQ(Setup(1), 0) << os.str();
    // The first layer reads the file of ones and the second the file of twos, so a mix-up of the
    // two would show.
    EXPECT_EQ(ic->tracer_records[1].storage_grid[2][2], 1.0f);
    EXPECT_EQ(Registered("concstor_tracer_1_interception_model_layer_2")[3][1], 2.0f);
}

TEST_F(InterceptionTracers, RefusesALowerLayersStoreThatIsNoNumber) {
    BuildReadingStores();
    // Outside the domain anything goes; inside, a nan would spread.
    dir.Write("coninter_Layer_2.asc", header + "nan 2 2\n2 nan 2\n2 2 2\n");
    // The nan in cell 2,2 is the reason; the one in cell 1,1 lies outside the domain and is
    // accepted in the second attempt.
    EXPECT_EQ(Setup(1), fq::kGridValueRefused);
    EXPECT_NE(os.str().find("coninter_Layer_2.asc"), std::string::npos) << os.str();
    // A refused store must not stay registered, where other components could read it.
    EXPECT_EQ(EntryOf("concstor_tracer_1_interception_model_layer_2"), 0);
    ic->ReleaseTracers();
    dir.Write("coninter_Layer_2.asc", header + "nan 2 2\n2 3 2\n2 2 2\n");
    ASSERT_EQ(Setup(1), 0) << os.str();
    EXPECT_EQ(Registered("concstor_tracer_1_interception_model_layer_2")[2][2], 3.0f);
}

}  // namespace
