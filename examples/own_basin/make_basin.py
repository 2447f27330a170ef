#!/usr/bin/python3
"""Makes the inputs of a basin of one's own from an elevation model: the zone
(subbasin) grid, the travel-time grid "flow_times" and the slope grid, and
the land-use, soil and albedo grids, the station files of three stations
and the basin's areas for the routing descriptions of own_basin.cntrl.

    /usr/bin/python3 make_basin.py [folder] [--dem your_dem.tif]

Without --dem it first makes a synthetic valley of 60 x 80 cells of 100 m
that drains south, an upper and a lower subbasin. With --dem it takes any
elevation model GDAL reads (it must be in metres, with square cells in a
metric projection); then set the gauge cell of the upper subbasin below.

Needs numpy and GDAL's command-line tools (Debian: python3-numpy, gdal-bin).
Deterministic: running it again gives the same files."""
import heapq
import math
import os
import subprocess
import sys

import numpy as np

NODATA = -9999.0
# The synthetic valley.
NROWS, NCOLS, CELL = 60, 80, 100.0
XLL, YLL = 3500000.0, 5200000.0
# The gauge that closes the upper subbasin: the channel cell of this row
# (rows counted from 1 at the top, as in the grid files).
GAUGE_ROW = 28
# Surface flow velocities for the travel times, m/s, and the catchment area
# from which a cell counts as channel, km2.
V_SLOPE, V_CHANNEL, CHANNEL_KM2 = 0.3, 1.0, 0.5
# Three stations: (name, row, column) of the cell they stand in.
STATIONS = [("outlet", 58, 40), ("middle", 30, 46), ("upper", 8, 60)]
DAYS = 4


def run(*command):
    """Runs a GDAL tool; its output goes to the console."""
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def read_ascii_grid(path):
    with open(path) as f:
        header = [f.readline().split() for _ in range(6)]
        values = np.loadtxt(f, dtype=np.float64)
    h = {k.lower(): float(v) for k, v in header}
    return h, values.reshape(int(h["nrows"]), int(h["ncols"]))


def write_ascii_grid(path, h, values, fmt):
    with open(path, "w") as f:
        f.write("ncols %d\nnrows %d\nxllcorner %.3f\nyllcorner %.3f\ncellsize %.3f\nNODATA_value %d\n"
                % (h["ncols"], h["nrows"], h["xllcorner"], h["yllcorner"], h["cellsize"], NODATA))
        for row in values:
            f.write(" ".join("%d" % NODATA if v == NODATA else fmt % v for v in row) + "\n")


def synthetic_valley():
    """A V-shaped valley along the middle column, falling to the south, with
    a bend and some relief on the slopes; inside an ellipse, nodata outside
    is left to the zone grid."""
    r = np.arange(1, NROWS + 1, dtype=np.float64)[:, None]
    c = np.arange(1, NCOLS + 1, dtype=np.float64)[None, :]
    axis = 40.5 + 4.0 * np.sin(r / 12.0)
    north = (NROWS - r + 0.5) * CELL
    across = np.abs(c - axis) * CELL
    # A floor of about 600 m across, then the slopes.
    slopes = 0.02 * across + 0.25 * np.maximum(across - 300.0, 0.0)
    return 480.0 + 0.045 * north + slopes + 15.0 * np.sin(c / 5.0) * np.sin(r / 7.0)


def basin_mask():
    r = np.arange(1, NROWS + 1, dtype=np.float64)[:, None]
    c = np.arange(1, NCOLS + 1, dtype=np.float64)[None, :]
    return ((c - 40.5) / 38.0) ** 2 + ((r - 30.5) / 29.6) ** 2 <= 1.0


NEIGHBOURS = [(-1, -1), (-1, 0), (-1, 1), (0, -1), (0, 1), (1, -1), (1, 0), (1, 1)]


