"""Synthetic outlines for the tests that need many: wobbly star-like rings,
each candidate a moved, turned and rescaled copy of a map ring, some traced
the other way round, with a deterministic generator."""

import numpy as np


def ring(rng, points=48):
    angles = np.sort(rng.uniform(0, 2 * np.pi, points))
    radii = 1 + 0.35 * rng.standard_normal(points).clip(-2, 2) / 2
    return np.ascontiguousarray(np.column_stack([radii * np.cos(angles), radii * np.sin(angles)]))


def catalogue_and_candidates(map_count, candidate_count, seed=7, points=48):
    rng = np.random.default_rng(seed)
    maps = [ring(rng, points) * rng.uniform(50, 500) + rng.uniform(-1e4, 1e4, 2)
            for _ in range(map_count)]
    candidates = []
    for _ in range(candidate_count):
        source = maps[int(rng.integers(map_count))]
        turn = rng.uniform(-np.pi, np.pi)
        rotation = np.array([[np.cos(turn), -np.sin(turn)], [np.sin(turn), np.cos(turn)]])
        moved = source @ rotation.T * rng.uniform(0.5, 2) + rng.uniform(-1e3, 1e3, 2)
        moved = np.roll(moved, int(rng.integers(len(moved))), axis=0)
        if rng.uniform() < 0.5:
            moved = moved[::-1]
        candidates.append(np.ascontiguousarray(moved + rng.normal(0, 0.5, moved.shape)))
    return maps, candidates
