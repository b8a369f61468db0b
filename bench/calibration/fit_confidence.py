#!/usr/bin/python3
"""Fits the match confidence and checks it on data it was not fitted on.

    fit_confidence.py fit MODEL HEADER FIT.csv...
    fit_confidence.py check HEADER OUT_PREFIX NAME=CHECK.csv...

The CSV files are written by confidence_samples (one line per candidate: the
features the model reads and whether the answer was right). `fit` fits a
logistic regression by Newton's method (iteratively reweighted least squares,
a small ridge on the weights) for MODEL (shape, fourier or same_frame) and
writes its coefficients into HEADER, src/catalog/match_confidence_model.h,
leaving the other models' as they are. A weight that comes out with the
wrong sign for the score, the runner-up ratio, the pool gap, the residual, the close fit or
the overlap (a worse score or fit must never raise the confidence, more overlap never
lower it) is dropped and the rest refitted.

`check` reads the compiled coefficients from HEADER, computes each line's
confidence as the library does, and writes OUT_PREFIX.md (the reliability
table and the targets table) and OUT_PREFIX.svg (the reliability diagram).
Unmatched candidates (no features) count as rejected.
"""

import csv
import math
import os
import re
import sys

import numpy as np

FEATURES = ["log_score", "log_ratio", "log_pool_gap", "log_fourier", "log_roughness", "log_vertices",
            "overlap", "log_residual", "log_separation", "log_close_fit", "log_chord"]
# The features each model reads; the others keep weight 0. With shortlist 0
# the score is the Fourier score and the pool is the runner-up alone.
USED = {
    # The residual comes out with the wrong sign or, beside the chord,
    # takes the score's place: the score it is.
    "shape": ["log_score", "log_ratio", "log_pool_gap", "log_fourier", "log_roughness", "log_vertices",
              "log_separation", "log_close_fit", "log_chord"],
    "fourier": ["log_score", "log_ratio", "log_roughness", "log_vertices", "log_residual", "log_separation",
                "log_close_fit", "log_chord"],
    # Footprints are a few vertices each, their count and roughness the
    # generated scene's kinds of shape rather than signs of noise: left out.
    "same_frame": ["log_score", "log_ratio", "log_pool_gap", "overlap", "log_residual", "log_separation"],
}
MUST_NOT_RISE = ["log_score", "log_ratio", "log_pool_gap", "log_residual", "log_close_fit"]
# More overlap, or a runner-up further off, must never lower the confidence.
MUST_NOT_FALL = ["overlap", "log_separation"]
NAMES = {"shape": "SHAPE_CONFIDENCE", "fourier": "FOURIER_CONFIDENCE", "same_frame": "SAME_FRAME_CONFIDENCE"}
RIDGE = 1e-3


def read_rows(paths):
    rows = []
    for path in paths:
        with open(path, newline="") as f:
            rows.extend(csv.DictReader(f))
    return rows


def matched(rows):
    return [r for r in rows if r["log_score"] != ""]


def design(rows, names):
    x = np.array([[1.0] + [float(r[n]) for n in names] for r in rows])
    y = np.array([float(r["right"]) for r in rows])
    return x, y


def logistic_fit(x, y):
    w = np.zeros(x.shape[1])
    ridge = RIDGE * np.eye(x.shape[1])
    ridge[0, 0] = 0.0
    for _ in range(100):
        p = 1.0 / (1.0 + np.exp(-(x @ w)))
        gradient = x.T @ (y - p) - ridge @ w
        hessian = (x * (p * (1.0 - p))[:, None]).T @ x + ridge
        step = np.linalg.solve(hessian, gradient)
        w += step
        if np.max(np.abs(step)) < 1e-10:
            break
    return w


