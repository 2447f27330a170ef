/*
 * Lets a module run only without a lake grid: index 0 means none was found and gives a warning,
 * while any other index ends in an exception.
 */
#include "surface/lake_model_check.h"

#include "framework/error_codes.h"
#include "framework/modelobject.h"

namespace fq {

void CheckLakeModel(modelobject& m, const std::string& section_key) {
    if (m.FindGridIndex("lake_codes") == 0) {
        *m.out << "WARNING --> no LAKE-grid was found in " << m.object_name << "\n"
               << "Lake modelling is switched off for " << m.object_name << ".\n";
        return;
    }
    *m.out << section_key << ": lake modelling (grid lake_codes) in " << m.object_name
           << " is not supported yet\n";
    throw kNotSupportedYet;
}

}  // namespace fq
