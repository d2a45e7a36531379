#!/usr/bin/env python3
"""Writes the benchmark page and its chart from one run's Google Benchmark JSON files.

Usage: bench_page.py RESULTS_DIR PAGE.md CHART.svg

bench/page-notes.md (how the comparisons are set up) goes on the page before the figures.
RESULTS_DIR may also hold load.txt, lines noting the machine's load during the run. A program's
"setup" context entry (benchmark::AddCustomContext) says how its sides are set up; sides named
"floor..." are floors, the others anchors: groups with a floor also get our time over the fastest
floor and over the fastest anchor. A "p90_us" counter (the last repetition's, which covers every
call of the case) shows beside the median.

Every program names its benchmarks "GROUP/WHO[/...]": WHO is "ours" or an anchor. A group's
ratio is the anchor's median time over ours (above 1: we are faster), as the programs' own
ratio tables print it. Only the standard library is used.
"""
import html
import json
import math
import os
import sys
from collections import OrderedDict

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def median(values):
    values = sorted(values)
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def split_name(run_name):
    """("GROUP", "WHO") of a run name, or None when it does not follow the convention."""
    parts = run_name.split("/")
    return (parts[0], parts[1]) if len(parts) >= 2 else None


def read_program(path):
    """The groups of one program: group -> who -> {"ns": median time, "counters": {...}}."""
    with open(path) as f:
        data = json.load(f)
    samples = OrderedDict()
    medians = {}
    counters = {}
    last = {}  # key -> (repetition index, counters): a tail counter covers every call so far
    skip = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
            "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time",
            "time_unit", "aggregate_name", "aggregate_unit", "bytes_per_second",
            "items_per_second", "label", "error_occurred", "error_message"}
    for b in data.get("benchmarks", []):
        key = split_name(b.get("run_name", b["name"]))
        if key is None or b.get("error_occurred"):
            continue
        ns = b["real_time"] * UNIT_NS.get(b.get("time_unit", "ns"), 1.0)
        extra = {k: v for k, v in b.items() if k not in skip and isinstance(v, (int, float))}
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[key] = ns
                counters.setdefault(key, {}).update(extra)
            samples.setdefault(key, [])
        else:
            samples.setdefault(key, []).append(ns)
            for k, v in extra.items():
                counters.setdefault(key, {}).setdefault("_" + k, []).append(v)
            index = b.get("repetition_index", 0)
            if key not in last or index >= last[key][0]:
                last[key] = (index, extra)
    groups = OrderedDict()
    for key, values in sorted(samples.items()):
        ns = medians.get(key, median(values) if values else None)
        if ns is None:
            continue
        found = {k: v for k, v in counters.get(key, {}).items() if not k.startswith("_")}
        for k, v in counters.get(key, {}).items():
            if k.startswith("_") and k[1:] not in found:
                found[k[1:]] = median(v)
        for k, v in last.get(key, (0, {}))[1].items():
            if k.startswith("p90"):
                found[k] = v
        groups.setdefault(key[0], OrderedDict())[key[1]] = {"ns": ns, "counters": found}
    return data.get("context", {}), groups


def show_time(ns):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= size:
            return f"{ns / size:.3g} {unit}"
    return f"{ns:.3g} ns"


def ratios(groups):
    """(group, anchor, ours ns, anchor ns, ratio) for every anchor of every group with ours."""
    rows = []
    for group, whos in groups.items():
        ours = whos.get("ours")
        if not ours or ours["ns"] <= 0:
            continue
        for who, result in sorted(whos.items()):  # the same order whatever the run's order
            if who != "ours":
                rows.append((group, who, ours["ns"], result["ns"], result["ns"] / ours["ns"]))
    return rows


def write_chart(programs, path):
    """A horizontal bar per ratio on a logarithmic axis centred on 1 (the same speed)."""
    rows = [(name, *r) for name, (_, groups) in programs.items() for r in ratios(groups)]
    low, high = 0.01, 10000.0
    label_w, plot_w, bar_h, top = 430, 520, 16, 54
    width, height = label_w + plot_w + 80, top + bar_h * len(rows) + 40

    def x(value):
        value = min(max(value, low), high)
        return label_w + plot_w * (math.log10(value) - math.log10(low)) / (
            math.log10(high) - math.log10(low))

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="11">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="10" y="18" font-size="14" font-weight="bold">Anchor time / our time '
           f'(medians; right of 1: we are faster; logarithmic)</text>']
    for tick in (0.01, 0.1, 0.5, 1, 2, 10, 100, 1000, 10000):
        tx = x(tick)
        out.append(f'<line x1="{tx:.1f}" y1="{top - 6}" x2="{tx:.1f}" y2="{height - 30}" '
                   f'stroke="{"#333" if tick == 1 else "#ddd"}"/>')
        out.append(f'<text x="{tx:.1f}" y="{top - 10}" text-anchor="middle">{tick:g}</text>')
    previous = None
    for i, (program, group, who, _, _, ratio) in enumerate(rows):
        y = top + i * bar_h
        if program != previous:
            out.append(f'<line x1="0" y1="{y}" x2="{width}" y2="{y}" stroke="#999"/>')
            previous = program
        label = html.escape(f"{program}: {group} vs {who}")
        out.append(f'<text x="{label_w - 6}" y="{y + 12}" text-anchor="end">{label}</text>')
        x0, x1 = x(1), x(ratio)
        colour = "#2e7d32" if ratio >= 1 else "#e65100"
        out.append(f'<rect x="{min(x0, x1):.1f}" y="{y + 3}" width="{max(abs(x1 - x0), 1):.1f}" '
                   f'height="{bar_h - 5}" fill="{colour}"/>')
        out.append(f'<text x="{max(x0, x1) + 4:.1f}" y="{y + 12}">{ratio:.2f}x</text>')
    out.append(f'<text x="10" y="{height - 10}" fill="#555">green: ours faster; orange: the '
               f'anchor faster; ratios beyond {low:g} and {high:g} are drawn at the edge</text>')
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def is_floor(who):
    return who.startswith("floor")


