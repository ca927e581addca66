#!/usr/bin/env python3
"""Writes examples/plan_view.json: the plan view a piping designer works in,
looking straight down at pipes that run along X, along Y both ways, and a
riser, with their labels. Run it again after changing the scene below:

    python3 examples/make_plan_view.py > examples/plan_view.json

The pipes are made as examples/make_demo.py makes them."""

import json

from make_demo import qc, tube_mesh  # qc: the project's Python codec

# Each pipe: key, kind, polyline, label text.
PIPES = [
    (1, "普通管", [[0, 1, 2], [20, 1, 2]], "WS-1 DN200"),
    (2, "重力管", [[5, 1.4, 2], [5, 10, 2]], "YS-2 DN150 i=0.5%"),
    (3, "普通管", [[13, 0.6, 2], [13, -8, 2]], "JS-3 DN100"),
    (4, "压力管", [[17, 6, 2], [17, 6, 6]], "XF-4 DN80 1.0MPa"),
    (5, "普通管", [[1, -8, 2], [8, -2, 2]], "RS-5 DN65"),
]
RADIUS = 0.3


def pipe_entity(key, kind, points, text):
    a, b = points[0], points[-1]
    axis = [(a[i] + b[i]) / 2 for i in range(3)]
    length = sum((b[i] - a[i]) ** 2 for i in range(3)) ** 0.5
    direction = [(b[i] - a[i]) / length for i in range(3)]
    label_point = [axis[0], axis[1], axis[2] + 0.35] if direction[2] < 0.9 else [axis[0] + 0.5, axis[1], axis[2]]
    children = [
        {"caption": "管线句柄", "blocks": [qc.encode("string", "H%d" % key).hex()]},
        {"caption": kind, "blocks": [qc.encode("pipelabel", {"text": text, "axisPoints": [axis], "labelPoints": [label_point],
                                                             "directions": [direction]}).hex()]},
        {"caption": "管路径", "blocks": [qc.encode("path", {"baseOffset": RADIUS, "points": points}).hex()]},
    ]
    return {
        "name": "A_B_%d" % key,
        "colour": [160, 165, 172, 255],
        "meshes": [tube_mesh(points)],
        "customData": {"caption": "管线扩展数据集合", "type": "PipeData", "children": children},
    }


def main():
    steps = [
        {"about": "start-up", "entry": 3},
        {"entry": 1},
        {"about": "labels on, shown within 40 m, text 0.6 m high", "event": "reload-settings"},
        {"about": "the CAD side sends the pipes", "cad": {"kind": "custom", "to": "add-entity", "entity": {
            "name": "plan", "children": [pipe_entity(*p) for p in PIPES]}}},
        {"about": "the scan collects the labels; the eye is still far", "event": "scene-scan"},
        {"about": "the CAD side asks for the plan: straight down at the scene's centre. The host's up +Z runs "
                  "along that view, so the camera gets the previous view's screen-up, +Y: north is up",
         "cad": {"kind": "custom", "to": "set-camera", "camera": {"eye": [10, 1, 25], "lookAt": [10, 1, 2]}}},
        {"expect": {"at": "/state/camera/up", "near": [0, 1, 0], "tolerance": 1e-12}},
        {"about": "the view settles: every label appears, facing up at the eye, reading left to right or, "
                  "along the screen's vertical, bottom to top; the riser, seen end-on, faces the eye",
         "event": "view-changed"},
        {"wait": 600},
        {"event": "periodic"},
        {"expect": {"at": "/state/textures", "count": len(PIPES)}},
        {"snapshot": "plan"},
        {"about": "the designer turns the plan a quarter: +X is up on the screen now",
         "view": {"eye": [10, 1, 25], "lookAt": [10, 1, 2], "up": [1, 0, 0]}},
        {"wait": 600},
        {"event": "periodic"},
        {"expect": {"at": "/state/textures", "count": len(PIPES)}},
        {"snapshot": "plan-turned"},
    ]
    scenario = {
        "about": "A plan view with pipes along X, along Y (both ways), a diagonal and a riser: every label "
                 "faces the eye and reads left to right, or bottom to top where it runs up the screen.",
        "host": {
            "settings": "[Label]\nShowPipeLabel=1\nShowDistance=40\n",
            "camera": {"eye": [10, -30, 12], "lookAt": [10, 1, 2], "fov": 1.1, "up": [0, 0, 1]},
            "window": [1024, 768],
        },
        "steps": steps,
    }
    print(json.dumps(scenario, ensure_ascii=False, indent=1))


if __name__ == "__main__":
    main()
