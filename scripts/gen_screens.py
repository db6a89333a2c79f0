#!/usr/bin/env python3
"""Writes the game scene assets/scenes/game.json and its screens assets/screens/*.json.

The screens are laid out on the 1920x1080 reference canvas (it scales with the window, matching width
and height halfway, so a phone and a desktop window both show every control at a usable size). Labels
carry `get_my_text` with an index into the language tables' "worlds" list (scripts/lang_table.py), so
they follow the chosen language. Run: python3 scripts/gen_screens.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# Indices of interface texts (assets/lang/README.md).
W = {name: i for i, name in enumerate([
    "creations", "new_creation", "settings", "music", "autosave", "fps", "night", "close", "language",
    "cubes", "mechs", "wheels", "fly", "water", "weapons", "lights", "back", "paint", "delete", "focus",
    "save", "load", "play", "exit", "create", "cancel", "ok", "static", "rate_q", "rate", "later", "guide",
    "share", "write_us", "more", "delete_all", "delete_all_q", "remove_creation_q", "edit", "used_colors",
    "brightness", "save_name", "already_exists", "no_saves", "save_world", "load_world", "rotate",
    "link_copied", "yes", "no", "up", "down", "tap_ground", "tap_focus", "tap_delete", "tap_paint", "reset",
    "palette", "delete_marked", "categories", "saved_constructions", "saved_worlds", "choose_language",
    "tap_anchor", "policy_text", "accept", "privacy", "data_protection", "video_guide", "controls",
    "push_button", "switch", "slider", "vertical_slider", "next", "tap_control_place", "press_key", "tap_driven",
    "tap_direction", "tap_remove_control", "tap_edit_control", "place", "blocks_driven", "directions"])}

# The texts that subsystems keep in scripts/lang/ join the table by their keys.
def _subsystem_words():
    import importlib.util
    spec = importlib.util.spec_from_file_location("lang_table", os.path.join(os.path.dirname(__file__), "lang_table.py"))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    words, _ = mod.gather()
    return {row[0]: i for i, row in enumerate(words) if row}


W.update({k: v for k, v in _subsystem_words().items() if k not in W})

PANEL = [0.09, 0.11, 0.15, 0.86]
BAR = [0.09, 0.11, 0.15, 0.72]
ACCENT = [0.20, 0.55, 0.95, 1]
DANGER = [0.85, 0.25, 0.22, 1]
OK_GREEN = [0.22, 0.66, 0.36, 1]

CTL = "/constructor"


# ---- building blocks ----

def rect(anchor, pos=(0, 0), size=(100, 100), pivot=None, anchor_max=None):
    return {"type": "RectTransform", "anchor_min": list(anchor), "anchor_max": list(anchor_max or anchor),
            "pivot": list(pivot or anchor), "anchored_position": list(pos), "size_delta": list(size)}


def stretch(left=0, bottom=0, right=0, top=0):
    return {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "pivot": [0.5, 0.5],
            "anchored_position": [(left - right) / 2, (bottom - top) / 2], "size_delta": [-(left + right), -(bottom + top)]}


def obj(name, components, children=None, active=True, layer="UI"):
    o = {"name": name, "layer": layer, "components": components}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def text(name, word=None, literal="", size=36, align="MiddleCenter", r=None, color=None):
    comps = [r or stretch(), {"type": "Text", "text": literal, "font_size": size, "alignment": align}]
    if color:
        comps[1]["color"] = color
    if word is not None:
        comps.append({"type": "get_my_text", "my_id": W[word]})
    return obj(name, comps)


def call(op, arg=None, target=CTL, component="constructor"):
    c = {"target": target, "op": op}
    if component:
        c["component"] = component
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, r, op=None, word=None, literal="", color=None, size=34, extra=None, events=None, children=None,
           active=True):
    img = {"type": "Image", "corner_radius": -1}
    if color:
        img["color"] = color
    b = {"type": "Button"}
    if events is not None:
        b["on_click"] = events
    elif op:
        b["on_click"] = [op if isinstance(op, dict) else call(op)]
    kids = []
    if word is not None or literal:
        kids.append(text("label", word, literal, size))
    kids += children or []
    return obj(name, [r, img, b] + (extra or []), kids, active)


def panel(name, r, children, active=True, color=PANEL, radius=-1, extra=None):
    img = {"type": "Image", "color": color, "corner_radius": radius}
    if name in ("hint", "saved_notice"):
        img["raycast_target"] = False  # a hint or a notice never keeps a tap from the world or a button
    return obj(name, [r, img] + (extra or []), children, active)


def group(name, r, children, active=True, extra=None):
    return obj(name, [r] + (extra or []), children, active)


def toggle(name, r, op, word):
    return obj(name, [r, {"type": "Image", "corner_radius": -1, "color": [1, 1, 1, 0.08]},
                      {"type": "Toggle", "graphic_on": "box/check",
                       "on_value_changed": [call(op)]}], [
        obj("box", [rect((0, 0.5), (18, 0), (64, 64), pivot=(0, 0.5)), {"type": "Image", "corner_radius": 10,
                                                                          "color": [1, 1, 1, 0.9]}], [
            obj("check", [rect((0.5, 0.5), (0, 0), (40, 40)), {"type": "Image", "corner_radius": 6,
                                                                "color": ACCENT}])]),
        text("label", word, "", 36, "MiddleLeft", r=stretch(left=104)),
    ])


def slider(name, r, op, fill_color, direction="LeftToRight"):
    return obj(name, [r, {"type": "Image", "corner_radius": -1, "color": [1, 1, 1, 0.15]},
                      {"type": "Slider", "min_value": 0, "max_value": 1, "value": 0.5, "direction": direction,
                       "fill_rect": "fill", "handle_rect": "handle/knob", "on_value_changed": [call(op)]}], [
        obj("fill", [stretch(), {"type": "Image", "corner_radius": -1, "color": fill_color}]),
        obj("handle", [stretch()], [obj("knob", [rect((0, 0.5), (0, 0), (44, 10)),
                                                  {"type": "Image", "corner_radius": 24, "color": [1, 1, 1, 1]}])]),
    ])


def input_field(name, r, op):
    return obj(name, [r, {"type": "Image", "corner_radius": 12, "color": [1, 1, 1, 0.95]},
                      {"type": "InputField", "text_component": "text", "placeholder": "placeholder",
                       "character_limit": 40, "on_value_changed": [call(op)]}], [
        text("text", None, "", 40, "MiddleLeft", r=stretch(left=24, right=24), color=[0.1, 0.1, 0.12, 1]),
        text("placeholder", "save_name", "", 40, "MiddleLeft", r=stretch(left=24, right=24),
             color=[0.45, 0.45, 0.5, 1]),
    ])


def scroll_list(name, r, cell=(360, 120), columns=None, vertical_rows=False):
    layout = ({"type": "VerticalLayoutGroup", "spacing": 12,
               "padding": {"left": 12, "right": 12, "top": 12, "bottom": 12}} if vertical_rows else
              {"type": "GridLayoutGroup", "cell_size": list(cell), "spacing": [14, 14],
               "padding": {"left": 14, "right": 14, "top": 14, "bottom": 14}})
    if columns and not vertical_rows:
        layout["constraint"] = "FixedColumnCount"
        layout["constraint_count"] = columns
    return obj(name, [r, {"type": "Image", "color": [0, 0, 0, 0.18], "corner_radius": 12},
                      {"type": "ScrollRect", "content": "list", "vertical": True, "horizontal": False}], [
        obj("list", [{"type": "RectTransform", "anchor_min": [0, 1], "anchor_max": [1, 1], "pivot": [0.5, 1],
                      "anchored_position": [0, 0], "size_delta": [0, 0]}, layout,
                     {"type": "ContentSizeFitter", "vertical_fit": "PreferredSize"}]),
    ])


def dialog(name, size, children, active=False):
    """A centred window over a dimmed screen."""
    return obj(name, [stretch(), {"type": "Image", "color": [0, 0, 0, 0.45]}], [
        panel("window_frame", rect((0.5, 0.5), (0, 0), size), children)], active)


def question(name, word, ok_op, cancel_op, active=False):
    return obj(name, [stretch(), {"type": "Image", "color": [0, 0, 0, 0.45]}], [
        panel("frame", rect((0.5, 0.5), (0, 0), (900, 420)), [
            text("question", word, "", 44, r=rect((0.5, 1), (0, -40), (820, 200), pivot=(0.5, 1))),
            button("ok", rect((0.5, 0), (-170, 50), (300, 110), pivot=(0.5, 0)), ok_op, "ok", color=OK_GREEN),
            button("cancel", rect((0.5, 0), (170, 50), (300, 110), pivot=(0.5, 0)), cancel_op, "cancel"),
        ])], active)


def toolbar_button(name, i, op, word, color=None, right=True, top=True):
    """Square buttons along the top edge, counted from the right (or left) corner."""
    ax = 1 if right else 0
    ay = 1 if top else 0
    x = (-30 - i * 215) if right else (30 + i * 215)
    y = -30 if top else 30
    return button(name, rect((ax, ay), (x, y), (200, 120)), op, word, color=color, size=30)


# ---- screens ----

def creations_screen():
    return group("creations", stretch(), [
        panel("title_bar", rect((0, 1), (30, -30), (560, 110)), [text("title", "creations", "", 52)], color=BAR),
        toolbar_button("settings", 0, "OpenSettings", "settings"),
        toolbar_button("load_world", 1, "LoadWorldOpenList", "load_world"),
        toolbar_button("save_world", 2, "SaveWorldOpenInput", "save_world"),
        # The camera back over the creations, and the way out to the main menu.
        toolbar_button("home", 3, "ResetCreationsView", "my_creations"),
        toolbar_button("main_menu", 4, "ToMainMenu", "main_menu"),
        button("new", rect((1, 0), (-40, 40), (420, 140)), "CreateNewCreationOpen", "new_creation",
               color=ACCENT, size=40),
    ])


def new_creation_screen():
    return group("create_new_creation", stretch(), [
        panel("hint", rect((0.5, 1), (0, -30), (1100, 100), pivot=(0.5, 1)), [text("text", "tap_ground", "", 38)],
              color=BAR),
        panel("tools", rect((0.5, 0), (0, 30), (1500, 150), pivot=(0.5, 0)), [
            button("up", rect((0, 0.5), (20, 0), (200, 110), pivot=(0, 0.5)), "MoveCreaturePreviewUp", "up"),
            button("down", rect((0, 0.5), (240, 0), (200, 110), pivot=(0, 0.5)), "MoveCreaturePreviewDown", "down"),
            toggle("static", rect((0, 0.5), (470, 0), (360, 110), pivot=(0, 0.5)), "NewCreationStatic", "static"),
            button("create", rect((1, 0.5), (-250, 0), (240, 110), pivot=(1, 0.5)), "CreateNewCreationCreate",
                   "create", color=OK_GREEN),
            button("close", rect((1, 0.5), (-20, 0), (210, 110), pivot=(1, 0.5)), "CreateNewCteationClose", "cancel"),
        ]),
    ], active=False)


def edit_control_screen():
    return obj("creation_edit_control", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.45]}], [
        panel("frame", rect((0.5, 0.5), (0, 0), (900, 380)), [
            text("question", "edit_or_play", "", 42, r=rect((0.5, 1), (0, -30), (820, 170), pivot=(0.5, 1))),
            button("edit", rect((0.5, 0), (-285, 40), (260, 120), pivot=(0.5, 0)), "EditCreation", "edit", color=ACCENT),
            button("play", rect((0.5, 0), (0, 40), (260, 120), pivot=(0.5, 0)), "ControlCreation", "play", color=OK_GREEN),
            button("cancel", rect((0.5, 0), (285, 40), (260, 120), pivot=(0.5, 0)), "CanselSelectCreationForEdit", "cancel"),
        ])], active=False)


CATEGORIES = [("cubes", 1), ("mechs", 2), ("wheels", 3), ("fly", 4), ("water", 5), ("weapons", 6), ("lights", 7)]


def catalogue():
    lists = []
    chooser = []
    for i, (word, index) in enumerate(CATEGORIES):
        chooser.append(button(word, rect((0, 1), (20 + (i % 2) * 250, -20 - (i // 2) * 140), (230, 120),
                                         pivot=(0, 1)), None, word, size=30,
                              extra=[{"type": "category_button", "category_index": index}],
                              events=[call("OpenCategory", index)]))
        lists.append(obj(word, [stretch(left=10, bottom=10, right=10, top=110),
                                {"type": "Image", "color": [0, 0, 0, 0.18], "corner_radius": 12},
                                {"type": "ScrollRect", "content": "list", "vertical": True, "horizontal": False}], [
            obj("list", [{"type": "RectTransform", "anchor_min": [0, 1], "anchor_max": [1, 1], "pivot": [0.5, 1],
                          "anchored_position": [0, 0], "size_delta": [0, 0]},
                         {"type": "GridLayoutGroup", "cell_size": [230, 190], "spacing": [14, 14],
                          "constraint": "FixedColumnCount", "constraint_count": 2,
                          "padding": {"left": 8, "right": 8, "top": 8, "bottom": 8}},
                         {"type": "ContentSizeFitter", "vertical_fit": "PreferredSize"}])], active=False))
    # From the bottom edge up to below the title, at any window size.
    return panel("objs_list", rect((0, 0), (20, 20), (520, -190), pivot=(0, 0), anchor_max=(0, 1)), [
        obj("categories", [stretch(top=110)], chooser),
        *lists,
        text("title", "categories", "", 40, r=rect((0, 1), (24, -20), (330, 80), pivot=(0, 1)), align="MiddleLeft"),
        button("back", rect((1, 1), (-16, -16), (150, 86), pivot=(1, 1)), None, "back", size=28,
               extra=[{"type": "category_button", "category_index": 0}], events=[call("OpenCategory", 0)]) | {"active": False},
    ])


def entry_template():
    """A catalogue entry: the block's icon above its name."""
    return obj("obj_select_button_template", [
        rect((0, 1), (0, 0), (230, 190)), {"type": "Image", "corner_radius": 14, "color": [1, 1, 1, 0.1]},
        {"type": "obj_select_button"},
        {"type": "Button", "on_click": [{"target": ".", "component": "obj_select_button", "op": "Click"}]}], [
        obj("ico", [rect((0.5, 1), (0, -8), (130, 130), pivot=(0.5, 1)), {"type": "Image", "preserve_aspect": True,
                                                                            "raycast_target": False}]),
        text("name", None, "", 24, r=rect((0.5, 0), (0, 6), (220, 44), pivot=(0.5, 0))),
    ], active=False)