def drainage(dem, mask, cell):
    """Fills the sinks of the elevation model by flooding from the outlet
    (the lowest cell of the basin's edge), then gives every cell of the
    basin its steepest neighbour downhill (D8). Returns the filled model,
    the downstream cell of each cell and the outlet."""
    nrows, ncols = dem.shape
    inside = lambda i, j: 0 <= i < nrows and 0 <= j < ncols and mask[i, j]
    edge = [(i, j) for i in range(nrows) for j in range(ncols)
            if mask[i, j] and any(not inside(i + di, j + dj) for di, dj in NEIGHBOURS)]
    outlet = min(edge, key=lambda ij: dem[ij])
    filled = np.full(dem.shape, np.nan)
    filled[outlet] = dem[outlet]
    heap = [(dem[outlet], outlet)]
    while heap:
        z, (i, j) = heapq.heappop(heap)
        for di, dj in NEIGHBOURS:
            n = (i + di, j + dj)
            if inside(*n) and np.isnan(filled[n]):
                # A small rise keeps every filled cell above its way out.
                filled[n] = max(dem[n], z + 1e-3)
                heapq.heappush(heap, (filled[n], n))
    down = {}
    for i in range(nrows):
        for j in range(ncols):
            if not mask[i, j] or (i, j) == outlet:
                continue
            best, drop = None, 0.0
            for di, dj in NEIGHBOURS:
                n = (i + di, j + dj)
                if inside(*n):
                    d = (filled[i, j] - filled[n]) / (math.sqrt(2.0) if di and dj else 1.0)
                    if d > drop:
                        best, drop = n, d
            down[(i, j)] = best
    return filled, down, outlet


def main():
    args = sys.argv[1:]
    source = None
    if "--dem" in args:
        k = args.index("--dem")
        source = args[k + 1]
        del args[k:k + 2]
    folder = os.path.abspath(args[0] if args else os.path.dirname(os.path.abspath(__file__)))
    os.makedirs(folder, exist_ok=True)
    os.chdir(folder)

    # 1. The elevation model in the model's ASCII grid format. Any format GDAL
    #    reads is converted; the synthetic valley is written first.
    synthetic = source is None
    if synthetic:
        h = {"ncols": NCOLS, "nrows": NROWS, "xllcorner": XLL, "yllcorner": YLL, "cellsize": CELL}
        write_ascii_grid("dem_source.asc", h, synthetic_valley(), "%.2f")
        source = "dem_source.asc"
    run("gdal_translate", "-q", "-of", "AAIGrid", "-ot", "Float32", source, "dem.asc")
    h, dem = read_ascii_grid("dem.asc")
    # The source's own nodata value becomes the model's.
    if "nodata_value" in h:
        dem[dem == h["nodata_value"]] = NODATA
    write_ascii_grid("dem.asc", h, dem, "%.2f")
    cell = h["cellsize"]

    # 2. The slope in degrees with GDAL, edges included, in the same format.
    run("gdaldem", "slope", "-q", "-compute_edges", "dem.asc", "slope.tif")
    run("gdal_translate", "-q", "-of", "AAIGrid", "-a_nodata", str(int(NODATA)), "slope.tif", "slope.asc")
    _, slope = read_ascii_grid("slope.asc")
    for scratch in ("slope.tif", "slope.asc.aux.xml", "dem.asc.aux.xml", "dem.prj", "slope.prj"):
        if os.path.exists(scratch):
            os.remove(scratch)

    # 3. Drainage, the subbasins and the travel times.
    # The basin: the synthetic valley's ellipse, or every cell of your
    # elevation model that holds a value.
    mask = basin_mask() if synthetic else dem != NODATA
    filled, down, outlet = drainage(dem, mask, cell)
    order = sorted(down, key=lambda ij: filled[ij])  # downstream cells first
    accumulation = np.where(mask, 1.0, 0.0)
    for ij in reversed(order):
        accumulation[down[ij]] += accumulation[ij]
    gauge_row = GAUGE_ROW - 1
    gauge = (gauge_row, int(np.argmax(np.where(mask[gauge_row], accumulation[gauge_row], -1.0))))
    subbasin = np.where(mask, 1.0, NODATA)
    for ij in order:
        if ij == gauge or subbasin[down[ij]] == 2.0:
            subbasin[ij] = 2.0
    # Each cell's time to its subbasin's outlet (the gauge for the upper
    # subbasin): the length of each step of its flow path over the
    # velocity, on slopes and in channels.
    seconds = np.where(mask, 0.0, NODATA)
    for ij in order:
        if ij == gauge:
            continue
        n = down[ij]
        length = cell * (math.sqrt(2.0) if ij[0] != n[0] and ij[1] != n[1] else 1.0)
        channel = accumulation[ij] * cell * cell / 1e6 >= CHANNEL_KM2
        seconds[ij] = seconds[n] + length / (V_CHANNEL if channel else V_SLOPE)

    write_ascii_grid("zones.asc", h, subbasin, "%.0f")
    write_ascii_grid("subbasins.asc", h, subbasin, "%.0f")
    write_ascii_grid("flow_times.asc", h, seconds, "%.0f")

    # 4. Land use and soils: fields (5) and a loamy soil (1) on the gentle
    #    valley floor near the channel, meadows (3) and a sandy loam (2) on
    #    the slopes; the albedo of the snow-free surface.
    near_channel = accumulation * cell * cell / 1e6 >= CHANNEL_KM2
    floor = np.zeros(dem.shape, dtype=bool)
    for i, j in zip(*np.nonzero(near_channel)):
        floor[max(0, i - 4):i + 5, max(0, j - 4):j + 5] = True
    floor &= mask
    write_ascii_grid("landuse.asc", h, np.where(mask, np.where(floor & (slope < 12.0), 5.0, 3.0), NODATA), "%.0f")
    write_ascii_grid("soil_types.asc", h, np.where(mask, np.where(floor, 1.0, 2.0), NODATA), "%.0f")
    write_ascii_grid("albedo.asc", h, np.where(mask, 0.2, NODATA), "%.2f")

    # 5. The areas for the routing descriptions (AE of each TG, km2).
    km2 = cell * cell / 1e6
    lower, upper = np.sum(subbasin == 1.0) * km2, np.sum(subbasin == 2.0) * km2
    print("outlet at row %d, column %d; gauge of the upper subbasin at row %d, column %d"
          % (outlet[0] + 1, outlet[1] + 1, gauge[0] + 1, gauge[1] + 1))
    print("subbasin 1 (lower): %.2f km2, subbasin 2 (upper): %.2f km2, basin: %.2f km2"
          % (lower, upper, lower + upper))
    print("longest travel time: %.0f s" % seconds[mask].max())

    # 6. The station files: five header lines (title, altitudes, x, y,
    #    names), then a record per hour.
    stations = []
    for name, r, c in STATIONS:
        x = h["xllcorner"] + (c - 0.5) * cell
        y = h["yllcorner"] + (h["nrows"] - r + 0.5) * cell
        stations.append((name, round(float(dem[r - 1, c - 1])), x, y))
    for file, title, value, fmt in METEO:
        with open(file, "w") as f:
            f.write(title + "\n")
            f.write("YY MM DD HH " + " ".join("%d" % s[1] for s in stations) + "\n")
            f.write("YY MM DD HH " + " ".join("%.0f" % s[2] for s in stations) + "\n")
            f.write("YY MM DD HH " + " ".join("%.0f" % s[3] for s in stations) + "\n")
            f.write("YY MM DD HH " + " ".join(s[0] for s in stations) + "\n")
            for day in range(1, DAYS + 1):
                for hour in range(24):
                    f.write("2000 4 %d %d %s\n" % (day, hour, " ".join(fmt % value(s[1], day, hour) for s in stations)))


