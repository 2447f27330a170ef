#pragma once
// Submodels whose computation is not built yet refuse a control file that
// switches them on instead of running as if they were off.
#include <string>

class teilmodellklasse;

namespace fq {

// Closes the section the submodel base left open, prints
// "[<section>]: the <what> (method <m>) is not supported yet" and returns
// the code the constructor stores in its status.
int RefuseActiveModule(teilmodellklasse& m, const std::string& what);

}  // namespace fq
