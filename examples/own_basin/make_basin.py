#!/usr/bin/python3
"""Makes the inputs of a basin of one's own from an elevation model: the zone
(subbasin) grid, the travel-time grid "flow_times" and the slope grid, and
the land-use, soil and albedo grids, the station files of three stations
and the basin's areas for the routing descriptions of own_basin.cntrl.

    /usr/bin/python3 make_basin.py [folder] [--dem your_dem.tif]
        [--gauges gauges.tif] [--gauge x,y[,number]]... [--control own_basin.cntrl]
        [--landcover landcover.tif] [--soils soils.tif] [--classes classes.txt]

Without --dem it first makes a synthetic valley of 60 x 80 cells of 100 m
that drains south, an upper and a lower subbasin. With --dem it takes any
elevation model GDAL reads (it must be in metres, with square cells in a
metric projection).

Gauges: --gauges names a grid (any format GDAL reads, on the elevation
model's raster) with the gauge's number at each gauge cell and nodata or 0
elsewhere; --gauge gives one by its coordinates (repeatable; without a
number it takes the next free one). Each gauge closes the subbasin of the
cells that drain to it and not to a gauge upstream; the subbasin's code is
the gauge's number. The most downstream gauge is the outlet: cells that do
not drain to it lie outside the basin. A gauge moves to the cell of the
largest catchment within two cells. With gauges the recipe writes the
routing descriptions, the subbasin block of [unsatzon_model] and
[output_list] into the control file (--control, own_basin.cntrl in the
folder unless named). Without gauges the outlet is the lowest cell of the
basin's edge and the upper subbasin's gauge the channel cell of GAUGE_ROW.

Land cover and soils: --landcover and --soils name grids of your codes; the
classes table (--classes, classes.txt in the folder unless named) maps them
to the codes of the ready tables of examples/tables, which the recipe then
writes into the control file as its [landuse_table] and [soil_table].

Needs numpy and GDAL's command-line tools (Debian: python3-numpy, gdal-bin).
Deterministic: running it again gives the same files."""
import argparse
import heapq
import math
import re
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
# How far a gauge may move to the cell of the largest catchment, in cells.
SNAP_CELLS = 2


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


def flood_and_drain(dem, mask, seeds, skip=None):
    """Fills the sinks by a priority flood from the seed cells, then gives
    every cell of the basin but skip its steepest lower neighbour (D8; None
    where it has none). Returns the filled model and the downstream cells."""
    nrows, ncols = dem.shape
    inside = lambda i, j: 0 <= i < nrows and 0 <= j < ncols and mask[i, j]
    filled = np.full(dem.shape, np.nan)
    heap = []
    for ij in seeds:
        filled[ij] = dem[ij]
        heap.append((dem[ij], ij))
    heapq.heapify(heap)
    while heap:
        z, (i, j) = heapq.heappop(heap)
        for di, dj in NEIGHBOURS:
            n = (i + di, j + dj)
            if inside(*n) and np.isnan(filled[n]):
                # A small rise keeps every filled cell above its way out.
                filled[n] = max(dem[n], z + 1e-3)
                heapq.heappush(heap, (filled[n], n))
    down = {}
    for i, j in zip(*np.nonzero(mask)):
        ij = (int(i), int(j))
        if ij == skip:
            continue
        best, drop = None, 0.0
        for di, dj in NEIGHBOURS:
            n = (ij[0] + di, ij[1] + dj)
            if inside(*n):
                d = (filled[ij] - filled[n]) / (math.sqrt(2.0) if di and dj else 1.0)
                if d > drop:
                    best, drop = n, d
        down[ij] = best
    return filled, down


def edge_cells(mask):
    nrows, ncols = mask.shape
    inside = lambda i, j: 0 <= i < nrows and 0 <= j < ncols and mask[i, j]
    return [(i, j) for i in range(nrows) for j in range(ncols)
            if mask[i, j] and any(not inside(i + di, j + dj) for di, dj in NEIGHBOURS)]


def drainage(dem, mask, cell):
    """Fills the sinks of the elevation model by flooding from the outlet
    (the lowest cell of the basin's edge), then gives every cell of the
    basin its steepest neighbour downhill (D8). Returns the filled model,
    the downstream cell of each cell and the outlet."""
    outlet = min(edge_cells(mask), key=lambda ij: dem[ij])
    filled, down = flood_and_drain(dem, mask, [outlet], skip=outlet)
    return filled, down, outlet


