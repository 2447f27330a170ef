// A reservoir as a lake: its water is the soil model's ponding storage on
// its cells, its level and volume follow its waterlevel-volume table, and
// its balance also counts the surface inputs and the exchange below.
#include "routing/lake_link.h"
#include "routing/reservoir.h"

void SP_class::LinkLake(modelobject& element) {
    if (!IsLake()) return;
    lake = std::make_shared<fq::lake_state>();
    fq::LinkLakeGrids(element, tracer_count, *lake);
}

void SP_class::BuildLakeTable() {
    if (lake) fq::BuildLake(*lake, code, tg_code, *out);
}

double SP_class::LevelFromVolume(double volume) { return lake ? fq::LevelFromVolume(lake->table, volume) : 0.0; }

double SP_class::VolumeFromLevel(double level) { return lake ? fq::VolumeFromLevel(lake->table, level) : 0.0; }

void SP_class::SetPondingFromLake(double volume) {
    if (lake) fq::SetPondingFromLake(lake->grids, lake->cells, lake->table, volume, content);
}

void SP_class::LakeVolumeFromPonding() {
    if (lake) fq::LakeVolumeFromPonding(lake->grids, lake->cells, lake->table, content);
}

void SP_class::LakeInputs(double seconds) {
    if (!lake) return;
    const fq::lake_inputs in = fq::LakeSurfaceInputs(*lake, seconds);
    balance.etr.m3 = in.etr;
    balance.prec.m3 = in.prec;
    balance.qgw.m3 = in.qgw;
    fq::LakeContentFromPonding(lake->grids, lake->cells, lake->cell_area, new_content);
    // The ponds take the lake's level and the concentrations they hold.
    fq::SetPondingFromLake(lake->grids, lake->cells, lake->table, new_content[0], new_content);
    lake_area = lake->cell_area * fq::WetLakeCells(lake->grids, lake->cells);
    previous_content = content;
    content = new_content;
}

void SP_class::LakeError() {
    if (!lake) return;
    balance.dv.m3 = balance.qgw.m3 - balance.etr.m3 - balance.irrig.m3 - balance.abstr.m3 + balance.prec.m3;
    balance.err.m3 = content[0] - previous_content[0] - balance.dv.m3;
}
