// A section written behind the others in the storage content file (the
// evapotranspiration's daylight, the radiation correction, the glacier
// reservoirs) whose last write fails is named, fails with 61 and leaves
// the old file as it was. The failing write is that of a file grown to
// the size the process may write (RLIMIT_FSIZE), which fails as a full
// disk does, to the byte and without root.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "framework/control_file_access.h"
#include "framework/error_codes.h"
#include "framework/grid_view.h"
#include "framework/section_files.h"
#include "framework/storage_section.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// Files of this process may not grow beyond bytes while it lives.
class file_size_limit {
public:
    // Saves the limit and the signal handler before changing either, so that the destructor can
    // put both back as they were.
    explicit file_size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. Ignored, a write past the limit fails with an error
        // instead, which is what the code under test has to notice.
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. A process without privileges may raise it again up to
        // the hard limit, but could not raise a lowered hard limit, and the destructor would then
        // fail.
        rlimit r = old_;
        r.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    // The limit goes up before the handler comes back; the other way round, a write between the
    // two could end the process.
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    // A copy would lift the limit in its destructor while the first object still counts on it.
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    // To be asked before the writes: without the lowered limit the failing case would write its
    // sections in full.
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
    bool ok_ = false;
};

// What one section's writer gives: 0 when it returned, else the code thrown.
int Append(const std::string& file, const char* section, std::ostringstream& out, const std::string& text) {
    // The writer does not look at what fputs returns, so a write cut short has to be noticed by
    // AppendStorageSection. Code 0 stands for a plain return, so it cannot be told from a thrown
    // 0.
    return fqtest::ThrownCode([&] {
        fq::AppendStorageSection(file, section, out, [&](std::FILE* f) { std::fputs(text.c_str(), f); });
    }).value_or(0);
}

// Runs the same sequence twice, first with room and then without, so that the limit alone makes
// the difference: hold the files, write the first section, append two more, commit.
TEST(StorageSection, ASectionBehindTheOthersThatCannotBeWrittenIsNamedFailsWith61AndKeepsTheOldFile) {
    const fqtest::ScratchDir dir;
    const std::string file = (dir / "storage.ftz").string();
    // 16 characters of heading line, 1000 digits and 2 line breaks make 1018 bytes, from which the
    // small limit below is worked out.
    const std::string first = "[routing_model]\n" + std::string(1000, '1') + "\n\n";
    const std::string daylight = std::string(200, '2') + "\n";
    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "room for every section" : "the file full behind the first section");
        // Written again in each pass, since the commit of the first pass replaces the file.
        dir.Write("storage.ftz", "old\n");
        // From here new contents are held back until CommitSectionFiles, which is why the old text
        // can still be there after a failure.
        fq::HoldSectionFiles();
        // The file is begun anew here, while the appended sections below go behind what this call
        // started.
        std::FILE* f = fq::BeginSection(file, true);
        ASSERT_NE(f, nullptr);
        std::fputs(first.c_str(), f);
        // Ended before the limit is set, so the first section is complete and only the later ones
        // can fail.
        ASSERT_TRUE(fq::EndSection(file));
        std::ostringstream out;
        int daylight_code = 0, radiation_code = 0;
        {
            // The small limit is 1018 + 10 = 1028 bytes. The heading [evapotranspiration_daylight]
            // alone has 29 characters and does not fit behind the first section. The limit ends
            // with this block, so the commit runs without it, and an old file that is kept is kept
            // because of the failed sections.
            const file_size_limit limit(fits ? 1 << 20 : first.size() + 10);
            ASSERT_TRUE(limit.ok());
            daylight_code = Append(file, "[evapotranspiration_daylight]", out, daylight);
            // The next submodel's section goes into the same failed file.
            radiation_code = Append(file, "[radiation_correction]", out, "3\n");
        }
        std::ostringstream commit;
        const bool committed = fq::CommitSectionFiles(commit);
        if (fits) {
            EXPECT_EQ(daylight_code, 0) << out.str();
            EXPECT_EQ(radiation_code, 0) << out.str();
            // Each appended text ends with one line break and is followed by an empty line, so the
            // append adds the line that closes a section. The list counts [restart_set] among its
            // 4 sections but not itself.
            EXPECT_TRUE(committed) << commit.str();
            // Begun anew, the file opens with the restart set's head and ends
            // with its list.
            EXPECT_EQ(dir.Read("storage.ftz"),
                      "[restart_set]\nthe files written with this file and its sections are listed in its last "
                      "section [restart_set_files]\n\n" +
                          first + "[evapotranspiration_daylight]\n" + daylight +
                          "\n[radiation_correction]\n3\n\n[restart_set_files]\n4 sections before this one: "
                          "[restart_set] [routing_model] [evapotranspiration_daylight] [radiation_correction]\n0 "
                          "files written with this file (bytes, content hash, name):\n\n");
            continue;
        }
        // Both appends have to report the failure: the second one writes only 2 bytes of its own,
        // yet must not pass as written in a file that is already broken.
        EXPECT_EQ(daylight_code, fq::kResultFileFailed);
        EXPECT_EQ(radiation_code, fq::kResultFileFailed);
        // Both appends tell into the same stream, so both messages are looked for in the one text.
        for (const char* section : {"[evapotranspiration_daylight]", "[radiation_correction]"})
            EXPECT_NE(out.str().find("error writing storage content file " + file + ": section " + section +
                                     " not written\n"),
                      std::string::npos)
                << out.str();
        // Neither the complete first section nor a part of the second may reach the file's name.
        EXPECT_EQ(dir.Read("storage.ftz"), "old\n");
    }
}

