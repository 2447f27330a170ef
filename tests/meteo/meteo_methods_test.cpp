// The table of the interpolation methods: one row per enumerator, the
// method line's label and the refusal built from it, and the control-file
// document naming every row with the files it reads.
#include <gtest/gtest.h>

#include <string>

#include "meteo/meteo_methods.h"
#include "support/document_text.h"
#include "support/method_rows.h"

namespace {

TEST(InterpolationMethods, EveryEnumeratorHasOneRow) {
    fqtest::ExpectOneRowPerNumber(fq::InterpolationRows(), fq::kIdw, fq::kInterpolationEnd, fq::FindInterpolation,
                                  &fq::interpolation_row::label);
    for (int m = fq::kIdw; m < fq::kInterpolationEnd; ++m) {
        const fq::interpolation_row* r = fq::FindInterpolation(m);
        EXPECT_LE(std::string(r->label).find(std::to_string(m)), 1u) << r->label;  // "3 [..." or "[3] [..."
        // The second station file holds the gradients; only the mesh methods build a mesh.
        EXPECT_FALSE(r->lookup_mesh && r->spline_mesh) << m;
        if (r->lookup_mesh || r->spline_mesh || r->station_files == 2) {
            EXPECT_TRUE(r->station_coordinates) << m;
        }
    }
    EXPECT_EQ(fq::FindInterpolation(fq::kInterpolationEnd), nullptr);
    EXPECT_FALSE(fq::UsesStationFiles(fq::kInterpolationEnd));
    const std::string& label = fq::InterpolationMethodLabel();
    EXPECT_EQ(label.rfind("1 [idw], 2 [regress], [3] [idw+regr], 4 [thiessen] 5 [bilinear] 6 [BIGRES]", 0), 0u)
        << label;
    EXPECT_EQ(label.substr(label.size() - 4), "for ");
}

TEST(InterpolationMethods, TheControlFileDocumentNamesEveryRowWithItsFiles) {
    const std::string doc = fqtest::DocumentText("control-file.md");
    const std::size_t table = doc.find("\n| method | interpolation | files |\n");
    ASSERT_NE(table, std::string::npos);
    for (const fq::interpolation_row& r : fq::InterpolationRows()) {
        const std::size_t at = doc.find("\n| " + std::to_string(r.number) + " | ", table);
        ASSERT_NE(at, std::string::npos) << "docs/control-file.md has no method row " << r.number;
        const std::string line = doc.substr(at + 1, doc.find('\n', at + 1) - at - 1);
        const std::string files = line.substr(line.rfind("| ", line.size() - 2));
        const bool station = files.find("station file") != std::string::npos;
        EXPECT_EQ(station, r.station_files > 0) << line;
        EXPECT_EQ(files.find("two station files") != std::string::npos, r.station_files == 2) << line;
        EXPECT_EQ(files.find("regression file") != std::string::npos, r.regression_files) << line;
    }
}

}  // namespace
