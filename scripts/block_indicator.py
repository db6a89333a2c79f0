"""The direction mark of a controllable block: a flat arrow over the block, on the highlight layer,
hidden until the controls editor's directions step shows which way the block is driven (a turn to the
right for +1, to the left for -1). It has a collider of its own there, because in that step the editor's
ray looks at the highlight layer only; hidden, it is left out of physics and drawing.

    write(path, with_indicator(obj))   # in a block generator: adds the mark to a block with a control
"""

MARK_SIZE = 1.1
MARK_LIFT = 0.12


def _top(obj, lift=0.0):
    """The highest point of the box colliders of the block and its parts (0.5 for a block without one)."""
    tops = [lift + c.get("center", [0, 0, 0])[1] + c.get("size", [1, 1, 1])[1] / 2
            for c in obj.get("components", []) if c.get("type") == "BoxCollider"]
    for kid in obj.get("children", []):
        if kid.get("name") != "indicator" and "include" not in kid:
            t = _top(kid, lift + kid.get("position", [0, 0, 0])[1])
            if t is not None:
                tops.append(t)
    if lift:
        return max(tops) if tops else None
    return max(tops) if tops else 0.5


def indicator(top=0.5):
    return {
        "name": "indicator",
        "layer": "highlight",
        "active": False,
        "position": [0, round(top + MARK_LIFT, 4), 0],
        "components": [
            {"type": "MeshRenderer", "mesh": {"primitive": "plane", "size": [MARK_SIZE, 0, MARK_SIZE]},
             "material": "lamp"},
            {"type": "BoxCollider", "center": [0, 0, 0], "size": [MARK_SIZE, 0.1, MARK_SIZE]},
            {"type": "indicator"},
        ],
    }


def with_indicator(obj):
    """The block with its direction mark when it carries a control (object_control); else unchanged."""
    if not any(c.get("type") == "object_control" for c in obj.get("components", [])):
        return obj
    kids = [k for k in obj.get("children", []) if k.get("name") != "indicator"]
    return dict(obj, children=kids + [indicator(_top(obj))])
