#!/usr/bin/python3
"""The daily example: a generated elevation model of 170 x 170 cells of
500 m whose basin holds 20,774 cells (5,194 km2), its gauges, land cover
and soils in codes of one's own, and two years of generated daily weather
at eight stations;
then the own-basin recipe (../own_basin/make_basin.py) makes the zones,
travel times and slope from them and writes the subbasins, the routing
descriptions and the ready tables into daily.cntrl.

    /usr/bin/python3 make_daily.py [folder]

Writes, besides the recipe's grids:
- dem_source.asc, gauges.asc, landcover.asc, soils.asc (the inputs a user
  would bring; classes.txt maps the land-cover and soil codes);
- temperature.txt, precipitation.txt: daily records stamped hour 24 (the
  end of the day), 1 January 1990 to 31 December 1991;
- observed_discharge.txt: a generated "observed" discharge in mm per day
  over each gauge's catchment, from a simple bucket model of the same
  weather (not from darudizi): the goodness of fit compares two models.

Deterministic: the weather comes from a seeded generator."""
import math
import os
import random
import subprocess
import sys

import numpy as np

NROWS = NCOLS = 170
CELL = 500.0
XLL, YLL = 4000000.0, 2800000.0
NODATA = -9999
START_YEAR = 1990
SEED = 78
# Stations: name, row, column (counted from 1 at the top left).
STATIONS = [("outlet", 165, 86), ("valley", 120, 80), ("middle", 85, 90), ("east", 95, 140),
            ("west", 70, 25), ("upper", 40, 75), ("north", 12, 90), ("ridge", 60, 150)]
# Gauges: number, row, column. 1 is the outlet.
GAUGES = [(1, 163, 77), (2, 86, 86), (3, 114, 119)]


def frame():
    r = np.arange(NROWS, dtype=np.float64)[:, None]
    c = np.arange(NCOLS, dtype=np.float64)[None, :]
    u = (c - (NCOLS - 1) / 2.0) / (NCOLS / 2.0)  # west -1 .. east 1
    v = ((NROWS - 1) / 2.0 - r) / (NROWS / 2.0)  # south -1 .. north 1
    return u, v


def basin_mask(u, v):
    theta = np.arctan2(v, u)
    radius = np.hypot(u, v / 1.0)
    return radius <= 0.985 * (1.0 + 0.03 * np.sin(5.0 * theta)) / (1.0 + 0.03)


def elevation(u, v):
    """A main valley from the north to the outlet in the south, a side
    valley from the east joining it, rising slopes and a ridge along the
    edge; metres."""
    main = np.abs(u - 0.12 * np.sin(2.2 * v))
    side_axis = -0.45 + 0.35 * (u - 0.05)
    side = np.where(u > 0.05, np.abs(v - side_axis), 9.0)
    cross = np.minimum(main, side + 0.02)
    z = 250.0 + 520.0 * (v + 1.0) + 260.0 * (np.maximum(u, 0.0)) + 1400.0 * cross ** 1.3
    radius = np.hypot(u, v)
    # The main valley cuts through the ridge at the outlet.
    gap = np.where(v < 0.0, np.exp(-(main / 0.06) ** 2), 0.0)
    z += 900.0 * np.maximum(radius - 0.8, 0.0) * (1.0 - gap)
    z += 25.0 * np.sin(7.0 * u + 1.0) * np.sin(9.0 * v)
    # From about 440 m at the outlet to 1,780 m: the ready land-use table
    # shifts its seasons with the altitude above 400 m.
    return 270.0 + 0.6 * z


def write_grid(path, values, fmt):
    with open(path, "w") as f:
        f.write("ncols %d\nnrows %d\nxllcorner %.1f\nyllcorner %.1f\ncellsize %.1f\nNODATA_value %d\n"
                % (NCOLS, NROWS, XLL, YLL, CELL, NODATA))
        for row in values:
            f.write(" ".join("%d" % NODATA if v == NODATA else fmt % v for v in row) + "\n")


def land_grids(u, v, z, mask):
    """Codes of one's own: land cover as CORINE-like classes (312
    coniferous, 311 broad-leaved, 231 pastures, 211 arable land, 112 urban),
    soils as map units 10 to 40; classes.txt maps them."""
    landcover = np.where(z > 1100.0, 312, np.where(z > 800.0, 311, np.where(z > 550.0, 231, 211)))
    landcover = np.where((np.hypot(u, v + 0.85) < 0.07), 112, landcover)
    soils = np.where(z > 1200.0, 10, np.where(z > 700.0, 20, np.where(np.abs(u) < 0.15, 40, 30)))
    return np.where(mask, landcover, NODATA), np.where(mask, soils, NODATA)


def weather(days, altitudes):
    """Daily temperature (deg C) and precipitation (mm) per station: a
    seasonal cycle with a snow season in winter, dry summers, and wet and
    dry spells from a two-state chain."""
    rng = random.Random(SEED)
    temperature, precipitation = [], []
    anomaly, wet = 0.0, False
    for d in range(days):
        doy = (d % 365) + 1
        season = math.cos(2.0 * math.pi * (doy - 200) / 365.0)  # 1 in mid-July
        anomaly = 0.7 * anomaly + rng.gauss(0.0, 2.0)
        # Wet days likelier in winter, rare in summer.
        p_wet = (0.5 if wet else 0.22) - 0.18 * season
        wet = rng.random() < p_wet
        amount = rng.expovariate(1.0 / (5.5 - 2.0 * season)) if wet else 0.0
        t_day, p_day = [], []
        for z in altitudes:
            t = 10.0 + 10.5 * season + anomaly - 0.0055 * (z - 400.0)
            t_day.append(t - (1.5 if wet else 0.0))
            local = amount * (1.0 + 0.0006 * (z - 400.0)) * (0.85 + 0.3 * rng.random()) if wet else 0.0
            p_day.append(local)
        temperature.append(t_day)
        precipitation.append(p_day)
    return temperature, precipitation


