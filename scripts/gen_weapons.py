#!/usr/bin/env python3
"""Writes the weapon block templates assets/objs/7xx_*.json and the combat prefabs of assets/prefabs/:
projectiles, effects (explosion, smoke, sparks, muzzle flash, rubble), destructible buildings, firing
targets and the pickups of hidden blocks.

Weapon blocks are one unit cubes on the outside (so they attach at the six faces like any block) with the
weapon's look on top of their box; they fire along their forward axis (+z) from the child "fire_point",
which lies outside the block so that shots leave it cleanly. Buildings are made of destructible pieces:
static boxes carrying a damage receiver that, at 0 health, leave rubble and flying debris, and a
destructible record whose destruction the game remembers under its id.
Run: python3 scripts/gen_weapons.py
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_blocks import anchor, write, ROOT  # noqa: E402
from block_indicator import with_indicator  # noqa: E402

ALL = ["px", "nx", "py", "ny", "pz", "nz"]
FULL = (0.5, 0.5, 0.5)
WEAPONS = 6  # the catalogue's weapons list
BLOCK_NAMES_AT = 200  # first display name of this file's blocks (scripts/lang/combat.py)

STONE = {"base": "default", "color": [0.62, 0.6, 0.56]}
DARK_STONE = {"base": "default", "color": [0.45, 0.43, 0.4]}
ROOF = {"base": "default", "color": [0.62, 0.24, 0.16]}
GUNMETAL = {"base": "metal", "color": [0.5, 0.52, 0.56]}
BRASS = {"base": "metal", "color": [0.85, 0.66, 0.3]}


def r4(v):
    return [round(x, 4) for x in v]


def mesh(primitive, material, **size):
    m = {"primitive": primitive}
    m.update({k: (r4(v) if isinstance(v, (list, tuple)) else v) for k, v in size.items()})
    return {"type": "MeshRenderer", "mesh": m, "material": material}


def part(name, position, components, rotation=None, children=None, layer=None, active=None):
    o = {"name": name, "position": r4(position), "components": components}
    if rotation is not None:
        o["rotation"] = r4(rotation)
    if children:
        o["children"] = children
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    return o


def detail(name, position, components, rotation=None):
    """A part of a weapon's look that keeps its own colours when the block is painted."""
    return part(name, position, components, rotation=rotation, layer="joints")


def particles(**fields):
    p = {"type": "ParticleSystem"}
    p.update(fields)
    return p


def sound_source(clip=None, **extra):
    s = {"type": "AudioSource", "play_on_awake": False, "spatial_blend": 1, "min_distance": 4}
    if clip:
        s["clip"] = clip
    s.update(extra)
    return s


# ---- effects ----

def burst(name, colour_from, colour_to, count, speed, size, life, additive=True, gravity=0.0, shape="Sphere",
          grow=2.0):
    """A one-off puff of particles, emitted all at once."""
    return particles(looping=False, duration=0.05, emission_rate=count * 20, max_particles=count,
                     start_lifetime=life, lifetime_random=0.3, start_speed=speed, speed_random=0.5,
                     start_size=size, end_size=grow, start_color=colour_from, end_color=colour_to,
                     gravity_modifier=gravity, drag=1.5, shape=shape, shape_radius=0.2, additive=additive,
                     seed=sum(map(ord, name)) % 1000)


def debris(n, material, size=0.25, spread=0.6):
    out = []
    for i in range(n):
        x = ((i * 37) % 7 - 3) / 3 * spread
        z = ((i * 53) % 5 - 2) / 2 * spread
        y = 0.2 + (i % 3) * 0.25
        out.append(part("chunk%d" % i, (x, y, z), [
            mesh("box", material, size=[size, size * 0.8, size * 1.2]),
            {"type": "BoxCollider", "size": r4([size, size * 0.8, size * 1.2])},
            {"type": "RigidBody", "mass": 0.3},
        ], rotation=(i * 31 % 90, i * 47 % 90, 0)))
    return out


