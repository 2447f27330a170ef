/*
 * Runs the table reader on small text files in a scratch folder and checks how rows get from the
 * file into its buffer and from there to the caller. Open skips the header lines, takes the number
 * of value columns from the first data row and fills the buffer with as many whole rows as its
 * size in bytes allows. Next moves the current row and refills the buffer when it passes the last
 * one, while GetDate and GetValue read only the current row. The state tells whether more rows may
 * follow, the last buffer is loaded or the end is reached. Broken rows are told in the stream and
 * thrown as codes.
 */
#include "framework/tablefileclass.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// The file lives as long as this object, so it has to outlast the reader. dir stands before path
// because path is made from it.
struct Table {
    fqtest::ScratchDir dir;
    std::ostringstream os;
    std::string path;
    explicit Table(const std::string& text) : path((dir / "table.txt").string()) { dir.Write("table.txt", text); }
};

struct Row {
    int year, month, day, hour;
};

// Drops the result of GetDate, so it serves where a current row is sure to exist.
Row Date(tablefileclass& t) {
    Row r{};
    t.GetDate(r.year, r.month, r.day, r.hour);
    return r;
}

// Two value columns: one row takes 24 bytes of the buffer.
const char* const kFiveRows =
    "gauge table\n"
    "YY MM DD HH Q1 Q2\n"
    "2000 1 1 0 1.5 10\n"
    "2000 1 1 1 2.5 20\n"
    "2000 1 1 2\n 3.5 30\n"  // a row may run over line breaks
    "2000 1 1 3 4.5 40\n"
    "2000 1 1 4 5.5 -50\n";

TEST(TableFile, HeaderLinesAndValueColumnsComeFromTheFirstDataRow) {
    // The header count is also the index of the first data line: two lines before "1999 12 31 23
    // 0.25" give 2, and what follows the four date fields gives 1 column. A file of dates alone is
    // valid with 0 columns.
    struct Case {
        const char* text;
        int header_lines;
        long columns;
    } cases[] = {
        {"2000 1 1 24 3.5 -1 7\n", 0, 3},
        {"# station 7\nYY MM DD HH Q\n1999 12 31 23 0.25\n", 2, 1},
        {"\n  2000 is indented\n2000 1 1 0 1\n", 2, 1},  // blank and indented lines are headers
        {"2000 1 1 0\n2000 1 1 1\n", 0, 0},
        {"2000 1 1 0 1e3 +2 -.5\r\n", 0, 3},
    };
    for (const Case& c : cases) {
        Table f(c.text);
        tablefileclass t;
        // Set before Open, so that messages raised while opening go to the test's stream.
        t.out = &f.os;
        EXPECT_EQ(t.Open(f.path, 0, 1000), c.header_lines) << c.text;
        EXPECT_EQ(t.value_columns, c.columns) << c.text;
        EXPECT_EQ(t.state, tablefileclass::kLastBuffer) << c.text;  // all rows in the buffer
        EXPECT_EQ(t.Open(f.path, 0, 1000), 0) << "a second Open does nothing";
    }
    Table f("2000 1 1 24 3.5 -1 7\n");
    tablefileclass t(f.path, 0, 1000);
    // Hour 24 comes back as written and is not turned into hour 0 of the next day.
    EXPECT_EQ(Date(t).hour, 24);
    EXPECT_FLOAT_EQ(t.GetValue(0), 3.5f);
    EXPECT_FLOAT_EQ(t.GetValue(2), 7.0f);
    // With 3 columns the valid numbers are 0 to 2; one outside gives -9999 and no error.
    EXPECT_EQ(t.GetValue(3), -9999.0f);
    EXPECT_EQ(t.GetValue(-1), -9999.0f);
}

TEST(TableFile, CapacityFollowsTheBufferSize) {
    Table f("2000 1 1 0 1 2 3 4 5 6 7 8 9 10\n");
    tablefileclass t(f.path, 0, 1000000);
    // A row takes 16 bytes for its date and 4 for each value: 16 + 10 * 4 = 56, and 1000000 / 56
    // is 17857 when cut off.
    EXPECT_EQ(t.capacity, 17857);
    // One record more than the capacity is set aside.
    EXPECT_EQ(t.records.size(), 17858u);
    EXPECT_EQ(t.records_in_buffer, 1);
    EXPECT_EQ(t.state, tablefileclass::kLastBuffer);
}