def edge_drainage(dem, mask, cell):
    """Fills the sinks by a priority flood from every cell of the basin's
    edge, so that each cell keeps the way out it has, then gives every cell
    its steepest lower neighbour (D8); a cell of the edge with none drains
    off the grid (None). Returns the filled model and the downstream cells."""
    return flood_and_drain(dem, mask, edge_cells(mask))


def step_length(a, b, cell):
    return cell * (math.sqrt(2.0) if a[0] != b[0] and a[1] != b[1] else 1.0)


def read_gauges(args, h, dem):
    """The gauges: number -> (row, column), from the gauge grid and the
    coordinates."""
    gauges = {}
    if args.gauges:
        run("gdal_translate", "-q", "-of", "AAIGrid", "-ot", "Float32", args.gauges, "gauges_read.asc")
        gh, grid = read_ascii_grid("gauges_read.asc")
        for scratch in ("gauges_read.asc", "gauges_read.prj", "gauges_read.asc.aux.xml"):
            if os.path.exists(scratch):
                os.remove(scratch)
        if grid.shape != dem.shape or any(abs(gh[k] - h[k]) > 1e-6 * max(1.0, abs(h[k]))
                                          for k in ("xllcorner", "yllcorner", "cellsize")):
            sys.exit("make_basin.py: %s: the gauge grid must have the rows, columns, corner and cell size of "
                     "the elevation model" % args.gauges)
        nodata = gh.get("nodata_value", NODATA)
        for i, j in zip(*np.nonzero((grid != nodata) & (grid != 0))):
            number = grid[i, j]
            if number != int(number) or number < 1 or int(number) in gauges:
                sys.exit("make_basin.py: %s, row %d, column %d: gauge number %g is not a whole number above 0 "
                         "or stands twice" % (args.gauges, i + 1, j + 1, number))
            gauges[int(number)] = (int(i), int(j))
    for text in args.gauge:
        parts = text.split(",")
        try:
            x, y = float(parts[0]), float(parts[1])
            number = int(parts[2]) if len(parts) > 2 else max(gauges, default=0) + 1
        except (ValueError, IndexError):
            sys.exit("make_basin.py: --gauge %s: give x,y or x,y,number" % text)
        i = int(math.floor(h["nrows"] - (y - h["yllcorner"]) / h["cellsize"]))
        j = int(math.floor((x - h["xllcorner"]) / h["cellsize"]))
        if not (0 <= i < h["nrows"] and 0 <= j < h["ncols"]):
            sys.exit("make_basin.py: --gauge %s lies outside the elevation model" % text)
        if number in gauges or number < 1:
            sys.exit("make_basin.py: --gauge %s: gauge number %d is taken or not above 0" % (text, number))
        gauges[number] = (i, j)
    return gauges


def snap(gauges, accumulation, mask, h):
    """Moves each gauge to the cell of the largest catchment within
    SNAP_CELLS cells and says where it went."""
    nrows, ncols = mask.shape
    snapped = {}
    for number in sorted(gauges):
        i0, j0 = gauges[number]
        best = (i0, j0) if mask[i0, j0] else None
        for i in range(max(0, i0 - SNAP_CELLS), min(nrows, i0 + SNAP_CELLS + 1)):
            for j in range(max(0, j0 - SNAP_CELLS), min(ncols, j0 + SNAP_CELLS + 1)):
                if mask[i, j] and (best is None or accumulation[i, j] > accumulation[best]):
                    best = (i, j)
        if best is None:
            sys.exit("make_basin.py: gauge %d at row %d, column %d has no cell of the elevation model within %d "
                     "cells" % (number, i0 + 1, j0 + 1, SNAP_CELLS))
        x = h["xllcorner"] + (best[1] + 0.5) * h["cellsize"]
        y = h["yllcorner"] + (h["nrows"] - best[0] - 0.5) * h["cellsize"]
        moved = "" if best == (i0, j0) else " (moved from row %d, column %d)" % (i0 + 1, j0 + 1)
        print("gauge %d at row %d, column %d, x %.1f, y %.1f%s" % (number, best[0] + 1, best[1] + 1, x, y, moved))
        if best in snapped.values():
            sys.exit("make_basin.py: gauge %d moved onto the cell of another gauge: give them further apart" % number)
        snapped[number] = best
    return snapped


