// The series file of an extern inflow (ZL mode extern): searched for the
// start row and date, then read row by row as the routing's steps do,
// each row's discharge and concentrations checked. The
// request (start row, discharge column, tracers) follows from the input's
// length, so that a start row past the data, a column past the values and
// tracers after it are all asked; one open per input, as each takes the
// reader's whole buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "routing/extern_inflow.h"

namespace {

constexpr int kSteps = 300;  // more than the example basin's 240 hours

struct request_case {
    long start_row;
    int column;
    int tracers;
};

constexpr request_case kRequests[] = {
    {1, 5, 1},   // the example basin's: from the first row, Q and chloride
    {3, 6, 0},   // a later row, the second value column
    {40, 5, 3},  // past a short file, more tracers than columns
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::WriteInput("inflow.txt", data, size);
    const request_case& c = kRequests[size % (sizeof kRequests / sizeof kRequests[0])];
    fq::extern_inflow_request r;
    r.file = "inflow.txt";
    r.start_row = c.start_row;
    r.column = c.column;
    r.tracer_count = c.tracers;
    r.position = 1;
    r.start = {0, 1, 4, 2000};
    try {
        auto reader = fq::OpenExternInflow(r, fqfuzz::Null());
        float sum = 0.0f;
        for (int s = 0; s < kSteps && reader->state != tablefileclass::kEnd; ++s) {
            fq::CheckInflowRow(*reader, r.file, c.column, c.tracers, fqfuzz::Null());
            const fq::calendar_date d = fq::RowDate(*reader);
            sum += static_cast<float>(d.hour);
            for (int t = 0; t <= c.tracers; ++t) sum += reader->GetValue(c.column - 5 + t);
            reader->Next();
        }
        fqfuzz::Null() << sum;
    } catch (int) {
    }
    return 0;
}