def fit(model, header, paths):
    rows = matched(read_rows(paths))
    names = list(USED[model])
    while True:
        x, y = design(rows, names)
        w = logistic_fit(x, y)
        wrong = [n for n in MUST_NOT_RISE if n in names and w[1 + names.index(n)] > 0]
        wrong += [n for n in MUST_NOT_FALL if n in names and w[1 + names.index(n)] < 0]
        if not wrong:
            break
        names.remove(wrong[0])
    weights = [float(w[0])] + [float(w[1 + names.index(n)]) if n in names else 0.0 for n in FEATURES]
    print("%s: %d rows, %d right; weights %s" % (model, len(rows), int(y.sum()),
                                                  ", ".join("%s %.4g" % (n, v) for n, v in
                                                            zip(["intercept"] + FEATURES, weights))))
    write_header(header, model, weights)


def read_header(header):
    text = open(header).read()
    models = {}
    for model, name in NAMES.items():
        m = re.search(name + r"\{([^}]*)\}", text)
        values = [float(v) for v in m.group(1).replace("\n", " ").split(",") if v.strip()]
        models[model] = (values + [0.0] * (len(FEATURES) + 1))[:len(FEATURES) + 1]
    return models


def write_header(header, model, weights):
    models = read_header(header)
    models[model] = weights
    lines = ["// Written by bench/calibration/fit_confidence.py: do not edit by hand.",
             "// Per model, the intercept and then one weight per confidence feature",
             "// (match_confidence.h's order).",
             "#pragma once", "", "#include <array>", "", '#include "catalog/match_confidence.h"', "",
             "namespace fdmatch {", ""]
    for m, name in NAMES.items():
        values = ", ".join(repr(v) for v in models[m])
        lines.append("constexpr std::array<double, CONFIDENCE_FEATURES + 1> %s{" % name)
        lines.append("    %s};" % values)
    lines += ["", "}  // namespace fdmatch", ""]
    open(header, "w").write("\n".join(lines))


def confidence(row, weights):
    if row["log_score"] == "":
        return None
    z = weights[0]
    for i, n in enumerate(FEATURES):
        z += weights[i + 1] * float(row[n])
    return 1.0 / (1.0 + math.exp(-z)) if z > -700 else 0.0


def model_of(rows):
    """As the library tells it: same-frame rows are the footprints; with
    shortlist 0 the score is the Fourier score."""
    if rows and rows[0]["set"] == "footprints":
        return "same_frame"
    if all(r["log_score"] == r["log_fourier"] for r in rows if r["log_score"] != ""):
        return "fourier"
    return "shape"


def quantile_threshold(values):
    """The least P that leaves at most 5 % of `values` at or above it."""
    v = sorted(values)
    allowed = int(math.floor(0.05 * len(v)))
    if allowed >= len(v):
        return 0.0
    # Accept c >= P: P just above the value that would make one too many.
    cut = v[len(v) - allowed - 1]
    return math.nextafter(cut, 2.0)


INTRO = """# Match confidence: calibration

Written by `bench/calibration/run.sh` (with `fit_confidence.py check`); do not
edit by hand.

The `confidence` column of `fdmatch-tools match` is a logistic regression over
the features listed in `src/catalog/match_confidence.h`, fitted by
`bench/calibration/fit_confidence.py` on samples from
`bench/calibration/confidence_samples.cpp`. Each outline set is split in two
at random: one half is the catalogue, the other the impostors, outlines whose
true shape is not in it. Every catalogue outline and every impostor is
degraded by each scenario (re-traced at jittered arc lengths, then Gaussian
noise of the given share of its size, Douglas-Peucker simplification to 12
vertices, or an arc of the perimeter cut away and closed by its chord; started
anywhere, traced either way, placed by a random similarity), at least 400 of
each kind a scenario. The models were fitted on the 600 largest GSHHG islands
and lakes and the 40 distinct Liberation Sans glyphs (seed 1); the tables
below are on data the fit never saw: the same sources split and degraded
with seed 2, and the DCW countries (a source not fitted on at all). With
`--shortlist 0` the Fourier model answers; with `--same-frame` the
same-frame model, fitted and checked on generated blocks of footprints
(`bench/conflation_scene.h`) of which a fifth are taken out of the map, two
in three of those rebuilt in place as another shape (a rectangle as a U, an
L, T or U as a rectangle).

Half of each sample's candidates are impostors: the confidence is the
probability of a right answer where a candidate is as likely to be missing
from the catalogue as not. Where impostors are rarer, right answers are more
likely than it says.

![reliability diagram]({svg})
"""

