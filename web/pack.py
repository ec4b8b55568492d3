#!/usr/bin/env python3
"""Packs the staged web data into the site's data packages: a first package with what the
first scenes (the splash, the menu and the first level) need, and the rest, which the page
fetches in the background once the game runs. Pictures come in sets (one per sprite size);
a page fetches the parts of one set only.

usage: pack.py DATA_DIR SITE_DIR SOURCE_DIR FIRST_SCENES SET@ZOOM=SPRITE_DIR...
  DATA_DIR      the staged data, without sprite pictures (scenes, templates, clips, strings,
                fonts, icons, sounds, sprites/index.txt)
  SOURCE_DIR    the game's C++ sources (src/), read for the names of sprites and sounds in code
  FIRST_SCENES  comma-separated scene names, e.g. Splash,Menu,Level0
  SET@ZOOM=DIR  a sprite set's name, its size against the reference and the folder of its PNGs,
                e.g. 1x@0.5=build-web/sprites-1x; smallest first

Writes SITE_DIR/packages.json and one .data file a part: first.data, first-SET.data,
rest.data, rest-SET.data. A part is its files one after another; packages.json lists each
file's path under the data folder, offset and size.

Who needs what: a sprite or sound is needed by a scene when its name is a string of the
scene's file (with its templates and the clips it names), or a string in the code of a
component type the scene uses (but for the sounds it only stops, and its fields' names). Code that is no scene's component type (the engine, the app,
shared game code) counts for every scene. Only what the later scenes alone name goes to the
rest; whatever nothing names stays in the first package, to be safe.
"""
import json
import os
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# Names that are no use of a file: a sound stopped (that reads no sound file), and the names of a
# type's fields and operations as the registry describes them (.field("rain", ...)).
STOPPED = re.compile(r'\bStop\(\s*"[^"\n]*"\s*\)|\.(?:field|readOnly|op)\(\s*"[^"\n]*"')


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class Data:
    def __init__(self, data_dir, sprite_names):
        self.dir = data_dir
        self.templates = {}
        self.clips = {}
        self.sprites = set(sprite_names)
        self.clip_files = {os.path.splitext(n)[0] for n in os.listdir(os.path.join(data_dir, "sounds"))}
        self.catalogue = {}  # sound name -> clip, from every SoundManager's list

    def template(self, name):
        if name not in self.templates:
            path = os.path.join(self.dir, "templates", name + ".json")
            self.templates[name] = read_json(path) if os.path.exists(path) else None
        return self.templates[name]

    def clip(self, name):
        if name not in self.clips:
            path = os.path.join(self.dir, "clips", name + ".json")
            self.clips[name] = read_json(path) if os.path.exists(path) else None
        return self.clips[name]

    # Every string and component type of a scene's tree, templates and named clips included.
    # A sound list's entries are a catalogue, not a use: only those that play on awake count.
    def walk(self, node, strings, types, seen):
        if isinstance(node, dict):
            kind = node.get("type")
            if isinstance(kind, str):
                types.add(kind)
            for key, value in node.items():
                if kind == "SoundManager" and key == "sounds" and isinstance(value, list):
                    for s in value:
                        if isinstance(s, dict) and isinstance(s.get("clip"), str):
                            self.catalogue.setdefault(s.get("name", ""), s["clip"])
                            if s.get("playOnAwake"):
                                strings.add(s["clip"])
                    continue
                self.walk(value, strings, types, seen)
            name = node.get("template")
            if isinstance(name, str) and ("template", name) not in seen:
                seen.add(("template", name))
                self.walk(self.template(name), strings, types, seen)
        elif isinstance(node, list):
            for v in node:
                self.walk(v, strings, types, seen)
        elif isinstance(node, str):
            strings.add(node)
            if ("clip", node) not in seen and self.clip(node) is not None:
                seen.add(("clip", node))
                self.walk(self.clip(node), strings, types, seen)

    # The data files that a set of strings names (sprites without their folder: they are per set).
    def named(self, strings):
        sprites, sounds = set(), set()
        for s in strings:
            if s in self.sprites:
                sprites.add(s)
            clip = self.catalogue.get(s, s)
            if clip in self.clip_files:
                sounds.add(clip)
        return sprites, sounds


def code_strings(source_dir):
    """Per file stem, the string literals of the C++ files of that name."""
    out = {}
    for folder, _, names in os.walk(source_dir):
        for name in names:
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text = STOPPED.sub("", f.read())
                out.setdefault(os.path.splitext(name)[0], set()).update(LITERAL.findall(text))
    return out


