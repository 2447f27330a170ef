#pragma once
// The section [soil_table]: the number of soil types, then one entry per
// type, in the old one-line format or as a block (a first line holding
// "MultipleHorizons", "method" or "{", up to the line that closes it with
// "}"); both formats may be mixed.
class soil_class;
class modelobject;

namespace fq {

// Reads the section from the reader's open control file into a new table of
// n + 1 entries (entry 0: code = n). A missing section is error 17; a
// negative count, a file that ends before all entries or inside a block,
// and a block that cannot be read are error 29; an old-format entry that
// cannot be read and types with different numbers of layers are error 30.
soil_class* ReadSoilTable(modelobject& reader, int model_variant);

void DeleteSoilTable(soil_class*& table);

}  // namespace fq