def explosion(material, force, chunks, clip="combat/explosion", big=1.0):
    """A fireball with a flash, embers, smoke and debris thrown out from the centre; gone after three
    seconds."""
    return {
        "name": "explosion",
        "components": [
            burst("fireball", [1.0, 0.55, 0.12, 0.95], [0.45, 0.1, 0.02, 0.0], 30, 3.5 * big, 1.3 * big, 0.6,
                  additive=False),
            {"type": "explosion_forse", "forse": force},
            {"type": "time_destroy", "seconds": 3},
            sound_source(clip, play_on_awake=True, min_distance=10),
        ],
        "children": [
            part("flash", (0, 0.2, 0), [burst("flash", [1.0, 0.8, 0.3, 0.5], [1.0, 0.35, 0.0, 0.0], 6,
                                              1.0 * big, 2.2 * big, 0.2)]),
            part("smoke", (0, 0.4, 0), [burst("smoke", [0.45, 0.43, 0.4, 0.5], [0.62, 0.62, 0.62, 0.0],
                                              30, 2.2 * big, 0.4 * big, 2.5, additive=False, gravity=-0.08,
                                              grow=6)]),
            part("embers", (0, 0.2, 0), [burst("embers", [1.0, 0.7, 0.2, 1.0], [1.0, 0.2, 0.0, 0.0], 24,
                                               9 * big, 0.14, 0.9, gravity=0.6)]),
        ] + debris(chunks, material),
    }


def sparks():
    return {"name": "sparks", "components": [
        burst("sparks", [1.0, 0.9, 0.5, 1.0], [1.0, 0.4, 0.1, 0.0], 18, 6, 0.1, 0.4, gravity=0.8),
        {"type": "time_destroy", "seconds": 1},
        sound_source("combat/impact", play_on_awake=True)]}


def muzzle_flash():
    return {"name": "muzzle_flash", "components": [
        burst("muzzle", [1.0, 0.9, 0.55, 1.0], [0.6, 0.55, 0.5, 0.0], 16, 4, 0.35, 0.25, shape="Cone"),
        {"type": "time_destroy", "seconds": 0.6}]}


def flames(rate=45, size=0.9):
    """The flames of a burning thing, rising from its top."""
    return particles(play_on_awake=False, looping=True, duration=1, emission_rate=rate, max_particles=200,
                     start_lifetime=0.9, lifetime_random=0.3, start_speed=1.8, speed_random=0.4,
                     start_size=size, end_size=0.3, start_color=[1.0, 0.5, 0.12, 0.9],
                     end_color=[0.7, 0.1, 0.02, 0.0], gravity_modifier=-0.3, shape="Cone",
                     shape_angle=25, shape_radius=0.7, additive=True, seed=5)


# ---- projectiles ----

def cannon_ball():
    return {"name": "cannon_ball", "components": [
        mesh("sphere", GUNMETAL, radius=0.16),
        {"type": "SphereCollider", "radius": 0.2, "is_trigger": True},
        {"type": "RigidBody", "is_kinematic": True, "use_gravity": False},
        {"type": "bullet_damage", "speed": 32, "radius": 1.2, "damage": 10, "hit_effect": "combat_sparks",
         "destroy": True, "destroy_time": 4},
    ], "layer": "Ignore Raycast"}


def exhaust(active):
    return part("exhaust", (0, 0, -0.35), [particles(
        play_on_awake=True, looping=True, emission_rate=140, max_particles=200, start_lifetime=0.6,
        start_speed=2, start_size=0.22, end_size=3, start_color=[1.0, 0.6, 0.2, 0.9],
        end_color=[0.45, 0.45, 0.45, 0.0], shape="Cone", shape_angle=10, shape_radius=0.05, additive=True,
        seed=11)], rotation=(0, 180, 0), active=active)


def rocket_body(components, active_exhaust, radius=0.09, length=0.6):
    """A rocket's collider and behaviour, and its look: the shell and tip lie along its forward axis."""
    shell = {"base": "metal", "color": [0.85, 0.85, 0.8]}
    comps = [{"type": "CapsuleCollider", "radius": radius + 0.02, "height": length, "direction": 2,
              "is_trigger": True}] + components
    children = [detail("shell", (0, 0, 0), [mesh("capsule", shell, radius=radius, height=length)], rotation=(90, 0, 0)),
                detail("tip", (0, 0, length / 2 - 0.02), [mesh("cone", {"base": "default", "color": [0.8, 0.1, 0.1]},
                                                             radius=radius * 1.05, height=0.18)], rotation=(90, 0, 0)),
                exhaust(active_exhaust)]
    return comps, children


