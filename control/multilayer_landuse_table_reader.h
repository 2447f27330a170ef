#pragma once
// The optional section [multilayer_landuse]: the number of types, then one
// block per type naming the land uses of its layers from the top down.
class modelobject;
class multilayer_landuse_class;

namespace fq {

// Reads the section from the reader's open control file into a new table of
// n + 1 entries (entry 0: code = n); null when the section is missing. A
// count below 1, a file that ends before all types or inside a block, and a
// type that cannot be read are error 110; types with different numbers of
// layers are error 111.
multilayer_landuse_class* ReadMultilayerLanduseTable(modelobject& reader);

void DeleteMultilayerLanduseTable(multilayer_landuse_class*& table);

}  // namespace fq
