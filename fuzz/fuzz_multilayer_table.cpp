// The multilayer land-use table reader on any control file text.
#include "control/multilayer_landuse_class.h"
#include "control/multilayer_landuse_table_reader.h"
#include "framework/modelobject.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::EnterScratchFolder();
    fqfuzz::memory_file file(data, size);
    modelobject reader(fqfuzz::Null(), "run.$$$");
    reader.object_name = "fuzz";
    reader.control_file = file.get();
    // Starts null because a throw inside the reader skips the assignment, and the delete below
    // runs either way.
    multilayer_landuse_class* table = nullptr;
    try {
        table = fq::ReadMultilayerLanduseTable(reader);
    } catch (int) {
    }
    fq::DeleteMultilayerLanduseTable(table);
    // The stream comes from file, which outlives reader; the pointer is dropped before either is
    // destroyed.
    reader.control_file = nullptr;
    return 0;
}