def homing_rocket():
    comps, children = rocket_body([
        {"type": "RigidBody", "is_kinematic": True, "use_gravity": False},
        {"type": "autoaim_rocket", "speed": 14, "rotation_speed": 8, "damage": 10, "radius": 2,
         "time_to_destroy": 8, "explosion_effect": "combat_explosion"}], True)
    return {"name": "homing_rocket", "layer": "Ignore Raycast", "components": comps, "children": children}


# ---- weapon blocks ----

def weapon_block(name, name_index, look, components, children, hidden=False, mass=None):
    info = {"type": "obj_info", "name_index": name_index, "category_index": WEAPONS}
    if hidden:
        info["hiden"] = True
    nebr = {"type": "object_nebrhods"}
    if mass is not None:
        nebr["mass"] = mass
    comps = [info, nebr] + look + [{"type": "BoxCollider", "size": [1, 1, 1]}] + components
    return {"name": name, "tag": "Block", "components": comps,
            "children": [anchor(f, FULL) for f in ALL] + children}


def fire_control():
    # The trigger adapter comes before the control so that the control finds it when it wakes.
    return [{"type": "weapon"}, {"type": "object_control", "c_type": "weapon"}]


def muzzle(z=0.95, y=0.1, extra=None):
    return part("fire_point", (0, y, z), [{"type": "fire_point"}] + (extra or []))


def cannon_block(name, name_index, heavy=False, hidden=False):
    calibre = 0.2 if heavy else 0.15
    look = [mesh("box", GUNMETAL, size=[1, 0.5, 1])]
    mount = detail("mount", (0, 0.3, -0.1), [mesh("box", {"base": "metal", "color": [0.35, 0.36, 0.38]},
                                                   size=[0.5, 0.2, 0.5])])
    barrel = detail("barrel", (0, 0.38, 0.3), [mesh("cylinder", BRASS if heavy else GUNMETAL, radius=calibre,
                                                     height=1.3)], rotation=(90, 0, 0))
    gun = {"type": "cannon", "bullet": "combat_cannon_ball", "fire_range": 1.0 if heavy else 0.6,
           "fire_effect": "combat_muzzle_flash", "shoot_sound": "combat/cannon", "recol": 6 if heavy else 2}
    return weapon_block(name, name_index, look, [gun, sound_source()] + fire_control(),
                        [mount, barrel, muzzle(z=1.05, y=0.38)], hidden=hidden, mass=3 if heavy else 2)


def rocket_rack(name, name_index):
    look = [mesh("box", {"base": "metal", "color": [0.45, 0.55, 0.42]}, size=[1, 0.7, 1])]
    rockets = []
    for i, x in enumerate((-0.3, 0.0, 0.3)):
        comps, children = rocket_body([{"type": "rocket", "speed": 22, "damage": 20, "radius": 2,
                                        "explosion_effect": "combat_explosion"}], False)
        rockets.append({"name": "rocket%d" % i, "layer": "Ignore Raycast", "position": [x, 0.42, 0.0],
                        "components": comps, "children": children})
    rack = {"type": "rocket_launcher", "fire_range": 0.4, "shoot_sound": "combat/rocket"}
    return weapon_block(name, name_index, look, [rack, sound_source()] + fire_control(), rockets)


def homing_rack(name, name_index):
    look = [mesh("box", {"base": "metal", "color": [0.5, 0.45, 0.6]}, size=[1, 0.7, 1])]
    tube = detail("tube", (0, 0.45, 0.1), [mesh("cylinder", GUNMETAL, radius=0.14, height=0.9)], rotation=(90, 0, 0))
    eye = detail("seeker", (0, 0.5, -0.35), [mesh("sphere", {"base": "default", "color": [0.2, 0.8, 0.9]},
                                                 radius=0.14)])
    gun = {"type": "cannon", "bullet": "combat_homing_rocket", "fire_range": 1.2,
           "shoot_sound": "combat/rocket"}
    finder = {"type": "target_finder", "radius": 80}
    return weapon_block(name, name_index, look, [gun, finder, sound_source()] + fire_control(),
                        [tube, eye, muzzle(z=0.95, y=0.45)])


