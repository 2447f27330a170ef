#include "app/modapuzr.h"

#include "control/defltuzr.h"

ModellApplication::ModellApplication(std::ostream& os, int argc, char** argv, int k)
    : memory_handling(os) {
    object_name = "ModellApplication";
    try {
        construct(argc, argv, k);
    } catch (int) {
        *out << "exceptions in ModellApplication::init() caught!" << std::endl;
        throw;
    }
}

void ModellApplication::construct(int argc, char** argv, int k) {
    *out << "file modapuzr, compiled at " << __DATE__ << ", " << __TIME__ << "\n";
    if (argc < 2) {
        *out << "\nusage: darudizi <1.cntrl-file> [<2.cntrl-file> ... [n.cntrl-file]]\n";
        throw 2;
    }
    control_file_path = argv[k];
    gridinfo = NewGridTable();
    if (gridinfo == nullptr) {
        *out << "kein Speicher mehr fuer memory-grids (1) \n";
        throw 1;
    }
    int status = 0;
    reader = new defaultini(status, *out, control_file_path, 2, gridinfo);
    if (status != 0) throw status;
    for (bool done = false; !done;) reader->ReadNextStage(done);
    settings = reader->GetSettings();
    compiled_control_file_path = settings.compiled_control_file_path;
    reader->SetState(1);
    *out << "running the submodels is not supported yet\n";
    throw fq::kNotSupportedYet;
}

int ModellApplication::run() { return 0; }

void ModellApplication::ClearMemory() {
    if (reader != nullptr) {
        reader->Release();
        delete reader;
        reader = nullptr;
    }
    DeleteGridTable(gridinfo);
    gridinfo = nullptr;
}
