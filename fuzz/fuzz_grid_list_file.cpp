// Grid list files on any text: the start search and every record up to the
// end date. A digit 0..3 as the first character sets the extra columns.
#include "fuzz/fuzz_support.h"
#include "meteo/grid_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::EnterScratchFolder();
    fqfuzz::WriteInput("grids.txt", data, size);
    const int extra = size > 0 && data[0] >= '0' && data[0] <= '3' ? data[0] - '0' : 0;
    const fq::calendar_date start{0, 1, 1, 2000};
    const long end_key = fq::calendar_date{24, 31, 12, 2000}.key();
    std::ostream& out = fqfuzz::Null();
    try {
        fq::grid_list_file g("grids.txt", extra);
        g.Start(out, "temperature", start);
        int end_of_data = 0;
        for (int step = 0; step < 100000 && !end_of_data; ++step) g.NextRecord(out, end_key, end_of_data);
    } catch (int) {
    }
    return 0;
}
