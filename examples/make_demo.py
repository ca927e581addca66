#!/usr/bin/env python3
"""Writes examples/demo.json: a small piping scene that shows everything the
plug-in does. Run it again after changing the scene below:

    python3 examples/make_demo.py > examples/demo.json

The data blocks inside the pipes' extension data (handles, label data, paths,
collision records) are written with the project's Python codec
(python/qxvant_codec, the same bytes as the C++ codec); the
`vanthost block decode --as KIND --hex` command turns any of them back into
JSON."""

import json
import math
import os
import sys

# The project's Python codec: python/ of the source tree, or of the install
# (<prefix>/python beside <prefix>/share/QxVantAppAsynchCMDManager/examples).
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "python"), os.path.join(HERE, "..", "..", "..", "python")]
import qxvant_codec as qc  # noqa: E402

# ---- geometry -------------------------------------------------------------

RADIUS = 0.15
SIDES = 8


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def add(a, b):
    return [a[i] + b[i] for i in range(3)]


def scale(s, a):
    return [s * x for x in a]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def unit(a):
    n = math.sqrt(sum(x * x for x in a))
    return [x / n for x in a]


def r(values):
    return [round(v, 4) for v in values]


def tube_mesh(points):
    """An eight-sided tube along the polyline: one vertex ring per point,
    sides between the rings and caps at the ends."""
    vertices = []
    rings = []
    for i, p in enumerate(points):
        d = unit(sub(points[min(i + 1, len(points) - 1)], points[max(i - 1, 0)]))
        side = cross(d, [0, 0, 1])
        if math.sqrt(sum(x * x for x in side)) < 1e-6:
            side = [1, 0, 0]
        side = unit(side)
        up = cross(side, d)
        ring = []
        for k in range(SIDES):
            angle = 2 * math.pi * k / SIDES
            offset = add(scale(RADIUS * math.cos(angle), side), scale(RADIUS * math.sin(angle), up))
            ring.append(len(vertices))
            vertices.append({"position": r(add(p, offset)), "normal": r(unit(offset))})
        rings.append(ring)
    triangles = []
    for a, b in zip(rings, rings[1:]):
        for k in range(SIDES):
            k2 = (k + 1) % SIDES
            triangles.append([a[k], b[k], b[k2]])
            triangles.append([a[k], b[k2], a[k2]])
    for ring in (rings[0], rings[-1]):
        for k in range(1, SIDES - 1):
            triangles.append([ring[0], ring[k], ring[k + 1]])
    return {"vertexChunks": [vertices], "triangleChunks": [triangles], "colour": [160, 165, 172, 255]}


# ---- the scene ------------------------------------------------------------

KINDS = {"ordinary": "普通管", "gravity": "重力管", "pressure": "压力管"}

# key, kind, polyline, label text
PIPES = [
    (1, "ordinary", [[0, 0, 3.2], [30, 0, 3.2]], "DN200 给水"),
    (2, "ordinary", [[0, 1.2, 3.2], [22, 1.2, 3.2], [22, 9, 3.2]], "DN150 回水"),
    (3, "pressure", [[2, -4, 2.4], [2, 12, 2.4]], "DN300 压力 0.6MPa"),
    (4, "pressure", [[-2, 3.6, 2.9], [26, 3.6, 2.9]], "DN250 压力 1.0MPa"),
    (5, "gravity", [[0, 6, 1.6], [30, 6, 1.3]], "DN400 污水 i=0.010"),
    (6, "gravity", [[6, 12, 1.8], [6, 6.4, 1.7]], "DN300 雨水 i=0.018"),
    (7, "gravity", [[14, 12, 1.9], [14, 6.4, 1.75]], "DN300 雨水 i=0.027"),
    (8, "ordinary", [[10, -4, 4.2], [10, 10, 4.2]], "DN100 消防"),
    (9, "pressure", [[18, -4, 2.0], [18, 2, 2.0], [18, 2, 4.8]], "DN200 燃气 0.4MPa"),
    (10, "ordinary", [[26, -4, 3.8], [26, 10, 3.8]], "DN80 热水"),
    (11, "gravity", [[22, 12, 1.9], [22, 6.4, 1.7]], "DN250 雨水 i=0.036"),
    (12, "ordinary", [[0, 9, 3.6], [30, 9, 3.6]], "DN125 中水"),
]