// A grid of 3 x 4 cells whose cells (1,1), (2,3) and (3,1..4) lie outside
// the domain: the third row has none. Values of two grids per cell, with
// digits a float needs all nine of.
struct cell_fixture {
    // Marks cells outside the domain, in the reference grid as well as in the values.
    static constexpr float kNodata = -9999.0f;
    // Nine rows of five floats: three rows for each of three grids. Element 0 of a row is not
    // used, as columns count from 1.
    std::vector<std::vector<float>> store;
    // Row pointers of the three grids, with a null at index 0 because rows count from 1 too.
    std::vector<float*> rows[3];
    float** reference;
    float** a;
    float** b;

    // Row r of grid g is store[3 * g + r - 1], so row 2 of grid 1 is store[4]. The pointers lead
    // into this object's own vectors; a copied fixture would still point at the cells of the
    // first.
    cell_fixture() : store(9, std::vector<float>(5, 0.0f)) {
        for (int g = 0; g < 3; ++g) {
            rows[g].assign(4, nullptr);
            for (int r = 1; r <= 3; ++r)
                rows[g][static_cast<std::size_t>(r)] = store[static_cast<std::size_t>(3 * g + r - 1)].data();
        }
        // Taken once the vectors have their final size, since growing them later would leave these
        // pointers dangling.
        reference = rows[0].data(), a = rows[1].data(), b = rows[2].data();
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c) {
                // Leaves six cells inside: columns 2 to 4 of row 1 and columns 1, 2 and 4 of row
                // 2.
                const bool outside = (r == 1 && c == 1) || (r == 2 && c == 3) || r == 3;
                reference[r][c] = outside ? kNodata : 1.0f;
                // Tenths have no exact float, so 0.1f * 12 is written as 1.20000005 and shows
                // whether all nine digits are kept.
                a[r][c] = outside ? kNodata : 0.1f * static_cast<float>(10 * r + c);
                b[r][c] = outside ? kNodata : static_cast<float>(r * c);
            }
    }
    fq::grid_domain Cells() const { return fq::DomainOf({reference, 3, 4, kNodata}); }
};

