#!/usr/bin/env python3
"""Writes the draw benchmark's grid (bench/viewer/draw_bench.cpp) as a game on disk, so that the
whole viewer (game logic, physics, the overlay, the window) can be measured on it:

    python3 bench/viewer/grid_level.py /tmp/grid10000 --objects 10000
    xvfb-run -a -s "-screen 0 1280x720x24" build/bench/missionkit-play /tmp/grid10000/scenario.json --unpaced --frames 200

N boxes, spheres and capsules, a tenth of them trigger volumes, seen from above one edge at 1280x720.
"""
import argparse
import json
import math
import os


def grid(n):
    objects = [{"id": "view", "position": [0, 12, -20], "rotation": [25, 0, 0],
                "components": [{"type": "MainCamera"}]}]
    side = math.ceil(math.sqrt(n))
    for i in range(n):
        if i % 3 == 0:
            collider = {"box": [0.8, 0.8, 0.8]}
        elif i % 3 == 1:
            collider = {"sphere": 0.4}
        else:
            collider = {"capsule": {"radius": 0.3, "height": 1.2}}
        if i % 10 == 0:
            collider["trigger"] = True
        objects.append({"id": f"o{i}", "tag": "Enemy" if i % 2 else "Untagged",
                        "position": [(i % side) - side / 2.0, 0.5, i // side], "collider": collider})
    return {"name": "grid", "objects": objects}


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("out", help="folder to write game.json, scenes/grid.json and scenario.json into")
    p.add_argument("--objects", type=int, default=10000)
    p.add_argument("--seconds", type=float, default=3600, help="how long the scenario lasts")
    a = p.parse_args()
    os.makedirs(os.path.join(a.out, "scenes"), exist_ok=True)
    with open(os.path.join(a.out, "scenes", "grid.json"), "w") as f:
        json.dump(grid(a.objects), f)
    with open(os.path.join(a.out, "game.json"), "w") as f:
        json.dump({"name": "Grid", "scenes": ["scenes/grid.json"]}, f, indent=1)
    with open(os.path.join(a.out, "scenario.json"), "w") as f:
        json.dump({"game": "game.json", "scene": "grid", "fps": 60, "screen": [1280, 720], "until": a.seconds}, f, indent=1)


if __name__ == "__main__":
    main()
