#!/usr/bin/python3
"""Writes the review table of the string tables: one row an id, one column a language, so that
translators and reviewers see every text side by side.

    review.py STRINGS_DIR > STRINGS_DIR/REVIEW.md

A text that falls back to English on purpose (null) shows as "(English)", a missing one as
"MISSING"; line breaks show as " / ".
"""
import json
import os
import sys


def main(folder):
    with open(os.path.join(folder, "languages.json"), encoding="utf-8") as f:
        langs = json.load(f)
    tables = {}
    for l in langs:
        with open(os.path.join(folder, l["code"] + ".json"), encoding="utf-8") as f:
            tables[l["code"]] = json.load(f)
    out = ["# Every text of the game in every language", "",
           "Made by `tools/strings/review.py assets/strings`; edit the tables, not this file.", "",
           "| id | " + " | ".join(f'{l["name"]} ({l["code"]})' for l in langs) + " |",
           "|---" * (len(langs) + 1) + "|"]
    for key in tables["en"]:
        cells = []
        for l in langs:
            t = tables[l["code"]]
            v = t.get(key, "MISSING") if key in t else "MISSING"
            v = "(English)" if v is None else v
            cells.append(v.replace("\n", " / ").replace("|", "\\|"))
        out.append(f"| `{key}` | " + " | ".join(cells) + " |")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