# A set checked past the degradations the model is fitted on: in the
# reliability table and a targets table of its own, but not in the diagram
# nor in the one P for all.
BEYOND = "beyond the fit"

GROUP_A = ["noise 0 %", "noise 1 %", "noise 2 %", "noise 5 %", "12 vertices", "cut 10 %"]
GROUP_B = ["noise 10 %", "cut 20 %"]


def check(header, prefix, named):
    models = read_header(header)
    out = [INTRO.format(svg=os.path.basename(prefix) + ".svg")]
    bins = np.linspace(0.0, 1.0, 11)
    diagram = []
    out.append("## Reliability on data the model was not fitted on\n")
    out.append("Each line: the candidates whose confidence falls in the bin (genuine and "
               "impostors together), and the share of them whose answer was right.\n")
    out.append("| set | " + " | ".join("%.1f-%.1f" % (bins[i], bins[i + 1]) for i in range(10)) + " |")
    out.append("|---|" + "---|" * 10)
    targets = []
    scored = []
    groups = []
    for name, path in named:
        every = read_rows([path])
        sets = sorted(set(r["set"] for r in every), key=[r["set"] for r in every].index)
        for s in sets:
            groups.append(("%s, %s" % (s, name) if name else s, [r for r in every if r["set"] == s]))
    for name, rows in groups:
        model = model_of(rows)
        weights = models[model]
        conf = [confidence(r, weights) for r in rows]
        compiled = [float(r["confidence"]) for r in rows if r["confidence"] not in ("", "nan")]
        mine = [c for c, r in zip(conf, rows) if r["confidence"] not in ("", "nan")]
        disagreement = max((abs(a - b) for a, b in zip(compiled, mine)), default=0.0)
        print("%s: the compiled confidence and this one differ by at most %.3g" % (name, disagreement),
              file=sys.stderr)
        right = [r["right"] == "1" for r in rows]
        cells, xs, ys, ns = [], [], [], []
        for i in range(10):
            inside = [k for k, c in enumerate(conf) if c is not None and
                      (bins[i] <= c < bins[i + 1] or (i == 9 and c == 1.0))]
            if not inside:
                cells.append("-")
                continue
            mean_c = sum(conf[k] for k in inside) / len(inside)
            share = sum(right[k] for k in inside) / len(inside)
            cells.append("%.2f (%d)" % (share, len(inside)))
            xs.append(mean_c)
            ys.append(share)
            ns.append(len(inside))
        out.append("| %s | %s |" % (name, " | ".join(cells)))
        if BEYOND not in name:
            diagram.append((name, xs, ys, ns))
        impostors = [c if c is not None else -1.0 for c, r in zip(conf, rows) if r["kind"] == "impostor"]
        scored.append((name, rows, conf, right))
        targets.append(targets_at(name, rows, conf, right, quantile_threshold(impostors)))
    # One P for every set the shape model answers: what a user who sets one
    # threshold for data of unknown source gets.
    shape_sets = [g for g in scored if not g[0].startswith("footprints") and "shortlist 0" not in g[0]
                  and BEYOND not in g[0]]
    pooled = [c if c is not None else -1.0 for _, rows, conf, _ in shape_sets
              for c, r in zip(conf, rows) if r["kind"] == "impostor"]
    common = quantile_threshold(pooled) if pooled else None
    common_targets = [targets_at(name, rows, conf, right, common) for name, rows, conf, right in shape_sets]
    return report(out, prefix, diagram, targets, common, common_targets)


