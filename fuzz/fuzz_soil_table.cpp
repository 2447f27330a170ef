// The soil table reader on any control file text; a table that reads is
// then asked the three look-ups the soil model makes in every layer.
#include "control/soil_class.h"
#include "control/soil_table_reader.h"
#include "control/model_variant.h"
#include "framework/modelobject.h"
#include "fuzz/fuzz_support.h"

namespace {

void LookUp(const soil_class* table) {
    for (int i = 1; i <= table[0].code; ++i) {
        const soil_class& s = table[i];
        if (s.retention_points != 30) continue;
        for (int layer = 0; layer <= s.layer_count; ++layer)
            for (double v : {-1.0, 0.0, 0.05, 0.3, 0.6, 1.0, 200.0}) {
                s.SuctionFromTheta(layer, v);
                s.ConductivityFromTheta(layer, v);
                s.ThetaFromSuction(layer, v);
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::EnterScratchFolder();
    fqfuzz::memory_file file(data, size);
    modelobject reader(fqfuzz::Null(), "run.$$$");
    reader.object_name = "fuzz";
    reader.control_file = file.get();
    soil_class* table = nullptr;
    try {
        table = fq::ReadSoilTable(reader, fq::kLayeredSoilModel);
        LookUp(table);
    } catch (int) {
    }
    fq::DeleteSoilTable(table);
    reader.control_file = nullptr;
    return 0;
}
