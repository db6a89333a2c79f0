#!/usr/bin/env python3
"""Writes the templates of the water blocks into assets/objs/8xx_*.json: the hull block, the hull wedge
(the bow), the float, the water propeller and the water jet.

Every water block carries a floating component on the object of its collider (its density, its drags
when fully under water), and those at the surface a splash emitter below them. A block fills one cell
with its origin at the cell's centre and a collider holding the origin. Anchors are turned so that each
one's up axis points out of its face (a block placed there stands on that face); blocks that stand on
the block they are placed on (the propeller, the jet) attach through their bottom anchor "anhor_ny".
The propeller is a joint block: its base holds the origin, its rotor is the moving part, spun about
the block's up axis by a motor joint; it pushes toward its base when its spin is positive.
Run: python3 scripts/gen_water.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_blocks import write, ROOT  # noqa: E402
from block_indicator import with_indicator  # noqa: E402
from gen_acting_blocks import anchor, box, colour, control, mesh, r4, KEEP  # noqa: E402

WATER = 5        # the catalogue's category index of the water list
NAMES_AT = 300   # block name indices of these blocks (scripts/lang/water.py)
ALL = ["px", "nx", "py", "ny", "pz", "nz"]

HULL_WOOD = colour("wood", (0.62, 0.42, 0.24))
KEEL = colour("wood", (0.35, 0.22, 0.12))
BUOY = colour("plastic", (0.95, 0.45, 0.1))
BAND = colour("plastic", (0.95, 0.95, 0.92))
BRASS = colour("metal", (0.85, 0.68, 0.3))
JET_BLUE = colour("metal", (0.2, 0.45, 0.75))


# A body with several floating blocks takes the drags of each in turn: every block gives the same.
DRAG_IN_WATER, ANGULAR_DRAG_IN_WATER = 3.0, 3.0


def floating(density, drag=DRAG_IN_WATER, angular=ANGULAR_DRAG_IN_WATER, voxel=0.5):
    return {"type": "floating_object", "density": density, "normalizedVoxelSize": voxel,
            "dragInWater": drag, "angularDragInWater": angular}


def splash(y=-0.5):
    """Drops thrown up where the block meets the surface, with the splash sound as they start."""
    return {"name": "splash", "layer": KEEP, "position": [0, y, 0], "components": [
        {"type": "ParticleSystem", "play_on_awake": False, "emission_rate": 7, "start_lifetime": 0.7,
         "lifetime_random": 0.3, "start_speed": 1.6, "speed_random": 0.4, "start_size": 0.14, "end_size": 1.8,
         "start_color": [0.92, 0.97, 1.0, 0.85], "end_color": [0.85, 0.93, 1.0, 0], "gravity_modifier": 0.6,
         "shape": "Sphere", "shape_radius": 0.4, "max_particles": 60},
        {"type": "AudioSource", "clip": "splash", "play_on_awake": False, "spatial_blend": 1, "volume": 0.6,
         "min_distance": 3},
        {"type": "water_effect"}]}


def block(name, index, mass, colliders, parts, faces, comps, half=(0.5, 0.5, 0.5), extra=None):
    return {
        "name": name,
        "tag": "Block",
        "components": [{"type": "obj_info", "name_index": NAMES_AT + index, "category_index": WATER},
                       {"type": "object_nebrhods", "mass": mass}] + colliders + comps,
        "children": parts + [anchor(f, half) for f in faces] + (extra or []),
    }


def hull():
    """A cell of a boat's hull: planked wood round a light core, a dark keel strip along its bottom."""
    parts = [
        mesh("planks", "box", HULL_WOOD, size=[1, 1, 1]),
        mesh("keel", "box", KEEL, (0, -0.48, 0), size=[0.2, 0.06, 1.0]),
        mesh("rail_l", "box", KEEL, (-0.47, 0.44, 0), size=[0.07, 0.08, 1.0]),
        mesh("rail_r", "box", KEEL, (0.47, 0.44, 0), size=[0.07, 0.08, 1.0]),
    ]
    return block("hull", 0, 1, [box((1, 1, 1))], parts, ALL, [floating(0.4)], extra=[splash()])


# The bow: the deck full on top, a short stem face at the front (+z), the bottom rising from the back
# bottom edge to the stem; the back face (-z) is full and meets the hull behind it. The origin lies well
# inside it (the inside test asks a ray toward the origin).
STEM_BOTTOM = 0.2
BOW_VERTS = [[-0.5, 0.5, -0.5], [0.5, 0.5, -0.5], [-0.5, 0.5, 0.5], [0.5, 0.5, 0.5],
             [-0.5, STEM_BOTTOM, 0.5], [0.5, STEM_BOTTOM, 0.5], [-0.5, -0.5, -0.5], [0.5, -0.5, -0.5]]
BOW_TRIS = [0, 2, 3, 0, 3, 1,            # deck
            6, 0, 1, 6, 1, 7,            # back
            4, 5, 3, 4, 3, 2,            # stem
            6, 7, 5, 6, 5, 4,            # bottom slope
            6, 4, 2, 6, 2, 0, 7, 1, 3, 7, 3, 5]  # sides


