#!/usr/bin/env python3
"""Writes a generated basin for timing the daily steps of a whole run:
288 x 432 cells of 500 m (about 125,000 in the domain), twelve zones, ten
stations with two years of daily temperature and precipitation from
1 January 2001, radiation corrected for slope exposure and shading, and a
land-use table of six land uses, three of whose fix points move with the
altitude. Usage: make_landuse_basin.py <folder> [days] [rows cols] (the
grid and its stations scale with rows and cols).
Deterministic: running it again gives the same files."""
import math
import os
import sys

CELL = 500.0
XLL, YLL = 3400000.0, 5100000.0
NODATA = -9999
OUT = sys.argv[1] if len(sys.argv) > 1 else "landuse_basin"
DAYS = int(sys.argv[2]) if len(sys.argv) > 2 else 730
NROWS, NCOLS = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (288, 432)
os.makedirs(OUT, exist_ok=True)


def inside(r, c):
    dx = (c - NCOLS / 2 - 0.5) / (NCOLS / 2 - 2)
    dy = (r - NROWS / 2 - 0.5) / (NROWS / 2 - 1)
    return dx * dx + dy * dy <= 1.0


def elevation(r, c):
    # The relief of the 288 x 432 basin, stretched over any other size.
    north = (NROWS - r + 0.5) * CELL * 288 / NROWS
    across = abs((c - NCOLS / 2 - 0.5) * CELL) * 432 / NCOLS
    return 300.0 + 0.012 * north + 0.02 * across + 150.0 * math.sin(c / 11.0) * math.sin(r / 13.0)


def zone(r, c):
    return 1 + (c - 1) * 12 // NCOLS


