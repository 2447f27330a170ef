#!/usr/bin/python3
"""Closes the water balance of a whole basin from a run's outputs, in mm
over the basin (the zone grid's domain):

    precipitation + extern inflow
      - real evapotranspiration - outlet - abstractions - aquifer outflow
      - (storages at the end - storages at the start) = residual

    balance.py CONTROL                  after a run from start values
    balance.py state CONTROL > s.json   before a restarted run: the storages
                                        of the restart set it will read
    balance.py CONTROL --start s.json   after the restarted run

Run it in the run's folder. What it reads (docs/control-file.md, "Closing
the basin's balance", says which lines a control file needs):
- precipitation.stat and etr.stat (the statistics lines of [precipitation]
  and [evapotranspiration]), any statistics code whose lines cover the run;
- discharge.stat (routed discharge in m3/s, line 3 of [output_interval]
  1): the column whose catchment is 1.0 is the outlet;
- the inflow files of `ZL n (mode = extern ...)` and the files the
  abstractions `AL n = extern ...` write;
- the groundwater model's boundary_outflow_statistic, one line per step;
- the storages at the end: the snow grids ssnow and sliq and the
  interception storage si (write code 3), the soil water of the soil
  columns with their saturated zone (modell.log, "at model-end"), the soil
  model's travel-time zones and linear storages and the surface routing's
  section (storage.ftz), the channels and reservoirs (the last row of the
  routing's water_balance_file);
- at the start: nothing in snow, interception and the storages of
  storage.ftz, the soil water of modell.log ("at model-start") and the
  head row of the water_balance_file; after a restart the file that
  `balance.py state` wrote before the run for the first three.

Python 3 with its standard library only. Exit 0 with the table of terms,
1 when an output is missing or does not cover the run."""
import datetime
import json
import math
import os
import re
import struct
import sys


class Refusal(Exception):
    pass


def sections(path):
    """The control file's sections: name -> its lines (comments kept)."""
    out, name = {}, None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.rstrip("\n")
            m = re.match(r"\s*\[([^\]]+)\]", line)
            if m:
                name = m.group(1)
                out[name] = []
            elif name is not None and line.strip() and not line.lstrip().startswith("#"):
                out[name].append(line)
    return out


def first(line):
    return line.split()[0]


def number(line):
    return float(first(line))


def on(cf, name):
    return name in cf and cf[name] and number(cf[name][0]) != 0


def stat_lines(lines):
    """The lines of a section that name a statistics file and its code."""
    found = []
    for line in lines:
        t = line.split()
        if len(t) >= 2 and re.fullmatch(r"\d+", t[1]) and t[0].endswith(".stat"):
            found.append((t[0], int(t[1])))
    return found


def read_table(path, header_lines=3):
    """Rows of numbers after the header, up to the goodness-of-fit block."""
    if not os.path.exists(path):
        raise Refusal("missing output " + path)
    rows, head = [], []
    with open(path, encoding="latin-1") as f:
        for k, line in enumerate(f):
            if k < header_lines:
                head.append(line.rstrip("\n"))
                continue
            try:
                v = [float(x) for x in line.split()]
            except ValueError:
                break
            if not v:
                break
            rows.append(v)
    return head, rows


def stat_sum(path, code, steps):
    """The basin's total of a zone statistics file over the run, as the sum
    over its steps of the basin's mean per step (mm for an amount)."""
    mode, per_line = divmod(code, 1000)
    if code < 1000 or per_line == 0:
        raise Refusal("%s is switched off (code %d): the balance needs it" % (path, code))
    _, rows = read_table(path)
    if len(rows) * per_line != steps:
        raise Refusal("%s: %d lines of %d steps do not cover the run's %d steps" % (path, len(rows), per_line, steps))
    total = sum(r[-1] for r in rows)
    # Mean codes hold the mean of their steps.
    return total * per_line if mode in (1, 2, 5) else total


def grid_mean(path):
    """The mean over the domain cells of a binary grid (header value 11)."""
    if not os.path.exists(path):
        raise Refusal("missing grid %s (give it write code 3)" % path)
    with open(path, "rb") as f:
        h = struct.unpack("<12f", f.read(48))
    return 0.0 if h[6] == 0 else float(h[10])


