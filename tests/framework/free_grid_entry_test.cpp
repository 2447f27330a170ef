/*
 * Checks the search for a free entry in the grid table and its failure when every usable entry is
 * taken. The search begins at the index given and returns the first entry without a label; a full
 * table prints the caller's text and throws 12.
 */
#include "framework/free_grid_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "support/thrown_code.h"

namespace {

TEST(FullGridTable, EachCallersTextIsPrintedWithError12) {
    gridinfo_entry* table = NewGridTable();
    ASSERT_NE(table, nullptr);
    table[1].label = "zone_grid";
    table[3].label = "taken";
    std::ostringstream os;
    EXPECT_EQ(fq::TakeFreeGridEntry(os, table, 1), 2);
    EXPECT_EQ(fq::TakeFreeGridEntry(os, table, 3, fq::kNoMoreFreeGrids), 4);
    // Entry 1 has its label already, so this leaves nothing free up to gridmaxanzahl - 1.
    for (int k = 2; k < gridmaxanzahl; ++k) table[k].label = "taken";
    struct Case {
        std::function<int()> take;
        const char* message;
    };
    // The calls are stored as functions so that each one throws inside the check below. A short
    // text is inserted into the standard sentence, whereas the named constants supply a whole one.
    const Case cases[] = {
        {[&] { return fq::TakeFreeGridEntry(os, table, 1); },
         "kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n"},
        {[&] { return fq::TakeFreeGridEntry(os, table, 1, " fuer Schnee"); },
         "kein freies Grid mehr fuer Schnee, gridmaxanzahl hoeher als 500 setzen!\n"},
        {[&] { return fq::TakeFreeGridEntry(os, table, 1, fq::kNoMoreFreeGrids); },
         "no more free grids in memeory, (max. 500)!\n"},
        {[&] { return fq::TakeFreeGridEntry(os, table, 1, fq::kNoFreeGridGerman); },
         "kein freies Grid mehr, gridmaxanzahl hoeher als 500 setzen!\n"},
    };
    for (const Case& c : cases) {
        os.str("");
        EXPECT_THROWS_CODE(c.take(), 12);
        EXPECT_EQ(os.str(), c.message);
    }
    for (int k = 1; k < gridmaxanzahl; ++k) table[k].label.reset();
    DeleteGridTable(table);
}

}  // namespace
