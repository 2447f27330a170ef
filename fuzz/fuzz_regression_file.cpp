// Regression files on any input, text or binary: the start search and every
// record, each date made a key as the interpolation does with it.
#include "fuzz/fuzz_support.h"
#include "meteo/regression_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::EnterScratchFolder();
    fqfuzz::WriteInput("regression.txt", data, size);
    const fq::calendar_date start{0, 1, 1, 2000};
    const long end_key = fq::calendar_date{24, 31, 12, 2000}.key();
    std::ostream& out = fqfuzz::Null();
    try {
        fq::regression_file r("regression.txt");
        r.Start(out, "temperature", start);
        int end_of_data = 0;
        for (int step = 0; step < 100000 && !end_of_data && r.date().key() < end_key; ++step)
            r.NextRecord(out, end_of_data);
    } catch (int) {
    }
    return 0;
}