# The weather of the four days: a cold first day with snow above about
# 700 m, then warmer days with rain on the third.
def temperature(z, day, hour):
    return -1.0 + 3.0 * (day - 1) + 5.0 * math.sin(2 * math.pi * (hour - 9) / 24.0) - 0.0065 * (z - 500.0)


def precipitation(z, day, hour):
    events = {1: (2, 14, 1.0), 3: (8, 20, 2.5)}
    if day not in events:
        return 0.0
    start, stop, rate = events[day]
    if not start <= hour <= stop:
        return 0.0
    return round(rate * math.sin(math.pi * (hour - start + 0.5) / (stop - start + 1)) * (1.0 + 0.001 * (z - 500.0)), 2)


def wind(z, day, hour):
    return round(2.0 + 0.002 * (z - 500.0) + 1.0 * math.sin(2 * math.pi * (hour - 14) / 24.0) ** 2, 2)


def humidity(z, day, hour):
    wet = precipitation(z, day, hour) > 0.0
    return round(95.0 if wet else min(95.0, max(35.0, 80.0 - 2.0 * temperature(z, day, hour))), 1)


def sunshine(z, day, hour):
    return {1: 0.1, 2: 0.8, 3: 0.15, 4: 0.7}[day]


METEO = [("temperature.txt", "air temperature in deg C", temperature, "%.2f"),
         ("precipitation.txt", "precipitation in mm/h", precipitation, "%.2f"),
         ("wind_speed.txt", "wind speed in m/s", wind, "%.2f"),
         ("humidity.txt", "relative humidity in %", humidity, "%.1f"),
         ("sunshine.txt", "relative sunshine duration 0..1", sunshine, "%.2f")]

if __name__ == "__main__":
    main()
