#!/usr/bin/env bash
# What `fdmatch-tools match` costs outside the search, and that its memory
# does not grow with the number of candidates. Prints one table row per run:
# wall and CPU time and peak resident memory.
#
#   - smooth outlines (make_match_inputs.py), as polygon text and as
#     GeoJSON: the map file read and described (against one candidate);
#     every candidate read, described and written against one map shape
#     far away with --same-frame, so that none is in reach and the search
#     costs next to nothing;
#     then MAPS maps against a tenth, two fifths and all of the candidates
#     (FULL=1 only: that is mostly the search);
#   - a same-frame footprint scene (conflation_make_scene.py, SIDE x SIDE
#     footprints, GeoJSON): the map read alone, then a tenth, a half and
#     the whole of the survey against it.
#
# Inputs are made once in WORK and kept.
#
# usage: bench/match_pipeline.sh FDMATCH_TOOLS THREADS WORK [MAPS [SIDE]]
#   MAPS smooth map outlines and as many candidates (default 50000);
#   SIDE the scene's side (default 448, about 200 000 footprints).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=$(readlink -f "$1")
threads=$2
work=$3
maps=${4:-50000}
side=${5:-448}
mkdir -p "$work"
cd "$work"

# polygon text -> GeoJSON in a projected system (the coordinates as they
# are), ids the 0-based indexes, as polygon text names them.
to_geojson() {
  python3 - "$1" "$2" <<'EOF'
import json, sys
with open(sys.argv[1]) as f, open(sys.argv[2], "w") as out:
    out.write('{"type":"FeatureCollection","crs":{"type":"name","properties":'
              '{"name":"urn:ogc:def:crs:EPSG::32633"}},"features":[\n')
    for i in range(int(f.readline())):
        ring = [[float(v) for v in f.readline().split()] for _ in range(int(f.readline()))]
        out.write((",\n" if i else "") + json.dumps({"type": "Feature", "properties": {"id": str(i)},
                  "geometry": {"type": "Polygon", "coordinates": [ring + ring[:1]]}}))
    out.write("\n]}\n")
EOF
}

# The first K polygons of a polygon-text file.
first_polygons() {
  awk -v k="$2" 'NR == 1 { print (k < $1 ? k : $1); left = 0; taken = 0; next }
    left == 0 { if (taken == k) exit; left = $1; taken++; print; next }
    { print; left-- }' "$1"
}

# The first K features of a GeoJSON layer.
first_features() {
  python3 - "$1" "$2" "$3" <<'EOF'
import json, sys
layer = json.load(open(sys.argv[1]))
layer["features"] = layer["features"][:int(sys.argv[2])]
json.dump(layer, open(sys.argv[3], "w"))
EOF
}

run() {  # LABEL ARGS...: one table row
  local label=$1
  shift
  /usr/bin/env time -f "%e %U %S %M" -o time.txt "$tools" match "$@" --threads "$threads" -o rows.csv 2> /dev/null
  read -r wall user sys peak < time.txt
  awk -v l="$label" -v w="$wall" -v u="$user" -v s="$sys" -v p="$peak" \
    'BEGIN { printf "| %s | %.2f s | %.1f s | %.0f MB |\n", l, w, u + s, p / 1024 }'
}

n=$maps
if [ ! -s "smooth-$n.can" ]; then
  python3 "$here/make_match_inputs.py" "smooth-$n.map" "smooth-$n.can" "$n"
fi
printf '1\n4\n0 0\n1 0\n1 1\n0 1\n' > one.txt
to_geojson one.txt one.geojson
printf '1\n4\n1e7 1e7\n1.000001e7 1e7\n1.000001e7 1.000001e7\n1e7 1.000001e7\n' > far.txt
to_geojson far.txt far.geojson
[ -s "smooth-$n.map.geojson" ] || to_geojson "smooth-$n.map" "smooth-$n.map.geojson"
[ -s "smooth-$n.can.geojson" ] || to_geojson "smooth-$n.can" "smooth-$n.can.geojson"

echo "| run | wall | CPU | peak memory |"
echo "|---|---|---|---|"
for kind in text geojson; do
  map=smooth-$n.map can=smooth-$n.can single=one.txt far=far.txt
  [ "$kind" = geojson ] && map=$map.geojson can=$can.geojson single=one.geojson far=far.geojson
  run "$kind: $n maps read and described" "$map" "$single"
  run "$kind: $n candidates read, described, written (none in reach)" "$far" "$can" --same-frame
  [ "${FULL:-0}" = 1 ] || continue
  for part in $((n / 10)) $((2 * n / 5)) "$n"; do
    sub=smooth-$n-$part.can
    if [ "$kind" = text ]; then
      [ -s "$sub" ] || first_polygons "smooth-$n.can" "$part" > "$sub"
    else
      sub=$sub.geojson
      [ -s "$sub" ] || first_features "smooth-$n.can.geojson" "$part" "$sub"
    fi
    run "$kind: $n maps x $part candidates" "$map" "$sub"
  done
done

scene=scene-$side
[ -s "$scene/survey.geojson" ] || python3 "$here/conflation_make_scene.py" "$scene" --side "$side"
ids=(--map-id-field id --candidate-id-field id --same-frame)
footprints=$((side * side))
for part in $((footprints / 10)) $((footprints / 2)); do
  [ -s "$scene/survey-$part.geojson" ] || first_features "$scene/survey.geojson" "$part" "$scene/survey-$part.geojson"
done
run "same-frame geojson: $footprints footprints read" "$scene/map.geojson" one.geojson --map-id-field id --same-frame
for part in $((footprints / 10)) $((footprints / 2)); do
  run "same-frame geojson: $footprints x $part" "$scene/map.geojson" "$scene/survey-$part.geojson" "${ids[@]}"
done
run "same-frame geojson: $footprints x all" "$scene/map.geojson" "$scene/survey.geojson" "${ids[@]}"