def p90(result):
    """The 90th percentile of a side's calls in ns, when the program timed each call."""
    value = result["counters"].get("p90_us")
    return value * 1e3 if value is not None else None


def best_rows(groups):
    """(group, ours, fastest floor's name and result, fastest anchor's name and result) for
    every group with ours and a floor."""
    rows = []
    for group, whos in groups.items():
        ours = whos.get("ours")
        floors = [(w, r) for w, r in whos.items() if is_floor(w)]
        anchors = [(w, r) for w, r in whos.items() if w != "ours" and not is_floor(w)]
        if not ours or not floors:
            continue
        floor = min(floors, key=lambda wr: wr[1]["ns"])
        anchor = min(anchors, key=lambda wr: wr[1]["ns"]) if anchors else None
        rows.append((group, ours, floor, anchor))
    return rows


def show_p90(result):
    value = p90(result)
    return show_time(value) if value is not None else "—"


def write_page(programs, page, chart, loads):
    lines = ["# Benchmark results", "",
             "Written by `scripts/bench.sh` from one run: every `*_bench` program, each case",
             "repeated, the median of the repetitions taken. A ratio is the anchor's time over",
             "ours: above 1 we are faster, below 1 the anchor is. Each program checks before",
             "timing that ours and every anchor give the same result, and stops otherwise.",
             "Where a program times each call alone, p90 is the 90th percentile of all the",
             "calls of a case over the run, beside the median of its repetitions.", "",
             f"![Ratios of every case]({os.path.basename(chart)})", ""]
    context = next((c for c, _ in programs.values() if c), {})
    if context:
        lines += [f"Run of {context.get('date', '?')} on {context.get('num_cpus', '?')} CPUs "
                  f"at {context.get('mhz_per_cpu', '?')} MHz, load average "
                  f"{', '.join(f'{v:.1f}' for v in context.get('load_avg', []))} "
                  f"as the first program started.", ""]
    if loads:
        lines += ["The machine's load over the run (1, 5 and 15 minutes; the machine is shared, "
                  "so other work ran beside it):", ""]
        lines += [f"- {line}" for line in loads]
        lines.append("")
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench",
                         "page-notes.md")
    if os.path.exists(notes):
        with open(notes) as f:
            lines += [f.read().rstrip("\n"), ""]
    for name, (program_context, groups) in programs.items():
        rows = ratios(groups)
        lines += [f"## {name}", ""]
        if program_context.get("setup"):
            lines += ["How each side is set up: " + program_context["setup"], ""]
        if not rows:
            lines += ["(no case named GROUP/ours with anchors)", ""]
            continue
        best = best_rows(groups)
        if best:
            lines += ["Our time over the fastest floor and over the fastest anchor (below 1: "
                      "we are faster):", "",
                      "| case | ours | ours p90 | floor | floor time | ours / floor "
                      "| best anchor | its time | ours / anchor |",
                      "|---|---:|---:|---|---:|---:|---|---:|---:|"]
            for group, ours, (fname, floor), anchor in best:
                if anchor:
                    aname, aresult = anchor
                    anchor_cells = (f"{aname} | {show_time(aresult['ns'])} | "
                                    f"{ours['ns'] / aresult['ns']:.2f}x")
                else:
                    anchor_cells = "— | — | —"
                lines.append(f"| {group} | {show_time(ours['ns'])} | {show_p90(ours)} | {fname} "
                             f"| {show_time(floor['ns'])} | {ours['ns'] / floor['ns']:.2f}x | "
                             f"{anchor_cells} |")
            lines += ["", "Every side of every case:", ""]
        lines += ["| case | anchor | ours | ours p90 | anchor | anchor p90 | anchor / ours |",
                  "|---|---|---:|---:|---:|---:|---:|"]
        for group, who, ours, theirs, ratio in rows:
            whos = groups[group]
            lines.append(f"| {group} | {who} | {show_time(ours)} | {show_p90(whos['ours'])} | "
                         f"{show_time(theirs)} | {show_p90(whos[who])} | {ratio:.2f}x |")
        counted = [(g, w, k, v) for g, whos in groups.items() for w, r in whos.items()
                   for k, v in r["counters"].items() if not k.startswith("p90")]
        if counted:
            lines += ["", "| case | who | counter | median |", "|---|---|---|---:|"]
            lines += [f"| {g} | {w} | {k} | {v:.3g} |" for g, w, k, v in counted]
        lines.append("")
    with open(page, "w") as f:
        f.write("\n".join(lines))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    results, page, chart = sys.argv[1:]
    programs = OrderedDict()
    for file in sorted(os.listdir(results)):
        if file.endswith(".json"):
            programs[file[:-5]] = read_program(os.path.join(results, file))
    if not programs:
        sys.exit(f"no results in {results}")
    os.makedirs(os.path.dirname(page) or ".", exist_ok=True)
    loads = []
    load_file = os.path.join(results, "load.txt")
    if os.path.exists(load_file):
        with open(load_file) as f:
            loads = [line.strip() for line in f if line.strip()]
    write_chart(programs, chart)
    write_page(programs, page, chart, loads)
    print(f"wrote {page} and {chart} ({len(programs)} programs)")


if __name__ == "__main__":
    main()