TEST(TableFile, FiveRowsAtCapacityTwoRefillTwiceThenEnd) {
    Table f(kFiveRows);
    tablefileclass t;
    t.out = &f.os;
    // Two rows need 48 bytes and three need 72, so 71 bytes hold just two.
    ASSERT_EQ(t.Open(f.path, 0, 71), 2);
    ASSERT_EQ(t.capacity, 2);

    // The index counts within the buffer and not within the file, so it falls back to 0 with each
    // refill. The third row has index 0 again.
    struct Step {
        int state;
        long records_in_buffer, index;
        int hour;
        float q2;
    } steps[] = {
        {1, 2, 0, 0, 10},   // after Open
        {1, 2, 1, 1, 20},   // Next within the buffer
        {1, 2, 0, 2, 30},   // refill
        {1, 2, 1, 3, 40},
        {2, 1, 0, 4, -50},  // refill meets the end of the file
        {4, 1, 0, 4, -50},  // past the last row: it stays current
        {4, 1, 0, 4, -50},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // The first step looks at the reader straight after Open, whose first row is current
        // without a call of Next.
        if (i > 0) t.Next();
        const Step& s = steps[i];
        EXPECT_EQ(t.state, s.state) << "step " << i;
        EXPECT_EQ(t.records_in_buffer, s.records_in_buffer) << "step " << i;
        EXPECT_EQ(t.current_index, s.index) << "step " << i;
        const Row r = Date(t);
        EXPECT_EQ(r.year, 2000) << "step " << i;
        EXPECT_EQ(r.hour, s.hour) << "step " << i;
        EXPECT_FLOAT_EQ(t.GetValue(1), s.q2) << "step " << i;
    }
    EXPECT_EQ(f.os.str(), "");
}

// Four rows fill two buffers of two exactly. The second one is full, so the reader cannot know
// that nothing follows; only the next refill meets the empty line and goes from open to the end
// without a last buffer between.
TEST(TableFile, ARefillFindingNoRowEndsOnTheLastRow) {
    Table f("2000 1 1 0 1\n2000 1 1 1 2\n2000 1 1 2 3\n2000 1 1 3 4\n\n");
    tablefileclass t(f.path, 0, 40);  // 2 rows of one value
    for (int i = 0; i < 3; ++i) t.Next();
    EXPECT_EQ(t.state, tablefileclass::kOpen);
    EXPECT_EQ(Date(t).hour, 3);
    t.Next();
    EXPECT_EQ(t.state, tablefileclass::kEnd);
    EXPECT_EQ(Date(t).hour, 3);
    EXPECT_FLOAT_EQ(t.GetValue(0), 4.0f);
}

TEST(TableFile, IndexMovesWithinTheBufferAndOnlyRowsAreRead) {
    Table f(kFiveRows);
    tablefileclass t(f.path, 0, 1000);
    ASSERT_EQ(t.records_in_buffer, 5);
    int y = 0, m = 0, d = 0, h = 0;

    // -1 stands in front of the first row, so the next call of Next makes row 0 current. There is
    // nothing to read there, and the date fields are set to -9999.
    t.SetIndex(-1);
    EXPECT_EQ(t.current_index, -1);
    EXPECT_EQ(t.GetValue(0), -9999.0f);
    EXPECT_FALSE(t.GetDate(y, m, d, h));
    EXPECT_EQ(y, -9999);
    t.Next();
    EXPECT_EQ(t.current_index, 0);
    EXPECT_TRUE(t.GetDate(y, m, d, h));
    EXPECT_EQ(h, 0);

    // With five rows the index may lie in -1 to 5. A move that would leave this range is dropped
    // whole and not cut to the border: 2 + 4 = 6 leaves the index at 2.
    struct Case {
        long from, offset, to;
    } moves[] = {{0, -1, -1}, {0, -2, 0}, {2, 3, 5}, {2, 4, 2}, {4, -5, -1}};
    for (const Case& c : moves) {
        t.SetIndex(c.from);
        t.MoveIndex(c.offset);
        EXPECT_EQ(t.current_index, c.to) << c.from << " + " << c.offset;
    }
    t.SetIndex(5);  // one past the last row: allowed, but nothing to read
    EXPECT_EQ(t.current_index, 5);
    EXPECT_EQ(t.GetValue(0), -9999.0f);
    EXPECT_FALSE(t.GetDate(y, m, d, h));
    // Both lie outside the range, so the index stays at 5.
    t.SetIndex(6);
    t.SetIndex(-2);
    EXPECT_EQ(t.current_index, 5);
}

