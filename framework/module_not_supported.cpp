/*
 * Closes the control file only if it is still open and clears the pointer, so a later null test
 * sees that nothing is left to close.
 */
#include "framework/module_not_supported.h"

#include <cstdio>

#include "framework/error_codes.h"
#include "framework/teilmodellklasse.h"

namespace fq {

int RefuseActiveModule(teilmodellklasse& m, const std::string& what) {
    if (m.control_file != nullptr) {
        std::fclose(m.control_file);
        m.control_file = nullptr;
    }
    *m.out << "[" << m.object_name << "]: the " << what << " (method " << m.method
           << ") is not supported yet\n";
    return kNotSupportedYet;
}

}  // namespace fq