def building_screen():
    return group("building", stretch(), [
        catalogue(),
        # The name of the creation being built, in the corner the toolbar leaves free.
        panel("title_bar", rect((0, 1), (30, -30), (340, 110)), [text("title", None, "", 40, r=stretch(14, 0, 14, 0))],
              color=BAR),
        toolbar_button("exit", 0, "ExitFromBuilding", "exit"),
        toolbar_button("more", 1, "OpenAddetivePanel", "more"),
        toolbar_button("load", 2, "LoadConstructions", "load"),
        toolbar_button("save", 3, "SaveConstruction", "save"),
        toolbar_button("focus", 4, "OpenFocusGUI", "focus"),
        toolbar_button("delete", 5, "GoToDeleteMode", "delete"),
        toolbar_button("paint", 6, "OpenColorPaint", "paint"),
        # Below the toolbar's right end (the more panel opens over it).
        button("workshop", rect((1, 1), (-30, -170), (300, 120)), ws_call("GetBaseCreations"), "workshop",
               color=ACCENT, size=34),
        button("controls", rect((1, 0), (-360, 40), (300, 140)), "GoToCustomControlsSetup", "controls", size=40),
        button("play", rect((1, 0), (-40, 40), (300, 140)), "InitCreation", "play", color=OK_GREEN, size=44),
        # The editing tools above them: picking a group of blocks, undo and redo (shown when there is a step).
        button("group", rect((1, 0), (-40, 200), (300, 110)), call("OpenCorrecting", component="group_correction"),
               "group_edit", size=36),
        button("undo", rect((1, 0), (-520, 200), (150, 110)), call("Undo", component="edit_history"), "undo", size=26,
               active=False),
        button("redo", rect((1, 0), (-360, 200), (150, 110)), call("Redo", component="edit_history"), "redo", size=26,
               active=False),
        # Between the catalogue and the play buttons, at any window size.
        panel("hint", rect((0, 0), (560, 30), (660, 110), pivot=(0, 0)), [text("text", "place_hint", "", 30, r=stretch(16, 0, 16, 0))],
              color=BAR),
        panel("panel", rect((1, 1), (-30, -170), (420, 580), pivot=(1, 1)), [
            button("guide", rect((0.5, 1), (0, -20), (380, 100), pivot=(0.5, 1)), "OpenGuide", "guide"),
            button("share", rect((0.5, 1), (0, -135), (380, 100), pivot=(0.5, 1)), "Share", "share"),
            button("write", rect((0.5, 1), (0, -250), (380, 100), pivot=(0.5, 1)), "WriteMessage", "write_us"),
            button("main_menu", rect((0.5, 1), (0, -365), (380, 100), pivot=(0.5, 1)), "ToMainMenu", "main_menu"),
            button("close", rect((0.5, 0), (0, 20), (380, 80), pivot=(0.5, 0)), "CloseAddetivePanel", "close"),
        ], active=False),
    ])


