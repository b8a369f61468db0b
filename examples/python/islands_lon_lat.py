#!/usr/bin/python3
"""Twelve islands in longitude and latitude, matched from GeoPandas and
drawn (run it as a script, or paste it cell by cell into a notebook).

    PYTHONPATH=build/python/site /usr/bin/python3 examples/python/islands_lon_lat.py
        [--plot islands.png]

The frames are in WGS 84: each shape is projected about its own centre, as
fdmatch-tools projects the shapes of these files, so the rows are the
command's. --plot draws, for each candidate, its map island, the candidate
where it lies and the candidate carried onto the island (needs matplotlib:
apt-get install python3-matplotlib).
"""

import argparse
import math
from pathlib import Path

import geopandas as gpd

import fdmatch

ISLANDS = Path(__file__).resolve().parents[1] / "islands"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plot", metavar="PNG", help="draw the matches (needs matplotlib)")
    args = parser.parse_args()

    # 1. The map and the candidates as GeoDataFrames, their ids in their
    #    index; both are longitude and latitude.
    maps = gpd.read_file(ISLANDS / "islands_map.geojson").set_index("code")
    candidates = gpd.read_file(ISLANDS / "islands_candidates.gpkg").set_index("label")
    print(f"{len(maps)} map islands and {len(candidates)} candidates in {maps.crs.name}")

    # 2. Each candidate to at most one island. Shifts, rms_distance and the
    #    centroid columns are metres of the projection about the island's
    #    centre.
    cat = fdmatch.Catalogue(maps)
    rows = cat.match(candidates, assign="one-to-one")
    rows["turned"] = rows["rotation"].map(lambda r: f"{math.degrees(r):.1f} deg")
    print(rows[["candidate", "map", "score", "scale", "turned", "reversed",
                "centroid_distance"]].to_string(index=False))
    right = (rows["map"].values == candidates["truth"].values).sum()
    print(f"{right} of {len(rows)} candidates found their island")

    # 3. The candidates carried onto their islands, in longitude and
    #    latitude again: through the candidate's frame and the island's.
    carried = fdmatch.carry(candidates.geometry, rows, maps=cat)

    # 4. A picture: one panel a candidate.
    if args.plot:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt

        columns = 4
        lines = math.ceil(len(rows) / columns)
        figure, panels = plt.subplots(lines, columns, figsize=(3 * columns, 3 * lines))
        for axes, row, given, moved in zip(panels.flat, rows.itertuples(), candidates.geometry,
                                          carried):
            island = maps.geometry[row.map]
            gpd.GeoSeries([island]).plot(ax=axes, color="0.85", edgecolor="0.5")
            gpd.GeoSeries([given]).boundary.plot(ax=axes, color="tab:orange", linestyle="--",
                                                 linewidth=1)
            gpd.GeoSeries([moved]).boundary.plot(ax=axes, color="tab:blue", linewidth=1)
            axes.set_title(f"{row.candidate} -> {maps.loc[row.map, 'name']}\n"
                           f"score {row.score:.4f}", fontsize=8)
            axes.set_axis_off()
        for axes in list(panels.flat)[len(rows):]:
            axes.set_axis_off()
        figure.suptitle("map island (grey), candidate as given (dashed), carried onto it")
        figure.tight_layout()
        figure.savefig(args.plot, dpi=80)
        print(f"picture: {args.plot}")


if __name__ == "__main__":
    main()