def gauged_subbasins(dem, mask, cell, gauges, h):
    """The subbasins of the gauges: each cell takes the first gauge on its
    flow path; the most downstream gauge is the outlet. Returns the
    subbasin grid, the basin's mask, the downstream cells, the cells
    upstream first, the catchments in cells, the gauges as snapped, the
    next gauge downstream of each and the flow path's length between them."""
    filled, down = edge_drainage(dem, mask, cell)
    order = sorted(down, key=lambda ij: filled[ij])  # downstream cells first
    accumulation = np.where(mask, 1.0, 0.0)
    for ij in reversed(order):
        if down[ij] is not None:
            accumulation[down[ij]] += accumulation[ij]
    gauges = snap(gauges, accumulation, mask, h)
    at = {ij: number for number, ij in gauges.items()}
    label = {}
    for ij in order:
        label[ij] = at.get(ij) or (label[down[ij]] if down[ij] is not None else 0)
    following, length = {}, {}
    for number, ij in gauges.items():
        n, walked = down[ij], 0.0
        previous = ij
        while n is not None and n not in at:
            walked += step_length(previous, n, cell)
            previous, n = n, down[n]
        if n is not None:
            walked += step_length(previous, n, cell)
            following[number], length[number] = at[n], walked
    outlets = [g for g in gauges if g not in following]
    if len(outlets) != 1:
        sys.exit("make_basin.py: the gauges %s drain to different outlets: one of them must be downstream of "
                 "all the others" % " ".join(str(g) for g in sorted(outlets)))
    # The basin: the cells whose way leads to the outlet.
    basin = np.zeros(mask.shape, dtype=bool)
    for ij in order:
        basin[ij] = label[ij] != 0 and (label[ij] == outlets[0] or label[ij] in following)
    subbasin = np.full(mask.shape, NODATA)
    for ij in order:
        if basin[ij]:
            subbasin[ij] = label[ij]
    order = [ij for ij in order if basin[ij]]
    return subbasin, basin, down, order, accumulation, gauges, following, length, filled


def upstream_first(gauges, following):
    """The gauges in routing order: each after every gauge upstream of it."""
    depth = {}
    for g in gauges:
        d, n = 0, g
        while n in following:
            n, d = following[n], d + 1
        depth[g] = d
    return sorted(gauges, key=lambda g: (-depth[g], g))


def routing_block(gauges, following, length, catchment_km2, filled):
    lines = []
    for g in upstream_first(gauges, following):
        inner = [u for u in upstream_first(gauges, following) if following.get(u) == g]
        what = "the outlet" if g not in following else "gauge %d, to gauge %d" % (g, following[g])
        lines.append("TG %d (AE = %.2f, AE2 = 1.0) %s" % (g, catchment_km2[g], what))
        for u in inner:
            drop = filled[gauges[u]] - filled[gauges[g]]
            slope = max(drop / length[u], 0.0005)
            # The channel widens with its catchment (a judgement: about 4 m
            # at 10 km2, 40 m at 1,500 km2).
            width = max(4.0, round(1.5 * catchment_km2[u] ** 0.45))
            lines.append(" OL %d (kh = 2, kv = 10, Bm = %.0f, Bv = %.0f, Tm = 1, Mm = 30, Mv = 15, I = %.4f, L = %.0f, "
                         "AE = %.2f)" % (u, width, 5.0 * width, slope, length[u], catchment_km2[u]))
    return lines


def replace_section(text, name, body):
    """The control file's text with the lines of section [name] replaced."""
    lines = text.split("\n")
    k = next(i for i, line in enumerate(lines) if line.strip() == "[%s]" % name)
    e = next((i for i in range(k + 1, len(lines)) if lines[i].lstrip().startswith("[")), len(lines))
    return "\n".join(lines[:k + 1] + body + lines[e:])