def preview_modifier():
    turns = [("x_plus", [90, 0, 0], "X+"), ("x_minus", [-90, 0, 0], "X-"), ("y_plus", [0, 90, 0], "Y+"),
             ("y_minus", [0, -90, 0], "Y-"), ("z_plus", [0, 0, 90], "Z+"), ("z_minus", [0, 0, -90], "Z-")]
    rot = []
    for i, (name, angles, label) in enumerate(turns):
        rot.append(button(name, rect((0, 0.5), (20 + i * 150, 0), (135, 110), pivot=(0, 0.5)), None, None, label,
                          extra=[{"type": "rotate_preview_button", "angles": angles}],
                          events=[{"target": ".", "component": "rotate_preview_button", "op": "Click"}]))
    return group("preview_modifier", stretch(), [
        panel("tools", rect((0.5, 0), (0, 30), (1480, 150), pivot=(0.5, 0)), rot + [
            button("create", rect((1, 0.5), (-250, 0), (240, 110), pivot=(1, 0.5)), "CreateObjectHelper", "create",
                   color=OK_GREEN),
            button("cancel", rect((1, 0.5), (-20, 0), (210, 110), pivot=(1, 0.5)), "CanselCreateObject", "cancel"),
        ]),
    ], active=False)


def deleting_screens():
    return [
        group("deleting", stretch(), [
            panel("hint", rect((0.5, 1), (0, -30), (900, 100), pivot=(0.5, 1)), [text("text", "tap_delete", "", 38)],
                  color=BAR),
            panel("tools", rect((0.5, 0), (0, 30), (1200, 150), pivot=(0.5, 0)), [
                button("delete", rect((0, 0.5), (20, 0), (400, 110), pivot=(0, 0.5)), "DeleteSelected",
                       "delete_marked", color=DANGER),
                button("delete_all", rect((0, 0.5), (440, 0), (360, 110), pivot=(0, 0.5)), "DeleteAll", "delete_all"),
                button("close", rect((1, 0.5), (-20, 0), (330, 110), pivot=(1, 0.5)), "CloseDeleteMode", "close"),
            ]),
        ], active=False),
        question("delete_all", "delete_all_q", "DeleteAllOk", "DeleteAllCansel"),
    ]


def focus_screen():
    return group("focus", stretch(), [
        panel("hint", rect((0.5, 1), (0, -30), (1000, 100), pivot=(0.5, 1)), [text("text", "tap_focus", "", 38)],
              color=BAR),
        panel("tools", rect((0.5, 0), (0, 30), (760, 150), pivot=(0.5, 0)), [
            button("reset", rect((0, 0.5), (20, 0), (350, 110), pivot=(0, 0.5)), "ResetFocus", "reset"),
            button("close", rect((1, 0.5), (-20, 0), (350, 110), pivot=(1, 0.5)), "CloseFocusGUI", "close"),
        ]),
    ], active=False)


def paint_screen():
    return group("color_paint", stretch(), [
        panel("hint", rect((0.5, 1), (0, -30), (900, 100), pivot=(0.5, 1)), [text("text", "tap_paint", "", 38)],
              color=BAR),
        panel("pallete", rect((0, 0), (20, 20), (620, 760), pivot=(0, 0)), [
            obj("color", [rect((0, 1), (20, -20), (140, 140), pivot=(0, 1)),
                          {"type": "Image", "corner_radius": 16, "color": [0.5, 0.5, 0.5, 1]}]),
            text("title", "palette", "", 36, r=rect((0, 1), (180, -20), (400, 70), pivot=(0, 1)), align="MiddleLeft"),
            # The palette picture: its pivot at the lower-left corner, so a local point maps onto it. It is
            # shown and hidden by the palette button (the animation's "open").
            obj("p", [rect((0, 1), (20, -180), (580, 290), pivot=(0, 0)) | {"anchored_position": [20, -470]},
                      {"type": "Image", "corner_radius": 0},
                      {"type": "Button", "on_click": [call("PickColor")]}], active=False),
            slider("r", rect((0, 0), (20, 200), (580, 56), pivot=(0, 0)), "ColorPaintColorR", [0.9, 0.2, 0.2, 1]),
            slider("g", rect((0, 0), (20, 130), (580, 56), pivot=(0, 0)), "ColorPaintSliderG", [0.2, 0.8, 0.3, 1]),
            slider("b", rect((0, 0), (20, 60), (580, 56), pivot=(0, 0)), "ColorPaintSliderB", [0.25, 0.45, 0.95, 1]),
            button("brighter", rect((1, 1), (-20, -20), (110, 70), pivot=(1, 1)), None, None, "+",
                   events=[call("ColorPaintBrightness", 0.05)]),
            button("darker", rect((1, 1), (-140, -20), (110, 70), pivot=(1, 1)), None, None, "-",
                   events=[call("ColorPaintBrightness", -0.05)]),
        ], extra=[{"type": "Animator", "events": [
            {"parameter": "open", "when": True, "op": "Show"}, {"parameter": "open", "when": False, "op": "Hide"}]},
            {"type": "panel_switch", "targets": ["p"]}]),
        panel("used_colors", rect((1, 0), (-20, 200), (460, 560), pivot=(1, 0)), [
            text("title", "used_colors", "", 32, r=rect((0.5, 1), (0, -10), (440, 60), pivot=(0.5, 1))),
            obj("list", [rect((0, 1), (10, -80), (440, 460), pivot=(0, 1)),
                         {"type": "GridLayoutGroup", "cell_size": [90, 90], "spacing": [12, 12],
                          "constraint": "FixedColumnCount", "constraint_count": 4}]),
        ]),
        button("palette_toggle", rect((0, 0), (660, 20), (220, 110), pivot=(0, 0)), "OpenClosePallete", "palette"),
        button("close", rect((1, 0), (-20, 40), (300, 120), pivot=(1, 0)), "CloseColorPaint", "close"),
    ], active=False)


def used_color_template():
    return obj("used_color_button_template", [
        rect((0, 1), (0, 0), (90, 90)), {"type": "Image", "corner_radius": 12, "color": [1, 1, 1, 0.12]},
        {"type": "used_colors_button"},
        {"type": "Button", "on_click": [{"target": ".", "component": "used_colors_button", "op": "Click"}]}], [
        obj("ico", [stretch(8, 8, 8, 8), {"type": "Image", "corner_radius": 8, "raycast_target": False}])],
        active=False)


def step(name, hint, next_op, extra=None):
    """One step of making a control: a hint at the top, next and cancel at the bottom."""
    kids = [
        panel("hint", rect((0.5, 1), (0, -30), (1200, 100), pivot=(0.5, 1)), [text("text", hint, "", 38)], color=BAR),
        # Alone (a key is awaited, nothing to go on to) the cancel button stands in the middle.
        button("cancel", rect((0.5, 0), (-190 if next_op else 0, 30), (340, 110), pivot=(0.5, 0)),
               "CloseButtonCreation", "cancel"),
    ]
    if next_op:
        kids.append(button("next", rect((0.5, 0), (190, 30), (340, 110), pivot=(0.5, 0)), next_op, "next",
                           color=OK_GREEN))
    # No picture of its own: a tap that misses the buttons reaches the game (a place, a block).
    return obj(name, [stretch()], kids + (extra or []), active=False)


def step_done(name, hint, done_op):
    """One edit of an existing control: a hint at the top and done at the bottom."""
    return obj(name, [stretch()], [
        panel("hint", rect((0.5, 1), (0, -30), (1200, 100), pivot=(0.5, 1)), [text("text", hint, "", 38)], color=BAR),
        button("done", rect((0.5, 0), (0, 30), (340, 110), pivot=(0.5, 0)), done_op, "ok", color=OK_GREEN),
    ], active=False)


def icon_step(name, close_op, close_word):
    """The pictures a button or switch can show, filled in by the game: a press on one chooses it."""
    c = (0.5, 0.5)
    return obj(name, [stretch(), {"type": "Image", "color": [0, 0, 0, 0.4]}], [
        panel("frame", rect(c, (0, 0), (1000, 860)), []),
        text("title", "choose_icon", "", 44, r=rect(c, (0, 360), (940, 80))),
        scroll_list("icos_list", rect(c, (0, 10), (878, 580)), cell=(130, 130), columns=6),
        button("close", rect(c, (0, -355), (400, 100)), close_op, close_word, color=ACCENT),
    ], active=False)