def hull_wedge():
    slope_h = STEM_BOTTOM + 0.5
    parts = [
        mesh("deck", "box", HULL_WOOD, (0, (0.5 + STEM_BOTTOM) / 2, 0), size=[1, 0.5 - STEM_BOTTOM, 1]),
        # The wedge mesh rises toward +z from its full bottom; turned over, its full face is on top and its
        # slope rises from the back bottom edge to the front.
        mesh("planks", "wedge", HULL_WOOD, (0, -0.5 + slope_h / 2, 0), (180, 0, 0), size=[1, slope_h, 1]),
        mesh("stem", "box", KEEL, (0, -0.5 + slope_h / 2 - 0.025, 0.017), (-35, 0, 0), size=[0.12, 0.06, 1.22]),
    ]
    collider = {"type": "MeshCollider", "convex": True, "vertices": BOW_VERTS, "indices": BOW_TRIS}
    return block("hull_wedge", 1, 0.6, [collider], parts, ["py", "nz", "px", "nx"],
                 [floating(0.4)], extra=[splash()])


def float_block():
    """A buoy: an orange drum with a white band, very light."""
    parts = [
        mesh("drum", "cylinder", BUOY, radius=0.4, height=0.9),
        mesh("band", "cylinder", BAND, layer=KEEP, radius=0.41, height=0.18),
        mesh("cap", "sphere", BUOY, (0, 0.42, 0), radius=0.12),
    ]
    collider = {"type": "CapsuleCollider", "radius": 0.4, "height": 1.0, "direction": 1}
    return block("float", 2, 0.3, [collider], parts, ALL, [floating(0.2)],
                 extra=[splash()])


# The propeller: its base from the bottom face to just above the origin, the rotor above it.
PROP_BASE_BOTTOM, PROP_BASE_TOP = -0.5, 0.05
ROTOR_Y = 0.4


def water_propeller():
    blades = [mesh("blade%d" % i, "box", BRASS, (0, 0, 0), (0, 0, 120 * i + 15), layer=KEEP,
                   size=[0.16, 0.78, 0.05]) for i in range(3)]
    # The rotor's own z axis is the block's up axis (the joint's axis and the propeller's).
    rotor = {
        "name": "rotor", "layer": "joints", "position": [0, ROTOR_Y, 0], "rotation": [-90, 0, 0],
        "components": [
            {"type": "joint", "joint_type": "Ang_free", "joint_params": {"axis": [0, 0, 1], "max_forse": 100}},
            box((0.8, 0.8, 0.2)),
            # Its own body: the water's drag on its spin is small, or its motor could not turn it.
            floating(0.8, angular=0.05),
            {"type": "water_skrew", "max_forse": 8},
        ],
        "children": blades + [mesh("hub", "sphere", BRASS, layer=KEEP, radius=0.1)],
    }
    base_h = PROP_BASE_TOP - PROP_BASE_BOTTOM
    parts = [
        mesh("mount", "box", colour("metal", (0.3, 0.32, 0.36)), (0, -0.4, 0), size=[0.8, 0.2, 0.8]),
        mesh("housing", "cylinder", colour("metal", (0.3, 0.32, 0.36)), (0, -0.15, 0), radius=0.14, height=0.35),
        mesh("shaft", "cylinder", "metal", (0, 0.18, 0), layer=KEEP, radius=0.04, height=0.3),
        rotor,
    ]
    base = box((0.8, base_h, 0.8), (0, (PROP_BASE_TOP + PROP_BASE_BOTTOM) / 2, 0))
    # A motor: the command sets the rotor's target spin (rad/s).
    return block("water_propeller", 3, 0.6, [base], parts, ["ny"], [control("force", speed=6)])


def water_jet():
    """A pump nozzle along z: it pushes forwards (+z) while it is in the water, its jet leaving the back."""
    parts = [
        mesh("mount", "box", "metal", (0, -0.4, 0), size=[0.7, 0.2, 0.7]),
        mesh("body", "cylinder", JET_BLUE, (0, 0.05, 0.05), (90, 0, 0), radius=0.26, height=0.7),
        mesh("intake", "torus", "metal", (0, 0.05, 0.4), (90, 0, 0), radius=0.24, thickness=0.05),
        mesh("nozzle", "cone", colour("metal", (0.25, 0.28, 0.32)), (0, 0.05, -0.38), (-90, 0, 0), layer=KEEP,
             radius=0.22, height=0.3),
        {"name": "jet", "layer": KEEP, "position": [0, 0.05, -0.55], "rotation": [0, 180, 0],
         "components": [{"type": "ParticleSystem", "play_on_awake": False, "emission_rate": 50,
                         "start_lifetime": 0.5, "start_speed": 5, "start_size": 0.18, "end_size": 2.2,
                         "shape_angle": 10, "shape_radius": 0.12, "gravity_modifier": 0.5,
                         "start_color": [0.85, 0.95, 1.0, 0.8], "end_color": [0.8, 0.9, 1.0, 0]}]},
    ]
    comps = [{"type": "force", "force_multipler": 30, "force_direction": [0, 0, 1], "forse_in_water": True},
             floating(0.7), control("turbine")]
    return block("water_jet", 4, 1, [box((0.7, 0.9, 0.9))], parts, ["ny", "py"], comps, extra=[splash()])


BLOCKS = [
    ("800_hull", hull()),
    ("810_hull_wedge", hull_wedge()),
    ("820_float", float_block()),
    ("830_water_propeller", water_propeller()),
    ("840_water_jet", water_jet()),
]


def main():
    objs = os.path.join(ROOT, "objs")
    for file_name, obj in BLOCKS:
        write(os.path.join(objs, file_name + ".json"), with_indicator(obj))


if __name__ == "__main__":
    main()