# Stored collision records: pipe pairs that cross, the nearest points and the text.
COLLISIONS = [
    (3, 4, [2, 3.6, 2.4], [2, 3.6, 2.9], "净距 0.20m"),
    (3, 1, [2, 0, 2.4], [2, 0, 3.2], "净距 0.50m"),
    (8, 4, [10, 3.6, 4.2], [10, 3.6, 2.9], "净距 1.00m"),
    (9, 4, [18, 3.6, 2.0], [18, 3.6, 2.9], "净距 0.60m"),
]


def handle(key):
    return "H%d" % key


def length(points):
    return sum(math.dist(a, b) for a, b in zip(points, points[1:]))


def midpoint(points):
    """The point half way along the polyline and the direction there."""
    half = length(points) / 2
    for a, b in zip(points, points[1:]):
        step = math.dist(a, b)
        if half <= step:
            t = half / step
            return add(a, scale(t, sub(b, a))), unit(sub(b, a))
        half -= step
    return points[-1], unit(sub(points[-1], points[-2]))


def pipe_entity(key, kind, points, text):
    axis, direction = midpoint(points)
    label_point = add(axis, [0, 0, 0.35])
    children = [
        {"caption": "管线句柄", "blocks": [qc.encode("string", handle(key)).hex()]},
        {"caption": KINDS[kind], "blocks": [qc.encode("pipelabel", {"text": text, "axisPoints": [axis], "labelPoints": [label_point],
                                                       "directions": [direction]}).hex()]},
        {"caption": "管路径", "blocks": [qc.encode("path", {"baseOffset": RADIUS, "points": points}).hex()]},
    ]
    collisions = [c for c in COLLISIONS if key == min(c[0], c[1])]
    if collisions:
        blocks = []
        for first, second, p1, p2, note in collisions:
            # Stored with the smaller handle first, as the query looks them up.
            a, b = sorted([first, second], key=handle)
            pa, pb = (p1, p2) if a == first else (p2, p1)
            blocks.append(qc.encode("insect", {"firstPipe": handle(a), "secondPipe": handle(b), "intersects": True,
                                               "firstPoint": pa, "secondPoint": pb, "text": note}).hex())
        children.append({"caption": "碰撞信息", "type": "PipeInsection", "blocks": blocks})
    return {
        "name": "A_B_%d" % key,
        "colour": [160, 165, 172, 255],
        "meshes": [tube_mesh(points)],
        "customData": {"caption": "管线扩展数据集合", "type": "PipeData", "children": children},
    }


def scene_box():
    points = [p for _, _, polyline, _ in PIPES for p in polyline]
    low = [min(p[i] for p in points) - 1 for i in range(3)]
    high = [max(p[i] for p in points) + 1 for i in range(3)]
    return low, high