def controls_editor():
    """The creation's own controls: a kind to make, then its place (or key), its blocks, directions."""
    c = (0.5, 0.5)
    kinds = [("button", "GoToButtonCreation", "push_button"), ("switch", "GoToSwitchCreation", "switch"),
             ("hslider", "GoToHorizontalSliderCreation", "slider"),
             ("vslider", "GoToVerticalSliderCreation", "vertical_slider")]
    kinds.append(("edit", "EditCustomButton", "edit"))
    kinds.append(("remove", "GoToRemoveButton", "delete"))
    rows = [button(name, rect(c, (0, 285 - i * 105), (600, 90)), op, word, size=34,
                   color=DANGER if name == "remove" else None)
            for i, (name, op, word) in enumerate(kinds)]
    return group("controls", stretch(), [
        obj("main", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.4]}], [
            panel("frame", rect(c, (0, 0), (760, 900)), []),
            text("title", "controls", "", 52, r=rect(c, (0, 370), (700, 80))),
            *rows,
            button("close", rect(c, (0, -385), (400, 90)), "CloseCustomControlsSetup", "close", color=ACCENT),
        ]),
        group("edit_button", stretch(), [
            # The controls laid out where they stand (keys in a list on the desktop): a press picks one.
            obj("chose_button", [stretch()], [
                panel("hint", rect((0.5, 1), (0, -30), (1000, 100), pivot=(0.5, 1)),
                      [text("text", "tap_edit_control", "", 38)], color=BAR),
                group("keys_list", rect((0.5, 0.5), (0, 0), (700, 600)), [
                    obj("list", [stretch(), {"type": "GridLayoutGroup", "cell_size": [130, 130], "spacing": [16, 16]}])]),
                button("back", rect((0.5, 0), (0, 30), (340, 110), pivot=(0.5, 0)), "CanselSelectButtonForEdit", "back"),
            ], active=False),
            obj("chose_editor", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.4]}], [
                panel("frame", rect(c, (0, 0), (700, 640)), []),
                button("change_pos", rect(c, (0, 210), (560, 100)), "EditorEditButtonPos", "place", size=36),
                button("objects", rect(c, (0, 95), (560, 100)), "EditButtonObjects", "blocks_driven", size=36),
                button("directions", rect(c, (0, -20), (560, 100)), "EditButtonDirections", "directions", size=36),
                button("change_icos", rect(c, (0, -135), (560, 100)), "EditButtonIco", "icon", size=36),
                button("back", rect(c, (0, -250), (400, 100)), "ExitFromButtonEditor", "back", color=ACCENT),
            ], active=False),
            step_done("edit_position", "tap_control_place", "CloseEditorButtonPos"),
            step_done("edit_objects", "tap_driven", "CloseEditButtonsObjects"),
            step_done("edit_objects_directions", "tap_direction", "CloseButtonDirections"),
            icon_step("edit_ico", "EditButtonIconClose", "back"),
        ], active=False),
        # Every control laid out where it stands (keys in a list on the desktop); a press removes it.
        obj("remove_button", [stretch()], [
            panel("hint", rect((0.5, 1), (0, -30), (1000, 100), pivot=(0.5, 1)), [text("text", "tap_remove_control", "", 38)],
                  color=BAR),
            group("keys_list", rect((0.5, 0.5), (0, 0), (700, 600)), [
                obj("list", [stretch(), {"type": "GridLayoutGroup", "cell_size": [130, 130], "spacing": [16, 16]}])]),
            button("close", rect((0.5, 0), (0, 30), (340, 110), pivot=(0.5, 0)), "CloseRemoveButtons", "close"),
        ], active=False),
        group("create_button", stretch(), [
            step("chose_position", "tap_control_place", "CustomControlCreateButtonPosEnd"),
            step("pc_button_input", "press_key", None),
            step("chose_objects", "tap_driven", "CustomControlCreateButtonObjsEnd"),
            step("chose_objects_directions", "tap_direction", "CustomControlCreateButtonObjsDirsEnd"),
            icon_step("chose_ico", "CloseButtonCreation", "cancel"),
        ], active=False),
        # Asked before a control is removed; last, so it lies over the controls laid out for removal.
        question("remove_q", "remove_control_q", "RemoveButtonOk", "RemoveButtonCansel"),
    ], active=False)


def correcting_screen():
    """Group correction: picking blocks, choosing a side to mirror towards, moving the previews."""
    gc = lambda op, arg=None: call(op, arg, component="group_correction")
    bottom = lambda i, n, w=300: rect((0.5, 0), ((i - (n - 1) / 2) * (w + 20), 30), (w, 110), pivot=(0.5, 0))
    select = obj("select_objects", [stretch()], [
        panel("hint", rect((0.5, 1), (0, -30), (1000, 100), pivot=(0.5, 1)), [text("text", "tap_pick_blocks", "", 38)],
              color=BAR),
        button("all", bottom(0, 5), gc("CorrectSelectAll"), "select_all"),
        button("move", bottom(1, 5), gc("CorrectObjects"), "move", color=ACCENT),
        button("duplicate", bottom(2, 5), gc("CorrectDuplicateObjects"), "duplicate"),
        button("mirror", bottom(3, 5), gc("CorrectingReflect"), "mirror"),
        button("close", bottom(4, 5), gc("CloseCorrecting", False), "cancel"),
    ], active=False)
    sides = [("x_plus", "CorrectReflectXPluse", "X+"), ("x_minus", "CorrectReflectXMinuse", "X-"),
             ("y_plus", "CorrectReflectYPluse", "Y+"), ("y_minus", "CorrectReflectYMinuse", "Y-"),
             ("z_plus", "CorrectReflectZPluse", "Z+"), ("z_minus", "CorrectReflectZMinuse", "Z-")]
    reflect = obj("reflect", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.35]}], [
        panel("frame", rect((0.5, 0.5), (0, 0), (1000, 600)), [
            text("question", "mirror_side", "", 44, r=rect((0.5, 1), (0, -30), (920, 100), pivot=(0.5, 1))),
            *[button(name, rect((0.5, 0.5), (-300 + (i % 3) * 300, 90 - (i // 3) * 130), (260, 110)), gc(op), None,
                     label) for i, (name, op, label) in enumerate(sides)],
            button("cancel", rect((0.5, 0), (0, 30), (300, 100), pivot=(0.5, 0)), gc("CorrectingCancelReflect"),
                   "cancel"),
        ]),
    ], active=False)
    arrows = [("x_plus", [1, 0, 0], "X+"), ("x_minus", [-1, 0, 0], "X-"), ("y_plus", [0, 1, 0], "Y+"),
              ("y_minus", [0, -1, 0], "Y-"), ("z_plus", [0, 0, 1], "Z+"), ("z_minus", [0, 0, -1], "Z-")]
    arrow_buttons = []
    for i, (name, v, label) in enumerate(arrows):
        b = button(name, rect((0, 0), (30 + (i % 2) * 150, 200 + (i // 2) * 130), (135, 115), pivot=(0, 0)), None,
                   None, label, extra=[{"type": "correction_manipulator", "move_vector": v}], events=[])
        b["components"][2]["on_press"] = [{"target": ".", "component": "correction_manipulator", "op": "Press"}]
        b["components"][2]["on_release"] = [{"target": ".", "component": "correction_manipulator", "op": "Release"}]
        arrow_buttons.append(b)
    turns = [("turn_x", [1, 0, 0], "X 90°"), ("turn_y", [0, 1, 0], "Y 90°"), ("turn_z", [0, 0, 1], "Z 90°")]
    turn_buttons = [button(name, rect((1, 0), (-30, 200 + i * 130), (200, 115), pivot=(1, 0)), None, None, label,
                           extra=[{"type": "correcting_rotator", "direction": v, "angle": 90}],
                           events=[{"target": ".", "component": "correcting_rotator", "op": "Click"}])
                    for i, (name, v, label) in enumerate(turns)]
    manipulate = obj("manipulate", [stretch()], [
        *arrow_buttons, *turn_buttons,
        button("move_mode", bottom(0, 4), gc("SwichManipulatorToMove"), "move"),
        button("turn_mode", bottom(1, 4), gc("SwichManipulatorToRotation"), "turn"),
        button("apply", bottom(2, 4), gc("CorrectingEnd"), "apply", color=OK_GREEN),
        button("cancel", bottom(3, 4), gc("CloseCorrecting", True), "cancel"),
    ], active=False)
    return group("correcting", stretch(), [select, reflect, manipulate], active=False)


def constructor_screens():
    return group("constructor", stretch(), [
        building_screen(),
        preview_modifier(),
        *deleting_screens(),
        focus_screen(),
        paint_screen(),
        correcting_screen(),
        controls_editor(),
    ], active=False)


def settings_window():
    # The toggles sit directly below the window (the controller finds them there), drawn over its frame.
    c = (0.5, 0.5)
    return obj("settings_window", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.45]}], [
        panel("frame", rect(c, (0, 0), (820, 820)), []),
        text("title", "settings", "", 52, r=rect(c, (0, 330), (760, 90))),
        toggle("music", rect(c, (0, 200), (700, 100)), "OnOffMusic", "music"),
        toggle("autosave", rect(c, (0, 85), (700, 100)), "SetAutosave", "autosave"),
        toggle("fps", rect(c, (0, -30), (700, 100)), "SetFPSCounter", "fps"),
        toggle("night", rect(c, (0, -145), (700, 100)), "SetNight", "night"),
        button("language", rect(c, (-180, -305), (330, 110)), "OpenLanguageWindow", "language"),
        button("close", rect(c, (180, -305), (330, 110)), "CloseSettings", "close", color=ACCENT),
    ], active=False)


def language_window(root="/constructor"):
    langs = [("English", "English"), ("Russian", "Русский"), ("German", "Deutsch")]
    rows = []
    for i, (lang, shown) in enumerate(langs):
        rows.append(button(lang.lower(), rect((0.5, 1), (0, -140 - i * 125), (600, 110), pivot=(0.5, 1)), None, None,
                           shown, extra=[{"type": "LanguageButton", "selectedLanguage": lang, "Lang": root + "/language_window"}],
                           events=[{"target": ".", "component": "LanguageButton", "op": "SetLanguage"}]))
    return obj("language_window", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.45]}], [
        panel("frame", rect((0.5, 0.5), (0, 0), (760, 700)), [
            text("title", "choose_language", "", 48, r=rect((0.5, 1), (0, -30), (700, 90), pivot=(0.5, 1))),
            *rows,
            button("back", rect((0.5, 0), (0, 30), (400, 100), pivot=(0.5, 0)), None, "back",
                   extra=[{"type": "LanguageButton", "Lang": root + "/language_window"}],
                   events=[{"target": ".", "component": "LanguageButton", "op": "Back"}]),
        ])], active=False)


