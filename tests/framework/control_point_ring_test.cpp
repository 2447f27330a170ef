/*
 * Exercises a fixed-size buffer of dated records and the function that appends it to a text file.
 * Append hands out the values of the next record for the caller to fill. WriteControlPointFile
 * then writes one tab-separated line per record for an inclusive range of value indices and sets
 * the count back to 0. If the file cannot be opened, the records stay in the buffer.
 */
#include "framework/control_point_ring.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

TEST(ControlPointRing, CapacityFollowsTheRecordSize) {
    // Ten soil layers: 11 values of 4 bytes and the 32 bytes of the date.
    EXPECT_EQ(fq::ControlPointCapacity(11 * 4 + 32), 3449);
    // The capacity is rounded down: 262143 / 100 = 2621.43 gives 2621.
    EXPECT_EQ(fq::ControlPointCapacity(17 * 4 + 32), 2621);
    EXPECT_EQ(fq::ControlPointCapacity(1 * 24 + 36), 4369);
    // Division alone would give 0 here, but one record is the least capacity.
    EXPECT_EQ(fq::ControlPointCapacity(kControlPointBufferBytes + 1), 1);
}

TEST(ControlPointRing, RecordsAreAppendedAsLinesAndTheRingEmptied) {
    fqtest::ScratchDir dir;
    const std::string file = (dir / "theta.txt").string();
    dir.Write("theta.txt", "YY\tMM\tDD\tHH\theader\n");
    // Three records of three values, counted as 40 bytes each. The message reports count times
    // that size: 2 * 40 = 80, later 3 * 40 = 120.
    control_point_ring ring(3, 3, 2 * 4 + 32);
    std::ostringstream os;
    fq::WriteControlPointFile(os, file, ring, 1, 2);  // empty: nothing happens
    EXPECT_EQ(os.str(), "");

    float* v = ring.Append(2000, 1, 2, 24);
    v[0] = 9.0f;  // outside the written range
    v[1] = 0.25f;
    v[2] = 1e-7f;
    v = ring.Append(2000, 1, 3, 24);
    v[1] = -3.0f;
    v[2] = 123456789.0f;
    EXPECT_FALSE(ring.Full());
    fq::WriteControlPointFile(os, file, ring, 1, 2);
    EXPECT_EQ(ring.count, 0);
    EXPECT_EQ(os.str(), "write " + file + "\n(80 of 262143 buffer-bytes)\n");
    EXPECT_EQ(dir.Read("theta.txt"),
              "YY\tMM\tDD\tHH\theader\n2000\t1\t2\t24\t0.25\t1e-07\n2000\t1\t3\t24\t-3\t1.23457e+08\n");

    // A full ring is written whole; from index 0 on the first value too.
    for (int d = 1; d <= 3; ++d) ring.Append(2001, 2, d, 12)[0] = static_cast<float>(d);
    EXPECT_TRUE(ring.Full());
    os.str("");
    // The last argument false drops the line break between file name and byte count.
    fq::WriteControlPointFile(os, file, ring, 0, 0, false);
    EXPECT_EQ(os.str(), "write " + file + "(120 of 262143 buffer-bytes)\n");
    EXPECT_NE(dir.Read("theta.txt").find("2001\t2\t1\t12\t1\n2001\t2\t2\t12\t2\n2001\t2\t3\t12\t3\n"),
              std::string::npos);
}

TEST(ControlPointRing, FileThatCannotBeOpenedIsError61AndKeepsTheLines) {
    fqtest::ScratchDir dir;
    const std::string file = (dir / "missing" / "q.txt").string();
    control_point_ring ring(2, 1, 36);
    ring.Append(2000, 1, 1, 1)[0] = 1.0f;
    std::ostringstream os;
    EXPECT_THROWS_CODE(fq::WriteControlPointFile(os, file, ring, 0, 0), 61);
    EXPECT_NE(os.str().find("\nerror opening file " + file + "\n"), std::string::npos);
    EXPECT_EQ(ring.count, 1);
}

TEST(ControlPointRing, AnOverfullRingKeepsWithinItsRecords) {
    control_point_ring ring(1, 2, 40);
    ring.Append(2000, 1, 1, 1)[1] = 1.0f;
    // Append on a full ring reuses the last record, and records count from 1.
    ring.Append(2000, 1, 2, 1)[1] = 2.0f;  // not written in between
    EXPECT_EQ(ring.count, 1);
    EXPECT_EQ(ring.Record(1).day, 2);
    EXPECT_EQ(ring.Record(1).values[1], 2.0f);
}

}  // namespace
