#!/usr/bin/env python3
"""Writes the joint block templates (mechanisms and the wheel) into assets/objs/2xx_*.json and 3xx_*.json.

A joint block has two parts. Its base is the block's root: it attaches to the block it was placed on
through its anchor "anhor_ny", and its collider holds the block's origin (the origin is where the
assembly looks for the group that holds the base). Its moving part is a child carrying the `joint`, its
own collider and its own anchors. The moving part stands clear of the origin by more than the reach of
the attachment queries (0.1), and its anchors are placed so that a block attached to it finds the moving
part, never the base: a block's facing anchor lies half a unit inside the face it touches.
Run: python3 scripts/gen_mechanisms.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_blocks import anchor, write, ROOT  # noqa: E402
from block_indicator import with_indicator  # noqa: E402

# Base of the upright mechanisms: a slab holding the origin, its top 0.05 above it.
BASE_BOTTOM, BASE_TOP = -0.5, 0.05
# Moving part of the upright mechanisms: from 0.3 to 1.0 above the origin, a full unit wide.
PART_BOTTOM, PART_TOP = 0.3, 1.0


def r4(v):
    return [round(x, 4) for x in v]


def box(size, center=(0, 0, 0)):
    return {"type": "BoxCollider", "center": r4(center), "size": r4(size)}


def renderer(mesh, material):
    return {"type": "MeshRenderer", "mesh": mesh, "material": material}


def info(name_index, category):
    return {"type": "obj_info", "name_index": name_index, "category_index": category}


def control(c_type, speed, **extra):
    """The block's control: what it does with the command of the controls bound to it."""
    return dict({"type": "object_control", "c_type": c_type, "speed": speed}, **extra)


def upright(name, name_index, joint, part_mesh_material="wood", part_size=(1.0, None, 1.0), decor=None,
            ctl=None):
    """A mechanism standing on the block below it: base slab, moving part above it; `ctl` its control."""
    base_h = BASE_TOP - BASE_BOTTOM
    base_c = (BASE_TOP + BASE_BOTTOM) / 2
    part_h = PART_TOP - PART_BOTTOM
    part_c = (PART_TOP + PART_BOTTOM) / 2
    px, pz = part_size[0], part_size[2]
    part_half = (px / 2, part_h / 2, pz / 2)
    part = {
        "name": "part",
        "position": r4((0, part_c, 0)),
        "components": [
            dict({"type": "joint"}, **joint),
            renderer({"primitive": "box", "size": r4((px, part_h, pz))}, part_mesh_material),
            box((px, part_h, pz)),
        ],
        "children": [anchor(f, part_half) for f in ["py", "px", "nx", "pz", "nz"]],
    }
    children = [anchor("ny", (0.5, 0.5, 0.5)), part]
    if decor:
        children.insert(1, decor)
    return {
        "name": name,
        "tag": "Block",
        "components": [
            info(name_index, 2),
            {"type": "object_nebrhods"},
            renderer({"primitive": "box", "size": r4((1, base_h, 1))}, "metal"),
            box((1, base_h, 1), (0, base_c, 0)),
        ] + ([ctl] if ctl else []),
        "children": children,
    }


def axle(axis_rotation, length=1.0, radius=0.08):
    """A metal rod between base and moving part, left alone by paint."""
    y = (BASE_TOP + PART_BOTTOM) / 2
    return {"name": "axle", "layer": "joints", "position": r4((0, y, 0)), "rotation": axis_rotation,
            "components": [renderer({"primitive": "cylinder", "radius": radius, "height": length}, "metal")]}


def cylinder_hull(radius, half_width, segments=20):
    """A convex cylinder about Y."""
    verts, idx = [], []
    for side in (-half_width, half_width):
        for i in range(segments):
            a = 2 * math.pi * i / segments
            verts.append(r4((radius * math.sin(a), side, radius * math.cos(a))))
    for i in range(segments):
        j = (i + 1) % segments
        idx += [i, j, segments + j, i, segments + j, segments + i]  # rim
    for i in range(1, segments - 1):
        idx += [0, i + 1, i, segments, segments + i, segments + i + 1]  # the two faces
    return {"type": "MeshCollider", "convex": True, "vertices": verts, "indices": idx}