def fps_display():
    # Top centre, below the toolbars and clear of the catalogue and the title.
    return obj("fps", [rect((0.5, 1), (0, -160), (300, 60), pivot=(0.5, 1)), {"type": "fps_counter"}], [
        text("text", None, "FPS", 34, "MiddleCenter")], active=False)


def save_dialog(name, title, input_op, ok_op, cancel_op, confirm_op):
    return group(name, stretch(), [
        dialog("window", (980, 520), [
            text("title", title, "", 48, r=rect((0.5, 1), (0, -30), (900, 90), pivot=(0.5, 1))),
            input_field("name", rect((0.5, 1), (0, -150), (860, 110), pivot=(0.5, 1)), input_op),
            button("ok", rect((0.5, 0), (-190, 40), (330, 110), pivot=(0.5, 0)), ok_op, "ok", color=OK_GREEN),
            button("cancel", rect((0.5, 0), (190, 40), (330, 110), pivot=(0.5, 0)), cancel_op, "cancel"),
        ], active=True),
        question("allready", "already_exists", confirm_op, cancel_op),
    ], active=False)


def load_list(name, title, close_op, no_saves_op):
    return group(name, stretch(), [
        dialog("window", (1300, 900), [
            text("title", title, "", 48, r=rect((0.5, 1), (0, -24), (1200, 90), pivot=(0.5, 1))),
            obj("scroll", [stretch(30, 150, 30, 130), {"type": "Image", "color": [0, 0, 0, 0.18], "corner_radius": 12},
                           {"type": "ScrollRect", "content": "list", "vertical": True, "horizontal": False}], [
                obj("list", [{"type": "RectTransform", "anchor_min": [0, 1], "anchor_max": [1, 1], "pivot": [0.5, 1],
                              "anchored_position": [0, 0], "size_delta": [0, 0]},
                             {"type": "VerticalLayoutGroup", "spacing": 12,
                              "padding": {"left": 12, "right": 12, "top": 12, "bottom": 12}},
                             {"type": "ContentSizeFitter", "vertical_fit": "PreferredSize"}])]),
            button("close", rect((0.5, 0), (0, 30), (360, 100), pivot=(0.5, 0)), close_op, "close"),
        ], active=True),
        dialog("no_saves", (800, 380), [
            text("text", "no_saves", "", 46, r=rect((0.5, 1), (0, -50), (720, 120), pivot=(0.5, 1))),
            button("ok", rect((0.5, 0), (0, 40), (300, 110), pivot=(0.5, 0)), no_saves_op, "ok", color=ACCENT),
        ]),
    ], active=False)


def row_template(name, component, load_op="Click"):
    """A row of a list of saves: the screenshot, the name, a delete button (which asks first)."""
    return obj(name, [
        rect((0, 1), (0, 0), (1200, 170)), {"type": "LayoutElement", "preferred_height": 170},
        {"type": "Image", "corner_radius": 14, "color": [1, 1, 1, 0.08]}, {"type": component},
        {"type": "Button", "on_click": [{"target": ".", "component": component, "op": load_op}]}], [
        obj("ico", [rect((0, 0.5), (14, 0), (256, 144), pivot=(0, 0.5)),
                    {"type": "Image", "preserve_aspect": True, "raycast_target": False}]),
        text("name", None, "", 40, "MiddleLeft", r=stretch(left=300, right=220)),
        button("delete", rect((1, 0.5), (-14, 0), (190, 110), pivot=(1, 0.5)), None, "delete", color=DANGER,
               events=[{"target": "..", "component": component, "op": "AskDelete"}]),
    ], active=False)


def save_load_gui():
    return group("save_load_gui", stretch(), [
        save_dialog("save", "save", "SaveNameInput", "SaveConstructionOk", "SaveConstructionCansel",
                    "SaveResaveExistName"),
        save_dialog("save_world", "save_world", "SaveWorldInput", "SaveWorldHelper", "SaveWorldClose",
                    "SaveWorldAllreadySave"),
        load_list("load", "saved_constructions", "CloseLoadConstruction", "LoadNoSavesOk"),
        load_list("load_world", "saved_worlds", "CloseLoadWorld", "CloseLoadWorld"),
        question("load_q", "load_over_q", "LoadCreationOk", "LoadCreationCansel"),
        question("delete_q", "delete_save_q", "DeleteSaveOk", "DeleteSaveCansel"),
    ], active=False)


def rate_game():
    return obj("rate_game", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.45]}], [
        panel("frame", rect((0.5, 0.5), (0, 0), (900, 420)), [
            text("question", "rate_q", "", 46, r=rect((0.5, 1), (0, -40), (820, 200), pivot=(0.5, 1))),
            button("rate", rect((0.5, 0), (-170, 50), (300, 110), pivot=(0.5, 0)), "RateGame", "rate", color=ACCENT),
            button("later", rect((0.5, 0), (170, 50), (300, 110), pivot=(0.5, 0)), "RateLater", "later"),
            button("close", rect((1, 1), (-16, -16), (80, 80), pivot=(1, 1)), "RateCancel", None, "X", color=DANGER),
        ])], active=False)


def floating_button_template():
    """The button that hovers over each creation on the creations screen."""
    return obj("creation_button_template", [
        # Anchored at the screen's centre, as the follow point is measured from there; it floats above it.
        rect((0.5, 0.5), (0, 0), (300, 96), pivot=(0.5, -0.8)), {"type": "creation_select_button"}], [
        button("edit", rect((0, 0.5), (0, 0), (220, 96), pivot=(0, 0.5)), None, "edit", color=ACCENT, size=30,
               events=[{"target": "..", "component": "creation_select_button", "op": "Click"}]),
        button("remove", rect((1, 0.5), (0, 0), (70, 70), pivot=(1, 0.5)), None, None, "X", color=DANGER, size=30,
               events=[{"target": "..", "component": "creation_select_button", "op": "RemoveCreation"}]),
    ], active=False)


