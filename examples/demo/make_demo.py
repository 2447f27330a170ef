#!/usr/bin/env python3
"""Writes the synthetic demo basin: a 10 km x 10 km valley draining south,
100 x 100 cells of 100 m, two zones (lower and upper valley), five stations
with ten days of hourly temperature, precipitation, wind speed and relative
humidity (in %; the control file scales it to a fraction) from 1 April 2000
(the cold front of day 5 brings snow to the upper valley), the temperature regression per hour, and the
relative sunshine duration of a satellite product on a regular 4 x 4 mesh of
points 3 km apart.
Deterministic: running it again gives the same files."""
import math
import os

N = 100
CELL = 100.0
XLL, YLL = 3500000.0, 5200000.0
NODATA = -9999
DAYS = 10
HERE = os.path.dirname(os.path.abspath(__file__))


def inside(r, c):
    # An elliptic basin along the valley axis.
    dx = (c - 50.5) / 46.0
    dy = (r - 50.5) / 49.0
    return dx * dx + dy * dy <= 1.0


def elevation(r, c):
    north = (N - r + 0.5) * CELL  # m from the southern edge
    across = abs((c - 50.5) * CELL)
    floor = 450.0 + 0.035 * north
    return floor + 0.28 * across + 30.0 * math.sin(c / 7.0) * math.sin(r / 9.0)


def write_grid(name, value, fmt="%.1f"):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("ncols %d\nnrows %d\nxllcorner %.0f\nyllcorner %.0f\ncellsize %.0f\nNODATA_value %d\n"
                % (N, N, XLL, YLL, CELL, NODATA))
        for r in range(1, N + 1):
            f.write(" ".join(fmt % value(r, c) if inside(r, c) else str(NODATA) for c in range(1, N + 1)))
            f.write("\n")


write_grid("zones.asc", lambda r, c: 1 if r > 55 else 2, "%d")
write_grid("dem.asc", elevation)
# The meadow (3), and a field (5) on the valley floor of the lower subbasin.
write_grid("landuse.asc", lambda r, c: 5 if r > 55 and abs(c - 50.5) < 15 else 3, "%d")
write_grid("albedo.asc", lambda r, c: 0.2 if elevation(r, c) < 1100 else 0.25, "%.2f")

# Outlet, lower valley, upper valley, eastern slope, western ridge.
CELLS = [(97, 50), (70, 48), (20, 52), (45, 80), (35, 12)]
STATIONS = []
for r, c in CELLS:
    x = XLL + (c - 0.5) * CELL
    y = YLL + (N - r + 0.5) * CELL
    STATIONS.append((round(elevation(r, c)), x, y))


def temperature(z, day, hour):
    # Four days of warming, then a cold front and a slow recovery.
    front = -4.0 + 0.4 * (day - 5) if day >= 5 else 0.0
    return 6.0 + 0.6 * min(day, 5) + front + 6.0 * math.sin(2 * math.pi * (hour - 9) / 24.0) - 0.0065 * (z - 460.0)


def precipitation(z, day, hour):
    events = {3: (6, 20, 1.2), 4: (0, 10, 0.8), 7: (12, 23, 2.0)}
    # The cold front's snowfall in the night and morning of day 5.
    events[5] = (0, 9, 1.5)
    if day not in events:
        return 0.0
    start, stop, rate = events[day]
    if not start <= hour <= stop:
        return 0.0
    shape = math.sin(math.pi * (hour - start + 0.5) / (stop - start + 1))
    return round(rate * shape * (1.0 + 0.0008 * (z - 460.0)), 2)


def wind(z, day, hour):
    return round(1.5 + 0.002 * (z - 460.0) + 1.5 * math.sin(2 * math.pi * (hour - 14) / 24.0) ** 2
                 + (2.0 if day in (4, 5) else 0.0), 2)


def humidity(z, day, hour):
    t = temperature(z, day, hour)
    h = 95.0 if precipitation(z, day, hour) > 0 else 85.0 - 2.5 * (t - 5.0)
    return round(min(100.0, max(30.0, h)), 1)