def beam_block(name, name_index, hidden=False):
    colour = [1.0, 0.2, 0.9] if hidden else [0.3, 0.9, 1.0]
    look = [mesh("box", {"base": "metal", "color": [0.85, 0.87, 0.9]}, size=[1, 0.5, 1])]
    emitter = detail("emitter", (0, 0.38, 0.1), [mesh("cylinder", {"base": "metal", "color": [0.9, 0.9, 0.95]},
                                                       radius=0.17, height=0.8)], rotation=(90, 0, 0))
    lens = detail("lens", (0, 0.38, 0.52), [mesh("cylinder", {"base": "lamp", "color": colour}, radius=0.13,
                                                 height=0.06)], rotation=(90, 0, 0))
    line = {"type": "LineRenderer", "start_width": 0.12, "end_width": 0.06,
            "start_color": colour + [1.0], "end_color": colour + [0.7]}
    hit = part("laser_hit", (0, 0, 3), [particles(play_on_awake=False, emission_rate=80, max_particles=80,
                                                  start_lifetime=0.3, start_speed=2.5, start_size=0.2,
                                                  end_size=0.3, start_color=colour + [1.0],
                                                  end_color=[1, 1, 1, 0], shape="Cone", shape_angle=60,
                                                  additive=True, seed=3)], active=False)
    ray = {"type": "ray_weapon", "distanse": 100, "damage_per_time": 3 if hidden else 2, "damage_time": 0.25,
           "start_sound_effect": "combat/beam_start", "audio_effect": "combat/beam_loop"}
    return weapon_block(name, name_index, look, [ray, sound_source()] + fire_control(),
                        [emitter, lens, muzzle(z=0.6, y=0.38, extra=[line]), hit], hidden=hidden)


def flamethrower(name, name_index):
    look = [mesh("box", {"base": "metal", "color": [0.6, 0.25, 0.15]}, size=[1, 0.5, 1])]
    tank = detail("tank", (0, 0.42, -0.15), [mesh("cylinder", {"base": "metal", "color": [0.85, 0.3, 0.1]},
                                                   radius=0.2, height=0.65)], rotation=(90, 0, 0))
    nozzle = detail("nozzle", (0, 0.42, 0.35), [mesh("cone", GUNMETAL, radius=0.14, height=0.35)],
                    rotation=(90, 0, 0))
    stream = part("flame", (0, 0.42, 0.65), [
        particles(play_on_awake=False, looping=True, duration=1, emission_rate=70, max_particles=220,
                  start_lifetime=0.9, lifetime_random=0.25, start_speed=10, speed_random=0.2, start_size=0.25,
                  end_size=5, start_color=[1.0, 0.55, 0.15, 0.8], end_color=[0.6, 0.08, 0.02, 0.0],
                  gravity_modifier=-0.1, drag=0.6, shape="Cone", shape_angle=9, shape_radius=0.06,
                  additive=True, seed=9, collision=True),
        {"type": "particle_collision"},
        sound_source("combat/flame", loop=True)])
    gun = {"type": "particle_weapon", "damage": 1}
    return weapon_block(name, name_index, look, [gun] + fire_control(), [tank, nozzle, stream])


def knife_block(name, name_index):
    look = [mesh("box", GUNMETAL, size=[1, 0.3, 1])]
    blade = part("blade", (0, 0, 0.9), [
        mesh("wedge", {"base": "metal", "color": [0.9, 0.92, 0.95]}, size=[0.08, 0.5, 0.9]),
        {"type": "BoxCollider", "size": [0.08, 0.5, 0.9]},
        {"type": "knife", "damage": 10}])
    return weapon_block(name, name_index, look, [], [blade])


