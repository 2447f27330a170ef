#pragma once
// The section [landuse_table]: the number of land uses, then one entry per
// land use, in the one-line format or as a block whose first line names its
// method ("method = VariableDayCount;" or a DynamicPhenology_ word) and "{".
class landuse_class;
class modelobject;

namespace fq {

// Reads the section from the reader's open control file into a new table of
// count + 1 entries (entry 0: code = count and the table-wide reset and
// write days of the vegetation-period sums). A missing section is error 17;
// a negative count, a file that ends before all entries or inside a block,
// and every entry that cannot be read are error 29.
landuse_class* ReadLanduseTable(modelobject& reader, int model_variant);

void DeleteLanduseTable(landuse_class*& table);

}  // namespace fq
