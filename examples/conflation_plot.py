#!/usr/bin/python3
"""Draws a same-frame match of two footprint layers as an SVG.

    examples/conflation_plot.py MAP.geojson SURVEY.geojson ROWS.csv OUT.svg [--min-confidence P]

ROWS.csv is `fdmatch-tools match MAP SURVEY --same-frame` run with ids from
the layers' "id" field. The map's footprints are drawn filled in grey; each
surveyed footprint is outlined where it lies: green when it is matched with
a confidence of at least P (default 0.95), red when it is matched below P
(what --min-confidence P leaves unmatched), blue when no map footprint was in
reach. A thin line joins a kept footprint to its map footprint's centre.
"""
import argparse
import csv
import json

import matplotlib

matplotlib.use("Agg")
matplotlib.rcParams["svg.hashsalt"] = "fdmatch"
import matplotlib.pyplot as plt  # noqa: E402


def rings(path):
    with open(path) as f:
        layer = json.load(f)
    out = {}
    for feature in layer["features"]:
        out[str(feature["properties"]["id"])] = feature["geometry"]["coordinates"][0]
    return out


def centre(ring):
    return sum(p[0] for p in ring) / len(ring), sum(p[1] for p in ring) / len(ring)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map")
    parser.add_argument("survey")
    parser.add_argument("rows")
    parser.add_argument("out")
    parser.add_argument("--min-confidence", type=float, default=0.95)
    args = parser.parse_args()
    maps, survey = rings(args.map), rings(args.survey)
    with open(args.rows, newline="") as f:
        rows = {r["candidate"]: r for r in csv.DictReader(f)}

    fig, ax = plt.subplots(figsize=(7, 7.6))
    for ring in maps.values():
        ax.fill([p[0] for p in ring], [p[1] for p in ring], color="0.82", linewidth=0)
    counts = {"kept": 0, "rejected": 0, "unmatched": 0}
    colours = {"kept": "#1a9641", "rejected": "#d7191c", "unmatched": "#2c7bb6"}
    for ident, ring in survey.items():
        row = rows.get(ident)
        if row is None or row["map"] == "":
            state = "unmatched"
        elif float(row["confidence"]) >= args.min_confidence:
            state = "kept"
        else:
            state = "rejected"
        counts[state] += 1
        ax.plot([p[0] for p in ring], [p[1] for p in ring], color=colours[state], linewidth=0.9)
        if state == "kept":
            (x0, y0), (x1, y1) = centre(ring[:-1]), centre(maps[row["map"]][:-1])
            ax.plot([x0, x1], [y0, y1], color=colours[state], linewidth=0.5)
    for state, label in (("kept", "kept"), ("rejected", "below --min-confidence %g" % args.min_confidence),
                         ("unmatched", "nothing in reach")):
        ax.plot([], [], color=colours[state], label="%s (%d)" % (label, counts[state]))
    ax.fill([], [], color="0.82", label="map (%d)" % len(maps))
    ax.set_aspect("equal")
    ax.set_xlabel("easting (m)")
    ax.set_ylabel("northing (m)")
    ax.ticklabel_format(useOffset=False, style="plain")
    ax.tick_params(axis="x", labelrotation=30)
    ax.legend(loc="upper right", fontsize=8)
    fig.tight_layout()
    fig.savefig(args.out, metadata={"Date": None})


if __name__ == "__main__":
    main()