def write_control(path, codes, routing, landuse_table, soil_table):
    """Writes the subbasins' lines into the control file: [output_list],
    the subbasin block of [unsatzon_model], the routing descriptions, and
    the ready tables when the classes table mapped the codes."""
    if not os.path.exists(path):
        sys.exit("make_basin.py: no control file %s to write the subbasins into" % path)
    text = open(path, encoding="latin-1").read()
    text = replace_section(text, "output_list", ["%d number of zones in the statistics" % len(codes)] +
                           ["%d subbasin of gauge %d" % (c, c) for c in codes])
    lines = text.split("\n")
    k = next(i for i, line in enumerate(lines) if line.strip() == "[unsatzon_model]")
    e = next(i for i in range(k + 1, len(lines)) if lines[i].lstrip().startswith("["))
    # The block of seven lines before readgrid and the restart file's name.
    block = e - 2 - 7
    while not lines[e - 1].strip():
        e, block = e - 1, block - 1
    values = [lines[block + r].split() for r in range(1, 7)]
    new = ["%s subbasin codes, one column each" % " ".join(str(c) for c in codes)]
    for row in values:
        words = [w for w in row if not re.fullmatch(r"[-+0-9.eE]+", w)]
        new.append("%s %s" % (" ".join([row[0]] * len(codes)), " ".join(words)))
    lines[block:block + 7] = new
    text = "\n".join(lines)
    lines = text.split("\n")
    k = next(i for i, line in enumerate(lines) if re.match(r"\s*TG\s", line))
    e = next(i for i in range(k, len(lines)) if lines[i].startswith("end of the routing"))
    lines[k:e] = routing
    text = "\n".join(lines)
    for name, table in (("landuse_table", landuse_table), ("soil_table", soil_table)):
        if table:
            text = replace_section(text, name, open(table, encoding="latin-1").read().rstrip("\n").split("\n")[1:])
    open(path, "w", encoding="latin-1").write(text)
    print("wrote [output_list], the subbasin block of [unsatzon_model] and the routing descriptions%s into %s"
          % (" and the ready tables" if landuse_table or soil_table else "", path))


def read_classes(path):
    """The classes table: 'landcover your_code table_code' and 'soil
    your_code table_code' lines; # begins a comment."""
    classes = {"landcover": {}, "soil": {}}
    if not os.path.exists(path):
        sys.exit("make_basin.py: no classes table %s (see docs/own-basin.md)" % path)
    for number, line in enumerate(open(path, encoding="latin-1"), 1):
        words = line.split("#")[0].split()
        if not words:
            continue
        try:
            kind, yours, ours = words[0], float(words[1]), int(words[2])
        except (ValueError, IndexError):
            kind = None
        if kind not in classes:
            sys.exit("make_basin.py: %s, line %d: give 'landcover your_code table_code' or 'soil your_code "
                     "table_code'" % (path, number))
        classes[kind][yours] = ours
    return classes


def mapped_grid(source, kind, classes, path, mask, h):
    """Your land-cover or soil grid on the elevation model's raster, with
    the ready table's codes of the classes table."""
    out = "%s_read.asc" % kind
    run("gdal_translate", "-q", "-of", "AAIGrid", "-ot", "Float32", source, out)
    gh, grid = read_ascii_grid(out)
    for scratch in (out, out[:-4] + ".prj", out + ".aux.xml"):
        if os.path.exists(scratch):
            os.remove(scratch)
    if grid.shape != mask.shape:
        sys.exit("make_basin.py: %s: the grid must have the rows and columns of the elevation model" % source)
    result = np.full(mask.shape, NODATA)
    missing = {}
    for i, j in zip(*np.nonzero(mask)):
        code = float(grid[i, j])
        if code in classes[kind]:
            result[i, j] = classes[kind][code]
        else:
            missing[code] = missing.get(code, 0) + 1
    if missing:
        sys.exit("make_basin.py: %s: no '%s' line for the codes %s of %s (cells: %s)" % (
            path, kind, " ".join("%g" % c for c in sorted(missing)), source,
            " ".join(str(missing[c]) for c in sorted(missing))))
    return result