def header(names):
    z = " ".join(str(s[0]) for s in STATIONS)
    x = " ".join("%.0f" % s[1] for s in STATIONS)
    y = " ".join("%.0f" % s[2] for s in STATIONS)
    return "%s\nYY MM DD HH %s\nYY MM DD HH %s\nYY MM DD HH %s\nYY MM DD HH %s\n" % (names, z, x, y,
        " ".join(["outlet", "lower", "upper", "slope", "ridge"]))


def station_file(name, title, value, fmt):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(header(title))
        for day in range(1, DAYS + 1):
            for hour in range(24):
                values = " ".join(fmt % value(s[0], day, hour) for s in STATIONS)
                f.write("2000 4 %d %d %s\n" % (day, hour, values))


station_file("temperature.txt", "air temperature in deg C", temperature, "%.2f")
station_file("precipitation.txt", "precipitation in mm/h", precipitation, "%.2f")
station_file("wind_speed.txt", "wind speed in m/s", wind, "%.2f")
station_file("humidity.txt", "relative humidity in %", humidity, "%.1f")

# The hourly lapse-rate regression of the temperature stations: one line,
# the same in all three altitude segments; no horizontal plane.
with open(os.path.join(HERE, "temperature_regression.txt"), "w") as f:
    f.write("jr mo dd hh c1 s1 z1 c2 s2 z2 c3 s3 a bx by\n")
    zs = [s[0] for s in STATIONS]
    for day in range(1, DAYS + 1):
        for hour in range(24):
            ts = [temperature(z, day, hour) for z in zs]
            mz, mt = sum(zs) / len(zs), sum(ts) / len(ts)
            slope = sum((z - mz) * (t - mt) for z, t in zip(zs, ts)) / sum((z - mz) ** 2 for z in zs)
            c = mt - slope * mz
            f.write("2000 4 %d %d %.4f %.6f 800 %.4f %.6f 1400 %.4f %.6f -10000 0 0\n"
                    % (day, hour, c, slope, c, slope, c, slope))

# Relative sunshine duration (0..1) on a 4 x 4 mesh: clouds with the rain,
# more sun toward the south-west.
def sunshine(i, j, day, hour):
    cloud = {3: 0.75, 4: 0.6, 7: 0.8}.get(day, 0.15 + 0.05 * (day % 3))
    if day == 5 and hour < 12:
        cloud = 0.7  # the front's clouds
    return round(min(1.0, max(0.0, 0.95 - cloud + 0.03 * i - 0.02 * j + 0.02 * math.sin(hour / 3.0))), 3)


MESH = [(i, j) for j in range(4) for i in range(4)]  # i west to east, j south to north
with open(os.path.join(HERE, "sunshine.txt"), "w") as f:
    xs = [XLL + 500 + 3000 * i for i, j in MESH]
    ys = [YLL + 500 + 3000 * j for i, j in MESH]
    zs = [round(elevation(N - (y - YLL) / CELL + 0.5, (x - XLL) / CELL + 0.5)) for x, y in zip(xs, ys)]
    f.write("relative sunshine duration of a satellite product\n")
    f.write("YY MM DD HH " + " ".join(str(z) for z in zs) + "\n")
    f.write("YY MM DD HH " + " ".join("%.0f" % x for x in xs) + "\n")
    f.write("YY MM DD HH " + " ".join("%.0f" % y for y in ys) + "\n")
    f.write("YY MM DD HH " + " ".join("p%d%d" % (i, j) for i, j in MESH) + "\n")
    for day in range(1, DAYS + 1):
        for hour in range(24):
            f.write("2000 4 %d %d %s\n" % (day, hour, " ".join("%.3f" % sunshine(i, j, day, hour) for i, j in MESH)))

