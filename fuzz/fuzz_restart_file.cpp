// The storage content file of a restart, both sections: the routing's and
// the soil model's, read into the example basin's channels and subbasins.
#include "fuzz/demo_model.h"
#include "routing/abfluss.h"
#include "soil/unsatzon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ModellApplication& app = fqfuzz::DemoModel();
    fqfuzz::WriteInput("restart.ftz", data, size);
    // Readgrid 1: the routing reads its section.
    try {
        app.routing->ReadStorageContent(std::string("restart.ftz"), 1);
    } catch (int) {
    }
    app.soil->storage_file_name = "restart.ftz";
    try {
        app.soil->ReadStorageContent();
    } catch (int) {
    }
    return 0;
}