# The wheel stands on the face it is placed on as every block does: a hub on that face (below its
# origin), the wheel turning about its up axis above it. On a side face the axle points out of the side.
HUB_INNER, HUB_OUTER = -0.5, 0.05
WHEEL_INNER, WHEEL_OUTER, WHEEL_RADIUS = 0.2, 0.7, 0.7


def wheel(name, name_index):
    hub_w = HUB_OUTER - HUB_INNER
    wheel_w = WHEEL_OUTER - WHEEL_INNER
    wheel_c = (WHEEL_OUTER + WHEEL_INNER) / 2
    part = {
        "name": "wheel",
        "layer": "joints",
        "position": r4((0, wheel_c, 0)),
        "components": [
            {"type": "joint", "joint_type": "Ang_free", "joint_params": {"axis": [0, 1, 0], "max_forse": 100}},
            cylinder_hull(WHEEL_RADIUS, wheel_w / 2),
        ],
        "children": [
            {"name": "tyre", "layer": "joints",
             "components": [renderer({"primitive": "cylinder", "radius": WHEEL_RADIUS, "height": wheel_w}, "rubber")]},
            anchor("py", (WHEEL_RADIUS, wheel_w / 2, WHEEL_RADIUS)),
        ],
    }
    return {
        "name": name,
        "tag": "Block",
        "components": [
            info(name_index, 3),
            {"type": "object_nebrhods"},
            renderer({"primitive": "box", "size": r4((0.4, hub_w, 0.4))}, "metal"),
            box((0.4, hub_w, 0.4), (0, (HUB_OUTER + HUB_INNER) / 2, 0)),
            # A motor: the command sets the wheel's target speed (rad/s), within the body's greatest speed.
            control("force", 6),
        ],
        "children": [anchor("ny", (0.5, 0.5, 0.5)), part],
    }


# Name indices continue the BLOCKS table of scripts/lang_table.py.
BLOCKS = [
    # The hinge turns between -90 and 90 degrees, its target moved by its control at 60 degrees a second.
    ("200_hinge", upright("hinge", 15, {"joint_type": "Ang_lim_control",
                                        "joint_params": {"axis": [1, 0, 0], "max_value": 90, "min_value": -90}},
                          decor=axle([0, 0, 90]), ctl=control("angle", 60))),
    ("220_slider", upright("slider", 16,
                           {"joint_type": "Linear", "joint_params": {"axis": [0, 1, 0], "max_value": 0.5, "min_value": -0.5}},
                           part_mesh_material="metal", part_size=(0.8, None, 0.8),
                           decor=axle([0, 0, 0], length=0.25, radius=0.15), ctl=control("linear", 0.5))),
    ("230_spring", upright("spring", 17,
                           {"joint_type": "Spring", "joint_params": {"axis": [0, 1, 0], "force": 400, "dump": 20,
                                                               "max_forse": 100000, "max_value": 0.3}},
                           part_mesh_material="plastic",
                           decor=axle([0, 0, 0], length=0.25, radius=0.2))),
    ("240_ball_joint", upright("ball_joint", 18,
                               {"joint_type": "hingle", "joint_params": {"axis": [1, 0, 0], "max_value": 45,
                                                                   "min_value": -45}},
                               decor={"name": "ball", "layer": "joints",
                                      "position": r4((0, (BASE_TOP + PART_BOTTOM) / 2, 0)),
                                      "components": [renderer({"primitive": "sphere", "radius": 0.15}, "metal")]})),
    ("300_wheel", wheel("wheel", 19)),
]


def main():
    objs = os.path.join(ROOT, "objs")
    os.makedirs(objs, exist_ok=True)
    for file_name, obj in BLOCKS:
        write(os.path.join(objs, file_name + ".json"), with_indicator(obj))


if __name__ == "__main__":
    main()
