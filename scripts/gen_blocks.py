#!/usr/bin/env python3
"""Writes the structural block templates assets/objs/*.json and the root block assets/prefabs/root_cube.json.

Every block is one unit on a side (or a fraction of it) and attaches at anchors: small flat colliders on
the "anchors" layer lying just outside a face. An anchor object's pose is the pose that a block attached
there takes (the neighbouring cell's centre, turned so that its up axis points out of the face), and its
collider sits back on the face, where the player taps. File names give the catalogue order: template 0 is the plain cube.
Run: python3 scripts/gen_blocks.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# Faces by name: outward normal.
FACES = {
    "px": (1, 0, 0), "nx": (-1, 0, 0),
    "py": (0, 1, 0), "ny": (0, -1, 0),
    "pz": (0, 0, 1), "nz": (0, 0, -1),
}

PLATE_THICKNESS = 0.04  # the anchor's collider, lying flat on the face
PLATE_WIDTH = 0.8


# The turn that takes a block's up axis (+y) out of each face: a block attached there stands on that
# face as it stands on the top one.
FACE_TURN = {"py": [0, 0, 0], "ny": [180, 0, 0], "px": [0, 0, -90], "nx": [0, 0, 90],
             "pz": [90, 0, 0], "nz": [-90, 0, 0]}


def anchor(face, half, pitch=(1, 1, 1)):
    """An anchor on `face` of a block whose half-size is `half`; the attached block's centre is one
    pitch away along the normal (pitch: cell size along each axis). The anchor is turned so that its up
    axis points out of the face; its collider and mark are given in that turned frame, lying back on
    the face."""
    n = FACES[face]
    axis = [i for i in range(3) if n[i] != 0][0]
    s = n[axis]
    pos = [0.0, 0.0, 0.0]
    pos[axis] = s * (half[axis] + pitch[axis] * 0.5)
    # back from the attached block's centre to just outside this block's face, down the anchor's own y
    back = (0.0, -(pitch[axis] * 0.5 - PLATE_THICKNESS * 0.5), 0.0)
    # The turn lays the anchor's own x along the first of the face's two axes and its z along the second.
    across = [PLATE_WIDTH * min(2 * half[i], 1.0) for i in range(3) if i != axis]
    size = [across[0], PLATE_THICKNESS, across[1]]
    mark = [max(across[0], 0.01), 0.01, max(across[1], 0.01)]
    return {
        "name": "anhor_" + face,
        "layer": "anchors",
        "position": [round(v, 4) for v in pos],
        "rotation": FACE_TURN[face],
        "components": [
            {"type": "anhor"},
            {"type": "BoxCollider", "is_trigger": True, "center": [round(v, 4) for v in back],
             "size": [round(v, 4) for v in size]},
            # What the player sees of the anchor: a faint square on the face, drawn by the anchor itself
            # (an object of its own for it would double the objects of every creation).
            {"type": "MeshRenderer",
             "mesh": {"primitive": "box", "size": [round(v, 4) for v in mark], "center": [round(v, 4) for v in back]},
             "material": "anchor_mark"},
        ],
    }


def block(name, name_index, mesh, material, colliders, half, faces, extra=None, info=None):
    comps = [dict({"type": "obj_info", "name_index": name_index, "category_index": 1}, **(info or {})),
             {"type": "object_nebrhods"},
             {"type": "MeshRenderer", "mesh": mesh, "material": material}]
    comps += colliders
    comps += extra or []
    return {
        "name": name,
        "tag": "Block",
        "components": comps,
        "children": [anchor(f, half) for f in faces],
    }


def box_collider(size, center=(0, 0, 0)):
    return {"type": "BoxCollider", "center": list(center), "size": list(size)}


ALL = ["px", "nx", "py", "ny", "pz", "nz"]
FULL = (0.5, 0.5, 0.5)

# The wedge's slope rises from the front bottom edge (-z) to the back top edge (+z).
WEDGE_HULL = {"type": "MeshCollider", "convex": True,
              "vertices": [[-0.5, -0.5, -0.5], [0.5, -0.5, -0.5], [-0.5, -0.5, 0.5], [0.5, -0.5, 0.5],
                           [-0.5, 0.5, 0.5], [0.5, 0.5, 0.5]],
              "indices": [0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 0, 4, 5, 0, 5, 1, 0, 2, 4, 1, 5, 3]}

BLOCKS = [
    ("000_cube", block("cube", 1, "box", "wood", [box_collider((1, 1, 1))], FULL, ALL)),
    ("010_half_block", block("half_block", 2, {"primitive": "box", "size": [1, 0.5, 1]}, "wood",
                             [box_collider((1, 0.5, 1))], (0.5, 0.25, 0.5), ALL)),
    ("020_plate", block("plate", 3, {"primitive": "box", "size": [1, 0.2, 1]}, "wood",
                        [box_collider((1, 0.2, 1))], (0.5, 0.1, 0.5), ALL)),
    ("030_wedge", block("wedge", 4, "wedge", "wood", [WEDGE_HULL], FULL, ["px", "nx", "ny", "pz"])),
    ("050_beam", block("beam", 6, {"primitive": "box", "size": [0.4, 1, 0.4]}, "wood",
                       [box_collider((0.4, 1, 0.4))], (0.2, 0.5, 0.2), ALL)),
    ("060_cylinder", block("cylinder", 7, {"primitive": "cylinder", "radius": 0.5, "height": 1}, "wood",
                           [{"type": "CapsuleCollider", "radius": 0.5, "height": 1.0, "direction": 1}],
                           FULL, ALL)),
    ("070_ball", block("ball", 8, {"primitive": "sphere", "radius": 0.5}, "wood",
                       [{"type": "SphereCollider", "radius": 0.5}], FULL, ALL)),
    ("080_rounded_block", block("rounded_block", 13, {"primitive": "capsule", "radius": 0.5, "height": 1},
                                "plastic", [{"type": "SphereCollider", "radius": 0.5}], FULL, ALL)),
    ("100_metal_cube", block("metal_cube", 9, "box", "metal", [box_collider((1, 1, 1))], FULL, ALL,
                             extra=[], info={})),
    ("110_metal_plate", block("metal_plate", 10, {"primitive": "box", "size": [1, 0.2, 1]}, "metal",
                              [box_collider((1, 0.2, 1))], (0.5, 0.1, 0.5), ALL)),
    ("120_metal_beam", block("metal_beam", 11, {"primitive": "box", "size": [0.4, 1, 0.4]}, "metal",
                             [box_collider((0.4, 1, 0.4))], (0.2, 0.5, 0.2), ALL)),
    # Hidden until found in the world.
    ("140_gold_cube", block("gold_cube", 14, "box", {"base": "metal", "color": [1.0, 0.78, 0.25]},
                            [box_collider((1, 1, 1))], FULL, ALL, info={"hiden": True})),
    ("130_metal_wedge", block("metal_wedge", 12, "wedge", "metal", [WEDGE_HULL], FULL,
                              ["px", "nx", "ny", "pz"])),
]

ROOT_CUBE = block("root_cube", 0, "box", "metal", [box_collider((1, 1, 1))], FULL, ALL,
                  info={"deletable": False, "category_index": 0})
# The part of the root block that damage never breaks.
ROOT_CUBE["children"].insert(0, {"name": "root", "components": [
    {"type": "MeshRenderer", "mesh": {"primitive": "sphere", "radius": 0.3}, "material": "lamp"}]})

CREATION = {
    "name": "creation",
    "components": [{"type": "creation", "root_cube": "root_cube"}],
    "children": [{"include": "prefabs/root_cube.json"}],
}


def write(path, obj):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    objs = os.path.join(ROOT, "objs")
    os.makedirs(objs, exist_ok=True)
    for file_name, obj in BLOCKS:
        write(os.path.join(objs, file_name + ".json"), obj)
    write(os.path.join(ROOT, "prefabs", "root_cube.json"), ROOT_CUBE)
    write(os.path.join(ROOT, "prefabs", "creation.json"), CREATION)


if __name__ == "__main__":
    main()