TEST(TableFile, BadFilesGiveTheirErrors) {
    // Lines count from 1 and include the headers. For the buffer of 27 bytes, a row of 3 values
    // needs 16 + 3 * 4 = 28. The line "#gap" is refused because header lines end with the first
    // data row.
    struct Case {
        const char* text;  // null: no file
        long buffer_size;
        int code;          // 0: no throw
        const char* message;
    } cases[] = {
        {"header only\n", 1000, 202, "no data row after 1 header lines"},
        {"", 1000, 202, "no data row after 0 header lines"},
        {"head\n2000 1 x 0 1\n", 1000, 201, "line 2 is not a row"},
        {"2000 1 1\n", 1000, 201, "line 1 is not a row"},
        {"2000 1 1 0 1 2x\n", 1000, 201, "(\"2x\")"},
        {"2000 1 1 0 1 2 3\n", 27, 203, "a buffer of 27 bytes holds no row of 3 values"},
        {"2000 1 1 0 1\n2000 1 1 1 1\n#gap\n2000 1 1 2 1\n", 1000, 201, "table.txt: line 3 is not a row"},
    };
    for (const Case& c : cases) {
        Table f(c.text);
        tablefileclass t;
        t.out = &f.os;
        const int code = fqtest::ThrownCode([&] { t.Open(f.path, 0, c.buffer_size); }).value_or(0);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_NE(f.os.str().find(c.message), std::string::npos) << f.os.str();
    }

    fqtest::ScratchDir dir;
    // A missing file does not throw. The constructor has no return value, so the state is where it
    // shows; Open gives 3 for it.
    tablefileclass missing((dir / "none.txt").string(), 0, 1000);
    EXPECT_EQ(missing.state, tablefileclass::kNoFile);
    tablefileclass t;
    EXPECT_EQ(t.Open((dir / "none.txt").string(), 0, 1000), 3);
}

TEST(TableFile, AMalformedRowBehindTheBufferStopsTheRefill) {
    Table f("h1\nh2\n2000 1 1 0 1\n2000 1 1 1 2\n2000 1 1 2 3\n2000 1 1 3 n/a\n2000 1 1 4 5\n");
    tablefileclass t(f.path, 0, 40, f.os);
    t.Next();
    EXPECT_THROWS_CODE(t.Next(), 201);
    EXPECT_NE(f.os.str().find(f.path + ": line 6 is not a row of year, month, day, hour and 1 values (\"n/a\")"),
              std::string::npos)
        << f.os.str();
}

// A row may go on in the next line, so a missing value shows only at the end of the file. It is
// told but not thrown, and the complete rows before it stay usable.
TEST(TableFile, AnIncompleteLastRowIsNotCounted) {
    Table f("2000 1 1 0 1 2\n2000 1 1 1 3\n");
    tablefileclass t(f.path, 0, 1000, f.os);
    EXPECT_EQ(t.state, tablefileclass::kLastBuffer);
    EXPECT_EQ(t.records_in_buffer, 1);
    EXPECT_NE(f.os.str().find("incomplete last row at line 2"), std::string::npos) << f.os.str();
    t.Next();
    EXPECT_EQ(t.state, tablefileclass::kEnd);
    EXPECT_EQ(Date(t).hour, 0);
}

}  // namespace
