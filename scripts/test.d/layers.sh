#!/usr/bin/env bash
# Keeps the layers of the game apart. Fails the run when
#   - a folder of src/ includes a header of a folder above it, or of a sibling of its own layer;
#   - an SDL, Bullet or OpenGL header is included outside src/platform/;
#   - a module's CMake DEPS and its folder's includes disagree: a game module (storage and above) that
#     includes another module's header must name it in DEPS, and may name no module it does not include
#     nor one above it.
# The order: platform < storage < model < runtime < editor, combat < tools, creatures, workshop <
# frontend; src/main.cpp, src/tools_cli/ and server/ sit on top. The tools (gizmo, group correction,
# controls editor) and the workshop's screens extend the editor controller, so they sit above the editor;
# goblins are harmed and harm through the damage model of combat, so creatures sit above combat. Lower layers reach higher ones through
# registration, callbacks or named messages, never an include.
# BRICKMOOR_LAYERS_ROOT checks another tree (the check's own test uses it).
set -euo pipefail
root=${BRICKMOOR_LAYERS_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
exec python3 - "$root" <<'EOF'
import os, re, sys

root = sys.argv[1]
RANK = {"platform": 0, "storage": 1, "model": 2, "runtime": 3,
        "editor": 4, "combat": 4,
        "tools": 5, "creatures": 5, "workshop": 5, "frontend": 6, "tools_cli": 7, "main.cpp": 7, "server": 7}
# Headers that belong to the platform alone.
PLATFORM_ONLY = re.compile(r'#\s*include\s*<(SDL[^>]*|GL/[^>]*|GLES[^>]*|EGL/[^>]*|epoxy/[^>]*|'
                           r'btBulletDynamicsCommon\.h|btBulletCollisionCommon\.h|Bullet[A-Za-z]*/[^>]*|LinearMath/[^>]*)>')
# Exceptions, each naming the file and header (none: the window's focus is a platform event now).
PLATFORM_ONLY_ALLOWED = set()
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)

def folder_of(rel):
    """The layer folder of a path below the tree ('src/editor/x.cpp' -> 'editor')."""
    parts = rel.split("/")
    if parts[0] == "server":
        return "server"
    if parts[0] != "src" or len(parts) < 2:
        return None
    return parts[1] if parts[1] in RANK else None

def module_of(rel):
    """The CMake module of a path below src/ ('platform/app/x.h' -> 'bm_app')."""
    parts = rel.split("/")
    if parts[0] == "platform":
        return "bm_" + parts[1] if len(parts) > 2 else None
    return "bm_" + parts[0] if parts[0] in RANK and len(parts) > 1 else None

def sources(root, top):
    for base, dirs, files in os.walk(os.path.join(root, top)):
        dirs.sort()
        for f in sorted(files):
            if f.endswith((".h", ".hpp", ".cpp", ".cc")):
                full = os.path.join(base, f)
                yield os.path.relpath(full, root), full

def check(root):
    faults = []
    includes_of_module = {}   # bm_x -> set of bm_y it includes
    module_dir = {}           # bm_x -> folder holding its CMakeLists.txt
    for top in ("src", "server"):
        if not os.path.isdir(os.path.join(root, top)):
            continue
        for rel, full in sources(root, top):
            me = folder_of(rel)
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in PLATFORM_ONLY.finditer(text):
                if me != "platform" and (rel, m.group(1)) not in PLATFORM_ONLY_ALLOWED:
                    faults.append(f"{rel}: <{m.group(1)}> is a platform header; game code uses src/platform/")
            if me is None:
                continue
            mine = module_of(os.path.relpath(full, os.path.join(root, "src"))) if top == "src" else None
            for inc in INCLUDE.findall(text):
                target = inc.split("/")[0]
                if target not in RANK or target in ("main.cpp", "server", "tools_cli"):
                    continue  # a header of the same folder named without its path, or a system one
                if not os.path.exists(os.path.join(root, "src", inc)):
                    continue
                if target != me and RANK[target] >= RANK[me]:
                    where = "above" if RANK[target] > RANK[me] else "beside"
                    faults.append(f"{rel}: includes \"{inc}\" ({target} is {where} {me})")
                dep = module_of(inc)
                if mine and dep and dep != mine:
                    includes_of_module.setdefault(mine, set()).add(dep)

    # CMake DEPS of the game modules against what their folders include.
    DEPS = re.compile(r'brickmoor_module\(\s*(\w+)(.*?)\)', re.S)
    for folder, rank in RANK.items():
        if rank == 0 or rank == 7:
            continue
        cm = os.path.join(root, "src", folder, "CMakeLists.txt")
        if not os.path.exists(cm):
            continue
        with open(cm, encoding="utf-8") as f:
            text = re.sub(r'#[^\n]*', '', f.read())
        for name, rest in DEPS.findall(text):
            mod = "bm_" + name
            listed = set(re.findall(r'\bbm_\w+', rest.split("DEPS", 1)[1] if "DEPS" in rest else ""))
            used = includes_of_module.get(mod, set())
            for dep in sorted(used - listed):
                faults.append(f"src/{folder}/CMakeLists.txt: {mod} includes headers of {dep} but its DEPS do not name it")
            for dep in sorted(listed - used):
                dep_folder = dep[3:]
                if dep_folder in RANK and RANK[dep_folder] >= rank:
                    faults.append(f"src/{folder}/CMakeLists.txt: {mod} names {dep} in DEPS, a module not below it")
                else:
                    faults.append(f"src/{folder}/CMakeLists.txt: {mod} names {dep} in DEPS but includes none of its headers")

    return faults


def self_test():
    """The check must catch a bad tree: an upward include, a sibling include, an SDL header in the
    editor and a module that includes what its DEPS do not name."""
    import tempfile
    with tempfile.TemporaryDirectory() as t:
        files = {
            "src/runtime/CMakeLists.txt": "brickmoor_module(runtime DEPS bm_model)\n",
            "src/runtime/bad.cpp": '#include "editor/constructor.h"\n#include "model/creation.h"\n',
            "src/model/CMakeLists.txt": "brickmoor_module(model DEPS)\n",
            "src/model/creation.h": "",
            "src/editor/CMakeLists.txt": "brickmoor_module(editor DEPS bm_runtime)\n",
            "src/editor/constructor.h": '#include <SDL.h>\n#include "runtime/bad.cpp"\n#include "combat/gun.h"\n',
            "src/combat/gun.h": "",
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(t, rel)), exist_ok=True)
            with open(os.path.join(t, rel), "w") as f:
                f.write(text)
        found = check(t)
        expected = [
            'src/editor/constructor.h: <SDL.h> is a platform header',
            'src/editor/constructor.h: includes "combat/gun.h" (combat is beside editor)',
            'src/runtime/bad.cpp: includes "editor/constructor.h" (editor is above runtime)',
            'src/model/CMakeLists.txt',  # nothing wrong there: must not appear
        ]
        for e in expected[:3]:
            if not any(line.startswith(e) for line in found):
                return f"the check missed: {e}\n  it found: {found}"
        if any(expected[3] in line for line in found):
            return f"the check complained of a sound module: {found}"
        if not any("bm_runtime includes headers of bm_editor" in line for line in found):
            return f"the check missed a DEPS that does not name an included module: {found}"
    return None

problem = self_test()
if problem:
    print("layers: self-test failed: " + problem)
    sys.exit(1)
faults = check(root)
for line in faults:
    print("layers: " + line)
if faults:
    print(f"layers: {len(faults)} fault(s)")
    sys.exit(1)
print("layers: every include keeps to the order of the layers; DEPS match the includes")
EOF
