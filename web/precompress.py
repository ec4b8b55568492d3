#!/usr/bin/env python3
"""Writes a gzipped copy beside every file of a sealed web site (FILE.gz), for a server that
sends a file's precompressed copy when there is one (nginx's gzip_static, web/serve.py): made
once at build time, it can be squeezed harder than a server compresses on the fly. Files that
compress well go through zopfli (gzip's format, some 4 % smaller than gzip -9 on the module);
pictures and sounds, which hardly compress, through gzip -9. Copies are kept in CACHE_DIR by
their content's SHA-256, so a build compresses only what changed.

usage: precompress.py SITE_DIR CACHE_DIR
"""
import concurrent.futures
import gzip
import hashlib
import os
import shutil
import subprocess
import sys

# Below this share of its size gzipped at level 9, a file is worth zopfli's time.
WORTH_ZOPFLI = 0.9


def compressed(path, data, zopfli):
    quick = gzip.compress(data, 9, mtime=0)
    if not zopfli or len(quick) > WORTH_ZOPFLI * len(data):
        return quick
    out = subprocess.run([zopfli, "-c", "--i5", path], capture_output=True, check=True).stdout
    return out if len(out) < len(quick) else quick


def one(path, cache, zopfli):
    """Writes path's copy beside it; returns the name of its copy in the cache."""
    with open(path, "rb") as f:
        data = f.read()
    name = hashlib.sha256(data).hexdigest() + ".gz"
    key = os.path.join(cache, name)
    if not os.path.exists(key):
        tmp = key + ".tmp%d" % os.getpid()
        with open(tmp, "wb") as f:
            f.write(compressed(path, data, zopfli))
        os.replace(tmp, key)
    shutil.copyfile(key, path + ".gz")
    return name


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site, cache = sys.argv[1:]
    os.makedirs(cache, exist_ok=True)
    zopfli = shutil.which("zopfli")
    if not zopfli:
        print("precompress.py: no zopfli, the copies are gzip -9's", file=sys.stderr)
    paths = [os.path.join(folder, name) for folder, _, names in os.walk(site) for name in names
             if not name.endswith(".gz")]
    jobs = int(os.environ.get("PT_WEB_JOBS", "4"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        keep = {f.result() for f in [pool.submit(one, p, cache, zopfli) for p in paths]}
    # Copies from older builds go, so the cache does not grow without end.
    for name in os.listdir(cache):
        if name not in keep and not name.startswith("."):
            os.remove(os.path.join(cache, name))


if __name__ == "__main__":
    main()