# The soil model's inputs: the soil types of the valley floor (1) and the
# slopes (2), its subbasins (the two zones) and the travel time of the
# surface runoff to the subbasin's outlet in seconds, along the valley and
# across it at 0.5 m/s; the lower valley drains at row 97, the upper one
# into it at row 56.
def outlet_row(r):
    return 97 if r > 55 else 56


write_grid("soil_types.asc", lambda r, c: 1 if abs(c - 50.5) < 15 else 2, "%d")
write_grid("subbasins.asc", lambda r, c: 1 if r > 55 else 2, "%d")
write_grid("flow_times.asc", lambda r, c: (abs(outlet_row(r) - r) + abs(c - 50.5)) * CELL / 0.5, "%.0f")

# Silting-up: the surface storage starts empty (without surface routing it
# is emptied every step anyway).
write_grid("surfstor.asc", lambda r, c: 0, "%d")

# Discharge routing: the observed discharge at the outlet (subbasin 1, the
# whole 70.84 km2 valley) in mm per hour over that catchment, from the rain
# over the valley through a linear storage of 18 h with a runoff share of
# 0.06 on a baseflow of 0.004 mm/h. Two days beyond the run, as the observed
# ring reads ahead.
def observed_discharge():
    share, k, base = 0.06, 18.0, 0.004
    a = math.exp(-1.0 / k)
    q = 0.0
    rows = []
    for day in range(1, DAYS + 3):
        for hour in range(24):
            rain = sum(precipitation(z, day, hour) for z, _, _ in STATIONS) / len(STATIONS) if day <= DAYS else 0.0
            q = a * q + (1.0 - a) * share * rain
            rows.append("2000 4 %d %d %.4f\n" % (day, hour, base + q))
    with open(os.path.join(HERE, "observed_discharge.txt"), "w") as f:
        f.write("observed discharge at the outlet in mm per hour over 70.84 km2\n")
        f.write("YY MM DD HH outlet\n")
        f.writelines(rows)


observed_discharge()


# Surface routing: the rivers of the valley, traced down the elevation
# model by the steepest drop to one of the eight neighbours. The main river
# runs along the valley axis from its head to the outlet; eight tributaries
# drain the slopes of both subbasins, from three cells below the ridge to
# the main river. "river_depth" and "river_width" in m are 0 off the
# rivers; "river_links" holds the subbasin code of the reach (the routing's
# TG code) and nodata off the rivers. The groundwater model's surface water
# interaction reads the same grids.
def steepest_neighbour(r, c):
    best, drop = None, 0.0
    for dr, dc in ((-1, 0), (-1, 1), (0, 1), (1, 1), (1, 0), (1, -1), (0, -1), (-1, -1)):
        if not inside(r + dr, c + dc):
            continue
        d = (elevation(r, c) - elevation(r + dr, c + dc)) / (math.sqrt(2.0) if dr and dc else 1.0)
        if d > drop:
            best, drop = (r + dr, c + dc), d
    return best


def river_network():
    """Maps each river cell (row, column) to its depth and width in m."""
    head_row = 4
    cell = (head_row, min((c for c in range(1, N + 1) if inside(head_row, c)), key=lambda c: elevation(head_row, c)))
    main = []
    while cell is not None:
        main.append(cell)
        cell = steepest_neighbour(*cell)
    # The main river widens from 2 m at its head to 8 m at the outlet and
    # deepens from 0.5 to 1.5 m; the tributaries are 1.5 m wide, 0.4 m deep.
    rivers = {}
    for i, cell in enumerate(main):
        share = i / (len(main) - 1.0)
        rivers[cell] = (0.5 + 1.0 * share, 2.0 + 6.0 * share)
    on_main = set(main)
    near_main = lambda r, c: any((r + dr, c + dc) in on_main for dr in (-1, 0, 1) for dc in (-1, 0, 1))
    for r in (20, 42, 72, 88):
        columns = [c for c in range(1, N + 1) if inside(r, c)]
        for c in (columns[0] + 3, columns[-1] - 3):
            tributary = (r, c)
            while tributary is not None and tributary not in on_main:
                rivers[tributary] = (0.4, 1.5)
                tributary = None if near_main(*tributary) else steepest_neighbour(*tributary)
    return rivers


