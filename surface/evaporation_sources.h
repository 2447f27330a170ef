#pragma once
// Water taken by evaporation from a store that may hold less than is asked
// for: the solid snow storage, the relative soil storage, the ponding water.
// What leaves the store is exactly what the caller counts as evaporated.

namespace fq {

// Takes demand from snow, at most all of it; both lose the amount taken,
// which is returned.
float TakeFromSnow(float& snow, float& demand);

// Takes demand [mm] from a soil storage of relative content theta (0..1) and
// capacity [mm]: theta falls by the amount / capacity, never below 0, and
// what it cannot give is not taken. A storage without capacity gives nothing.
double TakeFromSoilStorage(float& theta, double capacity, double demand);

// The rate at relative moisture rho of the soil storage: the full demand
// from 0.6 on, proportionally less below.
double SoilStorageDemand(double demand, double rho);

}  // namespace fq
