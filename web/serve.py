#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for trying the web build (and for the browser tests).

usage: serve.py --root DIR [--port N] [--quiet]
Port 0 picks a free port; the chosen one is printed as "serving http://127.0.0.1:N/".
Every answer says "no-cache": the browser asks again each time (a file that did not change
comes back as 304 from its cache), so what is tried is what was built. Files are sent gzipped
to a browser that takes it, as a compressing server sends them: the build's precompressed copy
(FILE.gz, web/precompress.py) where there is one, as nginx's gzip_static does.
"""
import argparse
import email.utils
import functools
import gzip
import http.server
import io
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    quiet = False
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
        ".data": "application/octet-stream",
    }

    zipped = {}  # path -> (mtime, size, gzipped bytes)

    def send_head(self):
        path = self.translate_path(self.path)
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
            return super().send_head()
        st = os.stat(path)
        since = self.headers.get("If-Modified-Since")
        if since and "If-None-Match" not in self.headers:
            try:
                if int(st.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(304)
                    self.end_headers()
                    return None
            except (TypeError, ValueError, OverflowError):
                pass
        known = self.zipped.get(path)
        if not known or known[:2] != (st.st_mtime, st.st_size):
            # The build's precompressed copy when it is there and not older than the file.
            packed = path + ".gz"
            if os.path.isfile(packed) and os.stat(packed).st_mtime >= st.st_mtime:
                with open(packed, "rb") as f:
                    known = (st.st_mtime, st.st_size, f.read())
            else:
                with open(path, "rb") as f:
                    known = (st.st_mtime, st.st_size, gzip.compress(f.read(), 6))
            self.zipped[path] = known
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(known[2])))
        self.send_header("Last-Modified", self.date_time_string(int(st.st_mtime)))
        self.end_headers()
        return io.BytesIO(known[2])

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--port", type=int, default=8080)
    p.add_argument("--quiet", action="store_true")
    a = p.parse_args()
    Handler.quiet = a.quiet
    handler = functools.partial(Handler, directory=a.root)
    with http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler) as httpd:
        print(f"serving http://127.0.0.1:{httpd.server_address[1]}/", flush=True)
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