def write_river_grids():
    rivers = river_network()
    write_grid("river_depth.asc", lambda r, c: rivers.get((r, c), (0.0, 0.0))[0], "%.2f")
    write_grid("river_width.asc", lambda r, c: rivers.get((r, c), (0.0, 0.0))[1], "%.2f")
    write_grid("river_links.asc", lambda r, c: (1 if r > 55 else 2) if (r, c) in rivers else NODATA, "%d")


write_river_grids()


# Extern inflow: a neighbouring catchment of 12 km2 that drains into the
# outlet subbasin, in m3/s: a baseflow of 0.15 m3/s and the valley's mean
# rain through a linear storage of 10 h with a runoff share of 0.1. One row
# per step of the run, from its start date on.
def neighbour_inflow():
    area, share, k, base = 12.0, 0.1, 10.0, 0.15
    a = math.exp(-1.0 / k)
    q = 0.0
    rows = []
    for day in range(1, DAYS + 1):
        for hour in range(24):
            rain = sum(precipitation(z, day, hour) for z, _, _ in STATIONS) / len(STATIONS)
            q = a * q + (1.0 - a) * share * rain * area / 3.6
            # The chloride of the demo's substance at the rain's 2 mg/l.
            rows.append("2000 4 %d %d %.4f 2.0\n" % (day, hour, base + q))
    with open(os.path.join(HERE, "neighbour_inflow.txt"), "w") as f:
        f.write("inflow from the neighbouring catchment in m3/s\n")
        f.write("YY MM DD HH Q chloride\n")
        f.writelines(rows)


neighbour_inflow()


# Groundwater flow: one aquifer layer of 20 m under the valley floor (the
# loamy soil, 24 columns wide), conductivity 2e-6 m/s and storage
# coefficient 0.1, none under the slopes (conductivity 0); its head is held
# at the outlet, the lowest cell of the southern edge, 1.5 m below the
# surface. The river bed leaks at 1e-5 /s into and out of the rivers' cells.
def aquifer_under_valley(r, c):
    return abs(c - 50.5) < 12


def write_aquifer_grids():
    rivers = river_network()
    edge = [(r, c) for r in range(1, N + 1) for c in range(1, N + 1)
            if inside(r, c) and not inside(r + 1, c) and aquifer_under_valley(r, c)]
    outlet = min(edge, key=lambda cell: elevation(*cell))
    at_outlet = lambda r, c: (r, c) == outlet
    write_grid("aquifer_thickness.asc", lambda r, c: 20.0)
    write_grid("aquifer_k.asc", lambda r, c: 2e-6 if aquifer_under_valley(r, c) else 0.0, "%g")
    write_grid("aquifer_storage.asc", lambda r, c: 0.1, "%g")
    write_grid("aquifer_fixed_head.asc", lambda r, c: elevation(r, c) - 1.5 if at_outlet(r, c) else NODATA, "%.2f")
    write_grid("aquifer_fixed_flux.asc", lambda r, c: NODATA, "%d")
    write_grid("kolmation.asc", lambda r, c: 1e-5 if (r, c) in rivers else 0.0, "%g")


write_aquifer_grids()


# Irrigation: the fields on the floor of the lower valley (land use 5) are
# watered from the river on two dry days; the meadows are not irrigated (0).
def irrigation_codes():
    write_grid("irrigation_codes.asc", lambda r, c: 1 if r > 55 and abs(c - 50.5) < 15 else 0, "%d")


irrigation_codes()


# One conservative substance: chloride at 2 mg/l in the precipitation,
# the grid "concflux_tracer_1_input" of the control file, which the snow
# model passes to interception, interception to the soil, the soil to
# the surface routing and the routing to the outlet.
def chloride_input():
    write_grid("chloride.asc", lambda r, c: 2.0, "%.1f")


chloride_input()
