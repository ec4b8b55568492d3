#!/usr/bin/python3
"""Makes the game's fonts: glyph subsets of Debian's Noto fonts holding exactly what the string
tables write, so that every language is covered and the data stays small. Texts whose ids start
with "spoken." are heard through a screen reader, never drawn: they get no glyphs.

    subset.py STRINGS_DIR OUT_DIR NAME[@SCALE]=FONT[:INDEX] ...

The fonts form a stack, in the order given: a text is drawn with the first font of the stack
that has every one of its characters (the game decides the same way at run time, from
OUT_DIR/stack.list, which also gives each font's size against the others: Arabic letters are
large for their nominal size, so they are drawn smaller to sit with the Latin). Each table string goes into the subset of the font that will draw it; the
fonts also get printable ASCII for the texts made at run time (coins, level numbers, an advert
network's name).
Layout tables are kept whole, so Arabic keeps its joining forms and ligatures. Each font's line
height is cut to the glyphs it keeps, as a UI variant of a font would be: the
full fonts leave room for scripts the game never writes.
"""
import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


SPOKEN = "spoken."


def strings(folder):
    out = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            data = json.load(f)
        if isinstance(data, dict):  # ids under "spoken." are for screen readers, never drawn
            out += [v for k, v in data.items() if isinstance(v, str) and not k.startswith(SPOKEN)]
        elif isinstance(data, list):  # the list of languages: their own names
            out += [e["name"] for e in data if isinstance(e, dict) and isinstance(e.get("name"), str)]
    return out


def drawable(text):
    return {c for c in text if c not in "\n"}


def main(argv):
    if len(argv) < 4:
        sys.exit("usage: subset.py STRINGS_DIR OUT_DIR NAME=FONT[:INDEX] ...")
    folder, out_dir = argv[1], argv[2]
    stack = []
    for arg in argv[3:]:
        name, _, src = arg.partition("=")
        name, _, scale = name.partition("@")
        path, _, index = src.rpartition(":")
        if not index.isdigit():
            path, index = src, "0"
        font = TTFont(path, fontNumber=int(index or 0), lazy=True)
        stack.append({"name": name, "path": path, "index": int(index or 0),
                      "cmap": set(font.getBestCmap()), "chars": set(),
                      "scale": float(scale or 1)})
    # Printable ASCII in every font that has it: texts made at run time put numbers and Latin
    # names (an advert network's) into the other scripts' texts too.
    for f in stack:
        f["chars"] |= {chr(c) for c in range(0x20, 0x7F)}
    for text in strings(folder):
        chars = drawable(text.replace("{n}", "0123456789"))
        home = next((f for f in stack if all(ord(c) in f["cmap"] for c in chars)), stack[0])
        home["chars"] |= chars
    os.makedirs(out_dir, exist_ok=True)
    for f in stack:
        opts = subset.Options()
        opts.layout_features = ["*"]
        opts.name_IDs = ["*"]
        opts.notdef_outline = True
        opts.font_number = f["index"]
        font = subset.load_font(f["path"], opts, dontLoadGlyphNames=True)
        sub = subset.Subsetter(opts)
        sub.populate(unicodes=[ord(c) for c in f["chars"] if ord(c) in f["cmap"]])
        sub.subset(font)
        tighten(font)
        subset.save_font(font, os.path.join(out_dir, f["name"]), opts)
    with open(os.path.join(out_dir, "stack.list"), "w", encoding="utf-8") as out:
        out.write("".join(f"{f['name']} {f['scale']:g}\n" for f in stack))


def tighten(font):
    """Line height from the glyphs kept: no room for what the game never writes."""
    upem = font["head"].unitsPerEm
    top, bottom = 0, 0
    glyphs = font.getGlyphSet()
    from fontTools.pens.boundsPen import BoundsPen
    # Marks (Arabic's vowels) sit in the room above the letters, and are left out: counting a
    # shadda over a lam would make every Arabic line half as tall again.
    marks = set()
    if "GDEF" in font and font["GDEF"].table.GlyphClassDef:
        marks = {g for g, c in font["GDEF"].table.GlyphClassDef.classDefs.items() if c == 3}
    for name in font.getGlyphOrder():
        if name in marks:
            continue
        pen = BoundsPen(glyphs)
        glyphs[name].draw(pen)
        if pen.bounds:
            top = max(top, pen.bounds[3])
            bottom = min(bottom, pen.bounds[1])
    air = 0
    ascent, descent = int(top) + air, int(-bottom) + air
    hhea, os2 = font["hhea"], font["OS/2"]
    if ascent < hhea.ascent:
        hhea.ascent = os2.sTypoAscender = os2.usWinAscent = ascent
    if descent < -hhea.descent:
        hhea.descent = os2.sTypoDescender = -descent
        os2.usWinDescent = descent
    hhea.lineGap = os2.sTypoLineGap = 0


if __name__ == "__main__":
    main(sys.argv)
