#!/usr/bin/env python3
"""Writes the templates of the blocks that act: flying parts (assets/objs/4xx_*.json), mechanisms beyond
the joints (5xx) and lights, sensors and the camera (6xx).

Every block fills one cell with its origin at the cell's centre and a collider holding the origin, so
the attachment queries find it. Blocks that stand on the block they are placed on attach through their
bottom anchor "anhor_ny"; their own anchors are turned so that each one's up axis points out of its face,
so a block placed there stands on that face.
Run: python3 scripts/gen_acting_blocks.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_blocks import FACES, PLATE_THICKNESS, PLATE_WIDTH, write, ROOT  # noqa: E402
from block_indicator import with_indicator  # noqa: E402

# The turn that takes a block's up axis (+y) out of each face.
FACE_TURN = {"py": [0, 0, 0], "ny": [180, 0, 0], "px": [0, 0, -90], "nx": [0, 0, 90],
             "pz": [90, 0, 0], "nz": [-90, 0, 0]}

# Block name indices of these blocks start here (scripts/lang/blocks.py).
NAMES_AT = 100

FLY, MECHS, LIGHTS = 4, 2, 7


def r4(v):
    return [round(x, 4) for x in v]


def anchor(face, half, pitch=1.0):
    """An anchor on `face` of a block of half-size `half`: at the neighbouring cell's centre, its up
    axis out of the face, its collider lying back on the face."""
    n = FACES[face]
    axis = [i for i in range(3) if n[i] != 0][0]
    pos = [0.0, 0.0, 0.0]
    pos[axis] = n[axis] * (half[axis] + pitch * 0.5)
    across = [half[i] for i in range(3) if i != axis]
    w = [PLATE_WIDTH * min(2 * a, 1.0) for a in across]
    back = -(pitch * 0.5 - PLATE_THICKNESS * 0.5)
    # The turn lays the anchor's own x along the first of the face's two axes and its z along the second.
    size = [w[0], PLATE_THICKNESS, w[-1]]
    return {
        "name": "anhor_" + face,
        "layer": "anchors",
        "position": r4(pos),
        "rotation": FACE_TURN[face],
        "components": [
            {"type": "anhor"},
            {"type": "BoxCollider", "is_trigger": True, "center": r4((0, back, 0)), "size": r4(size)},
            {"type": "MeshRenderer",
             "mesh": {"primitive": "box", "size": r4((w[0], 0.01, w[-1])), "center": r4((0, back, 0))},
             "material": "anchor_mark"},
        ],
    }


def mesh(name, primitive, material, position=(0, 0, 0), rotation=(0, 0, 0), layer=None, children=None, **size):
    o = {"name": name, "position": r4(position), "rotation": r4(rotation),
         "components": [{"type": "MeshRenderer", "mesh": dict({"primitive": primitive}, **size),
                         "material": material}]}
    if layer:
        o["layer"] = layer
    if children:
        o["children"] = children
    return o


def box(size, center=(0, 0, 0)):
    return {"type": "BoxCollider", "center": r4(center), "size": r4(size)}


def block(name, index, category, mass, colliders, parts, faces, half=(0.5, 0.5, 0.5), comps=None, extra=None):
    """A block: catalogue data, neighbours with its mass share, colliders, its parts and its anchors."""
    return {
        "name": name,
        "tag": "Block",
        "components": [{"type": "obj_info", "name_index": NAMES_AT + index, "category_index": category},
                       {"type": "object_nebrhods", "mass": mass}] + colliders + (comps or []),
        "children": parts + [anchor(f, half) for f in faces] + (extra or []),
    }


def control(c_type, **extra):
    return dict({"type": "object_control", "c_type": c_type}, **extra)


def colour(base, rgb, **extra):
    return dict({"base": base, "color": list(rgb)}, **extra)


GLOW = {"base": "lamp", "color": [1.0, 0.93, 0.6], "emission": [1.0, 0.9, 0.55]}
# Paint leaves the "joints" layer alone: glowing, glass and marker parts keep their look there.
KEEP = "joints"
FLAME = colour("lamp", (1.0, 0.55, 0.15))


# ---- flying parts ----

def thruster(name, index, strength, radius, mass):
    """A nozzle lying along z on a mount: it pushes forwards (+z); its flame leaves the back (-z)."""
    length = 0.9
    parts = [
        mesh("mount", "box", "metal", (0, -0.4, 0), size=[0.7, 0.2, 0.7]),
        mesh("body", "cylinder", "metal", (0, 0.05, 0.05), (90, 0, 0), radius=radius, height=length * 0.75),
        mesh("nozzle", "cone", colour("metal", (0.3, 0.3, 0.33)), (0, 0.05, -0.38), (-90, 0, 0), layer=KEEP,
             radius=radius * 1.15, height=0.3),
        mesh("nose", "sphere", colour("plastic", (0.85, 0.2, 0.15)), (0, 0.05, 0.42), radius=radius * 0.9),
        # The flame: a glowing cone behind the nozzle, with its exhaust below it; both only while it pushes.
        {"name": "exhaust", "layer": KEEP, "position": [0, 0.05, -0.55], "rotation": [0, 180, 0],
         "components": [{"type": "ParticleSystem", "play_on_awake": False, "emission_rate": 60,
                         "start_lifetime": 0.35, "start_speed": 6, "start_size": radius * 1.2, "end_size": 2.5,
                         "shape_angle": 8, "shape_radius": radius * 0.6, "additive": True,
                         "start_color": [1.0, 0.7, 0.25, 1], "end_color": [0.6, 0.2, 0.05, 0]}]},
    ]
    return block(name, index, FLY, mass, [box((0.7, 0.9, 0.9), (0, 0, 0))], parts, ["ny", "py"],
                 comps=[{"type": "force", "force_multipler": strength, "force_direction": [0, 0, 1]},
                        control("turbine")])


def wing_block(name, index, span_z, strength, mass):
    """A wing profile, a thin plate with a thicker rounded leading edge toward +z; its centre of lift
    at the middle. It lies flat in its cell, attached at any edge or face."""
    t = 0.12
    half = (0.5, t / 2, span_z / 2)
    parts = [
        mesh("profile", "box", colour("plastic", (0.92, 0.92, 0.95)), size=[1.0, t * 0.6, span_z]),
        mesh("leading_edge", "cylinder", colour("plastic", (0.92, 0.92, 0.95)), (0, 0, span_z / 2 - 0.06),
             (0, 0, 90), radius=t / 2, height=1.0),
        mesh("stripe", "box", colour("plastic", (0.85, 0.2, 0.15)), (0, t * 0.31, -span_z / 2 + 0.12),
             layer=KEEP, size=[1.0, 0.01, 0.12]),
        {"name": "center", "position": [0, 0, 0]},
    ]
    return block(name, index, FLY, mass, [box((1.0, t, span_z))], parts, ["px", "nx", "py", "ny", "pz", "nz"],
                 half=half, comps=[{"type": "wing", "force": strength}])


def lift_block():
    """A block that holds itself up: a fan ring round a glowing core."""
    parts = [
        mesh("frame", "box", colour("metal", (0.35, 0.4, 0.5)), size=[0.9, 0.5, 0.9]),
        mesh("ring", "torus", colour("metal", (0.8, 0.8, 0.85)), (0, 0.28, 0), radius=0.32, thickness=0.06),
        mesh("core", "cylinder", colour("lamp", (0.4, 0.85, 1.0)), (0, 0.27, 0), layer=KEEP, radius=0.2,
             height=0.05),
    ]
    return block("lift_block", 4, FLY, 1, [box((0.9, 0.5, 0.9))], parts, ["px", "nx", "py", "ny", "pz", "nz"],
                 half=(0.5, 0.5, 0.5), comps=[{"type": "fly_force", "fly_force_multipler": 1}])


def balloon():
    """A balloon on a basket: an upward pull at the block."""
    parts = [
        mesh("basket", "box", "wood", (0, -0.35, 0), size=[0.5, 0.3, 0.5]),
        mesh("rope", "cylinder", colour("rubber", (0.6, 0.5, 0.35)), (0, -0.05, 0), radius=0.02, height=0.4),
        mesh("envelope", "sphere", colour("plastic", (0.95, 0.3, 0.3)), (0, 0.3, 0), radius=0.45),
    ]
    return block("balloon", 5, FLY, 0.3, [box((0.5, 0.3, 0.5), (0, -0.35, 0)), box((0.3, 0.4, 0.3))], parts,
                 ["ny"], comps=[{"type": "deregabl", "forse_multipler": 40}])


def gyro_block():
    """A stabiliser: a rotor that spins while it is on, an arrow showing the direction it holds."""
    rotor = {"name": "rotor", "position": [0, 0.1, 0], "components": [{"type": "rotator", "axies": [0, 1, 0],
                                                                      "speed": 720}],
             "children": [mesh("disc", "cylinder", colour("metal", (0.9, 0.75, 0.3)), radius=0.35, height=0.08),
                          mesh("blade", "box", colour("metal", (0.3, 0.3, 0.35)), (0, 0.05, 0), size=[0.7, 0.04, 0.1])]}
    parts = [
        mesh("case", "box", colour("metal", (0.3, 0.33, 0.4)), (0, -0.3, 0), size=[0.9, 0.4, 0.9]),
        mesh("gimbal", "torus", "metal", (0, 0.1, 0), (90, 0, 0), radius=0.42, thickness=0.04),
        rotor,
        {"name": "arrow", "layer": "joints", "position": [0, 0.5, 0.1],
         "children": [mesh("shaft", "box", "highlight", size=[0.06, 0.02, 0.5]),
                      mesh("head", "cone", "highlight", (0, 0, 0.3), (90, 0, 0), radius=0.1, height=0.15)]},
    ]
    return block("gyroscope", 6, FLY, 1, [box((0.9, 0.9, 0.9))], parts, ["ny", "py", "px", "nx", "pz", "nz"],
                 comps=[{"type": "gyroscope", "torque_forse": 400, "damping": 4}, control("gyro")])


# ---- mechanisms ----

def hitch_block():
    """A coupling hook reaching out of the block's front (+z); its point lies at the hook's tip."""
    parts = [
        mesh("plate", "box", colour("metal", (0.25, 0.25, 0.28)), size=[0.8, 0.8, 0.3]),
        mesh("arm", "box", "metal", (0, -0.1, 0.35), size=[0.16, 0.16, 0.5]),
        mesh("hook", "torus", colour("metal", (0.9, 0.6, 0.1)), (0, -0.1, 0.65), (0, 0, 90), layer=KEEP,
             radius=0.12, thickness=0.04),
        {"name": "point", "position": [0, -0.1, 0.75]},
    ]
    return block("hitch", 7, MECHS, 1, [box((0.8, 0.8, 0.3))], parts, ["ny", "nz", "py", "px", "nx"],
                 comps=[{"type": "hitch"}, control("hitch")])


def coil_spring():
    """The spring joint with a visible coil that stretches with its moving part."""
    coil_rings = [mesh("ring%d" % i, "torus", colour("metal", (0.8, 0.3, 0.2)), (0, 0, 0.1 + 0.13 * i),
                       (90, 0, 0), radius=0.25, thickness=0.035) for i in range(5)]
    part = {
        "name": "part", "position": [0, 0.65, 0],
        "components": [{"type": "joint", "joint_type": "Spring",
                        "joint_params": {"axis": [0, 1, 0], "force": 600, "dump": 30, "max_forse": 100000,
                                         "max_value": 0.3}},
                       {"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [1, 0.7, 1]},
                        "material": "plastic"},
                       box((1, 0.7, 1))],
        "children": [anchor(f, (0.5, 0.35, 0.5)) for f in ["py", "px", "nx", "pz", "nz"]],
    }
    # The coil hangs from the base, its z axis up toward the moving part.
    coil = {"name": "coil", "layer": "joints", "position": [0, 0.05, 0], "rotation": [-90, 0, 0],
            "components": [{"type": "spring"}], "children": coil_rings}
    return {
        "name": "coil_spring", "tag": "Block",
        "components": [{"type": "obj_info", "name_index": NAMES_AT + 8, "category_index": MECHS},
                       {"type": "object_nebrhods"},
                       {"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [1, 0.55, 1]}, "material": "metal"},
                       box((1, 0.55, 1), (0, -0.225, 0))],
        "children": [anchor("ny", (0.5, 0.5, 0.5)), coil, part],
    }


def fan_block():
    """A block with a fan that keeps turning: a look, no force."""
    blades = [mesh("blade%d" % i, "box", colour("plastic", (0.2, 0.5, 0.9)), (0, 0, 0), (0, 0, 60 * i),
                   size=[0.12, 0.8, 0.03]) for i in range(3)]
    fan = {"name": "fan", "position": [0, 0, 0.46], "components": [{"type": "rotator", "axies": [0, 0, 1], "speed": 360}],
           "children": blades + [mesh("hub", "sphere", "metal", radius=0.08)]}
    parts = [mesh("housing", "box", colour("metal", (0.5, 0.52, 0.55)), size=[0.95, 0.95, 0.8]),
             mesh("guard", "torus", "metal", (0, 0, 0.45), (90, 0, 0), radius=0.42, thickness=0.03), fan]
    return block("fan_block", 9, MECHS, 1, [box((0.95, 0.95, 0.8))], parts, ["ny", "py", "px", "nx", "nz"])


# ---- lights, sensors, camera ----

def lamp(name, index, shape):
    """A lamp on a short post: the lit bulb, its glow volume and the light are shown while it is on; the
    dark glass stays."""
    bulb_pos = (0, 0.1, 0)
    if shape == "bulb":
        glass = mesh("glass", "sphere", colour("glass", (0.8, 0.8, 0.75, 0.3)), bulb_pos, layer=KEEP, radius=0.26)
        lit = mesh("bulb", "sphere", GLOW, bulb_pos, layer=KEEP, radius=0.24)
        post = [mesh("post", "cylinder", "metal", (0, -0.3, 0), radius=0.12, height=0.4),
                mesh("foot", "box", "metal", (0, -0.45, 0), size=[0.6, 0.1, 0.6])]
        volume_r = 1.6
    else:
        glass = mesh("glass", "box", colour("glass", (0.8, 0.8, 0.75, 0.3)), (0, 0, 0.35), layer=KEEP, size=[0.7, 0.5, 0.05])
        lit = mesh("bulb", "box", GLOW, (0, 0, 0.34), layer=KEEP, size=[0.64, 0.44, 0.04])
        post = [mesh("housing", "box", colour("metal", (0.2, 0.2, 0.22)), (0, 0, 0), size=[0.8, 0.6, 0.65])]
        volume_r = 2.2
    volume = mesh("volume", "sphere", {"base": "lamp", "color": [1.0, 0.9, 0.55, 0.18], "transparent": True,
                                       "cast_shadows": False, "unlit": True},
                  bulb_pos if shape == "bulb" else (0, 0, 1.2), layer=KEEP, radius=volume_r)
    # The glow is shown by the lamp when it is switched on (not in the catalogue's picture).
    volume["active"] = False
    # A bright core with the light that reaches the ground around the lamp.
    light = mesh("light", "sphere", GLOW, bulb_pos if shape == "bulb" else (0, 0, 0.4), layer=KEEP, radius=0.08)
    light["components"].append({"type": "point_light", "color": [1.0, 0.88, 0.62, 1],
                                "range": 9.0 if shape == "bulb" else 14.0,
                                "intensity": 2.2 if shape == "bulb" else 3.0})
    colliders = [box((0.6, 1.0, 0.6))] if shape == "bulb" else [box((0.8, 0.6, 0.65))]
    return block(name, index, LIGHTS, 0.5, colliders, post + [glass, lit, volume, light], ["ny", "py"],
                 comps=[{"type": "light_bulb"}, control("ligtht")])


def sensor(name, index, is_switch, ray_length, eye_rgb):
    """A sensor eye looking forwards (+z); its ray shows as a thin line from the eye."""
    parts = [
        mesh("case", "box", colour("metal", (0.25, 0.27, 0.3)), (0, -0.1, 0), size=[0.7, 0.6, 0.7]),
        mesh("eye", "sphere", colour("lamp", eye_rgb), (0, 0, 0.33), layer=KEEP, radius=0.14),
        mesh("lens_ring", "torus", "metal", (0, 0, 0.36), (90, 0, 0), radius=0.16, thickness=0.03),
        {"name": "line", "layer": KEEP, "position": [0, 0, 0.5],
         "components": [{"type": "LineRenderer", "start_width": 0.03, "end_width": 0.01,
                         "start_color": list(eye_rgb) + [0.9], "end_color": list(eye_rgb) + [0.2]}]},
    ]
    return block(name, index, LIGHTS, 0.5, [box((0.7, 0.8, 0.7), (0, -0.05, 0))], parts, ["ny", "py"],
                 comps=[{"type": "custom_button"},
                        {"type": "sensor_button", "ray_length": ray_length, "is_switch": is_switch}])


def camera_block():
    """A camera looking forwards (+z): body, lens and a red light."""
    parts = [
        mesh("body", "box", colour("plastic", (0.15, 0.15, 0.17)), (0, 0, -0.05), size=[0.6, 0.45, 0.7]),
        mesh("lens", "cylinder", colour("glass", (0.3, 0.4, 0.6, 0.6)), (0, 0, 0.35), (90, 0, 0), layer=KEEP,
             radius=0.16, height=0.15),
        mesh("tally", "sphere", colour("lamp", (1, 0.15, 0.1)), (0.2, 0.17, 0.25), layer=KEEP, radius=0.04),
        mesh("mount", "box", "metal", (0, -0.35, 0), size=[0.3, 0.3, 0.3]),
        {"name": "view", "position": [0, 0, 0.45],
         "components": [{"type": "Camera", "fov": 70, "near_clip": 0.1}, {"type": "underwater_effect"}]},
    ]
    return block("camera", 14, LIGHTS, 0.5, [box((0.6, 1.0, 0.7))], parts, ["ny", "py"],
                 comps=[{"type": "custom_camera"}, control("camera")])


BLOCKS = [
    ("400_thruster", thruster("thruster", 0, 40, 0.22, 1)),
    ("410_big_thruster", thruster("big_thruster", 1, 120, 0.32, 2)),
    ("420_wing", wing_block("wing", 2, 1.0, 600, 0.5)),
    ("430_short_wing", wing_block("short_wing", 3, 0.5, 300, 0.25)),
    ("440_lift_block", lift_block()),
    ("450_balloon", balloon()),
    ("460_gyroscope", gyro_block()),
    ("500_hitch", hitch_block()),
    ("510_coil_spring", coil_spring()),
    ("520_fan_block", fan_block()),
    ("600_lamp", lamp("lamp", 10, "bulb")),
    ("610_floodlight", lamp("floodlight", 11, "flood")),
    ("620_sensor", sensor("sensor", 12, False, 3, (1.0, 0.2, 0.15))),
    ("630_switch_sensor", sensor("switch_sensor", 13, True, 3, (0.2, 0.6, 1.0))),
    ("640_camera", camera_block()),
]


def main():
    objs = os.path.join(ROOT, "objs")
    for file_name, obj in BLOCKS:
        write(os.path.join(objs, file_name + ".json"), with_indicator(obj))


if __name__ == "__main__":
    main()
