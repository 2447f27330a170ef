// The input file of a from_file abstraction. Every input is read through
// the series reader the way the abstraction drives it (placed before the
// first row, then one row per step, on past the end), with a buffer of a
// few rows so that the refills between buffers are met often. One input in
// 32, by a hash of its bytes, also runs the abstraction itself: the search for the
// start date, a warm-up call that must read no row, one row per step past
// the end, and its output file. That path costs a buffer of a megabyte per
// input, which would hold the fuzzer to a few dozen inputs a second; by
// length, the mutations that keep it would pick that path far more often.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/demo_abstraction.h"

namespace {

constexpr int kSteps = 300;
constexpr long kSmallBuffer = 400;  // a few rows of a few values

void ReadSeries() {
    try {
        tablefileclass r("supply.txt", 0, kSmallBuffer, fqfuzz::Null());
        if (r.state == tablefileclass::kNoFile) return;
        r.MoveIndex(-1);
        float sum = 0.0f;
        int y = 0, m = 0, d = 0, h = 0;
        for (int step = 0; step < kSteps; ++step) {
            r.Next();
            if (r.GetDate(y, m, d, h)) sum += static_cast<float>(h);
            for (int c = -1; c <= 3; ++c) sum += r.GetValue(c);
        }
        fqfuzz::Null() << sum;
    } catch (int) {
    }
}

void RunAbstraction(const char* entry, int tracer_count) {
    AL_class a;
    a.Setup(fqfuzz::UpperValleyAbstraction(tracer_count));
    try {
        a.ReadParameters(fq::ParseAbstractionEntry(entry, fqfuzz::Null()), 2000, 4, 1, 0);
        double sum = 0.0;
        a.ComputeAbstraction(nullptr, sum, 1.0f, 0, 0, 0, 0);  // warm-up
        long day = 1, hour = 0;
        const float values[2] = {0.0f, 2.0f};
        for (int step = 0; step < kSteps; ++step) {
            double taken = 0.0;
            a.ComputeAbstraction(nullptr, taken, 5.0f, 2000, 4, day, hour);
            a.RecordOutput(2000, 4, day, hour, values);
            if (++hour == 24) hour = 0, ++day;
        }
        a.FlushToDisk(1);
    } catch (int) {
    }
    a.Release();
}

// FNV-1a.
std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::WriteInput("supply.txt", data, size);
    ReadSeries();
    // The first value column with a tracer, or the third without.
    const std::uint32_t h = Hash(data, size) % 64;
    if (h == 0)
        RunAbstraction("1 = from_file input_file = supply.txt column = 0 output_file = taken1.txt", 1);
    else if (h == 32)
        RunAbstraction("2 = from_file input_file = supply.txt column = 2 output_file = taken2.txt", 0);
    return 0;
}
