#!/usr/bin/env python3
"""Writes the prefabs of the world that fights back: the two goblins (a club goblin and an archer that
differ at a glance), their arrow, a goblin camp, an automatic turret and a weapon holder.
Run: python3 scripts/gen_creatures.py
"""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs")

SKIN = [0.36, 0.62, 0.25, 1]
CLOTH_CLUB = [0.5, 0.3, 0.16, 1]
CLOTH_BOW = [0.2, 0.35, 0.22, 1]
WOOD = [0.45, 0.3, 0.16, 1]
DARK = [0.12, 0.1, 0.1, 1]
EYE = [1.0, 0.85, 0.2, 1]
METAL = [0.45, 0.46, 0.5, 1]


def mat(color, base="default", **extra):
    m = {"base": base, "color": color}
    m.update(extra)
    return m


def part(name, prim, pos, color, rot=None, children=None, **dims):
    mesh = {"primitive": prim}
    mesh.update(dims)
    o = {"name": name, "position": pos, "components": [{"type": "MeshRenderer", "mesh": mesh, "material": mat(color)}]}
    if rot:
        o["rotation"] = rot
    if children:
        o["children"] = children
    return o


def pivot(name, pos, children):
    return {"name": name, "position": pos, "children": children}


def goblin(name, kind, cloth, hand_r, hand_l, ai):
    # Feet at the object's origin; limbs hang from pivots at the hips and shoulders.
    head = part("head", "sphere", [0, 0.62, 0.02], SKIN, radius=0.3, children=[
        part("ear_l", "cone", [-0.3, 0.05, 0], SKIN, rot=[0, 0, 70], radius=0.09, height=0.32),
        part("ear_r", "cone", [0.3, 0.05, 0], SKIN, rot=[0, 0, -70], radius=0.09, height=0.32),
        part("eye_l", "sphere", [-0.11, 0.05, 0.25], EYE, radius=0.055),
        part("eye_r", "sphere", [0.11, 0.05, 0.25], EYE, radius=0.055),
        part("nose", "cone", [0, -0.03, 0.3], SKIN, rot=[90, 0, 0], radius=0.06, height=0.18),
    ])
    body = {"name": "body", "position": [0, 0.95, 0], "components": [
        {"type": "MeshRenderer", "mesh": {"primitive": "capsule", "radius": 0.3, "height": 0.95},
         "material": mat(cloth)}], "children": [
        head,
        pivot("arm_l", [-0.36, 0.28, 0], [part("upper", "capsule", [0, -0.28, 0], SKIN, radius=0.09, height=0.6),
                                          *hand_l]),
        pivot("arm_r", [0.36, 0.28, 0], [part("upper", "capsule", [0, -0.28, 0], SKIN, radius=0.09, height=0.6),
                                         *hand_r]),
    ]}
    legs = [pivot("leg_l", [-0.14, 0.55, 0], [part("leg", "capsule", [0, -0.28, 0], DARK, radius=0.1, height=0.6)]),
            pivot("leg_r", [0.14, 0.55, 0], [part("leg", "capsule", [0, -0.28, 0], DARK, radius=0.1, height=0.6)])]
    hit_at = 0.25 if kind == "hand_weapon" else 0.4
    end_at = 0.5 if kind == "hand_weapon" else 0.8
    events = []
    for trig in (["hit", "hit2"] if kind == "hand_weapon" else ["bow"]):
        events += [{"parameter": trig, "delay": hit_at, "op": "Hit"}, {"parameter": trig, "delay": end_at, "op": "HitEnd"}]
    return {
        "name": name, "tag": "goblin",
        "components": [
            {"type": "CapsuleCollider", "center": [0, 0.85, 0], "radius": 0.38, "height": 1.7},
            {"type": "RigidBody", "is_kinematic": True, "mass": 40},
            {"type": "nav_agent", "speed": 3.4 if kind == "hand_weapon" else 3.0, "angular_speed": 300,
             "acceleration": 10, "stopping_distance": 0.8, "radius": 0.45, "height": 1.8},
            {"type": "Animator", "transition_time": end_at, "events": events},
            {"type": "AudioSource", "spatial_blend": 1, "max_distance": 40},
            {"type": "creation_damage", "need_init": False, "health": 30 if kind == "hand_weapon" else 20,
             "destroy_effect": "goblin_death"},
            dict({"type": "goblin_ai", "type_": kind}, **ai),
            {"type": "goblin_rig"},
        ],
        "children": [body, *legs],
    }