def play_panel():
    """While a creation is played: its controls, the camera lock and leaving."""
    return group("controls", stretch(), [
        group("controls_root", stretch(), []),
        button("cam_folow", rect((1, 1), (-30, -30), (140, 120)), "CamLockButton", None, "", size=44,
               children=[text("icon", None, "◉", 56)]),
        button("leave", rect((1, 1), (-190, -30), (220, 120)), "LeaveCreation", "exit", color=DANGER),
        # On the desktop: which key works which control, shown and hidden by its button.
        obj("key_legend", [rect((0, 1), (30, -30), (400, 80), pivot=(0, 1)),
                           {"type": "Image", "color": BAR, "corner_radius": -1, "raycast_target": False},
                           {"type": "VerticalLayoutGroup", "spacing": 6,
                            "padding": {"left": 14, "right": 14, "top": 12, "bottom": 12}},
                           {"type": "ContentSizeFitter", "vertical_fit": "PreferredSize"}], [], active=False),
        button("key_legend_toggle", rect((1, 1), (-430, -30), (200, 120)), "ToggleKeyLegend", "keys", active=False),
    ], active=False)


def key_legend_row():
    """One line of the key legend: the key in its cap, then what kind of control it works."""
    return obj("key_legend_row", [rect((0, 1), (0, 0), (372, 56)), {"type": "LayoutElement", "preferred_height": 56}], [
        panel("key", rect((0, 0.5), (0, 0), (150, 50), pivot=(0, 0.5)), [text("text", None, "", 30, r=stretch(8, 0, 8, 0))],
              color=ACCENT),
        text("what", None, "", 30, "MiddleLeft", r=stretch(left=164)),
    ], active=False)


# ---- the workshop ----

def ws_call(op, arg=None):
    return call(op, arg, component="workshop_screens")


def ws_button(name, r, op, word=None, literal="", color=None, size=34, active=True, arg=None):
    return button(name, r, None, word, literal, color=color, size=size, events=[ws_call(op, arg)], active=active)


def ws_input(name, r, op, placeholder):
    field = input_field(name, r, op)
    field["components"][2]["on_value_changed"] = [ws_call(op)] if op else []
    field["children"][1] = text("placeholder", placeholder, "", 40, "MiddleLeft", r=stretch(left=24, right=24),
                                color=[0.45, 0.45, 0.5, 1])
    return field


def ws_notice(name, word, close_op, color=ACCENT):
    """A window with one line and one button."""
    return dialog(name, (1000, 420), [
        text("text", word, "", 42, r=rect((0.5, 1), (0, -40), (920, 200), pivot=(0.5, 1))),
        ws_button("ok", rect((0.5, 0), (0, 40), (320, 110), pivot=(0.5, 0)), close_op, "ok", color=color),
    ])


def workshop_gui():
    """The workshop screen: the list, publishing, searching and the error windows, with the wait shade."""
    c = (0.5, 0.5)
    header = [
        text("title", "workshop", "", 48, "MiddleLeft", r=rect((0, 1), (30, -20), (360, 100), pivot=(0, 1))),
        ws_button("sort_date", rect((0, 1), (400, -25), (230, 90), pivot=(0, 1)), "SortDatabase", "sort_date", size=30,
                  arg="data"),
        ws_button("sort_rating", rect((0, 1), (645, -25), (230, 90), pivot=(0, 1)), "SortDatabase", "sort_rating",
                  size=30, arg="rating"),
        ws_button("search", rect((0, 1), (890, -25), (230, 90), pivot=(0, 1)), "OpenSerch", "search", size=30),
        ws_button("clear_search", rect((0, 1), (890, -25), (230, 90), pivot=(0, 1)), "SerchClear", "clear_search",
                  size=26, active=False),
        ws_button("publish", rect((1, 1), (-150, -25), (300, 90), pivot=(1, 1)), "StartSendCreation", "publish",
                  color=OK_GREEN, size=30),
        ws_button("close", rect((1, 1), (-25, -25), (110, 90), pivot=(1, 1)), "CloseBaseCreations", None, "X",
                  color=DANGER, size=36),
    ]
    rows = obj("scroll", [stretch(25, 140, 25, 135), {"type": "Image", "color": [0, 0, 0, 0.18], "corner_radius": 12},
                          {"type": "ScrollRect", "content": "list", "vertical": True, "horizontal": False}], [
        obj("list", [{"type": "RectTransform", "anchor_min": [0, 1], "anchor_max": [1, 1], "pivot": [0.5, 1],
                      "anchored_position": [0, 0], "size_delta": [0, 0]},
                     {"type": "VerticalLayoutGroup", "spacing": 10,
                      "padding": {"left": 10, "right": 10, "top": 10, "bottom": 10}},
                     {"type": "ContentSizeFitter", "vertical_fit": "PreferredSize"}])])
    nav = [
        ws_button("prev", rect((0.5, 0), (-200, 25), (360, 100), pivot=(0.5, 0)), "CreatinsListPrevPage", "prev_page",
                  active=False),
        ws_button("next", rect((0.5, 0), (200, 25), (360, 100), pivot=(0.5, 0)), "CreationsListNextPage", "next_page",
                  active=False),
    ]
    send = dialog("send", (1100, 640), [
        text("title", "publish_title", "", 46, r=rect((0.5, 1), (0, -30), (1000, 90), pivot=(0.5, 1))),
        ws_input("user_name", rect((0.5, 1), (0, -150), (960, 110), pivot=(0.5, 1)), "SetUserName", "user_name"),
        ws_input("creation_name", rect((0.5, 1), (0, -285), (960, 110), pivot=(0.5, 1)), "SetCreationName",
                 "creation_name"),
        ws_button("send", rect((0.5, 0), (-190, 40), (330, 110), pivot=(0.5, 0)), "SendCreation", "send", color=OK_GREEN),
        ws_button("cancel", rect((0.5, 0), (190, 40), (330, 110), pivot=(0.5, 0)), "SendCreationCansel", "cancel"),
    ])
    sended = dialog("sended", (1000, 420), [
        text("text", "sent", "", 46, r=rect((0.5, 1), (0, -50), (920, 150), pivot=(0.5, 1))),
        ws_button("share", rect((0.5, 0), (-180, 40), (320, 110), pivot=(0.5, 0)), "ShareCreation", "share", color=ACCENT),
        ws_button("close", rect((0.5, 0), (180, 40), (320, 110), pivot=(0.5, 0)), "SendCreationCansel", "close"),
    ])
    serch = obj("serch", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.45]}], [
        panel("window_frame", rect(c, (0, 0), (1100, 560)), [
            text("title", "search", "", 46, r=rect((0.5, 1), (0, -30), (1000, 90), pivot=(0.5, 1))),
            ws_input("query", rect((0.5, 1), (-130, -150), (700, 110), pivot=(0.5, 1)), None, "search_query"),
            ws_button("find", rect((0.5, 1), (370, -150), (260, 110), pivot=(0.5, 1)), "SerchFind", "find", color=ACCENT),
            text("count_label", "search_results", "", 40, "MiddleRight",
                 r=rect((0.5, 1), (-120, -300), (400, 90), pivot=(1, 1))),
            text("count", None, "", 44, "MiddleLeft", r=rect((0.5, 1), (-100, -300), (200, 90), pivot=(0, 1))),
            ws_button("show", rect((0.5, 1), (300, -300), (300, 90), pivot=(0.5, 1)), "SerchShowResults",
                      "show_results", color=OK_GREEN, active=False),
            ws_button("cancel", rect((0.5, 0), (0, 35), (330, 100), pivot=(0.5, 0)), "SerchCancel", "cancel"),
        ]),
        ws_notice("query_empty", "query_empty", "SerchQueryEmptyClose"),
    ], active=False)
    return group("database", stretch(), [
        obj("list", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.45]}], [
            panel("window_frame", rect(c, (0, 0), (1780, 940)), header + [rows] + nav)], active=False),
        send,
        ws_notice("id_allert", "id_alert", "SendCreationCansel", color=DANGER),
        ws_notice("count_allert", "count_alert", "SendCreationCansel", color=DANGER),
        sended,
        serch,
        ws_notice("connection_error", "connection_error", "CloseBaseCreations", color=DANGER),
        ws_notice("error_work", "database_work", "CloseBaseCreations", color=DANGER),
        obj("wait_shade", [stretch(), {"type": "Shade"}], [
            ws_button("close", rect((1, 1), (-25, -25), (110, 90), pivot=(1, 1)), "LeaveWorkshop", None, "X",
                      color=DANGER, size=36),
        ], active=False),
    ], active=False)


