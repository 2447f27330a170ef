// The land-use table reader on any control file text.
#include "control/landuse_class.h"
#include "control/landuse_table_reader.h"
#include "control/model_variant.h"
#include "framework/modelobject.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::EnterScratchFolder();
    fqfuzz::memory_file file(data, size);
    modelobject reader(fqfuzz::Null(), "run.$$$");
    reader.object_name = "fuzz";
    reader.control_file = file.get();
    landuse_class* table = nullptr;
    // Only an int counts as rejected input; any other exception escapes and stops the fuzzer.
    try {
        table = fq::ReadLanduseTable(reader, fq::kLayeredSoilModel);
    } catch (int) {
    }
    // Still null if the reader threw, so null reaches this call too.
    fq::DeleteLanduseTable(table);
    // reader is destroyed before file, with its pointer already cleared.
    reader.control_file = nullptr;
    return 0;
}
