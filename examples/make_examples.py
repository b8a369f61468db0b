#!/usr/bin/env python3
"""Writes map.txt (seven outlines in metres) and candidates.txt (four of them
rotated, scaled, shifted, started at another vertex and with extra vertices
along some edges). Run from this directory: python3 make_examples.py"""
import math


def closed(points):
    return points + [points[0]]


def placed(points, origin):
    return [(x + origin[0], y + origin[1]) for x, y in points]


def l_building():
    plan = [(0, 0), (42, 0), (42, 14), (16, 14), (16, 48), (9, 48), (9, 56), (0, 56)]
    return closed(placed([(3 * x, 3 * y) for x, y in plan], (250, 1250)))


def irregular_star():
    outer = [120, 85, 140, 95, 110, 75, 130]
    inner = [45, 50, 40, 55, 48, 42, 52]
    wobble = [0.00, 0.06, -0.04, 0.03, -0.07, 0.05, -0.02]
    points = []
    for k in range(7):
        a = 2 * math.pi * k / 7 + wobble[k]
        points.append((outer[k] * math.cos(a), outer[k] * math.sin(a)))
        b = 2 * math.pi * (k + 0.5) / 7
        points.append((inner[k] * math.cos(b), inner[k] * math.sin(b)))
    return closed(placed(points, (900, 1500)))


def leaf():
    length, half_width = 260.0, 70.0
    upper, lower = [], []
    for i in range(1, 14):
        t = i / 14
        w = half_width * math.sin(math.pi * t) ** 0.8 * (1 + 0.25 * (t - 0.5))
        upper.append((length * t, w * 1.1))
        lower.append((length * t, -w * 0.9))
    stem = [(-40, 4), (-40, -4)]
    points = [(0, 0)] + lower + [(length, 0)] + upper[::-1] + [(0, 3)] + stem
    return closed(placed(points, (1350, 1450)))


def letter_f():
    outline = [(0, 0), (12, 0), (12, 30), (26, 30), (26, 40), (12, 40), (12, 52), (30, 52),
               (30, 62), (0, 62)]
    return closed(placed([(3 * x, 3 * y) for x, y in outline], (1500, 300)))


def trapezoid():
    corners = [(0, 0), (160, 0), (120, 70), (30, 70)]
    points = []
    for k, (x0, y0) in enumerate(corners):
        x1, y1 = corners[(k + 1) % 4]
        points.append((x0, y0))
        points.append((x0 + (x1 - x0) * 0.4, y0 + (y1 - y0) * 0.4))
    return closed(placed(points, (300, 300)))


def lake():
    points = []
    for k in range(40):
        a = 2 * math.pi * k / 40
        r = 150 * (1 + 0.18 * math.sin(2 * a + 0.4) + 0.12 * math.cos(3 * a + 1.1)
                   + 0.07 * math.sin(5 * a + 2.0))
        points.append((r * math.cos(a), 0.8 * r * math.sin(a)))
    return closed(placed(points, (800, 700)))


def arrowhead():
    points = [(0, 0), (70, -40), (50, -12), (130, -10), (130, 12), (52, 14), (76, 46)]
    return closed(placed([(2 * x, 2 * y) for x, y in points], (1200, 900)))


def transformed(points, angle_degrees, scale, target, start, extra_edges):
    """Rotates and scales about the centroid, moves the centroid to `target`,
    starts the contour at vertex `start`, and inserts vertices along the edges
    listed in `extra_edges` (edge k runs from vertex k to vertex k + 1)."""
    ring = points[:-1]
    cx = sum(x for x, _ in ring) / len(ring)
    cy = sum(y for _, y in ring) / len(ring)
    c, s = math.cos(math.radians(angle_degrees)), math.sin(math.radians(angle_degrees))
    moved = [(target[0] + scale * (c * (x - cx) - s * (y - cy)),
              target[1] + scale * (s * (x - cx) + c * (y - cy))) for x, y in ring]
    denser = []
    for k, (x0, y0) in enumerate(moved):
        x1, y1 = moved[(k + 1) % len(moved)]
        denser.append((x0, y0))
        pieces = extra_edges.get(k, 0) + 1
        for i in range(1, pieces):
            denser.append((x0 + (x1 - x0) * i / pieces, y0 + (y1 - y0) * i / pieces))
    start_at = sum(1 + extra_edges.get(k, 0) for k in range(start))
    return closed(denser[start_at:] + denser[:start_at])


def write(path, polygons):
    with open(path, "w") as out:
        out.write("%d\n" % len(polygons))
        for points in polygons:
            out.write("%d\n" % len(points))
            for x, y in points:
                assert 100 <= x <= 2000 and 100 <= y <= 2000, (path, x, y)
                out.write("%.2f %.2f\n" % (x, y))


map_outlines = [l_building(), irregular_star(), leaf(), letter_f(), trapezoid(), lake(), arrowhead()]
write("map.txt", map_outlines)
write("candidates.txt", [
    transformed(map_outlines[1], 35, 0.8, (1600, 1700), 5, {0: 1, 7: 2}),
    transformed(map_outlines[0], -20, 1.6, (600, 1000), 3, {1: 3, 4: 1}),
    transformed(map_outlines[5], 110, 1.25, (1100, 1200), 17, {k: 1 for k in range(0, 40, 3)}),
    transformed(map_outlines[3], 90, 0.5, (400, 1700), 4, {2: 2, 8: 1}),
])