def workshop_row_template():
    """A row of the workshop list: icon, title, creator, date, rating with its vote buttons, and actions."""
    row_op = lambda op: [{"target": "..", "component": "database_construction_button", "op": op}]
    return obj("workshop_creation_load_button", [
        rect((0, 1), (0, 0), (1700, 170)), {"type": "LayoutElement", "preferred_height": 170},
        {"type": "Image", "corner_radius": 14, "color": [1, 1, 1, 0.08]}, {"type": "database_construction_button"}], [
        obj("ico", [rect((0, 0.5), (12, 0), (250, 150), pivot=(0, 0.5)),
                    {"type": "Image", "preserve_aspect": True, "raycast_target": False}]),
        text("name", None, "", 42, "MiddleLeft", r=rect((0, 1), (285, -12), (620, 70), pivot=(0, 1))),
        text("creator", None, "", 32, "MiddleLeft", r=rect((0, 0), (285, 52), (640, 50), pivot=(0, 0)),
             color=[0.75, 0.8, 0.9, 1]),
        text("date", None, "", 28, "MiddleLeft", r=rect((0, 0), (285, 8), (640, 44), pivot=(0, 0)),
             color=[0.6, 0.65, 0.72, 1]),
        group("rating", rect((0, 0.5), (900, 0), (330, 120), pivot=(0, 0.5)), [
            button("-", rect((0, 0.5), (0, 0), (100, 100), pivot=(0, 0.5)), None, color=[1, 1, 1, 1],
                   events=[{"target": "../..", "component": "database_construction_button", "op": "VoteMinus"}],
                   children=[text("label", None, "−", 60, color=[0.1, 0.1, 0.12, 1])]),
            panel("back", rect((0.5, 0.5), (0, 0), (110, 90)), [text("r", None, "0", 44)], color=[0, 0, 0, 0.35]),
            button("+", rect((1, 0.5), (0, 0), (100, 100), pivot=(1, 0.5)), None, color=[1, 1, 1, 1],
                   events=[{"target": "../..", "component": "database_construction_button", "op": "VotePlus"}],
                   children=[text("label", None, "+", 60, color=[0.1, 0.1, 0.12, 1])]),
        ]),
        button("download", rect((1, 0.5), (-226, 0), (220, 110), pivot=(1, 0.5)), None, "download", color=OK_GREEN,
               size=28, events=row_op("DownloadCreation")),
        button("share", rect((1, 0.5), (-14, 0), (200, 110), pivot=(1, 0.5)), None, "share", color=ACCENT, size=28,
               events=row_op("ShareCreation")),
        button("remove", rect((1, 1), (-8, -8), (60, 60), pivot=(1, 1)), None, None, "X", color=DANGER, size=28,
               events=row_op("RemoveCration"), active=False),
    ], active=False)


def link_window():
    """The window a received share link opens: the construction's icon, title and creator, load or cancel."""
    return group("dynamic_link_root", stretch(), [
        dialog("window", (1100, 760), [
            text("title", "shared_construction", "", 44, r=rect((0.5, 1), (0, -25), (1000, 80), pivot=(0.5, 1))),
            obj("ico", [rect((0.5, 1), (0, -115), (500, 300), pivot=(0.5, 1)),
                        {"type": "Image", "preserve_aspect": True, "raycast_target": False}]),
            text("name", None, "", 46, r=rect((0.5, 1), (0, -425), (1000, 70), pivot=(0.5, 1))),
            text("creator", None, "", 34, r=rect((0.5, 1), (0, -495), (1000, 56), pivot=(0.5, 1)),
                 color=[0.75, 0.8, 0.9, 1]),
            ws_button("load", rect((0.5, 0), (-190, 35), (330, 110), pivot=(0.5, 0)), "LoadCreationFromID", "load",
                      color=OK_GREEN),
            ws_button("cancel", rect((0.5, 0), (190, 35), (330, 110), pivot=(0.5, 0)), "CanselLoadFromID", "cancel"),
        ]),
        # While the construction is looked up; its icon may never come, so the player can leave.
        obj("shade", [stretch(), {"type": "Shade"}], [
            ws_button("cancel", rect((0.5, 0), (0, 60), (330, 110), pivot=(0.5, 0)), "CanselLoadFromID", "cancel"),
        ], active=False),
    ], active=False)


def share_sheet():
    """The desktop's share sheet: the short link (already on the clipboard) and the picture beside it."""
    return dialog("share_sheet", (1300, 560), [
        text("title", "share_link", "", 44, r=rect((0.5, 1), (0, -25), (1200, 80), pivot=(0.5, 1))),
        panel("link_back", rect((0.5, 1), (0, -120), (1200, 100), pivot=(0.5, 1)), [], color=[1, 1, 1, 0.95], radius=12),
        text("link", None, "", 40, r=rect((0.5, 1), (0, -120), (1180, 100), pivot=(0.5, 1)), color=[0.1, 0.1, 0.12, 1]),
        text("copied", "link_copied", "", 34, r=rect((0.5, 1), (0, -235), (1200, 60), pivot=(0.5, 1)),
             color=[0.4, 0.9, 0.5, 1]),
        text("picture_label", "picture", "", 28, "MiddleLeft", r=rect((0, 1), (50, -305), (200, 56), pivot=(0, 1))),
        text("picture", None, "", 26, "MiddleLeft", r=rect((0, 1), (250, -305), (1000, 56), pivot=(0, 1))),
        ws_button("close", rect((0.5, 0), (0, 35), (330, 110), pivot=(0.5, 0)), "CloseShareWindow", "close"),
    ])


def constructor_object():
    ctl = {
        "type": "constructor",
        "obj_select_button_template": "templates/obj_select_button_template",
        "creation_button_template": "templates/creation_button_template",
        "used_color_button_template": "templates/used_color_button_template",
        "load_creation_button": "templates/load_creation_button",
        "load_world_button": "templates/load_world_button",
        "standard_color": [0.85, 0.85, 0.85, 1],
    }
    return {
        "name": "constructor",
        "layer": "UI",
        "components": [ctl, {"type": "Canvas", "reference_resolution": [1920, 1080], "match_width_or_height": 0.5},
                       {"type": "cloud_save"}, {"type": "group_correction"}, {"type": "edit_history"},
                       {"type": "database"}, {"type": "workshop_screens"}, {"type": "dlink_manager"}],
        "children": [
            creations_screen(),
            new_creation_screen(),
            edit_control_screen(),
            question("remove_creation_q", "remove_creation_q", "RemoveCreationOk", "RemoveCreationCansel"),
            constructor_screens(),
            settings_window(),
            fps_display(),
            play_panel(),
            obj("creation_init_shade", [stretch(), {"type": "Shade"}], [], active=False),
            save_load_gui(),
            workshop_gui(),
            link_window(),
            share_sheet(),
            rate_game(),
            text("share_note", "link_copied", "", 36, r=rect((0.5, 0), (0, 60), (700, 80), pivot=(0.5, 0))) | {"active": False},
            language_window(),
            question("leave_q", "leave_q", "ToMainMenuOk", "ToMainMenuCansel"),
            panel("saved_notice", rect((0.5, 1), (0, -240), (520, 90), pivot=(0.5, 1)), [text("text", "saved", "", 40)],
                  active=False, color=OK_GREEN),
            dialog("save_failed", (900, 400), [
                text("text", "save_failed", "", 42, r=rect((0.5, 1), (0, -40), (820, 200), pivot=(0.5, 1))),
                button("ok", rect((0.5, 0), (0, 40), (300, 110), pivot=(0.5, 0)), "CloseSaveFailed", "ok", color=ACCENT),
            ]),
            group("templates", stretch(), [
                entry_template(), floating_button_template(), used_color_template(), key_legend_row(),
                row_template("load_creation_button", "creation_load_button", "AskLoad"),
                row_template("load_world_button", "load_world_button"),
                workshop_row_template(),
            ]),
        ],
    }


# The sea: past the shore in the corner away from the plateaus, with an island; the water level lies
# below the flat ground, and the ground near it is sand.
WATER_LEVEL = -1.5
SEA_FLOOR = {"sand_level": WATER_LEVEL, "sea_side": [-1, -1], "coast_distance": 95, "sea_depth": 14,
             "island": [-140, -135, 26], "island_height": 4}