def basin_area(cf):
    """m2: the zone grid's domain cells times the cell area."""
    path = first(cf["zone_grid"][0])
    with open(path, "rb") as f:
        start = f.read(4)
    if start.lower() == b"ncol":
        with open(path) as f:
            h = {}
            for _ in range(6):
                k, v = f.readline().split()[:2]
                h[k.lower()] = float(v)
            cells = sum(1 for line in f for x in line.split() if float(x) != h["nodata_value"])
        return cells * h["cellsize"] ** 2
    with open(path, "rb") as f:
        h = struct.unpack("<12f", f.read(48))
        n = int(h[0]) * int(h[1])
        values = struct.unpack("<%df" % n, f.read(4 * n))
    return sum(1 for v in values if v != h[5]) * h[4] ** 2


def model_steps(cf, minutes):
    t = [int(number(x)) for x in cf["model_time"][:8]]

    def stamp(hour, day, month, year):
        return datetime.datetime(year, month, day) + datetime.timedelta(hours=hour)

    start, end = stamp(*t[0:4]), stamp(*t[4:8])
    return int(round((end - start).total_seconds() / 60.0 / minutes)) + 1, t[0:4]


def log_soil_water(which, last=True):
    """mm: the mean soil water of the cells that modell.log gives."""
    key = "mean soil water content for all cells at model-%s: " % which
    if not os.path.exists("modell.log"):
        raise Refusal("missing modell.log")
    found = [line for line in open("modell.log", encoding="latin-1") if line.startswith(key)]
    if not found:
        raise Refusal("modell.log gives no soil water at model-%s" % which)
    return 1000.0 * float((found[-1] if last else found[0])[len(key):].split()[0])


def storage_sections(path):
    """The sections of the restart file: name -> list of lines."""
    if not os.path.exists(path):
        raise Refusal("missing restart file " + path)
    out, name = {}, None
    for line in open(path, encoding="latin-1"):
        line = line.rstrip("\n")
        if re.fullmatch(r"\[[A-Za-z_]+\]", line):
            name = line[1:-1]
            out[name] = []
        elif name is not None:
            out[name].append(line)
    return out


def zone_water(lines, at, last):
    """mm over the subbasin: the water waiting in the entries 2 to last of a
    travel-time zone (line at holds entry 1), over entry 1's weight."""
    entries = [[float(x) for x in lines[at + m].split()[:5]] for m in range(last)]
    weight = entries[0][4]
    return sum(e[1] for e in entries[1:]) / weight if weight > 0.0 else 0.0


def linear_storage(outflow, dt, k):
    """A linear storage whose outflow per step is q holds q h / (1 - h)."""
    h = math.exp(-dt / k) if k > 0.0 else 0.0
    return outflow * h / (1.0 - h) if h < 1.0 else 0.0


def soil_section(lines, dt, surface_routing):
    """Per subbasin code the water of its travel-time zones and linear
    storages, mm over the subbasin (tracer row 0 only)."""
    n = int(first(lines[0]))
    codes = [int(float(x)) for x in lines[1].split()[:n]]
    kd = [float(x) for x in lines[2].split()[:n]]
    ki = [float(x) for x in lines[3].split()[:n]]
    at = 10  # behind the six parameter rows, the tracer count and row 0's number
    water = {}
    # Per subbasin: its head line, the QD and QI entries of each interval
    # in turn, then QDd and QIi.
    for i in range(n):
        last = int(lines[at].split()[1])
        qd_entries = [lines[at + 1 + 2 * m] for m in range(last)]
        qi_entries = [lines[at + 2 + 2 * m] for m in range(last)]
        qd = zone_water(qd_entries, 0, last) if last else 0.0
        qi = zone_water(qi_entries, 0, last) if last else 0.0
        qdd = float(first(lines[at + 1 + 2 * last]))
        qii = float(first(lines[at + 2 + 2 * last]))
        held = qd + qi
        if not surface_routing:
            held += linear_storage(qdd, dt, kd[i]) + linear_storage(qii, dt, ki[i])
        water[codes[i]] = held
        at += 3 + 2 * last
    return water, kd, ki


def surface_section(lines, dt, codes, kd, ki):
    """Per subbasin code the surface routing's water in its travel-time
    zones and linear storages (mm over the zone), and the water held on the
    land as a grid mean (mm over the basin)."""
    n = int(first(lines[0]))
    at = 3
    water = {}
    for i in range(n):
        last = int(lines[at].split()[1])
        qd = zone_water(lines, at + 1, last) if last else 0.0
        qi = zone_water(lines, at + 1 + last, last) if last else 0.0
        qdd, qii = (float(x) for x in lines[at + 1 + 2 * last].split()[:2])
        water[codes[i]] = qd + qi + linear_storage(qdd, dt, kd[i]) + linear_storage(qii, dt, ki[i])
        at += 2 + 2 * last
    # The tracers' rows: a line, then per zone its head, its entries and
    # the storages' line.
    for _ in range(int(first(lines[1]))):
        at += 1
        for i in range(n):
            at += 2 + 2 * int(lines[at].split()[1])
    land = 0.0
    if at < len(lines) and "rows and columns" in lines[at]:
        rows = int(lines[at].split()[0])
        cells = [float(x) for line in lines[at + 1:at + 1 + rows] for x in line.split()]
        inside = [v for v in cells if v != -9999.0]
        land = sum(inside) / len(inside) if inside else 0.0
    return water, land


