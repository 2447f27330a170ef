#pragma once
// The section [irrigation_table]: the number of types, then per type its
// code, name, method, origin, psi_dry and psi_wet followed by its schedule:
// for method 1 a count and that many triples month, day, amount (white
// space separated, over any number of lines); for method 2 phrases on the
// rest of the line; none for any other method.
#include <functional>
#include <ostream>

class irrigation_type_class;
class modelobject;

namespace fq {

// Reads the section from the reader's open control file into a new table of
// n + 1 entries (entry 0: code = n; entry k preset to code k). A missing
// section is error 17; a negative count, unreadable values of a type, an
// unreadable or negative date count and an unreadable date are error 29. A
// phrase that cannot be read calls description_error with the type's
// position, which reports it and throws.
irrigation_type_class* ReadIrrigationTable(modelobject& reader, const std::function<void(int)>& description_error);

// The report of a phrase that cannot be read (without the throw).
void PrintIrrigationDescriptionError(std::ostream& out, int k);

void DeleteIrrigationTable(irrigation_type_class*& table);

}  // namespace fq