def bomb_block(name, name_index):
    look = [mesh("sphere", {"base": "default", "color": [0.12, 0.12, 0.13]}, radius=0.5)]
    fuse = detail("fuse", (0, 0.55, 0), [mesh("cylinder", {"base": "default", "color": [0.8, 0.7, 0.4]},
                                            radius=0.05, height=0.2)])
    b = {"type": "bomb", "is_trigger": False, "damage": 30, "radius": 3, "explode_min_forse": 4,
         "explosion_effect": "combat_explosion"}
    return weapon_block(name, name_index, look, [b], [fuse], mass=2)


BLOCKS = [
    ("700_cannon", cannon_block("cannon", BLOCK_NAMES_AT + 0)),
    ("710_rocket_rack", rocket_rack("rocket_rack", BLOCK_NAMES_AT + 1)),
    ("720_homing_rack", homing_rack("homing_rack", BLOCK_NAMES_AT + 2)),
    ("730_beam_weapon", beam_block("beam_weapon", BLOCK_NAMES_AT + 3)),
    ("740_flamethrower", flamethrower("flamethrower", BLOCK_NAMES_AT + 4)),
    ("750_knife", knife_block("knife", BLOCK_NAMES_AT + 5)),
    ("760_bomb", bomb_block("bomb", BLOCK_NAMES_AT + 6)),
    # Hidden until found in the world.
    ("780_heavy_cannon", cannon_block("heavy_cannon", BLOCK_NAMES_AT + 7, heavy=True, hidden=True)),
    ("790_plasma_beam", beam_block("plasma_beam", BLOCK_NAMES_AT + 8, hidden=True)),
]

# ---- buildings ----


def weathered(material, name):
    """The material a little lighter or darker, the same for the same piece on every run, so that the
    pieces of a wall show."""
    shade = 0.93 + (sum(map(ord, name)) * 7919 % 15) / 100.0
    return {"base": material["base"], "color": [round(min(1.0, c * shade), 3) for c in material["color"]]}


def piece(name, des_id, position, size, material=STONE, health=20, burns=False):
    comps = [mesh("box", weathered(material, name), size=size), {"type": "BoxCollider", "size": r4(size)},
             {"type": "creation_damage", "need_init": False, "health": health,
              "destroy_effect": "combat_rubble", "can_fired": burns},
             {"type": "destryctable", "des_id": des_id, "remember": True}]
    children = []
    if burns:
        comps[2]["fire_sound"] = True
        comps.append(sound_source("combat/ignite"))
        children.append(part("fire", (0, size[1] / 2, 0), [flames()], rotation=(-90, 0, 0), active=False))
    return {"name": name, "position": r4(position), "components": comps, "children": children}


def wall(prefix, origin, length, height, along_x=True, thickness=1.5, skip=()):
    """A wall of blocks 2 long and 1 high, laid in courses."""
    out = []
    ox, oy, oz = origin
    n = int(length / 2)
    for row in range(height):
        for i in range(n):
            if (row, i) in skip:
                continue
            d = -length / 2 + 1 + i * 2
            pos = (ox + d, oy + 0.5 + row, oz) if along_x else (ox, oy + 0.5 + row, oz + d)
            size = (2, 1, thickness) if along_x else (thickness, 1, 2)
            out.append(piece("%s_%d_%d" % (prefix, row, i), "%s_%d_%d" % (prefix, row, i), pos, size))
    return out


def tower(prefix, origin, floors, width=3, material=DARK_STONE):
    ox, oy, oz = origin
    out = []
    for f in range(floors):
        out.append(piece("%s_floor%d" % (prefix, f), "%s_floor%d" % (prefix, f), (ox, oy + 1 + f * 2, oz),
                         (width, 2, width), material, health=30))
    out.append(piece("%s_top" % prefix, "%s_top" % prefix, (ox, oy + floors * 2 + 0.4, oz),
                     (width + 0.6, 0.8, width + 0.6), ROOF, health=20))
    return out


def building(name, pieces, position, rotation=0):
    return {"name": name, "position": r4(position), "rotation": [0, rotation, 0], "components": [],
            "children": pieces}