def main():
    low, high = scene_box()
    steps = []

    def step(about, name=None, **verb):
        entry = {"about": about} if about else {}
        if name:
            entry["name"] = name
        entry.update(verb)
        steps.append(entry)

    def expect(at, **check):
        steps.append({"expect": dict({"at": at}, **check)})

    step("the host hands over its block; the plug-in registers its listeners", entry=3)
    step("the five pipe listeners enter the 3D-side registry", entry=1)
    step("the host asks for the pipe model types", event="register-types")
    step("the label settings: labels on, shown within 16 m of the eye, text 0.45 m high", event="reload-settings")
    step("the CAD side sends its twelve pipes (one entity whose children are the pipes)", name="add-pipes",
         cad={"kind": "custom", "to": "add-entity",
              "entity": {"name": "demo", "children": [pipe_entity(*p) for p in PIPES]}})
    expect("/steps/@add-pipes/answer/id", equals="{B39EA0B2-A6A3-4EDF-AF78-2BF13C22616C}")
    expect("/state/models", count=len(PIPES))
    step("the host scans its scene: custom pipes are registered, their collision records and labels collected",
         event="scene-scan")
    step("the CAD side zooms the view to the pipes' extents, seen from the south-west and above", name="zoom",
         cad={"kind": "custom", "to": "set-extents",
              "extents": {"first": low, "second": high, "direction": [-0.9, -1.6, 1.1]}})
    expect("/steps/@zoom/answer/id", equals="{B39EA0B2-A6A3-4EDF-AF78-2BF13C22616C}")
    step("the host reports the view change", event="view-changed")
    step(None, wait=600)
    step("the view has settled: labels within 16 m would appear, but the eye is far", event="periodic")
    expect("/state/entities", count=len(PIPES))
    step(None, snapshot="1-extents")

    step("the user comes close: the labels of the nearby pipes appear and face the viewer",
         view={"eye": [5.5, -9, 7.5], "lookAt": [9, 3, 2.6]})
    step(None, wait=600)
    step(None, event="periodic")
    step(None, snapshot="2-labels")

    step("pick mode on", event="pick-mode-on")
    step("a pick shows the flow arrows along the picked pipe's path", pick="场景.管线.Custom.A_B_8")
    step(None, snapshot="3-flow-arrows")
    step("a second pick of another pipe shows the dimension label from their collision record",
         pick="场景.管线.Custom.A_B_4")
    step(None, snapshot="4-dimension")

    step("the view moves round to the east: every label turns to face it",
         view={"eye": [21, 12.5, 7.5], "lookAt": [8, 2, 2.6]})
    step(None, wait=600)
    step(None, event="periodic")
    step(None, snapshot="5-turned")

    step("pick mode off; the dimension label stays", event="pick-mode-off")
    step("the host saves its document: the pipes and their collision records go into it", event="save-document")
    expect("/state/document/{E410A36A-7D48-4663-B681-5FC6AD1F2332}/blocks", count=len(PIPES))
    expect("/state/document/{E410A36A-7D48-4663-B681-5FC6AD1F2332}/children/0/blocks", count=len(COLLISIONS))
    step("a new document: the pipe store is emptied", event="clear-store")
    step("the saved document is loaded again", event="load-document")
    step("a hit test on a reloaded custom pipe is answered from the restored store", name="hit-test",
         event="hit-test",
         data={"origin": [2, -6, 2.4], "direction": [0, 1, 0],
               "candidates": [{"name": "Custom.A_B_3", "pending": 1}, {"name": "Custom.A_B_1", "pending": 1}]})
    expect("/steps/@hit-test/value/candidates/0/hit", equals=1)
    expect("/steps/@hit-test/value/hitFound", equals=1)

    scenario = {
        "about": "A small piping scene: twelve pipes (ordinary, gravity, pressure) come from the CAD side with "
                 "their label data, handles, paths and collision records. The view zooms to them, comes close so "
                 "that labels appear, a pick shows a pipe's flow arrows, a second pick the dimension label to "
                 "another pipe, the view moves and every label turns to face it, and the document is saved and "
                 "loaded again. Written by examples/make_demo.py; run with "
                 "vanthost run examples/demo.json --svg-dir out/demo",
        "host": {
            "window": [1280, 800],
            "camera": {"eye": [-150, -200, 90], "lookAt": [15, 4, 3], "fov": 1.0471975511965976, "up": [0, 0, 1]},
            "settings": "[Label]\nShowPipeLabel=1\nShowDistance=16\n[Text]\nHeight=0.45\n",
        },
        "steps": steps,
    }
    print(json.dumps(scenario, ensure_ascii=False, indent=1))


if __name__ == "__main__":
    main()
