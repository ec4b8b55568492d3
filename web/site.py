#!/usr/bin/env python3
"""Seals a staged web site: writes site.json (every file with its size and SHA-256, and the
site's version, a hash of that list) and the service worker, from its template, with the
version and the file list filled in: the files every page needs, and per sprite set the data
parts of that set (packages.json says which), which a worker keeps for its own set only.

usage: site.py SITE_DIR SW_TEMPLATE
"""
import hashlib
import json
import os
import sys


def main():
    site, template = sys.argv[1], sys.argv[2]
    files = {}
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, site).replace(os.sep, "/")
            with open(path, "rb") as f:
                data = f.read()
            files[rel] = {"size": len(data), "sha256": hashlib.sha256(data).hexdigest()}
    listing = json.dumps(files, sort_keys=True).encode()
    version = hashlib.sha256(listing).hexdigest()[:16]
    with open(os.path.join(site, "site.json"), "w") as f:
        json.dump({"version": version, "files": files}, f, sort_keys=True, indent=1)
        f.write("\n")
    with open(template) as f:
        sw = f.read()
    sets = {}
    packages = os.path.join(site, "packages.json")
    if os.path.exists(packages):
        with open(packages) as f:
            for part in json.load(f)["parts"]:
                if part["set"]:
                    sets.setdefault(part["set"], []).append(part["file"])
    per_set = {name for names in sets.values() for name in names}
    # The worker caches the page's files and site.json itself; it is not in its own list.
    cached = ["./"] + sorted(n for n in files if n not in per_set) + ["site.json"]
    sw = (sw.replace("__VERSION__", version).replace("__FILES__", json.dumps(cached))
          .replace("__SPRITE_PARTS__", json.dumps(sets, sort_keys=True)))
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(sw)
    print(version)


if __name__ == "__main__":
    main()
