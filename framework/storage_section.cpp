#include "framework/storage_section.h"

#include <ostream>

#include "framework/control_file_access.h"
#include "framework/ctrlc_handling.h"
#include "framework/error_codes.h"
#include "framework/restart_set_check.h"
#include "framework/section_files.h"

namespace fq {

restart_file_reading OpenStorageSection(const std::string& file, const char* section, const std::string& object,
                                        const char* without_it, std::ostream& out) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (f != nullptr) NoteRestartSetRead(file);
    if (f == nullptr || SeekSection(f, section)) return restart_file_reading(f);
    std::fclose(f);
    out << "[" << object << "]: no section " << section << " in " << file << "; " << without_it << "\n";
    return restart_file_reading(nullptr);
}

void RefuseStorageValue(std::FILE* f, const std::string& file, const std::string& what, std::ostream& out) {
    out << "error reading " << what << " in file " << file << ", line " << CurrentLine(f) << "\n";
    throw kRestartFileRefused;
}

void AppendStorageSection(const std::string& file, const char* section, std::ostream& out,
                          const std::function<void(std::FILE*)>& body) {
    IgnoreCtrlC();
    std::FILE* f = BeginSection(file, false);
    bool written = f != nullptr;
    if (written) {
        std::fprintf(f, "%s\n", section);
        body(f);
        std::fputc('\n', f);
        written = EndSection(file);
    }
    ArmCtrlCHandler();
    if (!written) {
        out << "error writing storage content file " << file << ": section " << section << " not written\n";
        throw kResultFileFailed;
    }
}

}  // namespace fq