def landuse(r, c):
    # Bands across the valley and patches; 6 land uses.
    return 1 + (((r // 17) + (c // 23)) % 6)


def write_grid(name, value, fmt):
    with open(os.path.join(OUT, name), "w") as f:
        f.write("ncols %d\nnrows %d\nxllcorner %.0f\nyllcorner %.0f\ncellsize %.0f\nNODATA_value %d\n"
                % (NCOLS, NROWS, XLL, YLL, CELL, NODATA))
        for r in range(1, NROWS + 1):
            f.write(" ".join(fmt % value(r, c) if inside(r, c) else str(NODATA) for c in range(1, NCOLS + 1)))
            f.write("\n")


write_grid("zones.asc", zone, "%d")
write_grid("dem.asc", elevation, "%.1f")
write_grid("landuse.asc", landuse, "%d")
write_grid("albedo.asc", lambda r, c: 0.2, "%.2f")

CELLS = [(NROWS * (20 + 25 * k) // 288, NCOLS * (30 + 40 * k) // 432) for k in range(10)]
STATIONS = [(round(elevation(r, c)), XLL + (c - 0.5) * CELL, YLL + (NROWS - r + 0.5) * CELL) for r, c in CELLS]


def date(day):
    # Day 0 is 1 January 2001.
    y, d = 2001, day
    while True:
        n = 366 if y % 4 == 0 else 365
        if d < n:
            break
        d -= n
        y += 1
    months = [31, 29 if y % 4 == 0 else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    m = 0
    while d >= months[m]:
        d -= months[m]
        m += 1
    return y, m + 1, d + 1


def temperature(z, day):
    return 8.0 + 10.0 * math.sin(2 * math.pi * (day - 110) / 365.0) + 3.0 * math.sin(day / 3.1) - 0.0065 * (z - 400.0)


def precipitation(z, day):
    wet = math.sin(day * 1.7) + math.sin(day * 0.61)
    return round(max(0.0, wet) * 6.0 * (1.0 + 0.0005 * (z - 400.0)), 2)


def station_file(name, title, value):
    with open(os.path.join(OUT, name), "w") as f:
        f.write("%s\n" % title)
        f.write("YY MM DD HH " + " ".join(str(s[0]) for s in STATIONS) + "\n")
        f.write("YY MM DD HH " + " ".join("%.0f" % s[1] for s in STATIONS) + "\n")
        f.write("YY MM DD HH " + " ".join("%.0f" % s[2] for s in STATIONS) + "\n")
        f.write("YY MM DD HH " + " ".join("s%d" % k for k in range(len(STATIONS))) + "\n")
        for day in range(DAYS + 1):
            y, m, d = date(day)
            f.write("%d %d %d 0 %s\n" % (y, m, d, " ".join("%.2f" % value(s[0], day) for s in STATIONS)))


station_file("temperature.txt", "air temperature in deg C", temperature)
station_file("precipitation.txt", "precipitation in mm/d", precipitation)

SERIES = ("Albedo = 0.2 0.2 0.2 0.2; rsc = 80 60 50 80; LAI = 1 3 5 1; Z0 = 0.1 0.3 0.5 0.1; VCF = 0.5 0.8 0.9 0.5;"
          " RootDepth = 0.3 0.6 0.9 0.3;")
LANDUSES = [
    " 1 meadow 0.2 80 80 70 60 50 50 50 50 60 70 80 90 110 150 250 280 2 5 5 2 0.02 0.1 0.1 0.02 0.5 0.9 0.9 0.5"
    " 0.2 0.4 0.4 0.2 1.5 40",
    " 2 forest { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 45; JulDays = 1 120 240 366;"
    " %s AltDep = 0 0 0 0; StartVegetationPeriodForBalance = 2; StopVegetationPeriodForBalance = 3; }" % SERIES,
    " 3 crop { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 40; JulDays = 1 100 200 366;"
    " %s AltDep = 0 0.02 0.02 0; StartVegetationPeriodForBalance = 2; StopVegetationPeriodForBalance = 3; }"
    % SERIES,
    " 4 pasture { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 40; JulDays = 1 90 270 366;"
    " %s AltDep = 0 0 0 0; }" % SERIES,
    " 5 orchard { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 40; JulDays = 1 110 250 366;"
    " %s AltDep = 0 0.01 -0.01 0; StartVegetationPeriodForBalance = 2; StopVegetationPeriodForBalance = 3; }"
    % SERIES,
    " 6 grass { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 40; JulDays = 1 80 280 366;"
    " %s AltDep = 0 0 0 0; StartVegetationPeriodForBalance = 2; StopVegetationPeriodForBalance = 3; }" % SERIES,
]

OFF = "[irrigation]\n0 method (off)\n1440 time step in minutes\n"
SUBMODELS = "".join("[%s]\n0 method (off)\n1440 time step in minutes\n" % s for s in (
    "evapotranspiration", "snow_model", "interception_model", "SiltingUpModel", "unsatzon_model",
    "SurfaceRoutingModel", "groundwater_flow", "routing_model"))


def variable(name, title, method, code, limits):
    return ("[%s]\n%d method\n%s.txt stations\nnone regression file\n%s.grd result grid\n%d write code\n"
            "1 scaling factor\n%s.stat 2001 statistics file and code\n9999 nodata\n2 idw weight\n"
            "0.5 fraction of idw\n200000 maximum distance in m\n0 slope of the anisotropy axis\n1 anisotropy b/a\n"
            "%s lower limit\n%s upper limit\n%s lower replacement\n%s upper replacement\n0 SzenUse\n"
            % (name, method, name, name, code, name, limits[0], limits[1], limits[0], limits[1]))


y_end, m_end, d_end = date(DAYS)
with open(os.path.join(OUT, "basin.cntrl"), "w") as f:
    f.write("[output_interval]\n1000000 screen output\n0 report missing stations\n0 unit of routed discharge\n"
            "1440 min_to_int_end\n")
    f.write("[output_list]\n2 number of zones in the statistics\n1 first zone\n12 last zone\n")
    f.write("[coordinates]\n47.5 latitude\n8.25 longitude\n15 reference meridian\n1 time shift to local time\n")
    f.write("[meteo_data_count]\n2 meteorological variables\n")
    f.write("[meteo_names]\ntemperature air temperature\nprecipitation precipitation\n")
    f.write("[zone_grid]\nzones.asc the zones\n[elevation_model]\ndem.asc the elevation\n")
    f.write("[standard_grids]\n2 standard grids\nlanduse.asc landuse 0\nalbedo.asc albedo 0\n")
    f.write("[variable_grids]\n0 variable grids\n")
    f.write("[model_time]\n0 start hour\n1 start day\n1 start month\n2001 start year\n0 end hour\n%d end day\n"
            "%d end month\n%d end year\n" % (d_end, m_end, y_end))
    f.write("[radiation_correction]\n1 method\n1440 time step in minutes\n2 correction method\n"
            "tkorr.grd corrected temperature grid\n0 its write code\n2 spread factor\nexkorr.grd correction factor\n"
            "250 its write code\nshape.grd shadow grid\n0 its write code\n1 compute every step\n"
            "1 sub-intervals per step\n")
    f.write(OFF)
    f.write("[landuse_table]\n%d land uses\n%s\n" % (len(LANDUSES), "\n".join(LANDUSES)))
    f.write("[soil_table]\n0 soil types\n[substance_transport]\n0 tracers\n")
    f.write("[precipitation_correction]\n0 do_it\n1.5 limit\n1.05 a\n0.015 b\n1.2 c\n0.1 d\n")
    f.write(SUBMODELS)
    f.write(variable("temperature", "air temperature", 1, 0, (-60, 60)))
    f.write(variable("precipitation", "precipitation", 1, 13, (0, 500)))
    f.write("[ExternalCoupling]\n0 Coupling mode: off\n")
