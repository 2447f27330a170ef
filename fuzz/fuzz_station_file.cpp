// Station data files on any text: the header, the start search and every
// record block up to the end date. A digit 0..3 as the first character of
// the free first line sets the number of extra columns.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "meteo/station_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::EnterScratchFolder();
    fqfuzz::WriteInput("stations.txt", data, size);
    const int extra = size > 0 && data[0] >= '0' && data[0] <= '3' ? data[0] - '0' : 0;
    const float nodata = 9999.0f;
    const fq::calendar_date start{0, 1, 1, 2000};
    const long end_key = fq::calendar_date{24, 31, 12, 2000}.key();
    std::ostream& out = fqfuzz::Null();
    try {
        const fq::station_header h = fq::ReadStationDescription(out, "temperature", "stations.txt", extra);
        fq::station_file f("stations.txt", extra, h.count, nodata);
        f.Start(out, "temperature", start);
        int end_of_data = 0;
        for (int step = 0; step < 100000 && !end_of_data; ++step) f.NextRecord(out, end_key, end_of_data);
    } catch (int) {
    }
    return 0;
}