def targets_at(name, rows, conf, right, p):
    line = {"name": name, "p": p}
    for scenario in sorted(set(r["scenario"] for r in rows), key=lambda s: [r["scenario"] for r in rows].index(s)):
        genuine = [(c, ok) for c, ok, r in zip(conf, right, rows) if r["kind"] == "genuine" and r["scenario"] == scenario]
        accepted = sum(1 for c, ok in genuine if ok and c is not None and c >= p)
        imp = [c for c, r in zip(conf, rows) if r["kind"] == "impostor" and r["scenario"] == scenario]
        rejected = sum(1 for c in imp if c is None or c < p)
        top1 = sum(1 for c, ok in genuine if ok)
        line[scenario] = (accepted / max(len(genuine), 1), top1 / max(len(genuine), 1),
                          rejected / max(len(imp), 1))
    return line


def report(out, prefix, diagram, targets, common, common_targets):
    out.append("")
    out.append("## At the confidence that rejects 95 % of impostors\n")
    out.append("P is chosen per set over all its impostors; each cell is the share of genuine "
               "candidates accepted and right at P (top-1 right before any threshold in brackets, "
               "then the share of that scenario's impostors rejected). Targets: at least 95 % for "
               "noise up to 5 %, 12 vertices and a 10 % cut; at least 80 % for 10 % noise and a 20 % cut.")
    known = GROUP_A + ["cut 15 %"] + GROUP_B
    def kind_of(name):
        return "footprints" if name.startswith("footprints") else "beyond" if BEYOND in name else "outlines"
    for kind in ("outlines", "footprints", "beyond"):
        chosen = [t for t in targets if kind_of(t["name"]) == kind]
        if not chosen:
            continue
        if kind == "beyond":
            out.append("")
            out.append("Past what the model is fitted on, noise of 15 and 20 %, where most candidates are "
                       "noisy enough to be scored by the square root of their Fourier score (no target):")
        table(out, chosen, known)
    if common_targets:
        out.append("")
        out.append("With one P for every set the shape model answers above, P = %.3f, the one that rejects "
                   "95 %% of all their impostors together:" % common)
        table(out, common_targets, known)
    open(prefix + ".md", "w").write("\n".join(out) + "\n")
    draw(prefix + ".svg", diagram)
    print("\n".join(out))


def table(out, targets, known):
    scenarios = [s for s in known if any(s in t for t in targets)]
    for t in targets:
        scenarios += [s for s in t if s not in ("name", "p") and s not in scenarios]
    out.append("")
    out.append("| set | P | " + " | ".join(scenarios) + " |")
    out.append("|---|---|" + "---|" * len(scenarios))
    for t in targets:
        cells = []
        for s in scenarios:
            if s in t:
                a, top1, rej = t[s]
                cells.append("%.1f %% (%.1f %%; %.0f %%)" % (100 * a, 100 * top1, 100 * rej))
            else:
                cells.append("-")
        out.append("| %s | %.3f | %s |" % (t["name"], t["p"], " | ".join(cells)))


def draw(path, diagram):
    import matplotlib
    matplotlib.use("Agg")
    matplotlib.rcParams["svg.hashsalt"] = "fdmatch"
    matplotlib.rcParams["svg.fonttype"] = "none"
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(5, 5))
    ax.plot([0, 1], [0, 1], color="0.6", linestyle="--", linewidth=1, label="perfect calibration")
    for name, xs, ys, ns in diagram:
        ax.plot(xs, ys, marker="o", linewidth=1.2, label=name)
    ax.set_xlim(0, 1)
    ax.set_ylim(0, 1)
    ax.set_xlabel("confidence (mean in each tenth)")
    ax.set_ylabel("share right")
    ax.set_title("Match confidence on held-out data")
    ax.legend(loc="upper left", fontsize=8)
    fig.tight_layout()
    fig.savefig(path, metadata={"Date": None})


def main(argv):
    if len(argv) >= 4 and argv[1] == "fit":
        fit(argv[2], argv[3], argv[4:])
    elif len(argv) >= 5 and argv[1] == "check":
        check(argv[2], argv[3], [a.split("=", 1) for a in argv[4:]])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