// What reading section text back gives: 0 and the grids read, or the code
// thrown and what was told.
struct read_back {
    // Stays 0 unless an int is thrown while reading.
    int code = 0;
    std::string told;
};

read_back ReadBack(const std::string& text, const fq::grid_domain& cells, fq::cell_rows rows,
                   const std::vector<fq::cell_grid>& grids) {
    const fqtest::ScratchDir dir;
    dir.Write("storage.ftz", "[cells]\n" + text);
    const std::string file = (dir / "storage.ftz").string();
    std::FILE* f = std::fopen(file.c_str(), "r");
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to give
    // one.
    EXPECT_NE(f, nullptr);
    const fq::restart_file_reading reading(f);
    EXPECT_TRUE(fq::SeekSection(f, "[cells]"));
    std::ostringstream out;
    read_back r;
    try {
        fq::ReadStorageSection(f, file, "[cells]", out, [&](const fq::storage_section& s) {
            s.ReadCellValues(cells, rows, grids, "the cells' values");
        });
    } catch (int code) {
        r.code = code;
    }
    // Taken after a success as well, so that a test can show what was told.
    r.told = out.str();
    return r;
}

// Writes two grids in both layouts, compares the text to the character, reads it back into a
// second fixture and checks that cells outside the domain are left alone.
TEST(StorageSection, CellValuesWrittenPerRowAreReadBackIntoTheDomainCellsOnly) {
    const cell_fixture in;
    for (const fq::cell_rows rows : {fq::cell_rows::domain_cells, fq::cell_rows::whole_grid}) {
        SCOPED_TRACE(rows == fq::cell_rows::domain_cells ? "domain cells" : "whole grid");
        const std::string text = fq::CellValuesText(in.Cells(), rows, {in.a, in.b}, "cells: a, b");
        // Per cell the value of a comes first, then that of b. The domain layout starts with the 6
        // cells and gives no line to the third row, which has none; the whole grid starts with 3
        // rows and 4 columns and writes nodata for both grids outside the domain.
        EXPECT_EQ(text, rows == fq::cell_rows::domain_cells
                            ? "6 (cells: a, b)\n1.20000005 2 1.30000007 3 1.39999998 4\n"
                              "2.10000014 2 2.20000005 4 2.4000001 8\n"
                            : "3 4 (cells: a, b)\n-9999 -9999 1.20000005 2 1.30000007 3 1.39999998 4 \n"
                              "2.10000014 2 2.20000005 4 -9999 -9999 2.4000001 8 \n"
                              "-9999 -9999 -9999 -9999 -9999 -9999 -9999 -9999 \n");
        cell_fixture out;
        // 7 is neither nodata nor a value of the written grids, so a cell still holding it was not
        // touched. The reference grid keeps its values, as it decides which cells are read.
        for (float** g : {out.a, out.b})
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 4; ++c) g[r][c] = 7.0f;
        // The added line break is the empty line that has to end the section; CellValuesText does
        // not write it.
        const read_back r =
            ReadBack(text + "\n", out.Cells(), rows, {{out.a, fq::kAnyFinite, "a"}, {out.b, fq::kAnyFinite, "b"}});
        ASSERT_EQ(r.code, 0) << r.told;
        for (int row = 1; row <= 3; ++row)
            for (int c = 1; c <= 4; ++c) {
                const bool inside = in.reference[row][c] != cell_fixture::kNodata;
                // Compared exactly: nine significant digits bring a float back to the same bits.
                EXPECT_EQ(out.a[row][c], inside ? in.a[row][c] : 7.0f) << row << ", " << c;
                EXPECT_EQ(out.b[row][c], inside ? in.b[row][c] : 7.0f) << row << ", " << c;
            }
    }
}