def castle():
    # Front wall faces -z (towards the start), with a gate; the keep and a hidden block wait inside.
    half = 9
    pieces = []
    pieces += wall("castle_front", (0, 0, -half), 14, 4, skip={(0, 3), (1, 3)})
    pieces += wall("castle_back", (0, 0, half), 14, 4)
    pieces += wall("castle_left", (-half, 0, 0), 14, 4, along_x=False)
    pieces += wall("castle_right", (half, 0, 0), 14, 4, along_x=False)
    for i, (x, z) in enumerate(((-half, -half), (half, -half), (-half, half), (half, half))):
        pieces += tower("castle_tower%d" % i, (x, 0, z), 3)
    pieces += tower("castle_keep", (0, 0, 3), 4, width=4)
    return building("castle", pieces, (0, 0, 0))


def watch_tower():
    pieces = []
    for i, (x, z) in enumerate(((-1, -1), (1, -1), (-1, 1), (1, 1))):
        for f in range(4):
            pieces.append(piece("watch_leg%d_%d" % (i, f), "watch_leg%d_%d" % (i, f), (x, 1 + f * 2, z),
                                (0.5, 2, 0.5), {"base": "wood", "color": [0.6, 0.45, 0.3]}, health=10,
                                burns=True))
    pieces.append(piece("watch_deck", "watch_deck", (0, 8.2, 0), (3, 0.4, 3),
                        {"base": "wood", "color": [0.6, 0.45, 0.3]}, health=20, burns=True))
    pieces.append(piece("watch_roof", "watch_roof", (0, 10, 0), (3.4, 0.4, 3.4), ROOF, health=10, burns=True))
    return building("watch_tower", pieces, (0, 0, 0))


def house():
    wood = {"base": "wood", "color": [0.95, 0.82, 0.62]}
    pieces = []
    for row in range(3):
        for i, x in enumerate((-2, 0, 2)):
            if row < 2 and i == 1:
                continue  # the door
            pieces.append(piece("house_front_%d_%d" % (row, i), "house_front_%d_%d" % (row, i),
                                (x, 0.5 + row, -2.5), (2, 1, 0.5), wood, health=10, burns=True))
            pieces.append(piece("house_back_%d_%d" % (row, i), "house_back_%d_%d" % (row, i),
                                (x, 0.5 + row, 2.5), (2, 1, 0.5), wood, health=10, burns=True))
        for i, z in enumerate((-1.5, 0.5)):
            for side, x in (("l", -3.25), ("r", 3.25)):
                pieces.append(piece("house_%s_%d_%d" % (side, row, i), "house_%s_%d_%d" % (side, row, i),
                                    (x, 0.5 + row, z + 0.5), (0.5, 1, 2), wood, health=10, burns=True))
    pieces.append(piece("house_roof", "house_roof", (0, 3.3, 0), (7.2, 0.6, 5.8), ROOF, health=30, burns=True))
    return building("house", pieces, (0, 0, 0))


def target():
    """A firing target: a painted board on two posts."""
    board = {"name": "board", "position": [0, 1.6, 0], "components": [
        mesh("cylinder", {"base": "default", "color": [0.95, 0.95, 0.9]}, radius=0.9, height=0.2),
        {"type": "BoxCollider", "size": [1.8, 1.8, 0.2]},
        {"type": "creation_damage", "need_init": False, "health": 30, "destroy_effect": "combat_wood_burst"}],
        "rotation": [90, 0, 0],
        "children": [part("ring", (0, 0.11, 0), [mesh("cylinder", {"base": "default", "color": [0.85, 0.1, 0.1]},
                                                        radius=0.45, height=0.02)]),
                     part("eye", (0, 0.12, 0), [mesh("cylinder", {"base": "default", "color": [0.95, 0.95, 0.9]},
                                                       radius=0.2, height=0.02)])]}
    posts = [part("post%d" % i, (x, 0.6, 0.15), [mesh("box", {"base": "wood", "color": [0.5, 0.35, 0.2]},
                                                      size=[0.15, 1.2, 0.15])]) for i, x in enumerate((-0.6, 0.6))]
    return {"name": "target", "components": [], "children": [board] + posts}