def zone_shares(path):
    """Subbasin code -> its share of the basin: the third header line of a
    zone statistics file."""
    head, _ = read_table(path)
    codes = [int(c.strip('"')) for c in head[0].split()[4:] if c.strip('"').lstrip("-").isdigit()]
    shares = [float(x) for x in head[2].split()[4:4 + len(codes)]]
    return dict(zip(codes, shares))


def restart_state(cf):
    """The storages that a restart reads besides the soil columns and the
    channels, mm over the basin, from the restart set in the folder."""
    s = {}
    if on(cf, "snow_model"):
        snow = cf["snow_model"]
        s["snow"] = grid_mean(first(snow[35])) + grid_mean(first(snow[37]))
    if on(cf, "interception_model"):
        s["interception"] = grid_mean(first(cf["interception_model"][9]))
    soil = cf["unsatzon_model"]
    dt = number(soil[1])
    surface = on(cf, "SurfaceRoutingModel")
    restart = storage_sections(first(soil[-1]))
    if "unsatzon_model" not in restart:
        raise Refusal("%s holds no section [unsatzon_model]" % first(soil[-1]))
    own, kd, ki = soil_section(restart["unsatzon_model"], dt, surface)
    shares = zone_shares(soil_statistic(cf))
    s["runoff concentration"] = sum(shares.get(code, 0.0) * v for code, v in own.items())
    if surface:
        if "SurfaceRoutingModel" not in restart:
            raise Refusal("%s holds no section [SurfaceRoutingModel]" % first(soil[-1]))
        codes = list(own.keys())
        zones, land = surface_section(restart["SurfaceRoutingModel"], number(cf["SurfaceRoutingModel"][1]), codes, kd, ki)
        s["surface routing"] = land + sum(shares.get(code, 0.0) * v for code, v in zones.items())
    return s


def soil_statistic(cf):
    """A soil statistics file that is on: its header gives the subbasins'
    shares."""
    for name, code in stat_lines(cf["unsatzon_model"]):
        # Codes 2nnn and 4nnn hold every subbasin.
        if code > 1000 and code % 1000 and code // 1000 in (2, 4) and os.path.exists(name):
            return name
    raise Refusal("no statistics of the soil model per subbasin (such as QD.stat 2024): the balance needs one")


def routing_water(cf):
    """m3 in the channels and reservoirs at the start and at the end."""
    for line in cf["routing_model"]:
        t = line.split()
        if t[0] == "water_balance_file":
            head, rows = read_table(t[1])
            start = head[2].split()
            if start[:4] != ["--"] * 4:
                raise Refusal(t[1] + ": the third line holds no start state")
            return float(start[-1]), rows[-1][-1]
    raise Refusal("[routing_model] has no water_balance_file line: the balance needs the channels' water")


def extern_terms(cf, steps, start, dt_s):
    """m3 of the extern inflows in and the abstractions out over the run."""
    inflow = abstraction = 0.0
    for line in cf["routing_model"]:
        m = re.search(r"\bZL\s+\d+\s*\(\s*mode\s*=\s*extern\s+(\S+)\s+(\d+)\s+(\d+)", line)
        if m:
            column = int(m.group(3)) - 1
            rows = []
            for k, text in enumerate(open(m.group(1), encoding="latin-1")):
                t = text.split()
                if k + 1 >= int(m.group(2)) and t and t[0].isdigit():
                    rows.append([float(x) for x in t])
            begin = next((k for k, r in enumerate(rows) if [int(x) for x in r[:4]] == [start[3], start[2], start[1], start[0]]), None)
            if begin is None or begin + steps > len(rows):
                raise Refusal(m.group(1) + " does not cover the run")
            inflow += sum(r[column] for r in rows[begin:begin + steps]) * dt_s
        m = re.search(r"\bAL\s+\d+\s*=\s*extern\S*\s+(\S+)", line)
        if m:
            _, rows = read_table(m.group(1), 3)
            rows = [r for r in rows if len(r) >= 5]
            if len(rows) != steps:
                raise Refusal("%s: %d rows for %d steps" % (m.group(1), len(rows), steps))
            abstraction += sum(r[4] for r in rows) * dt_s
    return inflow, abstraction


