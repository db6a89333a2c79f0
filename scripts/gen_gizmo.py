#!/usr/bin/env python3
"""Writes assets/prefabs/gizmo.json, the move-and-turn gizmo of group correction: three arrows and three
rings on the highlight layer (drawn over the creation, picked on their own), and the "conteiner" node the
corrected blocks' previews hang under. Run: python3 scripts/gen_gizmo.py
"""
import json
import os

RED, GREEN, BLUE = [0.95, 0.25, 0.22, 1], [0.3, 0.85, 0.3, 1], [0.25, 0.5, 1.0, 1]
LAYER = "highlight"


def mat(color):
    return {"base": "white", "color": color, "unlit": True, "cast_shadows": False}


def arrow(name, axis, euler, color):
    # The arrow's forward axis lies along its own axis: a drag is measured against it.
    return {
        "name": name, "layer": LAYER, "rotation": euler,
        "components": [
            {"type": "anhor_axis", "axis": axis},
            {"type": "BoxCollider", "is_trigger": True, "center": [0, 0, 1.25], "size": [0.5, 0.5, 2.5]},
        ],
        "children": [
            {"name": "shaft", "layer": LAYER, "position": [0, 0, 1.0], "rotation": [90, 0, 0],
             "components": [{"type": "MeshRenderer", "mesh": {"primitive": "cylinder", "radius": 0.06,
                                                               "height": 2.0}, "material": mat(color),
                             "cast_shadows": False}]},
            {"name": "tip", "layer": LAYER, "position": [0, 0, 2.15], "rotation": [90, 0, 0],
             "components": [{"type": "MeshRenderer", "mesh": {"primitive": "cone", "radius": 0.2,
                                                               "height": 0.5}, "material": mat(color),
                             "cast_shadows": False}]},
        ],
    }


def ring(name, axis, euler, color):
    # A ring's up axis is the axis it turns about (the torus lies flat around its own Y).
    return {
        "name": name, "layer": LAYER, "rotation": euler,
        "components": [
            {"type": "anhor_axis", "axis": axis, "ring_radius": 2.2, "ring_thickness": 0.22},
            {"type": "MeshRenderer", "mesh": {"primitive": "torus", "radius": 2.2, "thickness": 0.05,
                                              "segments": 64, "rings": 8},
             "material": mat(color), "cast_shadows": False},
        ],
    }


GIZMO = {
    "name": "gizmo",
    "components": [{"type": "manipulator", "snaping": True}],
    "children": [
        {"name": "move", "children": [
            arrow("x", "x", [0, 90, 0], RED),
            arrow("y", "y", [-90, 0, 0], GREEN),
            arrow("z", "z", [0, 0, 0], BLUE),
            {"name": "centre", "layer": LAYER, "components": [
                {"type": "MeshRenderer", "mesh": {"primitive": "sphere", "radius": 0.18},
                 "material": mat([1, 1, 1, 1]), "cast_shadows": False}]},
        ]},
        {"name": "rotate", "active": False, "children": [
            ring("xr", "xr", [0, 0, -90], RED),
            ring("yr", "yr", [0, 0, 0], GREEN),
            ring("zr", "zr", [90, 0, 0], BLUE),
        ]},
        {"name": "conteiner"},
    ],
}

if __name__ == "__main__":
    out = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs", "gizmo.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump(GIZMO, f, indent=1)
        f.write("\n")