def dates(days):
    day = 0
    year, month, dom = START_YEAR, 1, 1
    lengths = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    while day < days:
        yield year, month, dom
        day += 1
        dom += 1
        feb = 29 if year % 4 == 0 and (year % 100 != 0 or year % 400 == 0) else 28
        if dom > (feb if month == 2 else lengths[month - 1]):
            dom, month = 1, month + 1
            if month > 12:
                month, year = 1, year + 1


def write_station_file(path, title, stations, rows, fmt):
    with open(path, "w") as f:
        f.write(title + "\n")
        for k in (1, 2, 3):
            f.write("YY MM DD HH " + " ".join("%.0f" % s[k] for s in stations) + "\n")
        f.write("YY MM DD HH " + " ".join(s[0] for s in stations) + "\n")
        for (y, m, d), values in zip(dates(len(rows)), rows):
            f.write("%d %d %d 24 %s\n" % (y, m, d, " ".join(fmt % x for x in values)))


def bucket_model(temperature, precipitation):
    """The generated "observed" discharge, mm per day over the basin: a
    degree-day snow pack, a soil bucket of 150 mm with Hamon's potential
    evapotranspiration, and a fast and a slow linear reservoir."""
    snow = soil = fast = slow = 0.0
    soil = 100.0
    q = []
    for d, (t_all, p_all) in enumerate(zip(temperature, precipitation)):
        t = sum(t_all) / len(t_all)
        p = sum(p_all) / len(p_all)
        if t < 0.5:
            snow += p
            rain = 0.0
        else:
            rain = p
        melt = min(snow, max(0.0, 3.0 * t))
        snow -= melt
        doy = (d % 365) + 1
        daylight = 1.0 + 0.35 * math.cos(2.0 * math.pi * (doy - 172) / 365.0)
        es = 6.108 * math.exp(17.27 * t / (t + 237.3))
        pet = 1.2 * 0.1651 * daylight * 216.7 * es / (t + 273.3)
        water = rain + melt
        soil += water
        et = pet * min(1.0, soil / 100.0)
        soil -= et
        excess = max(0.0, soil - 150.0)
        soil -= excess
        recharge = 0.004 * soil
        soil -= recharge
        fast += 0.8 * excess
        slow += recharge + 0.2 * excess
        qf, qs = fast / 4.0, slow / 60.0
        fast -= qf
        slow -= qs
        q.append(qf + qs)
    return q


def main():
    args = sys.argv[1:]
    years = 2  # 1990 and 1991, the period of daily.cntrl
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.abspath(args[0] if args else here)
    os.makedirs(folder, exist_ok=True)
    os.chdir(folder)
    u, v = frame()
    mask = basin_mask(u, v)
    z = elevation(u, v)
    write_grid("dem_source.asc", np.where(mask, z, NODATA), "%.2f")
    gauges = np.full((NROWS, NCOLS), NODATA)
    for number, r, c in GAUGES:
        gauges[r - 1, c - 1] = number
    write_grid("gauges.asc", gauges, "%d")
    landcover, soils = land_grids(u, v, z, mask)
    write_grid("landcover.asc", landcover, "%d")
    write_grid("soils.asc", soils, "%d")

    recipe = os.path.join(here, "..", "own_basin", "make_basin.py")
    tables = os.path.join(here, "..", "tables")
    for name in ("daily.cntrl", "classes.txt"):
        if not os.path.exists(name):
            with open(os.path.join(here, name)) as src, open(name, "w") as dst:
                dst.write(src.read())
    subprocess.run([sys.executable, recipe, folder, "--dem", "dem_source.asc", "--gauges", "gauges.asc",
                    "--control", "daily.cntrl", "--landcover", "landcover.asc", "--soils", "soils.asc",
                    "--classes", "classes.txt", "--tables", tables, "--no-stations"], check=True)

    days = sum(366 if (START_YEAR + y) % 4 == 0 else 365 for y in range(years))
    stations = []
    for name, r, c in STATIONS:
        x = XLL + (c - 0.5) * CELL
        y = YLL + (NROWS - r + 0.5) * CELL
        stations.append((name, round(float(z[r - 1, c - 1])), x, y))
    temperature, precipitation = weather(days, [s[1] for s in stations])
    write_station_file("temperature.txt", "air temperature in deg C, daily means", stations, temperature, "%.1f")
    write_station_file("precipitation.txt", "precipitation in mm per day", stations, precipitation, "%.1f")
    q = bucket_model(temperature, precipitation)
    with open("observed_discharge.txt", "w") as f:
        # Gauge 2: the same series, 10 % more from its wetter upper valley.
        f.write("generated observed discharge in mm per day over the catchments of gauges 1 and 2\n")
        f.write("YY MM DD HH gauge_1 gauge_2\n")
        # Ten days beyond the end for the shifted goodness of fit.
        q = q + [q[-1]] * 10
        for (y, m, d), value in zip(dates(len(q)), q):
            f.write("%d %d %d 24 %.4f %.4f\n" % (y, m, d, value, 1.1 * value))
    print("stations: " + ", ".join("%s %d m" % (s[0], s[1]) for s in stations))
    print("days: %d" % days)


if __name__ == "__main__":
    main()