def parse_args(argv):
    a = argparse.ArgumentParser(description="the inputs of a basin of one's own")
    a.add_argument("folder", nargs="?", default=os.path.dirname(os.path.abspath(__file__)))
    a.add_argument("--dem")
    a.add_argument("--gauges")
    a.add_argument("--gauge", action="append", default=[])
    a.add_argument("--control")
    a.add_argument("--landcover")
    a.add_argument("--soils")
    a.add_argument("--classes")
    a.add_argument("--tables", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tables"))
    a.add_argument("--no-stations", action="store_true")
    args = a.parse_args(argv)
    # Files are named relative to the folder, where the recipe works.
    args.tables = os.path.abspath(args.tables)
    return args


def main():
    args = parse_args(sys.argv[1:])
    source = args.dem
    folder = os.path.abspath(args.folder)
    os.makedirs(folder, exist_ok=True)
    os.chdir(folder)
    gauged = bool(args.gauges or args.gauge)
    classes = read_classes(args.classes or "classes.txt") if args.landcover or args.soils else None
    for table, use in (("landuse_table_common.txt", args.landcover), ("soil_table_usda.txt", args.soils)):
        if use and not os.path.exists(os.path.join(args.tables, table)):
            sys.exit("make_basin.py: no ready table %s in %s: give --tables with the path of examples/tables"
                     % (table, args.tables))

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
    if gauged:
        gauges = read_gauges(args, h, dem)
        subbasin, mask, down, order, accumulation, gauges, following, length, filled = gauged_subbasins(
            dem, mask, cell, gauges, h)
        # Each cell's time to its subbasin's gauge.
        seconds = np.where(mask, 0.0, NODATA)
        at = set(gauges.values())
        for ij in order:
            if ij in at:
                continue
            n = down[ij]
            channel = accumulation[ij] * cell * cell / 1e6 >= CHANNEL_KM2
            seconds[ij] = seconds[n] + step_length(ij, n, cell) / (V_CHANNEL if channel else V_SLOPE)
    else:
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
    landuse = np.where(mask, np.where(floor & (slope < 12.0), 5.0, 3.0), NODATA)
    soils = np.where(mask, np.where(floor, 1.0, 2.0), NODATA)
    # Or your own, through the classes table.
    if args.landcover:
        landuse = mapped_grid(args.landcover, "landcover", classes, args.classes or "classes.txt", mask, h)
    if args.soils:
        soils = mapped_grid(args.soils, "soil", classes, args.classes or "classes.txt", mask, h)
    write_ascii_grid("landuse.asc", h, landuse, "%.0f")
    write_ascii_grid("soil_types.asc", h, soils, "%.0f")
    write_ascii_grid("albedo.asc", h, np.where(mask, 0.2, NODATA), "%.2f")

    # 5. The areas for the routing descriptions (AE of each TG, km2).
    km2 = cell * cell / 1e6
    if gauged:
        catchment = {}
        for g in gauges:
            catchment[g] = accumulation[gauges[g]] * km2
        for g in upstream_first(gauges, following):
            below = "the outlet" if g not in following else "drains to gauge %d" % following[g]
            print("subbasin %d: %.2f km2 of its own, %.2f km2 at its gauge, %s"
                  % (g, np.sum(subbasin == g) * km2, catchment[g], below))
        print("basin: %.2f km2" % (np.sum(mask) * km2))
        print("longest travel time: %.0f s" % seconds[mask].max())
        tables = [os.path.join(args.tables, t) if use else None for t, use in
                  (("landuse_table_common.txt", args.landcover), ("soil_table_usda.txt", args.soils))]
        write_control(args.control or "own_basin.cntrl", sorted(gauges),
                      routing_block(gauges, following, length, catchment, filled), *tables)
    else:
        km2 = cell * cell / 1e6
        lower, upper = np.sum(subbasin == 1.0) * km2, np.sum(subbasin == 2.0) * km2
        print("outlet at row %d, column %d; gauge of the upper subbasin at row %d, column %d"
              % (outlet[0] + 1, outlet[1] + 1, gauge[0] + 1, gauge[1] + 1))
        print("subbasin 1 (lower): %.2f km2, subbasin 2 (upper): %.2f km2, basin: %.2f km2"
              % (lower, upper, lower + upper))
        print("longest travel time: %.0f s" % seconds[mask].max())
    # 6. The station files: five header lines (title, altitudes, x, y,
    #    names), then a record per hour.
    if not args.no_stations:
        write_stations(h, dem, cell)


def write_stations(h, dem, cell):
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