def water_body():
    """The water surface over the whole land (the ground hides it where it is higher) and, below it,
    the trigger volume whose inside counts as in the water."""
    return {"name": "water", "tag": "Water Volume", "layer": "Water", "position": [0, WATER_LEVEL, 0],
            "components": [{"type": "water_volume", "density": 1},
                           {"type": "MeshRenderer", "mesh": {"primitive": "plane", "size": [400, 0, 400]},
                            "material": "water", "cast_shadows": False}],
            "children": [{"name": "inside", "layer": "Water", "components": [
                {"type": "BoxCollider", "is_trigger": True, "center": [0, -10, 0], "size": [400, 20, 400]},
                {"type": "water_trigger"}]}]}


def world_objects():
    return [
        {"name": "camera_rig", "position": [0, 2, 0], "rotation": [24, 35, 0], "components": [
            {"type": "orbit_cam", "cam": "Main Camera", "max_x": 13, "speed_rotation": 6, "cam_move_speed": 6}],
         "children": [{"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
                       "components": [{"type": "Camera", "fov": 55, "near_clip": 0.1, "far_clip": 1500},
                                      {"type": "AudioListener"}, {"type": "underwater_effect"}]}]},
        {"name": "sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "intensity": 1.1}]},
        {"name": "ground", "components": [
            {"type": "MeshRenderer", "material": "ground"},
            {"type": "terrain", "size": 400, "resolution": 160, "hill_height": 9, "flat_radius": 40}
            | SEA_FLOOR]},
        water_body(),
        {"name": "sound", "components": [{"type": "audio_man", "create_sound": "create", "delete_sound": "delete",
                                           "click_sound": "click", "allert_sound": "allert", "treck": "music"},
                                          {"type": "AudioSource"}]},
        {"name": "languages", "components": [{"type": "localizator", "auto": True}]},
        # A few empty creations to build on: one in front of the camera, two further out.
        {"include": "prefabs/creation.json", "position": [0, 0.5, 0]},
        {"include": "prefabs/creation.json", "position": [-14, 0.5, 10]},
        {"include": "prefabs/creation.json", "position": [12, 0.5, 16]},
    ]


def start_scene():
    """The start screen: the consent panel, asked once, then the main menu."""
    c = (0.5, 0.5)
    menu = [("play", "StartGame", "play", OK_GREEN), ("guide", "OpenGuide", "video_guide", None),
            ("contact", "ContactForm", "write_us", None), ("share", "OpenFacebook", "share", None),
            ("privacy", "OpenPP", "privacy", None), ("gdpr", "OpenGDPR", "data_protection", None)]
    rows = []
    for i, (name, op, word, color) in enumerate(menu):
        rows.append(button(name, rect(c, (-230 + (i % 2) * 460, 150 - (i // 2) * 150), (430, 125)),
                           call(op, target="/lobby", component="lobby"), word, color=color, size=40))
    ui = {
        "name": "lobby",
        "layer": "UI",
        "components": [{"type": "lobby", "pp_window": "Policy", "main_window": "main"},
                       {"type": "Canvas", "reference_resolution": [1920, 1080], "match_width_or_height": 0.5}],
        "children": [
            obj("backdrop", [stretch(), {"type": "Image", "color": [0.07, 0.09, 0.13, 0.55], "raycast_target": False}]),
            text("title", None, "Brickmoor", 120, r=rect((0.5, 1), (0, -60), (1400, 180), pivot=(0.5, 1))),
            obj("Policy", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.35]}], [
                panel("frame", rect(c, (0, -40), (1100, 560)), [
                    text("text", "policy_text", "", 40, r=rect((0.5, 1), (0, -40), (1000, 280), pivot=(0.5, 1))),
                    button("read", rect((0.5, 0), (-250, 50), (440, 120), pivot=(0.5, 0)),
                           call("OpenPP", target="/lobby", component="lobby"), "privacy"),
                    button("accept", rect((0.5, 0), (250, 50), (440, 120), pivot=(0.5, 0)),
                           call("AcceptPP", target="/lobby", component="lobby"), "accept", color=OK_GREEN),
                ])]),
            group("main", stretch(), rows + [
                button("rate", rect(c, (-230, -300), (430, 125)), None, "rate", color=ACCENT, size=40,
                       extra=[{"type": "RateUs", "ratingButton": ".", "Lang": "../rate_window"}],
                       events=[{"target": ".", "component": "RateUs", "op": "Click"}]),
                button("language", rect((1, 0), (-40, 40), (330, 110)), None, "language", size=36,
                       events=[{"target": "/lobby/language_window", "component": "panel_switch", "op": "Show"}]),
                button("exit", rect(c, (230, -300), (430, 125)), None, "exit", color=DANGER, size=40,
                       extra=[{"type": "ExitButton"}], events=[{"target": ".", "component": "ExitButton", "op": "OnClick"}]),
                obj("rate_window", [stretch(), {"type": "Image", "color": [0, 0, 0, 0.5]},
                                    {"type": "panel_switch", "targets": ["."]}], [
                    panel("frame", rect(c, (0, 0), (900, 420)), [
                        text("question", "rate_q", "", 46, r=rect((0.5, 1), (0, -40), (820, 200), pivot=(0.5, 1))),
                        button("rate", rect((0.5, 0), (-170, 50), (300, 110), pivot=(0.5, 0)), None, "rate", color=ACCENT,
                               events=[{"target": "/lobby/main/rate", "component": "RateUs", "op": "RateGame"},
                                       {"target": "/lobby/main/rate_window", "component": "panel_switch", "op": "Hide"}]),
                        button("later", rect((0.5, 0), (170, 50), (300, 110), pivot=(0.5, 0)), None, "later",
                               events=[{"target": "/lobby/main/rate_window", "component": "panel_switch", "op": "Hide"}]),
                    ])], active=False),
            ], active=False),
            text("share_note", "link_copied", "", 36, r=rect((0.5, 0), (0, 60), (700, 80), pivot=(0.5, 0))) | {"active": False},
            language_window("/lobby") | {"components": language_window("/lobby")["components"] +
                                          [{"type": "panel_switch", "targets": ["."]}]},
            obj("loading", [stretch(), {"type": "Shade"}], [], active=False),
        ],
    }
    services = {"name": "services", "components": [{"type": "Instance"}, {"type": "Ads", "appOpenTimer": 10}]}
    world = [o for o in world_objects() if o.get("name") in ("camera_rig", "sun", "ground", "water", "sound", "languages")]
    for o in world:
        if o.get("name") == "camera_rig":
            o["components"] = [c for c in o["components"] if c["type"] != "orbit_cam"]
            o["rotation"] = [12, 30, 0]
    languages = [o for o in world if o.get("name") == "languages"]
    rest = [o for o in world if o.get("name") != "languages"]
    decor = {"include": "prefabs/creation.json", "position": [0, 0.5, 0]}
    return {"objects": languages + [services, ui] + rest + [decor]}


SHADE = [0, 0, 0, 0.45]


def mark_dialogs(node):
    """The window on a full-screen shade is a dialog: drawn opaque, lifted off the shade."""
    kids = node.get("children", [])
    shaded = any(c.get("type") == "Image" and (c.get("color") or [1])[:3] == SHADE[:3]
                 for c in node.get("components", []))
    for kid in kids:
        if shaded:
            for c in kid.get("components", []):
                if c.get("type") == "Image" and c.get("color") == PANEL:
                    c["dialog"] = True
        mark_dialogs(kid)
    for key in ("objects",):
        for o in node.get(key, []):
            mark_dialogs(o)


def write(path, data):
    mark_dialogs(data)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    write(os.path.join(ROOT, "screens", "constructor.json"), constructor_object())
    # The language selector comes first, so that labels find their language when they are enabled.
    world = world_objects()
    languages = [o for o in world if o.get("name") == "languages"]
    rest = [o for o in world if o.get("name") != "languages"]
    scene = {"objects": languages + [{"include": "screens/constructor.json"}] + rest}
    # The world's own objects (buildings, camps, water...) are written into the scene by their own
    # generators or by hand: they are kept, after the objects made here.
    path = os.path.join(ROOT, "scenes", "game.json")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = json.load(f).get("objects", [])
        key = lambda o: o.get("name") or o.get("include")
        made = {key(o) for o in scene["objects"]}
        # Creations included several times are the generator's own: they are not kept twice.
        scene["objects"] += [o for o in old if key(o) not in made]
    write(path, scene)
    write(os.path.join(ROOT, "scenes", "start.json"), start_scene())
    # The preview of a new creation: the root block's look, see-through, nothing to collide with.
    write(os.path.join(ROOT, "prefabs", "creation_preview.json"), {
        "name": "creation_preview", "components": [
            {"type": "MeshRenderer", "mesh": "box", "material": {"base": "glass", "color": [0.35, 0.95, 0.45, 0.5]}}]})


if __name__ == "__main__":
    main()