def pickup(block_name, colour):
    """A hidden block lying in the world; the object's name is the block's catalogue name."""
    return {"name": block_name, "components": [
        {"type": "BoxCollider", "size": [2.5, 2.5, 2.5], "is_trigger": True},
        {"type": "pickup_item"},
        particles(emission_rate=12, start_lifetime=1.5, start_speed=0.6, start_size=0.3, end_size=0.2,
                  start_color=colour + [1.0], end_color=colour + [0.0], gravity_modifier=-0.1, shape="Sphere",
                  shape_radius=0.6, additive=True, seed=21)],
        "position": [0, 1, 0],
        "children": [part("crate", (0, 0, 0), [mesh("box", {"base": "lamp", "color": colour}, size=[0.8, 0.8, 0.8])],
                          rotation=(45, 45, 0))]}


PREFABS = {
    "combat_cannon_ball": cannon_ball(),
    "combat_homing_rocket": homing_rocket(),
    "combat_explosion": explosion({"base": "metal", "color": [0.3, 0.3, 0.3]}, 300, 6),
    "combat_rubble": explosion(STONE, 400, 5, clip="combat/crumble", big=1.2),
    "combat_wood_burst": explosion({"base": "wood", "color": [0.7, 0.55, 0.4]}, 200, 4, clip="combat/crumble",
                                   big=0.7),
    "combat_sparks": sparks(),
    "combat_muzzle_flash": muzzle_flash(),
    "combat_castle": castle(),
    "combat_watch_tower": watch_tower(),
    "combat_house": house(),
    "combat_target": target(),
    "combat_pickup_gold_cube": pickup("gold_cube", [1.0, 0.8, 0.25]),
    "combat_pickup_heavy_cannon": pickup("heavy_cannon", [0.9, 0.55, 0.2]),
    "combat_pickup_plasma_beam": pickup("plasma_beam", [1.0, 0.3, 0.95]),
}


# What combat places in the game's world: the buildings (switched off when far, by the distance switch
# on their parent), the firing targets facing the start, and the hidden blocks (one inside the castle,
# two out on the far plateaus).
WORLD = [
    {"name": "buildings", "components": [{"type": "castel_disabler"}], "children": [
        {"include": "prefabs/combat_castle.json", "position": [0, 0, 30]},
        {"include": "prefabs/combat_watch_tower.json", "position": [110, 0, -90]},
        {"include": "prefabs/combat_house.json", "position": [-120, 0, 70], "rotation": [0, 30, 0]},
    ]},
    {"name": "targets", "components": [], "children": [
        {"include": "prefabs/combat_target.json", "position": [-20, 0, -12], "rotation": [0, 120, 0]},
        {"include": "prefabs/combat_target.json", "position": [20, 0, -12], "rotation": [0, -120, 0]},
        {"include": "prefabs/combat_target.json", "position": [0, 0, -24], "rotation": [0, 180, 0]},
    ]},
    {"name": "hidden_blocks", "components": [], "children": [
        {"include": "prefabs/combat_pickup_gold_cube.json", "position": [-5, 1, 25]},
        {"include": "prefabs/combat_pickup_heavy_cannon.json", "position": [104, 1, -84]},
        {"include": "prefabs/combat_pickup_plasma_beam.json", "position": [-112, 1, 64]},
    ]},
]


def place_in_world():
    """Adds (or refreshes) combat's objects at the end of the game scene, leaving the rest as it is."""
    path = os.path.join(ROOT, "scenes", "game.json")
    with open(path, encoding="utf-8") as f:
        scene = json.load(f)
    names = {o["name"] for o in WORLD}
    scene["objects"] = [o for o in scene["objects"] if o.get("name") not in names] + WORLD
    write(path, scene)


def main():
    objs = os.path.join(ROOT, "objs")
    for file_name, obj in BLOCKS:
        write(os.path.join(objs, file_name + ".json"), with_indicator(obj))
    for name, obj in PREFABS.items():
        write(os.path.join(ROOT, "prefabs", name + ".json"), obj)
    place_in_world()


if __name__ == "__main__":
    main()