def fix_type(o):
    # "type" names the component; the goblin's kind goes in its own field.
    for c in o.get("components", []):
        if "type_" in c:
            c["type"] = "goblin_ai"
            c["kind"] = c.pop("type_")
    return o


CLUB = [part("club", "cylinder", [0, -0.62, 0.2], WOOD, rot=[70, 0, 0], radius=0.07, height=0.8,
             children=[part("head", "sphere", [0, 0.42, 0], WOOD, radius=0.16)])]
BOW = [{"name": "bow", "position": [0, -0.6, 0.12], "rotation": [0, 90, 0], "children": [
    part("limb", "torus", [0, 0, 0], WOOD, rot=[90, 0, 0], radius=0.42, thickness=0.035, segments=24, rings=6),
    part("string", "cylinder", [0, 0, -0.05], [0.9, 0.9, 0.85, 1], radius=0.008, height=0.8),
    {"name": "fire_point", "position": [0, 0, 0.3], "components": [{"type": "fire_point"}]},
]}]
QUIVER = [part("quiver", "cylinder", [0.1, -0.15, -0.28], WOOD, rot=[15, 0, 0], radius=0.09, height=0.55)]

GOBLIN_CLUB = fix_type(goblin("goblin_club", "hand_weapon", CLOTH_CLUB, CLUB, [], {
    "damage": 4, "visible_dist": 30, "attack_dist": 1.6, "attack_time": 0.6,
    "attack_sound": ["goblin_shout"]}))
GOBLIN_ARCHER = fix_type(goblin("goblin_archer", "bow", CLOTH_BOW, QUIVER, BOW, {
    "visible_dist": 35, "attack_dist": 16, "attack_time": 1.4, "arrow_prefab": "goblin_arrow",
    "attack_sound": ["bow_shot"]}))

ARROW = {
    "name": "goblin_arrow",
    "components": [
        {"type": "SphereCollider", "radius": 0.12, "is_trigger": True},
        {"type": "RigidBody", "is_kinematic": True, "mass": 0.1},
        {"type": "arrow", "speed": 22, "damage": 3},
    ],
    "children": [
        part("shaft", "cylinder", [0, 0, -0.3], WOOD, rot=[90, 0, 0], radius=0.02, height=0.7),
        part("tip", "cone", [0, 0, 0.08], METAL, rot=[90, 0, 0], radius=0.04, height=0.12),
    ],
}

DEATH = {
    "name": "goblin_death",
    "components": [
        {"type": "ParticleSystem", "looping": False, "duration": 0.12, "emission_rate": 220, "start_lifetime": 0.8,
         "start_speed": 3, "start_size": 0.35, "end_size": 0.05, "start_color": [0.4, 0.65, 0.3, 1],
         "end_color": [0.3, 0.3, 0.3, 0], "gravity_modifier": 0.6, "shape": "Sphere", "shape_radius": 0.4, "seed": 5},
        {"type": "AudioSource", "clip": "goblin_death", "play_on_awake": True, "spatial_blend": 1, "max_distance": 50},
        {"type": "time_destroy", "seconds": 2},
    ],
}


def tent(name, pos, color):
    return part(name, "cone", pos, color, radius=2.2, height=3.2)


def camp(name):
    points = [{"name": f"spawn_{i}", "position": p} for i, p in
              enumerate([[4, 0.1, 0], [-4, 0.1, 1], [0, 0.1, 4], [1, 0.1, -4]])]
    return {
        "name": name,
        "components": [{"type": "stand_on_ground"}, {"type": "goblin_spawner", "goblins_prefabs": ["goblin_club", "goblin_club", "goblin_archer"],
                        "max_goblins_count": 10}],
        "children": points + [{"name": "camp", "children": [
            tent("tent_a", [6, 1.6, 5], [0.55, 0.4, 0.25, 1]),
            tent("tent_b", [-6, 1.6, -4], [0.5, 0.35, 0.22, 1]),
            part("fire", "cone", [0, 0.35, 0], [1.0, 0.5, 0.1, 1], radius=0.5, height=0.7),
            part("logs", "cylinder", [0, 0.1, 0], WOOD, rot=[0, 0, 90], radius=0.15, height=1.6),
            {"name": "totem", "position": [-3, 1.5, 5], "components": [
                {"type": "MeshRenderer", "mesh": {"primitive": "cylinder", "radius": 0.25, "height": 3},
                 "material": mat(WOOD)},
                {"type": "BoxCollider", "size": [0.5, 3, 0.5]}],
             "children": [part("skull", "sphere", [0, 1.7, 0], [0.9, 0.88, 0.8, 1], radius=0.35)]},
        ]}],
    }