def files_under(folder, prefix=""):
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if os.path.isdir(path):
            yield from files_under(path, prefix + entry + "/")
        else:
            yield prefix + entry, path


def write_part(site, file_name, entries):
    """entries: (data path, file on disk); returns the part's listing."""
    listing, offset = [], 0
    with open(os.path.join(site, file_name), "wb") as out:
        for rel, path in entries:
            with open(path, "rb") as f:
                data = f.read()
            out.write(data)
            listing.append([rel, offset, len(data)])
            offset += len(data)
    return listing


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    data_dir, site, source_dir, first_arg = sys.argv[1:5]
    sets, zooms = [], {}
    for arg in sys.argv[5:]:
        name, _, folder = arg.partition("=")
        name, _, zoom = name.partition("@")
        try:
            zooms[name] = float(zoom)
        except ValueError:
            zooms[name] = 0
        if not name or zooms[name] <= 0 or not os.path.isdir(folder):
            sys.exit("pack.py: a sprite set is NAME@ZOOM=FOLDER, not " + arg)
        sets.append((name, folder))
    sprite_names = {os.path.splitext(n)[0] for n in os.listdir(sets[0][1]) if n.endswith(".png")}
    for name, folder in sets[1:]:
        theirs = {os.path.splitext(n)[0] for n in os.listdir(folder) if n.endswith(".png")}
        if theirs != sprite_names:
            sys.exit("pack.py: sprite set %s does not hold the same pictures as %s: %s"
                     % (name, sets[0][0], ", ".join(sorted(theirs ^ sprite_names))))

    data = Data(data_dir, sprite_names)
    scenes = read_json(os.path.join(data_dir, "scenes", "build.json"))
    first = [s for s in first_arg.split(",") if s]
    for s in first:
        if s not in scenes:
            sys.exit("pack.py: first scene %s is not in scenes/build.json" % s)
    later = [s for s in scenes if s not in first]

    per_scene = {}
    for s in scenes:
        strings, types = set(), set()
        data.walk(read_json(os.path.join(data_dir, "scenes", s + ".json")), strings, types, set())
        per_scene[s] = (strings, types)
    code = code_strings(source_dir)
    used_types = set().union(*(t for _, t in per_scene.values()))
    shared = set().union(*(lits for stem, lits in code.items() if stem not in used_types))

    def needs(scene):
        strings, types = per_scene[scene]
        names = set(strings)
        for t in types:
            names |= code.get(t, set())
        return data.named(names)

    first_sprites, first_sounds = data.named(shared)
    for s in first:
        sp, so = needs(s)
        first_sprites |= sp
        first_sounds |= so
    late_sprites, late_sounds = set(), set()
    for s in later:
        sp, so = needs(s)
        late_sprites |= sp - first_sprites
        late_sounds |= so - first_sounds
    # Named by nothing: kept first.
    first_sprites |= sprite_names - late_sprites
    first_sounds |= data.clip_files - late_sounds

    common, rest = [], []
    for rel, path in files_under(data_dir):
        if rel.startswith("sounds/"):
            (rest if os.path.splitext(rel[len("sounds/"):])[0] in late_sounds else common).append((rel, path))
        else:
            common.append((rel, path))

    parts = [{"file": "first.data", "package": "first", "set": None, "files": write_part(site, "first.data", common)},
             {"file": "rest.data", "package": "rest", "set": None, "files": write_part(site, "rest.data", rest)}]
    for name, folder in sets:
        for package, chosen in (("first", first_sprites), ("rest", late_sprites)):
            entries = [("sprites/" + n + ".png", os.path.join(folder, n + ".png")) for n in sorted(chosen)]
            file_name = "%s-%s.data" % (package, name)
            parts.append({"file": file_name, "package": package, "set": name,
                          "files": write_part(site, file_name, entries)})
    with open(os.path.join(site, "packages.json"), "w") as f:
        json.dump({"first": first, "waiting": later, "sets": [{"name": n, "zoom": zooms[n]} for n, _ in sets],
                   "parts": parts}, f, indent=1)
        f.write("\n")
    print("first package: %d sprites, %d sounds; the rest: %d sprites, %d sounds"
          % (len(first_sprites), len(first_sounds), len(late_sprites), len(late_sounds)))


if __name__ == "__main__":
    main()