def outlet_volume(cf, dt_s, steps):
    t = cf["routing_model"][3].split()
    mode, per_line = divmod(int(t[1]), 1000)
    if number(cf["output_interval"][2]) != 1:
        raise Refusal("line 3 of [output_interval] must be 1 (routed discharge in m3/s)")
    head, rows = read_table(t[0])
    shares = head[2].split()[4:]
    if "1.0000000" not in shares:
        raise Refusal(t[0] + ": no column of the whole basin (1.0000000 in the third line)")
    column = 4 + shares.index("1.0000000")
    if per_line == 0 or len(rows) * per_line != steps:
        raise Refusal("%s: %d lines do not cover the run's %d steps" % (t[0], len(rows), steps))
    return sum(r[column] for r in rows) * per_line * dt_s


def aquifer_outflow(cf, steps):
    """mm: what the aquifer moved across its fixed heads; the soil columns
    take a step's move in the next step, so the last step's counts in a
    later run."""
    if not on(cf, "groundwater_flow"):
        return 0.0, 0.0
    for line in cf["groundwater_flow"]:
        t = line.split()
        if t[0] == "boundary_outflow_statistic":
            if int(t[2]) % 1000 != 1:
                raise Refusal("%s: the balance needs a line per step (code 3001 or 4001)" % t[1])
            _, rows = read_table(t[1])
            if len(rows) != steps:
                raise Refusal("%s does not cover the run" % t[1])
            return sum(r[-1] for r in rows[:-1]), rows[-1][-1]
    raise Refusal("[groundwater_flow] has no boundary_outflow_statistic line: the balance needs it")


def balance(control, start_file):
    cf = sections(control)
    dt = number(cf["unsatzon_model"][1])
    steps, start = model_steps(cf, dt)
    area = basin_area(cf)
    mm = 1000.0 / area  # m3 -> mm over the basin
    dt_s = dt * 60.0
    p = stat_sum(*stat_lines(cf["precipitation"])[0], steps)
    etr = stat_sum(*stat_lines(cf["evapotranspiration"])[1], steps)
    outlet = outlet_volume(cf, dt_s, steps) * mm
    inflow, abstraction = (v * mm for v in extern_terms(cf, steps, start, dt_s))
    aquifer, aquifer_last = aquifer_outflow(cf, steps)
    channels = [v * mm for v in routing_water(cf)]
    end = restart_state(cf)
    end["soil"] = log_soil_water("end")
    end["channels"] = channels[1]
    if start_file:
        begin = json.load(open(start_file))
        begin.pop("aquifer outflow of the last step", None)
    else:
        begin = {k: 0.0 for k in end}
    begin["soil"] = log_soil_water("start")
    begin["channels"] = channels[0]
    terms = [("precipitation", p), ("extern inflow", inflow), ("real evapotranspiration", -etr),
             ("outlet", -outlet), ("abstractions", -abstraction), ("aquifer outflow", -aquifer)]
    residual = sum(v for _, v in terms)
    print("%-28s %14s" % ("term (mm over %.2f km2)" % (area / 1e6), "mm"))
    for name, v in terms:
        print("%-28s %14.4f" % (name, v))
    for name in end:
        change = end[name] - begin.get(name, 0.0)
        residual -= change
        print("%-28s %14.4f  (%.4f -> %.4f)" % ("change of " + name, -change, begin.get(name, 0.0), end[name]))
    if aquifer_last:
        print("%-28s %14.4f  (counts in the next run)" % ("aquifer move of the last step", aquifer_last))
    print("%-28s %14.4f" % ("residual", residual))
    return residual


def main():
    args = sys.argv[1:]
    try:
        if args and args[0] == "state":
            cf = sections(args[1])
            print(json.dumps(restart_state(cf), indent=1))
            return 0
        start = None
        if "--start" in args:
            k = args.index("--start")
            start = args[k + 1]
            del args[k:k + 2]
        if len(args) != 1:
            print(__doc__)
            return 1
        balance(args[0], start)
        return 0
    except Refusal as e:
        print("balance.py: " + str(e), file=sys.stderr)
        return 1
    except OSError as e:
        print("balance.py: %s: %s" % (e.filename, e.strerror), file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