// Each part refused with 71 naming what does not fit; the section's end is
// checked after every part that was read.
TEST(StorageSection, CellValuesThatDoNotFitAreRefusedAndTheSectionsEndIsChecked) {
    // Source of the texts and target of the readings at once. The texts are made before the first
    // reading changes a and b, and the reference grid is not read into, so the domain stays the
    // same for each case.
    cell_fixture g;
    const std::string domain = fq::CellValuesText(g.Cells(), fq::cell_rows::domain_cells, {g.a, g.b}, "a, b");
    const std::string whole = fq::CellValuesText(g.Cells(), fq::cell_rows::whole_grid, {g.a, g.b}, "a, b");
    // Replaces the first match only. A text that is not found fails the test, as the case would
    // otherwise run on an unchanged section.
    const auto replaced = [](std::string t, const std::string& from, const std::string& to) {
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const struct {
        const char* name;
        fq::cell_rows rows;
        std::string text;
        const char* told;
    } cases[] = {
        {"another count", fq::cell_rows::domain_cells, replaced(domain, "6 (", "7 (") + "\n",
         "error reading the number of domain cells in file "},
        {"a row's last cell left out", fq::cell_rows::domain_cells, replaced(domain, " 2.4000001 8\n", "\n") + "\n",
         "error reading the cells' values of row 2, column 4 in file "},
        {"a value that is no number", fq::cell_rows::domain_cells, replaced(domain, "1.30000007", "x") + "\n",
         "error reading the cells' values of row 1, column 3 in file "},
        {"a value below its bounds", fq::cell_rows::domain_cells, replaced(domain, " 3 ", " -3 ") + "\n",
         "value refused in "},
        {"a value more", fq::cell_rows::domain_cells, replaced(domain, "2.4000001 8\n", "2.4000001 8 9\n") + "\n",
         "error reading more held values than domain cells in file "},
        {"a line more", fq::cell_rows::domain_cells, domain + "1\n\n", "the section [cells] does not end in line 5"},
        {"no empty line", fq::cell_rows::domain_cells, domain,
         "the section [cells] does not end in line 5 after the values of the current set-up (the file ends)"},
        {"another row count", fq::cell_rows::whole_grid, replaced(whole, "3 4 (", "2 4 (") + "\n",
         "error in storage file content reading rows of the cells' values:"},
        {"rows and columns missing", fq::cell_rows::whole_grid, replaced(whole, "3 4 (", "(") + "\n",
         ", [cells]: no rows and columns of the cells' values"},
        {"a cell left out", fq::cell_rows::whole_grid, replaced(whole, "-9999 -9999 \n", "-9999 \n") + "\n",
         "error in storage file content reading cells of the cells' values:"},
        {"a value below its bounds, whole grid", fq::cell_rows::whole_grid, replaced(whole, " 3 ", " -3 ") + "\n",
         "[cells], b, row 1, column 3: -3; expected a finite number >= 0"},
        {"a line more, whole grid", fq::cell_rows::whole_grid, whole + "1\n\n",
         "the section [cells] does not end in line 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // a goes in without a name and b with one, as the name decides how a value outside its
        // bounds is told.
        const read_back r =
            ReadBack(c.text, g.Cells(), c.rows, {{g.a, fq::kAnyFinite, ""}, {g.b, fq::kNonNegative, "b"}});
        EXPECT_EQ(r.code, fq::kRestartFileRefused) << r.told;
        EXPECT_NE(r.told.find(c.told), std::string::npos) << r.told;
    }
    // A value of a grid without a name outside its bounds cannot be read.
    const read_back r = ReadBack(replaced(domain, "1.30000007", "-1") + "\n", g.Cells(), fq::cell_rows::domain_cells,
                                 {{g.a, fq::kNonNegative, ""}, {g.b, fq::kNonNegative, "b"}});
    // -1 is a readable number, but a must not be negative here. Without a name the message gives
    // only the row and column, as for text that is no number.
    EXPECT_EQ(r.code, fq::kRestartFileRefused);
    EXPECT_NE(r.told.find("error reading the cells' values of row 1, column 3 in file "), std::string::npos) << r.told;
}

}  // namespace