def barrel(i, x):
    return {"name": f"barrel_{i}", "position": [x, 0, 0.6], "components": [
        {"type": "MeshRenderer", "mesh": {"primitive": "cylinder", "radius": 0.16, "height": 1.8},
         "material": mat(METAL, base="metal")},
        {"type": "cannon", "bullet": "combat_cannon_ball", "fire_range": 1.6, "fire_effect": "combat_muzzle_flash",
         "shoot_sound": "combat/cannon", "recol": 0},
        {"type": "AudioSource", "spatial_blend": 1, "max_distance": 80},
        {"type": "weapon"},
    ], "rotation": [90, 0, 0], "children": [
        {"name": "fire_point", "position": [0, 1.0, 0], "rotation": [-90, 0, 0], "components": [{"type": "fire_point"}]}]}


TURRET = {
    "name": "turret",
    "components": [{"type": "stand_on_ground"}, {"type": "turel", "scan_radius": 28, "stvol_range": 0.4, "rotation_speed": 3, "max_x_angle": 40},
                   {"type": "BoxCollider", "center": [0, 0.6, 0], "size": [2.4, 1.2, 2.4]},
                   {"type": "MeshRenderer", "mesh": {"primitive": "cylinder", "radius": 1.3, "height": 1.2},
                    "material": mat([0.35, 0.35, 0.38, 1], base="metal")}],
    "children": [
        {"name": "base", "position": [0, 1.6, 0], "components": [
            {"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [1.8, 0.9, 1.8]},
             "material": mat([0.42, 0.4, 0.36, 1], base="metal")}],
         "children": [{"name": "barrels", "position": [0, 0.35, 0.2], "children": [barrel(0, -0.4), barrel(1, 0.4)]}]},
    ],
}


def element(i, pos):
    return {"name": f"element_{i}", "position": pos, "components": [
        {"type": "MeshRenderer", "mesh": {"primitive": "cylinder", "radius": 0.5, "height": 2.6},
         "material": mat([0.55, 0.5, 0.45, 1])},
        {"type": "BoxCollider", "size": [1, 2.6, 1]},
        {"type": "creation_damage", "need_init": False, "health": 60, "destroy_effect": "combat_rubble"},
        {"type": "destryctable", "des_id": f"holder_element_{i}", "destroy_action": True,
         "action_name": "ElementDestroyed", "action_target": "../.."},
    ], "children": [{"name": "connector", "position": [0, 1.3, 0], "components": [
        {"type": "LineRenderer", "start_width": 0.12, "end_width": 0.12, "start_color": [0.4, 0.8, 1.0, 0.9],
         "end_color": [0.4, 0.8, 1.0, 0.9]}]}]}


HOLDER = {
    "name": "weapon_holder",
    "components": [{"type": "stand_on_ground"}, {"type": "wepon_holder", "hidden_weapon": "combat_pickup_plasma_beam"}],
    "children": [
        {"name": "connector", "position": [0, 2.2, 0]},
        {"name": "mulage", "position": [0, 1.4, 0], "components": [
            {"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [1.2, 0.8, 1.8]},
             "material": mat([0.3, 0.5, 0.9, 0.6], base="glass")}]},
        {"name": "plinth", "position": [0, 0.4, 0], "components": [
            {"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [2.2, 0.8, 2.2]},
             "material": mat([0.5, 0.48, 0.45, 1])},
            {"type": "BoxCollider", "size": [2.2, 0.8, 2.2]}]},
        {"name": "elements", "children": [element(0, [4, 1.3, 0]), element(1, [-2, 1.3, 3.5]),
                                          element(2, [-2, 1.3, -3.5])]},
    ],
}

if __name__ == "__main__":
    for name, obj in [("goblin_club", GOBLIN_CLUB), ("goblin_archer", GOBLIN_ARCHER), ("goblin_arrow", ARROW),
                      ("goblin_death", DEATH), ("goblin_camp", camp("goblin_camp")), ("turret", TURRET),
                      ("weapon_holder", HOLDER)]:
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(obj, f, indent=1)
            f.write("\n")
